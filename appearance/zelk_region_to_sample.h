#ifndef zelk_region_to_sample_h_
#define zelk_region_to_sample_h_
//:
// \file
// \brief Abstract base of the sampling regions: where texture is sampled relative to a set of
// control points (the mean shape in the model's reference frame). A region owns the sampler that
// samples it, bound to the region.
//
// Regions with their samplers can also be created from the class name of a sampler
// (config_new_region), through a process-wide list of region prototypes, each holding a default
// sampler, that zelk_add_all_loaders() fills. A sampler configuration in text names the sampler
// and follows the name with the sampler's property block (one "label: value" a line), e.g.
//   zelk_triangle_sampler<float>
//   {
//     tri_filepath: face.tri
//     n_default_planes: 3
//   }

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <ozb_read_props.h>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image_pyramid;
class trov_points;
class zelk_region_sampler;
template <class T>
class vgl_box_2d;

class zelk_region_to_sample
{
 public:
  //: No sampler, no control points, scale 0, both interpolation settings 1.
  zelk_region_to_sample();
  //: Copies the scale and both settings, a clone of the other's sampler bound to this region
  //  and a clone of its control points.
  zelk_region_to_sample(const zelk_region_to_sample& r);
  zelk_region_to_sample& operator=(const zelk_region_to_sample& r);
  //: Deletes the sampler and the control points.
  virtual ~zelk_region_to_sample();

  //: Unless points is the very set already held, replaces the control points by a clone of
  //  points and records their scale (root-mean-square distance from their centre of gravity).
  virtual void setControlPts(const trov_points& points);

  //: Number of sample positions.
  virtual unsigned n_pixels() const = 0;

  //: True when the number of sample positions follows the size of the control points.
  virtual bool n_pixels_follow_scale() const;

  //: Class name, written into binary files. "zelk_region_to_sample" for the base.
  virtual std::string is_a() const = 0;

  virtual zelk_region_to_sample* clone() const = 0;

  //: The base's part, printed by every concrete region (see the .cxx for the lines).
  virtual void print_summary(std::ostream& os) const = 0;

  //: The base record: short 1, the sampler (class name and record, or "VSL_NULL_PTR"), the
  //  control points (likewise, through the loader of trov_points), the scale (double), the
  //  sample and the warp interpolation (ints).
  virtual void b_write(vsl_b_ostream& bfs) const = 0;

  //: Reads the base record. An unknown version prints "zelk_region_to_sample::b_read()
  //  Unexpected version number N" and puts the stream into its bad state. A record that fails to
  //  read leaves the region as it was (the stream is then bad or failed).
  virtual void b_read(vsl_b_istream& bfs) = 0;

  // ---- non-virtual ----

  //: Deletes the current sampler and stores a clone of s bound to this region.
  void set_sampler(const zelk_region_sampler& s);

  //: A new clone of the sampler, bound to this region and owned by the caller; null when the
  //  region has no sampler.
  zelk_region_sampler* new_sampler() const;

  //: The sampler (not owned by the caller), or null.
  const zelk_region_sampler* sampler() const { return sampler_; }
  zelk_region_sampler* sampler() { return sampler_; }

  //: The control points; "zelk_region_to_sample::controlPts() None defined." and abort when
  //  there are none.
  const trov_points& controlPts() const;
  //: True when control points are held.
  bool has_control_points() const { return control_points_ != nullptr; }

  double scale() const { return scale_; }
  void set_scale(double s) { scale_ = s; }
  int sample_interp() const { return sample_interp_; }
  void set_sample_interp(int i) { sample_interp_ = i; }
  int warp_interp() const { return warp_interp_; }
  void set_warp_interp(int i) { warp_interp_ = i; }

