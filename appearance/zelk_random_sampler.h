#ifndef zelk_random_sampler_h_
#define zelk_random_sampler_h_
//:
// \file
// \brief A sampler whose texture does not depend on the image: n_samples evenly spaced values
// in [0, 1) (value i is i / n_samples), shuffled anew at every sample.
//
// It serves as a source of random texture vectors of a chosen length, for instance as one
// member of a merged sampler. The values start in ascending order; every call of sample1
// shuffles the current order further (for i = 1 .. n-1, entry i is exchanged with entry
// lrand32(0, i)) and returns it. The generator is a vnl_random seeded with 9667566 when the
// sampler is made, so two samplers made alike draw the same permutations; a copy carries the
// generator's state and the current order.
//
// Property key of its own:
//   n_samples: int (atoi); a negative value means 0; a value above max_n_samples is refused.
// The record holds only n_samples: a sampler read back has its values in ascending order again.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_random.h>

#include "zelk_region_sampler.h"

class zelk_random_sampler : public zelk_region_sampler
{
 public:
  //: Largest number of values a sampler accepts from a property block or a record.
  static const unsigned max_n_samples = 1u << 24;

  //: No values; generator seeded with 9667566.
  zelk_random_sampler();
  ~zelk_random_sampler() override;

  //: The number of values; the region plays no part.
  unsigned vector_size() const override { return n_samples_; }
  unsigned long long long_vector_size() const override { return n_samples_; }
  //: 1.
  unsigned values_per_pixel() const override { return 1; }

  //: Not provided: "zelk_random_sampler::clearDefault() Not implemented. Sorry." on std::cerr.
  void clearDefault(fenk_image& image) override;

  //: Shuffles the values (see the file comment) and copies them into v (n_samples values).
  //  image and points are not used.
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;

  //: None: the values depend on neither region nor image.
  std::string sampling_problem(const fenk_image& image) const override;
  //: any_image_planes: the values do not depend on the image.
  unsigned image_planes() const override { return any_image_planes; }
  //: True: each sample continues the shuffles of the calls before it.
  bool depends_on_earlier_samples() const override { return true; }

  //: Not provided (a line on std::cerr, nothing else).
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;
  //: Not provided (a line on std::cerr, nothing else).
  void reconstructDefault1(fenk_image& image, const double* v) override;
  //: Not provided (a line on std::cerr, nothing else).
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_random_sampler".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
  //: "n_samples: " and the number of values.
  void print_summary(std::ostream& os) const override;
  //: short 1, the base record, n_samples (unsigned).
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads a record of version 1 and sets n_samples as set_n_samples does (the generator keeps
  //  its state). Another version, or n_samples above max_n_samples, puts the stream into its bad
  //  state with an "I/O ERROR: " message and leaves the sampler unchanged.
  void b_read(vsl_b_istream& bfs) override;

  //: The base keys and "n_samples" (see the file comment). Unknown labels or a refused value
  //  give false with a message on std::cerr; what was read before stays applied.
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: n values i / n, i = 0 .. n-1, in ascending order. Aborts with a message for n above
  //  max_n_samples.
  void set_n_samples(unsigned n);
  unsigned n_samples() const { return n_samples_; }

  //: The current values in their current order.
  std::vector<double> values() const;

  short version_no() const { return 1; }

 private:
  unsigned n_samples_ = 0;
  //: The values in their current order; empty until the first shuffle, standing for the ascending
  //  order, so that a sampler read from a file holds no more memory than its record describes.
  std::vector<double> values_;
  vnl_random rng_;
};

#endif // zelk_random_sampler_h_
