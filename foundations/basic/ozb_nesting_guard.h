#ifndef ozb_nesting_guard_h_
#define ozb_nesting_guard_h_
//:
// \file
// \brief Counts how deeply records of one kind are being read (or configured) inside one another.
//
// A record that may hold another record of its own kind (a subset aligner wrapping an aligner, a
// compressed model over a top model, a merged sampler of samplers) could otherwise nest as deep as
// a file is long, and reading, copying or deleting it would exhaust the stack. Its reader keeps a
// guard on a counter of its own while it reads and refuses the record when ok() is false.

class ozb_nesting_guard
{
 public:
  //: Raises depth (the counter of one kind of record) for the life of the guard.
  ozb_nesting_guard(unsigned& depth, unsigned max_depth) : depth_(depth), max_depth_(max_depth) { ++depth_; }
  ~ozb_nesting_guard() { --depth_; }
  ozb_nesting_guard(const ozb_nesting_guard&) = delete;
  ozb_nesting_guard& operator=(const ozb_nesting_guard&) = delete;

  //: False when records are nested more than max_depth deep.
  bool ok() const { return depth_ <= max_depth_; }

 private:
  unsigned& depth_;
  const unsigned max_depth_;
};

#endif // ozb_nesting_guard_h_
