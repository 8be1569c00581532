#ifndef zelk_profiles_to_sample_h_
#define zelk_profiles_to_sample_h_
//:
// \file
// \brief The sampling region of the profile-set sampler (zelk_profile_set_sampler): one short line
// of samples through every control point, normal to the outline of the point's part.
//
// For each control point the region holds the first and last sample position along its line,
// counted in steps from the point (negative: before it). The step is held relative to the size of
// the control points, so that a profile keeps its size relative to the shape whatever the shape's
// size in an image: the sampler multiplies the relative step by the scale of the points it samples.
// The region also says whether profiles are sampled as differences along the line (gradients) and
// holds the direction computer that gives each point its line. The profile-set sampler sets most
// of these from its property block.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "zelk_region_to_sample.h"

class trov_compute_dir;

class zelk_profiles_to_sample : public zelk_region_to_sample
{
 public:
  //: Largest number of sample positions along one profile.
  static const int max_profile_positions = 4096;
  //: Largest number of sample positions of the whole region.
  static const unsigned max_n_pixels = 1u << 24;

  //: Range -2..2, step size 1.0, relative step 1.0, no gradient, no direction computer, empty
  //  position lists; an empty trov_points_2d as control points.
  zelk_profiles_to_sample();
  //: Copies everything, the direction computer by clone.
  zelk_profiles_to_sample(const zelk_profiles_to_sample& r);
  zelk_profiles_to_sample& operator=(const zelk_profiles_to_sample& r);
  //: Deletes the direction computer.
  ~zelk_profiles_to_sample() override;

  //: Stores the points as the base does. Points with at least one point also set the relative
  //  step (step size / their scale; not finite for a scale of 0, which the sampler refuses) and
  //  give every point the default range. More than max_n_pixels positions in all is misuse:
  //  message and abort.
  void setControlPts(const trov_points& points) override;

  //: Total number of sample positions: the sum of (last - first + 1) over the points.
  unsigned n_pixels() const override { return n_pixels_; }

  //: False: the number of positions does not depend on the size of the control points.
  bool n_pixels_follow_scale() const override;

  //: "zelk_profiles_to_sample".
  std::string is_a() const override;
  zelk_region_to_sample* clone() const override;

  //: The base summary, then "Number of points: ", "Default size: [first,last]",
  //  "Sampling gradient" (only when set), "default step size: " and "rel_step(): ".
  void print_summary(std::ostream& os) const override;

  //: Version 3: short 3, the base record, the direction computer (class name and record, or
  //  "VSL_NULL_PTR"), first and last positions (vector records of ints), default first and last
  //  (ints), relative step (double), number of positions (unsigned), gradient flag (bool),
  //  default step size (double).
  void b_write(vsl_b_ostream& bfs) const override;

  //: Reads versions 1 to 3. Version 1 also holds a profile sampler, read and discarded, and an
  //  int that draws a warning unless it is 1, and no step size (it keeps its value); version 2
  //  no step size (it becomes 1.0). A record that fails to read, whose lists disagree with each
  //  other, with the control points or with the number of positions, whose range of a point is
  //  empty or longer than max_profile_positions, or whose direction computer covers more points
  //  than the lists, puts the stream into its bad state with a message and leaves the region as
  //  it was; so does another version ("zelk_profiles_to_sample::b_read() Unexpected version
  //  number N").
  void b_read(vsl_b_istream& bfs) override;

  //: Every point's range becomes first..last, and so does the default range.
  //  first <= last, at most max_profile_positions positions per point and max_n_pixels in all,
  //  or message and abort.
  void set_default_range(int first, int last);
  //: Gives every point its own range (one entry per point in each list; each range and the total
  //  limited as for set_default_range, else message and abort).
  void set_limits(const std::vector<int>& first, const std::vector<int>& last);
  //: The default step size (in the units of the control points). The relative step changes at
  //  the next setControlPts.
  void set_step_size(double s) { step_size_ = s; }
  void set_use_gradient(bool b) { use_gradient_ = b; }
  //: Stores a clone of c, deleting the former computer (c itself is kept when it is the one held).
  void set_direction_computer(const trov_compute_dir& c);

  //: The direction computer, or null. Computing directions may build its tables.
  trov_compute_dir* direction_computer() { return dir_; }
  const trov_compute_dir* direction_computer() const { return dir_; }
  //: Per point: the first and the last sample position.
  const std::vector<int>& first_positions() const { return first_; }
  const std::vector<int>& last_positions() const { return last_; }
  int default_first() const { return default_first_; }
  int default_last() const { return default_last_; }
  double step_size() const { return step_size_; }
  //: Step size over the scale of the control points when they were set.
  double rel_step() const { return rel_step_; }
  bool use_gradient() const { return use_gradient_; }

  //: Equal numbers of positions, list lengths, default ranges, numbers of control points and
  //  gradient flags, and step sizes and relative steps within 1e-6 of each other. The lists'
  //  contents and the coordinates of the points are not compared.
  bool operator==(const zelk_profiles_to_sample& r) const;

  short version_no() const { return 3; }

  //: Why every one of n_points points cannot have the range first..last, or "" when they can:
  //  last before first, more than max_profile_positions positions per point, or more than
  //  max_n_pixels in all.
  static std::string range_problem(long long first, long long last, std::size_t n_points);

 private:
  trov_compute_dir* dir_ = nullptr;
  std::vector<int> first_;
  std::vector<int> last_;
  int default_first_ = -2;
  int default_last_ = 2;
  double step_size_ = 1.0;
  double rel_step_ = 1.0;
  unsigned n_pixels_ = 0;
  bool use_gradient_ = false;
};

#endif // zelk_profiles_to_sample_h_
