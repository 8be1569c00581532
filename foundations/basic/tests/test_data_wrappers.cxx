// Data wrappers: the array wrapper, the mixer and the generic set_index.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include "../ozb_data_array_wrapper.h"
#include "../ozb_data_wrapper.h"
#include "../ozb_data_wrapper_mixer.h"

namespace
{
typedef vnl_vector<double> vec;

// Each vector has one element holding first, first+1 and so on, so its value tells which position
// it came from.
std::vector<vec> vectors(double first, unsigned n)
{
  std::vector<vec> v;
  for (unsigned i = 0; i < n; ++i)
    v.push_back(vec(1, first + i));
  return v;
}

// The single value of the wrapper's current vector, used as its identity in every test.
double id(ozb_data_wrapper<vec>& w)
{
  return w.current()[0];
}

// A wrapper that only steps forward (it keeps the generic set_index) and counts what is asked
// of it.
class spy_wrapper : public ozb_data_wrapper<vec>
{
 public:
  // data_ is a reference, so the vector passed in must outlive the spy and all its clones.
  explicit spy_wrapper(const std::vector<vec>& data) : data_(data) {}
  unsigned size() const override { return static_cast<unsigned>(data_.size()); }
  void reset() override
  {
    ++n_resets;
    i_ = 0;
  }
  const vec& current() override { return data_[i_]; }
  // Advances even past the end and reports whether the new position still holds a vector.
  bool next() override
  {
    ++n_nexts;
    ++i_;
    return i_ < data_.size();
  }
  unsigned index() const override { return i_; }
  // Records the requested index, then runs the base class's generic walk, which is built from
  // reset and next and is what the counters observe.
  void set_index(unsigned n) override
  {
    set_index_calls.push_back(n);
    ozb_data_wrapper<vec>::set_index(n);
  }
  ozb_data_wrapper<vec>* clone() const override { return new spy_wrapper(*this); }
  std::string is_a() const override { return "spy_wrapper"; }
  bool is_class(const std::string& s) const override { return s == is_a(); }

  // Zeroes the counters, so that each following step is counted on its own.
  void forget_calls()
  {
    n_resets = 0;
    n_nexts = 0;
    set_index_calls.clear();
  }

  int n_resets = 0;
  int n_nexts = 0;
  std::vector<unsigned> set_index_calls;

