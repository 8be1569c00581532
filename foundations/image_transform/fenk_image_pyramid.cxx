// One image with transform per resolution level.

#include "fenk_image_pyramid.h"

#include <cstdlib>
#include <iostream>

fenk_image_pyramid::fenk_image_pyramid(const fenk_image_pyramid& that)
  : base_pixel_width_(that.base_pixel_width_), scale_step_(that.scale_step_)
{
  // No destructor runs when a constructor throws: the levels cloned so far are deleted here.
  try
  {
    // Reserving first means push_back cannot reallocate, so a pointer returned by clone is never
    // lost between clone and storage.
    image_.reserve(that.image_.size());
    for (const fenk_image* im : that.image_) image_.push_back(im->clone());
  }
  catch (...)
  {
    // Deletes the clones stored so far before rethrowing.
    deleteImages();
    throw;
  }
}

fenk_image_pyramid& fenk_image_pyramid::operator=(const fenk_image_pyramid& that)
{
  // Without this check the levels would be deleted before being cloned from themselves.
  if (&that == this) return *this;
  deleteImages();
  base_pixel_width_ = that.base_pixel_width_;
  scale_step_ = that.scale_step_;
  image_.reserve(that.image_.size());
  for (const fenk_image* im : that.image_) image_.push_back(im->clone());
  return *this;
}

fenk_image_pyramid::~fenk_image_pyramid() { deleteImages(); }

void fenk_image_pyramid::deleteImages()
{
  // Each level is owned; clearing afterwards leaves n_levels() at 0 and hi() at -1.
  for (fenk_image* im : image_) delete im;
  image_.clear();
}

void fenk_image_pyramid::check_level(int L, const char* where) const
{
  if (L < 0 || L >= int(image_.size()))
  {
    // For L = 3 in a three-level pyramid this reports the range 0..2 and aborts the process rather
    // than throwing.
    std::cerr << "fenk_image_pyramid::" << where << " Level " << L << " not in range 0.." << hi() << '\n';
    std::abort();
  }
}

fenk_image& fenk_image_pyramid::operator()(int L)
{
  check_level(L, "operator()");
  return *image_[L];
}

const fenk_image& fenk_image_pyramid::operator()(int L) const
{
  check_level(L, "operator()");
  return *image_[L];
}

void fenk_image_pyramid::set_widths(double base_pixel_width, double scale_step)
{
  base_pixel_width_ = base_pixel_width;
  scale_step_ = scale_step;
}

void fenk_image_pyramid::resize(int n, const fenk_image& prototype)
{
  if (n < 0)
  {
    std::cerr << "fenk_image_pyramid::resize() Negative number of levels: " << n << '\n';
    std::abort();
  }
  // Only level 0 is tested: when n matches and level 0 is of the prototype's class, the existing
  // levels and their pixels are kept.
  if (n == n_levels() && n > 0 && image_[0] && image_[0]->is_a() == prototype.is_a()) return;
  deleteImages();
  image_.reserve(n);
  // Each level is a separate clone of the prototype, later deleted by the pyramid.
  for (int i = 0; i < n; ++i) image_.push_back(prototype.clone());
}

void fenk_image_pyramid::print_summary(std::ostream& os) const
{
  os << "Levels: " << image_.size() << '\n';
  // Each level goes through the pointer operator<<, so a null level prints a notice instead of
  // being dereferenced.
  for (unsigned i = 0; i < image_.size(); ++i)
    os << "Image at level " << i << " : " << image_[i] << '\n';
}

void fenk_image_pyramid::print_all(std::ostream& os) const
{
  os << "Levels: " << image_.size() << '\n';
  for (unsigned i = 0; i < image_.size(); ++i)
  {
    os << "Image at level " << i << " : ";
    // Unlike print_summary, this dereferences every level, so no level may be null.
    image_[i]->print_all(os);
    os << '\n';
  }
}

std::ostream& operator<<(std::ostream& os, const fenk_image_pyramid& p)
{
  p.print_summary(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const fenk_image_pyramid* p)
{
  // A null pyramid prints NULL.
  if (p)
    p->print_summary(os);
  else
    os << "NULL";
  return os;
}

void vsl_print_summary(std::ostream& os, const fenk_image_pyramid& p) { p.print_summary(os); }

void vsl_print_summary(std::ostream& os, const fenk_image_pyramid* p)
{
  if (p)
    p->print_summary(os);
  else
    os << "NULL";
}
