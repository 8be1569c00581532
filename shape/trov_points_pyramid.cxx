#include "trov_points_pyramid.h"

#include <ostream>
#include <set>

#include "trov_points.h"

trov_points_pyramid::trov_points_pyramid(const trov_points_pyramid& that) { *this = that; }

trov_points_pyramid& trov_points_pyramid::operator=(const trov_points_pyramid& that)
{
  if (&that == this)
    return *this;
  delete_levels();
  shared_ = that.shared_;
  const std::size_t n = that.level_points_.size();
  if (n == 0)
    return *this;
  if (that.shared_)
  {
    trov_points* p = that.level_points_[0]->clone();
    level_points_.assign(n, p);
  }
  else
  {
    level_points_.reserve(n);
    for (const trov_points* p : that.level_points_)
      level_points_.push_back(p->clone());
  }
  return *this;
}

trov_points_pyramid::~trov_points_pyramid() { delete_levels(); }

void trov_points_pyramid::delete_levels()
{
  // Every distinct object is deleted once: a shared pyramid holds one object on all levels.
  std::set<trov_points*> deleted;
  for (trov_points* p : level_points_)
    if (deleted.insert(p).second)
      delete p;
  level_points_.clear();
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
  level_points_.reserve(n);
  for (int i = 0; i < n; ++i)
    level_points_.push_back(prototype.clone());
  shared_ = false;
}

void trov_points_pyramid::set_levels(const std::vector<trov_points*>& v)
{
  delete_levels();
  level_points_ = v;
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