 private:
  const std::vector<vec>& data_;
  unsigned i_ = 0;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Array wrapper

TEST(ozb_data_array_wrapper, walks_resets_and_jumps)
{
  const std::vector<vec> data = vectors(10, 3);
  ozb_data_array_wrapper<vec> w(data);
  EXPECT_EQ(w.size(), 3u);
  EXPECT_EQ(w.data(), &data[0]);
  EXPECT_EQ(w.index(), 0u);
  EXPECT_EQ(&w.current(), &data[0]);  // no copy
  // next on the last vector returns false yet still advances, taking index to 3 and then 4.
  // set_index and reset bring it back into range.
  EXPECT_TRUE(w.next());
  EXPECT_TRUE(w.next());
  EXPECT_EQ(id(w), 12.0);
  EXPECT_FALSE(w.next());
  EXPECT_EQ(w.index(), 3u);
  EXPECT_FALSE(w.next());
  EXPECT_EQ(w.index(), 4u);
  w.set_index(2);
  EXPECT_EQ(id(w), 12.0);
  w.set_index(0);
  EXPECT_EQ(id(w), 10.0);
  w.next();
  w.reset();
  EXPECT_EQ(w.index(), 0u);
  EXPECT_EQ(id(w), 10.0);

  // A wrapper over a pointer and a count sees only that range, starting here at data[1].
  ozb_data_array_wrapper<vec> from_pointer(&data[1], 2);
  EXPECT_EQ(from_pointer.size(), 2u);
  EXPECT_EQ(id(from_pointer), 11.0);
}

TEST(ozb_data_array_wrapper, empty)
{
  // An empty vector gives a null data pointer, as default construction does, and next on it
  // returns false.
  const std::vector<vec> none;
  ozb_data_array_wrapper<vec> w(none);
  EXPECT_EQ(w.size(), 0u);
  EXPECT_EQ(w.data(), nullptr);
  ozb_data_array_wrapper<vec> d;
  EXPECT_EQ(d.size(), 0u);
  EXPECT_EQ(d.data(), nullptr);
  EXPECT_FALSE(d.next());
}

TEST(ozb_data_array_wrapper, clone_starts_at_first_and_names_class)
{
  // The clone starts at index 0 over the same vectors and leaves the original at 2. is_class
  // accepts only the exact class name, not the base's.
  const std::vector<vec> data = vectors(0, 3);
  ozb_data_array_wrapper<vec> w(data);
  w.set_index(2);
  std::unique_ptr<ozb_data_wrapper<vec>> c(w.clone());
  EXPECT_EQ(c->index(), 0u);
  EXPECT_EQ(c->size(), 3u);
  EXPECT_EQ(&c->current(), &data[0]);
  EXPECT_EQ(w.index(), 2u);
  EXPECT_EQ(c->is_a(), "ozb_data_array_wrapper<vnl_vector<double>>");
  EXPECT_TRUE(c->is_class("ozb_data_array_wrapper<vnl_vector<double>>"));
  EXPECT_FALSE(c->is_class("ozb_data_wrapper<vnl_vector<double>>"));
}

TEST(ozb_data_array_wrapper, out_of_range_aborts)
{
  // set_index aborts for any n not below size. current aborts once next has passed the last
  // vector, and on an empty wrapper.
  const std::vector<vec> data = vectors(0, 3);
  ozb_data_array_wrapper<vec> w(data);
  EXPECT_DEATH(w.set_index(3),
               "ozb_data_array_wrapper<T>::set_index\\(n\\) :\n  n = 3 not in range 0<=n<3");
  // Past the last vector there is nothing to return.
  w.set_index(2);
  w.next();
  EXPECT_DEATH(w.current(), "ozb_data_array_wrapper<T>::current\\(\\)");
  ozb_data_array_wrapper<vec> empty;
  EXPECT_DEATH(empty.current(), "index = 0 not in range 0<=n<0");
}

// ---------------------------------------------------------------------------------------------
// Generic set_index

TEST(ozb_data_wrapper, generic_set_index_walks_from_here_or_from_start)
{
  // The generic walk goes forward from the current position when the target is ahead, and resets
  // first when it is behind. So 0→4 takes four nexts, 4→4 takes nothing, 4→1 takes one reset and
  // one next, and 1→6 takes five nexts.
  const std::vector<vec> data = vectors(0, 7);
  spy_wrapper w(data);
  w.set_index(4);
  EXPECT_EQ(w.n_resets, 0);
  EXPECT_EQ(w.n_nexts, 4);
  EXPECT_EQ(id(w), 4.0);

  w.forget_calls();
  w.set_index(4);
  EXPECT_EQ(w.n_resets, 0);
  EXPECT_EQ(w.n_nexts, 0);

  w.set_index(1);
  EXPECT_EQ(w.n_resets, 1);
  EXPECT_EQ(w.n_nexts, 1);
  EXPECT_EQ(id(w), 1.0);

  w.forget_calls();
  w.set_index(6);
  EXPECT_EQ(w.n_resets, 0);
  EXPECT_EQ(w.n_nexts, 5);
  EXPECT_EQ(id(w), 6.0);

  EXPECT_DEATH(w.set_index(7), "JV_VectorDataBase::set_index\\(n\\) n = 7 not in range 0 <= n < 7");
}

// ---------------------------------------------------------------------------------------------
// Mixer

TEST(ozb_data_wrapper_mixer, yields_sources_in_order)
{
  // The sources form one sequence of 2+3=5 vectors. As with an array wrapper, index reaches 5 when
  // next fails, and reset returns to the first vector of the first source.
  const std::vector<vec> a = vectors(0, 2), b = vectors(10, 3);
  ozb_data_array_wrapper<vec> wa(a), wb(b);
  ozb_data_wrapper_mixer<vec> m(wa, wb);
  EXPECT_EQ(m.size(), 5u);
  std::vector<double> seen{id(m)};
  while (m.next())
    seen.push_back(id(m));
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 10, 11, 12}));
  EXPECT_EQ(m.index(), 5u);
  EXPECT_FALSE(m.next());

  m.reset();
  EXPECT_EQ(m.index(), 0u);
  EXPECT_EQ(id(m), 0.0);
  EXPECT_EQ(m.is_a(), "ozb_data_wrapper_mixer<vnl_vector<double>>");
  EXPECT_TRUE(m.is_class("ozb_data_wrapper_mixer<vnl_vector<double>>"));
  EXPECT_FALSE(m.is_class("ozb_data_array_wrapper<vnl_vector<double>>"));
}

TEST(ozb_data_wrapper_mixer, moves_and_jumps_through_the_sources)
{
  const std::vector<vec> a = vectors(0, 2), b = vectors(10, 3);
  spy_wrapper sa(a), sb(b);
  ozb_data_wrapper_mixer<vec> m(sa, sb);

  // Stepping off A's last vector must reset B so that B0 becomes current.
  m.set_index(1);
  sb.forget_calls();
  EXPECT_TRUE(m.next());  // from A1: B is reset, B0 current
  EXPECT_EQ(sb.n_resets, 1);
  EXPECT_EQ(id(m), 10.0);
  EXPECT_EQ(m.index(), 2u);

  sb.forget_calls();
  // Mixer index 3 lies in B at 3-2=1, so B gets exactly set_index(1). Index 0 maps to set_index(0)
  // on A.
  m.set_index(3);
  EXPECT_EQ(sb.set_index_calls, (std::vector<unsigned>{1}));
  EXPECT_EQ(id(m), 11.0);
  EXPECT_EQ(m.index(), 3u);

  sa.forget_calls();
  m.set_index(0);
  EXPECT_EQ(sa.set_index_calls, (std::vector<unsigned>{0}));
  EXPECT_EQ(id(m), 0.0);

  // Index 4 is B's last vector, so the next step must fail.
  m.set_index(4);
  EXPECT_EQ(id(m), 12.0);
  EXPECT_FALSE(m.next());

  EXPECT_DEATH(m.set_index(5),
               "ozb_data_wrapper_mixer<T>::set_index\\(n\\) :\n  n = 5 not in range 0<=n<5");
}

