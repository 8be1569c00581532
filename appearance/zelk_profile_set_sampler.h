#ifndef zelk_profile_set_sampler_h_
#define zelk_profile_set_sampler_h_
//:
// \file
// \brief The sampler of the profiles region (zelk_profiles_to_sample): at every point it samples
// the image along a short line through the point, normal to the outline of the point's part, and
// concatenates the profiles point by point.
//
// Point i's profile has m_i = last_i - first_i + 1 positions spaced s = rel_step x scale(points)
// apart along the point's direction d_i, from p_i + first_i s d_i on; each position gives e values
// (the profile sampler's n_values_per_point: the image's planes, times the width for a wide
// profile sampler). With the region's gradient flag each value is instead the difference of the
// image across one step centred on the position; gradient profiles may then be renormalised
// (v / (|v| + mean |v|)), split by sign (positive parts in the first half of the vector, the
// magnitudes of the negative parts in the second half) and, when split, spread by a decaying
// maximum filter (each value the largest over its profile and channel of the values there, halved
// once per step of distance). Points without a direction (no parts, or a point beyond the
// computer's tables) are sampled along (1, 0).
//
// values_per_pixel is the profile sampler's profile_width, doubled when split_by_sign is set,
// whether or not gradients are sampled; plain profiles leave nothing to split, so the second half
// of their vector is 0.
//
// Property block (one "label: value" a line), after the keys shared by all samplers:
//   profile_sampler:  required; trov_profile_sampler_2d<vxl_byte>, trov_profile_sampler_2d<float>,
//                     trov_wide_profile_sampler_2d<vxl_byte> or trov_wide_profile_sampler_2d<float>
//   use_gradient:     boolean; the region's gradient flag (an empty value changes nothing)
//   use_sigmoidal_renormalisation: boolean (an empty value gives false)
//   split_by_sign:    boolean (an empty value changes nothing)
//   use_exp_distance_filter: boolean (an empty value changes nothing)
//   prof_lo, prof_hi: required; first and last sample position of every profile, in steps from
//                     the point; prof_hi below prof_lo, or profiles longer than the region allows,
//                     are refused
//   width:            number of parallel lines of the profile sampler, up to max_profile_width
//   step_size:        the region's step size, in the units of its control points (finite)
//   parts_filepath:   parts file giving the outlines whose normals are the profile directions
//   parts_reindex_bool: boolean; renumber the parts' point indices densely from 0
// e.g.
//   zelk_profile_set_sampler
//   {
//     profile_sampler: trov_profile_sampler_2d<vxl_byte>
//     prof_lo: -3
//     prof_hi: 3
//     use_gradient: true
//     parts_filepath: face.parts
//   }

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include <trov_point.h>

#include "zelk_region_sampler.h"

class trov_profile_sampler;
class zelk_profiles_to_sample;

class zelk_profile_set_sampler : public zelk_region_sampler
{
 public:
  //: Largest width (number of parallel lines) of the profile sampler.
  static const int max_profile_width = 1024;

  //: No profile sampler; all three flags false.
  zelk_profile_set_sampler();
  //: The base settings, a clone of the profile sampler, the work lists and the flags.
  zelk_profile_set_sampler(const zelk_profile_set_sampler& s);
  zelk_profile_set_sampler& operator=(const zelk_profile_set_sampler& s);
  //: Deletes the profile sampler.
  ~zelk_profile_set_sampler() override;

  //: The profile sampler's profile_width, doubled when split_by_sign is set; 0 without a profile
  //  sampler.
  unsigned values_per_pixel() const override;

  //: A fenk_image_2d_of<vxl_byte> or <float> becomes an image of n_default_planes() planes, all
  //  0, covering the control points' bounding box widened by 2 on every side (the corner
  //  (xmin - 2, ymin - 2) its pixel (0, 0)). Another fenk_image_2d aborts with a message; an
  //  image of another family is left alone after "Not implemented. Sorry.". Control points that
  //  are not finite or too far apart for an image throw trov_exception_instance_degeneracy.
  void clearDefault(fenk_image& image) override;

  //: Samples every point's profile into v (vector_size() values, see the file comment).
  //  The image must be of the profile sampler's pixel type with n_default_planes() planes and
  //  points must have one point per profile of the region (else message and abort, as for no
  //  region, a region of another class or no profile sampler). Points that are not finite, or a
  //  step that is not (control points of scale 0), throw trov_exception_instance_degeneracy;
  //  profiles of which no position lies on the image throw trov_exception_instance_outside_image
  //  (so do the other sampling operations for the points they sample).
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;

  //: The base's problems, a region that is not a zelk_profiles_to_sample, no profile sampler,
  //  and an image the profile sampler cannot read.
  std::string sampling_problem(const fenk_image& image) const override;

