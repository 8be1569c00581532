/*
 * Presents each shape of another data wrapper in the frame of a reference shape. align_current
 * copies the wrapped data's current vector into the work shape and computes the pose carrying the
 * reference onto it. It then applies the inverse pose in place, so current() gives aligned
 * coordinates and pose() the pose. reset() and next() move the wrapped data and realign after each
 * step. save_aligned_points rewinds and walks every shape.
 */
#include "trov_aligned_shape_data.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include <ozb_file_replacement.h>
#include <ozb_stream_alloc.h>
#include <trov_aligner.h>
#include <trov_points.h>

// shape_ starts as a clone of the reference, so that set() has a points object of the reference's
// kind before the first alignment.
trov_aligned_shape_data::trov_aligned_shape_data(ozb_data_wrapper<vnl_vector<double>>& data,
                                                 const trov_aligner& aligner, const trov_points& reference)
  : data_(&data)
  , aligner_(aligner.clone())
  , reference_(reference.clone())
  , shape_(reference.clone())
{
}

trov_aligned_shape_data::~trov_aligned_shape_data() = default;

unsigned trov_aligned_shape_data::size() const { return data_->size(); }

unsigned trov_aligned_shape_data::index() const { return data_->index(); }

void trov_aligned_shape_data::align_current()
{
  shape_->set(data_->current());
  // The pose is computed while the shape still holds its raw coordinates. Applying the inverse
  // after this overwrites them with the aligned ones.
  aligner_->calcTrans(pose_, *reference_, *shape_);
  aligner_->applyInvTrans(*shape_, pose_);
}

void trov_aligned_shape_data::reset()
{
  data_->reset();
  // Empty data has no current shape to align.
  if (data_->size() > 0)
    align_current();
}

const vnl_vector<double>& trov_aligned_shape_data::current() { return shape_->vector(); }

bool trov_aligned_shape_data::next()
{
  const bool more = data_->next();
  // When the wrapped data is exhausted, nothing is realigned, and current() keeps returning the
  // last aligned shape.
  if (more)
    align_current();
  return more;
}

bool trov_aligned_shape_data::save_aligned_points(const std::string& path)
{
  // Written under a temporary name beside the file, which takes its place once whole.
  bool opened = true;
  const bool saved = ozb_write_file_whole(path, [&](const std::string& file) {
    std::ofstream out;
    if (!ozb_open_output(out, file))
    {
      opened = false;
      return false;
    }
    ozb_writing(out, [&] {
      // The count is taken before the rewind. Writing moves the wrapped data, so the caller's
      // position is lost and the data ends past the last shape.
      const unsigned n = size();
      reset();
      char buf[64];
      for (unsigned i = 0; i < n; ++i)
      {
        for (double v : current())
        {
          // An exact zero is written as an integer, e.g. "       0 " rather than "  0.0000 ".
          if (v == 0.0)
            std::snprintf(buf, sizeof(buf), "%8d ", 0);
          else
            std::snprintf(buf, sizeof(buf), "%8.4f ", v);
          out << buf;
        }
        out << '\n';
        next();
      }
    });
    out.close();
    // Checking the stream after closing it also catches data that failed while being flushed.
    return !out.fail();
  });
  if (!saved)
  {
    if (!opened)
      std::cerr << "trov_aligned_shape_data::save_aligned_points() Unable to open " << path << " for writing."
                << std::endl;
    else
      std::cerr << "trov_aligned_shape_data::save_aligned_points() Failed to write " << path << std::endl;
    return false;
  }
  std::cout << "saved aligned points data to : " << path << std::endl;
  return true;
}

ozb_data_wrapper<vnl_vector<double>>* trov_aligned_shape_data::clone() const
{
  // The clone wraps the same data object, which neither wrapper owns.
  return new trov_aligned_shape_data(*data_, *aligner_, *reference_);
}

std::string trov_aligned_shape_data::is_a() const { return "trov_aligned_shape_data"; }

bool trov_aligned_shape_data::is_class(const std::string& s) const { return s == is_a(); }