TEST(ozb_data_wrapper_mixer, empty_sources_are_passed_over)
{
  // The sizes are 2, 0 and 1, so there are 3 in all. From A's last vector, next skips the empty
  // source and lands on C's only vector at index 2. A jump from 0 to 2 must land there too.
  const std::vector<vec> a = vectors(0, 2), none, c = vectors(20, 1);
  ozb_data_array_wrapper<vec> wa(a), wnone(none), wc(c);
  std::vector<ozb_data_wrapper<vec>*> sources{&wa, &wnone, &wc};
  ozb_data_wrapper_mixer<vec> m(sources);
  EXPECT_EQ(m.size(), 3u);
  m.set_index(1);
  EXPECT_TRUE(m.next());
  EXPECT_EQ(id(m), 20.0);
  m.set_index(0);
  m.set_index(2);
  EXPECT_EQ(id(m), 20.0);
  EXPECT_FALSE(m.next());

  // A last source that is empty is never passed over, but the walk ends before it.
  ozb_data_wrapper<vec>* tail[] = {&wa, &wnone};
  // An empty last source still counts toward nothing: the size is 2, and after one step to A1 next
  // fails.
  ozb_data_wrapper_mixer<vec> t(tail, 2);
  EXPECT_EQ(t.size(), 2u);
  EXPECT_TRUE(t.next());
  EXPECT_FALSE(t.next());
}

TEST(ozb_data_wrapper_mixer, empty_first_source)
{
  const std::vector<vec> none, b = vectors(10, 2);
  ozb_data_array_wrapper<vec> wnone(none), wb(b);
  // Construction already starts on B0, passing over the empty first source.
  ozb_data_wrapper_mixer<vec> m(wnone, wb);
  EXPECT_EQ(id(m), 10.0);
  m.next();
  EXPECT_EQ(id(m), 11.0);
  // Going back to the start lands on the first vector, as set_index(0) does.
  m.reset();
  EXPECT_EQ(m.index(), 0u);
  EXPECT_EQ(id(m), 10.0);
  EXPECT_TRUE(m.next());
  EXPECT_EQ(id(m), 11.0);
  EXPECT_FALSE(m.next());
}

TEST(ozb_data_wrapper_mixer, copies_keep_position_and_share_sources)
{
  const std::vector<vec> a = vectors(0, 2), b = vectors(10, 3);
  ozb_data_array_wrapper<vec> wa(a), wb(b);
  // The clone copies the position but uses the same source wrappers. Its next moves B to index 2,
  // so the original's current becomes 12 as well.
  ozb_data_wrapper_mixer<vec> m(wa, wb);
  m.set_index(3);
  std::unique_ptr<ozb_data_wrapper<vec>> c(m.clone());
  EXPECT_EQ(c->index(), 3u);
  EXPECT_EQ(c->size(), 5u);
  EXPECT_EQ(id(*c), 11.0);
  // Moving the clone moves the shared source under the original.
  c->next();
  EXPECT_EQ(id(m), 12.0);
}

TEST(ozb_data_wrapper_mixer, no_vectors_at_all_aborts)
{
  // With no vectors in any source, both constructors abort in set_index(0). A default mixer has
  // size 0 and lets next and reset run, but current aborts.
  const std::vector<vec> none;
  ozb_data_array_wrapper<vec> w1(none), w2(none);
  EXPECT_DEATH(ozb_data_wrapper_mixer<vec>(w1, w2),
               "ozb_data_wrapper_mixer<T>::set_index\\(n\\) :\n  n = 0 not in range 0<=n<0");
  EXPECT_DEATH(ozb_data_wrapper_mixer<vec>(std::vector<ozb_data_wrapper<vec>*>()),
               "n = 0 not in range 0<=n<0");
  ozb_data_wrapper_mixer<vec> unset;
  EXPECT_EQ(unset.size(), 0u);
  EXPECT_FALSE(unset.next());
  unset.reset();
  EXPECT_DEATH(unset.current(), "ozb_data_wrapper_mixer<T>::current\\(\\)");
}
