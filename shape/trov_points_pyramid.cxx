#include "trov_points_pyramid.h"

#include <memory>
#include <ostream>

#include "trov_points.h"

trov_points_pyramid::trov_points_pyramid(const trov_points_pyramid& that) { *this = that; }

trov_points_pyramid& trov_points_pyramid::operator=(const trov_points_pyramid& that)
{
  if (&that == this)
    return *this;
  // The copies are made first, so that a copy that cannot have its memory leaves this pyramid as
  // it was.
  std::vector<trov_points*> copies;
  const std::size_t n = that.level_points_.size();
  if (n > 0 && that.shared_)
  {
    std::unique_ptr<trov_points> p(that.level_points_[0]->clone());
    copies.assign(n, p.get());
    p.release();
  }
  else if (n > 0)
  {
    try
    {
      copies.reserve(n);
      for (const trov_points* p : that.level_points_)
      {
        std::unique_ptr<trov_points> q(p->clone());
        copies.push_back(q.get());
        q.release();
      }
    }
    catch (...)
    {
      delete_distinct(copies);
      throw;
    }
  }
  delete_levels();
  level_points_.swap(copies);
  shared_ = that.shared_;
  return *this;
}

trov_points_pyramid::~trov_points_pyramid() { delete_levels(); }

void trov_points_pyramid::delete_distinct(std::vector<trov_points*>& levels)
{
  // Every distinct object is deleted once: a shared pyramid holds one object on all levels. The
  // levels are few, and a destructor must not need memory to run.
  for (std::size_t i = 0; i < levels.size(); ++i)
  {
    bool earlier = false;
    for (std::size_t k = 0; k < i && !earlier; ++k)
      earlier = levels[k] == levels[i];
    if (!earlier)
      delete levels[i];
  }
  levels.clear();
}

void trov_points_pyramid::delete_levels()
{
  delete_distinct(level_points_);
}

void trov_points_pyramid::resize(int n, const trov_points& prototype)
{
  if (n <= 0)
  {
    delete_levels();
    return;
  }
  if (n == n_levels() && level_points_[0]->is_a() == prototype.is_a())
    return;
  delete_levels();
  shared_ = false;
  level_points_.reserve(n);
  for (int i = 0; i < n; ++i)
  {
    std::unique_ptr<trov_points> p(prototype.clone());
    level_points_.push_back(p.get());
    p.release();
  }
}

void trov_points_pyramid::set_levels(const std::vector<trov_points*>& v)
{
  // The entries are copied before the old levels go: when that runs out of memory, the pyramid is
  // as it was and the objects of v are still the caller's.
  std::vector<trov_points*> levels(v);
  delete_levels();
  level_points_.swap(levels);
  shared_ = true;
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i] != v[0])
      shared_ = false;
}

void trov_points_pyramid::print(std::ostream& os) const
{
  if (level_points_.empty())
  {
    os << "Levels: none\n";
    return;
  }
  os << "Levels: " << 0 << " .. " << n_levels() - 1 << '\n';
  for (int i = 0; i < n_levels(); ++i)
    os << "Points at level " << i << " : " << static_cast<const trov_points*>(level_points_[i]) << '\n';
}

std::ostream& operator<<(std::ostream& os, const trov_points_pyramid& p)
{
  p.print(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_points_pyramid* p)
{
  if (p == nullptr)
    return os << "NULL";
  return os << *p;
}
