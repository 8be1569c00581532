#ifndef trov_points_pyramid_h_
#define trov_points_pyramid_h_
// trov_points_pyramid: one point set per resolution level of a multi-resolution model, level 0
// (the finest) first. The level objects are owned by the pyramid; a shared pyramid holds one and
// the same object on every level and owns it once.

#include <iosfwd>
#include <vector>

class trov_points;

class trov_points_pyramid
{
 public:
  //: No levels, shared.
  trov_points_pyramid() = default;
  //: A shared source gives one clone of its level-0 object on every level, any other source a
  //  clone per level.
  trov_points_pyramid(const trov_points_pyramid& that);
  trov_points_pyramid& operator=(const trov_points_pyramid& that);
  virtual ~trov_points_pyramid();

  //: Number of levels.
  int n_levels() const { return static_cast<int>(level_points_.size()); }
  //: True when every level holds one and the same object.
  bool shared() const { return shared_; }

  //: The point set of level L (0 <= L < n_levels(), not checked).
  trov_points& points(int L) { return *level_points_[L]; }
  const trov_points& points(int L) const { return *level_points_[L]; }

  //: n = 0: no levels (shared() keeps its value). n equal to the number of levels with level 0 of
  //  the prototype's class: nothing changes. Otherwise n separate clones of the prototype.
  void resize(int n, const trov_points& prototype);

  //: Deletes the level objects and takes v with the ownership of what it points to; the pyramid is
  //  shared when all entries are the same pointer (always for fewer than two entries). Entries must
  //  be non-null; an object must not appear on two levels unless it is on all of them. When this
  //  runs out of memory, the pyramid is left as it was and the objects of v stay the caller's.
  void set_levels(const std::vector<trov_points*>& v);

  //: "Levels: 0 .. " the last level, then one line per level ("Points at level " i " : " and the
  //  point set). A pyramid without levels prints "Levels: none".
  void print(std::ostream& os) const;

 private:
  void delete_levels();
  //: Deletes each distinct object of levels once and empties it; allocates nothing.
  static void delete_distinct(std::vector<trov_points*>& levels);

  std::vector<trov_points*> level_points_;
  bool shared_ = true;
};

std::ostream& operator<<(std::ostream& os, const trov_points_pyramid& p);
//: As above, or "NULL" for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_points_pyramid* p);

#endif // trov_points_pyramid_h_
