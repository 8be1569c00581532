#ifndef zelk_merged_sampler_h_
#define zelk_merged_sampler_h_
//:
// \file
// \brief A sampler made of an ordered list of other samplers: its texture vector is the
// concatenation of theirs, the first member's values first.
//
// The members sample the merged sampler's region: binding the merged sampler to a region binds
// every member to it. Reconstruction and the default image are the first member's (which then
// receives the whole merged vector, whose leading values are its own).
//
// Configuration block: a list of members, each the word "sampler:", a sampler class name and
// that sampler's own block, e.g.
//   {
//     sampler: zelk_random_sampler
//     {
//       n_samples: 3
//     }
//     sampler: zelk_triangle_sampler<vxl_byte> { }
//   }
// Each member is created by name (zelk_region_to_sample::config_new_region) and is given the
// merged sampler's region before it reads its block, so the region must be set first. The
// block does not set the merged sampler's own three settings. What the merged sampler samples is
// its members' business: the number of planes of the images it samples is theirs (each member
// configured with its own "n_default_planes"), not its own n_default_planes(), which only a record
// or a copy sets and which counts only while it has no members (image_planes).

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "zelk_region_sampler.h"

class zelk_merged_sampler : public zelk_region_sampler
{
 public:
  //: Largest depth to which merged samplers may hold merged samplers, in records and in
  //  configuration blocks.
  static const unsigned max_nesting = 32;

  //: No members.
  zelk_merged_sampler();
  //: The base settings and clones of all members.
  zelk_merged_sampler(const zelk_merged_sampler& s);
  zelk_merged_sampler& operator=(const zelk_merged_sampler& s);
  //: Deletes the members.
  ~zelk_merged_sampler() override;

  //: Binds every member, in list order, then the merged sampler itself to region.
  void set_region(zelk_region_to_sample* region) override;

  //: The sum of the members' vector sizes (0 without members). A sum beyond the range of
  //  unsigned aborts with a message.
  unsigned vector_size() const override;
  //: The sum of the members' long_vector_size (0 without members).
  unsigned long long long_vector_size() const override;
  //: The sum of the members' values per pixel.
  unsigned values_per_pixel() const override;

  //: The first member's clearDefault; without members, a message and abort.
  void clearDefault(fenk_image& image) override;
  //: Each member in turn fills its part of v, from the offset where the previous one ended.
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;
  //: The number of planes of the images every member samples (each member samples the image the
  //  merged sampler is given); members that sample images of any number of planes (a random
  //  sampler) do not count, and when all are such, any_image_planes; without members, the merged
  //  sampler's own n_default_planes(). no_image_planes when two members differ, or a member gives
  //  it.
  unsigned image_planes() const override;
  //: No region; members that sample images of different numbers of planes ("has members that
  //  sample images of different numbers of planes: member 0 a <class>, which samples 1-plane
  //  images, and member 1 a <class>, which samples 3-plane images"); or the first problem of a
  //  member ("has as member 1 a <class>, which " and the member's text).
  std::string sampling_problem(const fenk_image& image) const override;
  //: True when a member's samples depend on its earlier samples.
  bool depends_on_earlier_samples() const override;
  //: Not provided: "zelk_merged_sampler::subSample1() Not implemented. Sorry." on std::cerr.
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;
  //: The first member's reconstructDefault1 with the whole vector; without members, a message
  //  and abort.
  void reconstructDefault1(fenk_image& image, const double* v) override;
  //: The first member's reconstruct1 with the whole vector; without members, a message and abort.
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_merged_sampler".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
  //: The base's summary, then "Vector length: " n and the first five members.
  void print_summary(std::ostream& os) const override;
  //: short 1, the base record, then the members as VXL's vector record (short 2, the count and,
  //  when there are members, bool false and each member as its class name and record).
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads a record of version 1 (member lists of version 1 or 2); the members read replace
  //  those held. A record that cannot be read whole (unknown version, a member class that is not
  //  registered, a null member, nesting beyond max_nesting, truncation) puts the stream into its
  //  bad state, with a message, and leaves the sampler unchanged.
  void b_read(vsl_b_istream& bfs) override;

  //: Reads the member list (see the file comment) and appends the members to those held.
  //  False, with a message, at an unknown word, a member that cannot be created or configured,
  //  or nesting beyond max_nesting; the members appended before stay. Aborts when a member is
  //  met while the merged sampler has no region.
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: Appends a clone of s, bound to this sampler's region when it has one.
  void add_sampler(const zelk_region_sampler& s);

  //: The members, in order.
  const std::vector<std::unique_ptr<zelk_region_sampler>>& samplers() const { return samplers_; }

  short version_no() const { return 1; }

 private:
  //: The first member; "ERROR: zelk_merged_sampler::<who>" and "No samplers to use." and abort
  //  when there is none.
  zelk_region_sampler& first_member(const char* who);

  std::vector<std::unique_ptr<zelk_region_sampler>> samplers_;
};

#endif // zelk_merged_sampler_h_