  //: The pyramid level on which to sample points: trunc(ln(q / w0) / ln(s)) with q the scale of
  //  points over the scale of the control points, w0 the level-0 pixel width and s the scale step,
  //  then kept within lo()..hi() of the pyramid. A quotient that cannot be formed (control-point
  //  scale 0, scale step 1, NaN) gives level 0. Aborts when there are no control points.
  int image_level(const trov_points& points, const fenk_image_pyramid& pyramid) const;

  short version_no() const { return 1; }

  // ---- creation by sampler name ----

  //: Appends a clone of r (holding a clone of r's sampler, bound to the copy) to the list of
  //  region prototypes. The caller keeps r. Entries stay until the program ends; an entry whose
  //  sampler name an earlier entry already has is never found.
  static void add_region_prototype(const zelk_region_to_sample& r);

  //: The list of region prototypes, in the order they were added.
  static const std::vector<std::unique_ptr<zelk_region_to_sample>>& region_prototypes();

  //: Reads one word from is (the class name of a sampler) and returns a new region, owned by the
  //  caller, cloned from the first prototype whose sampler has that name (exact match), with its
  //  sampler configured from the property block that follows the name in is
  //  (init_from_stream(is, extra)). When r is given, the new region's sampler is bound to r
  //  before it reads its block (the region returned still owns it).
  //  Returns null, and reads nothing, when is has already failed; null after the sampler's own
  //  message when it refuses its block; null after a warning listing every known sampler name
  //  when no prototype has the name (the block after the name is then left unread). Memory that
  //  runs out (reading the name included) gives std::bad_alloc.
  static zelk_region_to_sample* config_new_region(std::istream& is, const ozb_read_props_type& extra,
                                                  zelk_region_to_sample* r);

 protected:
  //: The fields of the base record, read apart from the object so that a derived record can
  //  be committed whole or not at all.
  struct base_record
  {
    zelk_region_sampler* sampler = nullptr;
    trov_points* control_points = nullptr;
    double scale = 0.0;
    int sample_interp = 1;
    int warp_interp = 1;
    base_record() = default;
    base_record(const base_record&) = delete;
    base_record& operator=(const base_record&) = delete;
    ~base_record();
  };

  //: Reads the base record into rec; true when the whole record was read.
  static bool read_base_record(vsl_b_istream& bfs, base_record& rec);

  //: Replaces the base fields by those of rec (which gives up its objects); the sampler is
  //  bound to this region.
  void commit_base_record(base_record& rec);

  //: The control points, or null.
  const trov_points* control_points_ptr() const { return control_points_; }

  //: Reads the int that version-1 records of the regions with a sample box hold after the box;
  //  a value other than 1 prints a warning naming cls ("<cls>::b_read") that the model may not
  //  be correct. The value is not kept. False when the stream has failed.
  static bool read_code_change_marker(vsl_b_istream& bfs, const char* cls);

  //: Writes, indented, "Samples bounded by: [min_x..max_x][min_y..max_y]" with no line end.
  static void print_sample_box(std::ostream& os, const vgl_box_2d<int>& box);

 private:
  zelk_region_sampler* sampler_ = nullptr;
  trov_points* control_points_ = nullptr;
  double scale_ = 0.0;
  int sample_interp_ = 1;
  int warp_interp_ = 1;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<zelk_region_to_sample>.
void vsl_add_to_binary_loader(const zelk_region_to_sample& b);
//: The class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_to_sample* b);
//: Through vsl_binary_loader<zelk_region_to_sample>.
void vsl_b_read(vsl_b_istream& bfs, zelk_region_to_sample*& b);
void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_to_sample& b);
void vsl_b_read(vsl_b_istream& bfs, zelk_region_to_sample& b);
//: Class name, ": " and the summary (indentation one step deeper).
std::ostream& operator<<(std::ostream& os, const zelk_region_to_sample& b);
//: As above, or "No zelk_region_to_sample defined." for null.
std::ostream& operator<<(std::ostream& os, const zelk_region_to_sample* b);
void vsl_print_summary(std::ostream& os, const zelk_region_to_sample* b);

#endif // zelk_region_to_sample_h_