  //: Samples the profiles of the listed points (indices of points, in any order, repeats
  //  allowed) into their blocks of the full-length vector v; the blocks of the other points keep
  //  their values. Gradient profiles are then renormalised over the whole vector (with a warning:
  //  the other blocks must hold unnormalised values) and split by sign block by block; the
  //  exp-distance filter is not applied (a message says so). An index beyond the points aborts.
  virtual void sample1(double* v, const fenk_image& image, const trov_points& points,
                       const std::vector<unsigned>& indices);

  //: Not provided: message and abort.
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;

  //: reconstruct1 at the region's control points.
  void reconstructDefault1(fenk_image& image, const double* v) override;

  //: Writes the plain profiles of v back into image at points (the profile sampler's
  //  write_profile), each value at the pixel nearest its sample position. Checks as for sample1.
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_profile_set_sampler".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;

  //: "Profiles: ", the profile sampler, then " Sigmoidal Normalise. " and
  //  " Split by sign and smooth. " when those flags are set; no line end.
  void print_summary(std::ostream& os) const override;

  //: Version 4: short 4, the base record, the profile sampler (class name and record, or
  //  "VSL_NULL_PTR"), then use_sigmoidal_renormalisation, split_by_sign and
  //  use_exp_distance_filter (bools).
  void b_write(vsl_b_ostream& bfs) const override;

  //: Reads versions 1 to 4; the flags a version does not hold become false. Version 1 holds
  //  nothing else (a warning that the model may not be correct; the base settings and profile
  //  sampler stay); version 2 has no flags, version 3 only the first. A record that fails to
  //  read, another version ("zelk_profile_set_sampler::b_read() Unexpected version number N"),
  //  or a profile sampler wider than max_profile_width puts the stream into its bad state and
  //  leaves the sampler as it was.
  void b_read(vsl_b_istream& bfs) override;

  //: Reads the property block (see the file comment), setting this sampler and its region, and
  //  installs a trov_normals_from_parts_2d made from the parts as the region's direction
  //  computer. False, after a message, for a missing or unknown profile sampler, a missing or
  //  refused range, width or step size, unknown labels, or a region of another class than
  //  zelk_profiles_to_sample (nothing set then); the keys handled before a failing one keep
  //  their effect. Aborts when the sampler has no region.
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: Sizes out to the listed points' profiles, in list order (repeats sampled again), and
  //  samples them. Gradient profiles are renormalised over out; they are neither split nor
  //  filtered (messages say so). An index beyond the points aborts.
  void sample_some_points(vnl_vector<double>& out, const fenk_image& image, const trov_points& points,
                          const std::vector<unsigned>& indices);

  //: Sizes out to the listed points' blocks of the full sample vector full (block sizes as for
  //  image) and copies them, in list order. An index beyond the points or a vector shorter than
  //  the profiles abort.
  void sample_vector(vnl_vector<double>& out, const vnl_vector<double>& full, const std::vector<unsigned>& indices,
                     const fenk_image& image);

  //: Stores a clone of s, deleting the former one (s itself is kept when it is the one held).
  void set_profile_sampler(const trov_profile_sampler& s);
  //: The profile sampler, or null.
  const trov_profile_sampler* profile_sampler() const { return profile_sampler_; }

  bool use_sigmoidal_renormalisation() const { return use_sigmoid_; }
  void set_use_sigmoidal_renormalisation(bool b) { use_sigmoid_ = b; }
  bool split_by_sign() const { return split_by_sign_; }
  void set_split_by_sign(bool b) { split_by_sign_ = b; }
  bool use_exp_distance_filter() const { return use_exp_filter_; }
  void set_use_exp_distance_filter(bool b) { use_exp_filter_ = b; }

  short version_no() const { return 4; }

 private:
  //: The region as a profiles region; message and abort when it is of another class.
  zelk_profiles_to_sample& profiles_region(const char* who);
  //: The profile sampler; message and abort when there is none.
  trov_profile_sampler& profiles(const char* who);
  //: Checks image and points, fills the point and direction lists and gives the values per
  //  position e and the step s of this pass.
  zelk_profiles_to_sample& prepare(const fenk_image& image, const trov_points& points, const char* who,
                                   unsigned& e, double& s);
  //: The direction of point i (along x when there is none).
  trov_point direction(std::size_t i) const;
  //: Samples point i's profile (plain or gradient) into out: m x e values.
  void sample_block(double* out, const fenk_image& image, std::size_t i, int first, int m, unsigned e, double s,
                    bool gradient);
  //: True when some position that point i's profile reads (on any of its lines) lies on the image.
  bool profile_on_image(const fenk_image& image, std::size_t i, int first, int m, double s, bool gradient) const;
  //: Throws trov_exception_instance_outside_image unless on_image.
  static void check_on_image(bool on_image);

  std::vector<trov_point> points_;
  std::vector<trov_point> dirs_;
  trov_profile_sampler* profile_sampler_ = nullptr;
  vnl_vector<double> work_;
  bool use_sigmoid_ = false;
  bool split_by_sign_ = false;
  bool use_exp_filter_ = false;
};

#endif // zelk_profile_set_sampler_h_
