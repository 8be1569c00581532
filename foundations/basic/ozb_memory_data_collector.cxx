/*
 * Keeps copies of the recorded vectors in a std::vector and an array wrapper over it. Copying,
 * assignment, clear and record each rebuild the wrapper over samples_, so it follows the current
 * storage and starts again at the first vector. The binary record holds only a version number.
 */
#include "ozb_memory_data_collector.h"

#include <ostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

ozb_memory_data_collector::ozb_memory_data_collector() = default;

ozb_memory_data_collector::ozb_memory_data_collector(const ozb_memory_data_collector& other)
  : ozb_data_collector(other)
  , samples_(other.samples_)
  , wrapper_(samples_)
{
}

ozb_memory_data_collector& ozb_memory_data_collector::operator=(const ozb_memory_data_collector& other)
{
  if (this != &other)
  {
    samples_ = other.samples_;
    wrapper_ = ozb_data_array_wrapper<vnl_vector<double>>(samples_);
  }
  return *this;
}

ozb_memory_data_collector::~ozb_memory_data_collector() = default;

void ozb_memory_data_collector::clear()
{
  // Swapping with an empty vector also releases the capacity, which clear() alone would keep.
  std::vector<vnl_vector<double>>().swap(samples_);
  wrapper_ = ozb_data_array_wrapper<vnl_vector<double>>(samples_);
}

void ozb_memory_data_collector::set_n_samples(int n)
{
  if (n > 0)
    samples_.reserve(static_cast<std::size_t>(n));
}

void ozb_memory_data_collector::record(const vnl_vector<double>& v)
{
  samples_.push_back(v);
  // The vectors may have moved.
  wrapper_ = ozb_data_array_wrapper<vnl_vector<double>>(samples_);
}

ozb_data_wrapper<vnl_vector<double>>& ozb_memory_data_collector::data_wrapper()
{
  return wrapper_;
}

std::string ozb_memory_data_collector::is_a() const
{
  return "ozb_memory_data_collector";
}

bool ozb_memory_data_collector::is_class(const std::string& s) const
{
  return s == is_a() || ozb_data_collector::is_class(s);
}

ozb_memory_data_collector* ozb_memory_data_collector::clone() const
{
  return new ozb_memory_data_collector(*this);
}

void ozb_memory_data_collector::print_summary(std::ostream& os) const
{
  os << "Samples: " << samples_.size();
}

void ozb_memory_data_collector::b_write(vsl_b_ostream& bfs) const
{
  // Only the version is written; the samples are not stored.
  vsl_b_write(bfs, version_no());
}

void ozb_memory_data_collector::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, "ozb_memory_data_collector::b_read(vsl_b_istream&)"))
    return;
  // Reached only when the version is accepted, so the collector is emptied only on a good read.
  clear();
}
