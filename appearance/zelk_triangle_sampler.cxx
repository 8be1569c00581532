/*
 * Samples an image at the positions of a triangles region's sample table and writes textures back
 * through the region's triangulation. sample1 picks one of two paths: the unchecked one when every
 * position is known to lie well inside the image, the checked one otherwise. Both map the points
 * into image coordinates, then call sample_all, which selects a loop instantiated for the bounds
 * test, the interpolation and the plane count. The loop places each table entry with
 * zelk_tri_place and reads it with sample_one. The checked path counts the samples that read the
 * image, and checked_on_image turns a count of zero into an exception.
 */
#include "zelk_triangle_sampler.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>

#include <vil/vil_bilin_interp.h>
#include <vsl/vsl_binary_io.h>

#include <lirn_tri_coord.h>
#include <trov_points.h>
#include <trov_read_version.h>

#include "trov_exception.h"
#include "zelk_triangles_to_sample.h"

namespace
{
// Prefix of the abort message printed when the sampler has no triangles region.
const char* const cls = "zelk_triangle_sampler<T>";

//: Layout of the image being sampled.
template <class T>
struct image_layout
{
  // Points at the top-left pixel of plane 0; the steps are in elements and are signed, so a view
  // with negative steps is also walked correctly.
  const T* data;
  std::ptrdiff_t istep, jstep, pstep;
  unsigned np;
  // Kept signed so that ni - 1 and ni - 0.5 cannot wrap: an empty image gives -1, and every
  // position then fails the checked tests.
  int ni, nj;
};

// The sampling kernels. Checked: positions off the image (or NaN) give 0. Bilinear or nearest
// pixel. NP: the number of planes when it is 1 or 3, 0 for any other number (read from the
// layout). The value of plane p goes to out[p * stride]; the result tells whether the position
// read the image (always true unchecked). Everything that does not change per
// sample is decided outside the loops, so the loops hold no allocation, no virtual call and no
// switch on the transform or the path.

template <class T, bool Checked, bool Bilinear, unsigned NP>
inline bool sample_one(double* out, std::size_t stride, double x, double y, const image_layout<T>& L)
{
  // NP is 0 when the plane count is not fixed at compile time; the count is then read from the
  // layout.
  const unsigned np = NP ? NP : L.np;
  if (Bilinear)
  {
    if (Checked)
    {
      // Accepts x up to ni - 1 inclusive. For ni = 10 and x = 9.0 the right neighbour has weight
      // 0, so only pixel 9 is read.
      if (!(x >= 0 && y >= 0 && x <= L.ni - 1 && y <= L.nj - 1))
      {
        for (unsigned p = 0; p < np; ++p)
          out[p * stride] = 0.0;
        return false;
      }
      // vil_bilin_interp_raw reads no neighbour whose weight is 0, so the last column and row
      // are reached without overrun.
      for (unsigned p = 0; p < np; ++p)
        out[p * stride] = vil_bilin_interp_raw(x, y, L.data + p * L.pstep, L.istep, L.jstep);
    }
    else
    {
      // The bilinear read without checks uses the right and lower neighbours, which is why
      // zelk_tri_margins_allow is given a right offset of one pixel.
      for (unsigned p = 0; p < np; ++p)
        out[p * stride] = vil_bilin_interp_unsafe(x, y, L.data + p * L.pstep, L.istep, L.jstep);
    }
  }
  else
  {
    std::ptrdiff_t offset;
    if (Checked)
    {
      // Rounding halves away from zero lands inside 0..n-1 exactly for -0.5 < x < n - 0.5.
      if (!(x > -0.5 && y > -0.5 && x < L.ni - 0.5 && y < L.nj - 0.5))
      {
        for (unsigned p = 0; p < np; ++p)
          out[p * stride] = 0.0;
        return false;
      }
      // Exact rounding of the half-way cases: the fraction x - trunc(x) carries no rounding error.
      int i = int(x), j = int(y);
      // For x = 2.5, i = 2 and the fraction 0.5 rounds it to 3. For x = -0.3, int truncates to 0
      // and the fraction is negative, so i stays 0.
      if (x - i >= 0.5)
        ++i;
      if (y - j >= 0.5)
        ++j;
      // The unchecked branch adds 0.5 and truncates instead, which matches rounding only for
      // non-negative positions, the only ones that path receives.
      offset = std::ptrdiff_t(i) * L.istep + std::ptrdiff_t(j) * L.jstep;
    }
    else
      offset = std::ptrdiff_t(int(x + 0.5)) * L.istep + std::ptrdiff_t(int(y + 0.5)) * L.jstep;
    const T* pix = L.data + offset;
    for (unsigned p = 0; p < np; ++p)
      out[p * stride] = pix[p * L.pstep];
  }
  return true;
}

//: Every entry of the table; sample k goes to v[p*n + k]. Returns the number of samples that
//  read the image.
template <class T, bool Checked, bool Bilinear, unsigned NP>
std::size_t sample_loop(double* v, const lirn_tri_coord* table, std::size_t n, const vgl_point_2d<double>* P,
                        const image_layout<T>& L)
{
  std::size_t on_image = 0;
  for (std::size_t k = 0; k < n; ++k)
  {
    double x, y;
    zelk_tri_place(table[k], P, x, y);
    // The sample_one result (true or false) is added as 1 or 0. Stride n puts plane p of sample k
    // at v[p*n + k]; with n = 100, sample 7 of plane 2 lands at v[207].
    on_image += sample_one<T, Checked, Bilinear, NP>(v + k, n, x, y, L);
  }
  return on_image;
}

template <class T, bool Checked, bool Bilinear>
std::size_t sample_planes(double* v, const lirn_tri_coord* table, std::size_t n, const vgl_point_2d<double>* P,
                          const image_layout<T>& L)
{
  // One and three planes get loops with a fixed plane count, so the inner loop over planes has a
  // compile-time bound; any other count reads L.np.
  if (L.np == 1)
    return sample_loop<T, Checked, Bilinear, 1>(v, table, n, P, L);
  if (L.np == 3)
    return sample_loop<T, Checked, Bilinear, 3>(v, table, n, P, L);
  return sample_loop<T, Checked, Bilinear, 0>(v, table, n, P, L);
}

template <class T, bool Checked>
std::size_t sample_all(double* v, const std::vector<lirn_tri_coord>& table, const vgl_point_2d<double>* P,
                       const image_layout<T>& L, bool bilinear)
{
  // Returns before &table[0] is taken on an empty table. v is left untouched, and the checked path
  // records zero samples on the image.
  if (table.empty() || L.np == 0)
    return 0;
  if (bilinear)
    return sample_planes<T, Checked, true>(v, &table[0], table.size(), P, L);
  return sample_planes<T, Checked, false>(v, &table[0], table.size(), P, L);
}

template <class T>
image_layout<T> layout_of(const vil_image_view<T>& im)
{
  image_layout<T> L;
  L.data = im.top_left_ptr();
  L.istep = im.istep();
  L.jstep = im.jstep();
  L.pstep = im.planestep();
  L.np = im.nplanes();
  L.ni = int(im.ni());
  L.nj = int(im.nj());
  return L;
}

} // namespace

// ---- construction ----

template <class T>
zelk_triangle_sampler<T>::zelk_triangle_sampler() = default;

template <class T>
zelk_triangle_sampler<T>::~zelk_triangle_sampler() = default;

template <class T>
std::string zelk_triangle_sampler<T>::is_a() const
{
  // The null pointer only selects the overload of vil_pixel_type_name for T.
  return std::string("zelk_triangle_sampler<") + vil_pixel_type_name(static_cast<const T*>(nullptr)) + ">";
}

template <class T>
zelk_region_sampler* zelk_triangle_sampler<T>::clone() const
{
  return new zelk_triangle_sampler<T>(*this);
}

template <class T>
void zelk_triangle_sampler<T>::print_summary(std::ostream&) const
{
}

// ---- helpers ----

template <class T>
void zelk_triangle_sampler<T>::load_image_points(const fenk_image_2d_of<T>& image, const trov_points& points,
                                                 const char* who)
{
  // zelk_tri_map_points aborts on a wrong number of points before the planes are compared.
  tri_.map_points(zelk_tri_region(*this, cls), points, image.world_to_image(), who);
  zelk_tri_check_planes(n_default_planes(), image.image().nplanes(), who);
}

// ---- sampling ----

template <class T>
std::string zelk_triangle_sampler<T>::sampling_problem(const fenk_image& image) const
{
  return zelk_tri_sampling_problem<T>(*this, image);
}

template <class T>
void zelk_triangle_sampler<T>::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  const vnl_vector<double>& pv = points.vector();
  // Only the first coordinate is tested, as a quick rejection of points that are NaN throughout.
  if (pv.size() > 0 && std::isnan(pv[0]))
    throw trov_exception_instance_degeneracy("zelk_triangle_sampler<>: Points are NaNs.");

  // Samples outside their triangles are not bounded by the box of the points, so the margin test
  // cannot clear them.
  if (!zelk_tri_region(*this, cls).all_inside())
  {
    checked_on_image(v, image, points);
    return;
  }
  // The sample positions are convex combinations of the points mapped into the image, so the
  // box of the mapped points bounds them, whatever the transform (the box of two mapped corners
  // would not under a rotation or a reflection).
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, "zelk_triangle_sampler<T>::sample() ");
  zelk_tri_box box;
  // A box that cannot be formed (no points, not 2-d, or not finite) sends the call down the
  // checked path.
  if (zelk_tri_mapped_box(points, im.world_to_image(), box) &&
      zelk_tri_margins_allow(box, im.image().ni(), im.image().nj(), 1.0))
    sample1_nochecks(v, image, points);
  else
    checked_on_image(v, image, points);
}

template <class T>
void zelk_triangle_sampler<T>::checked_on_image(double* v, const fenk_image& image, const trov_points& points)
{
  // Clears any count left by an earlier call, so the requirement afterwards judges this sampling
  // only.
  tri_.forget_samples_on_image();
  sample1_checks(v, image, points);
  tri_.require_samples_on_image(vector_size(), "zelk_triangle_sampler");
}

template <class T>
void zelk_triangle_sampler<T>::sample1_checks(double* v, const fenk_image& image, const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::sample() ";
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, who);
  load_image_points(im, points, who);
  // The count comes from the checked kernels alone; sample1_nochecks records none.
  tri_.set_samples_on_image(sample_all<T, true>(v, zelk_tri_region(*this, cls).tri_coords(), tri_.image_points(),
                                                layout_of(im.image()), sample_interp() != 0));
}

template <class T>
void zelk_triangle_sampler<T>::sample1_nochecks(double* v, const fenk_image& image, const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::sample() ";
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, who);
  load_image_points(im, points, who);
  // The count is discarded: on this path every position reads the image.
  sample_all<T, false>(v, zelk_tri_region(*this, cls).tri_coords(), tri_.image_points(), layout_of(im.image()),
                       sample_interp() != 0);
}

template <class T>
void zelk_triangle_sampler<T>::subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                                          const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::subSample1() ";
  const fenk_image_2d_of<T>& im = zelk_tri_image_of<T>(image, who);
  load_image_points(im, points, who);
  // Every index is checked before any sampling, so a bad index aborts before v is written.
  const std::vector<lirn_tri_coord>& table = zelk_tri_region(*this, cls).tri_coords();
  for (int index : indices)
    if (index < 0 || std::size_t(index) >= table.size())
    {
      std::cerr << who << "Index " << index << " outside the sample table 0.." << int(table.size()) - 1
                << std::endl;
      std::abort();
    }

  const std::size_t m = indices.size();
  const image_layout<T> L = layout_of(im.image());
  const bool bilinear = sample_interp() != 0;
  for (std::size_t k = 0; k < m; ++k)
  {
    const lirn_tri_coord& e = table[std::size_t(indices[k])];
    // An entry whose first index is negative has no triangle to be placed in: its planes get 0,
    // and it does not count against the image.
    if (e.i1 < 0)
    {
      for (unsigned p = 0; p < L.np; ++p)
        v[p * m + k] = 0.0;
      std::cout << "zelk_triangle_sampler<T>::sample "
                << " Point " << indices[k] << " outside sample area." << std::endl;
      continue;
    }
    double x, y;
    zelk_tri_place(e, tri_.image_points(), x, y);
    // Always the checked kernel with the plane count read from the layout; its result is ignored,
    // so subsampling never throws the outside-image exception.
    if (bilinear)
      sample_one<T, true, true, 0>(v + k, m, x, y, L);
    else
      sample_one<T, true, false, 0>(v + k, m, x, y, L);
  }
}

// ---- reconstruction ----

template <class T>
void zelk_triangle_sampler<T>::clearDefault(fenk_image& image)
{
  // The transform set here anchors the default image at the region's box, and warp_default later
  // reads from it.
  tri_.clear_default(zelk_tri_image_of<T>(image, "zelk_triangle_sampler<T>::clearDefault() "),
                     zelk_tri_region(*this, cls), n_default_planes());
}

template <class T>
void zelk_triangle_sampler<T>::reconstructDefault1(fenk_image& image, const double* v)
{
  const zelk_triangles_to_sample& r = zelk_tri_region(*this, cls);
  // Plane p's values start at v[p * r.n_pixels()], one per table entry in table order.
  tri_.reconstruct_default(zelk_tri_image_of<T>(image, "zelk_triangle_sampler<T>::reconstructDefault1() "), r,
                           n_default_planes(), v, r.n_pixels(), 0, 1);
}

template <class T>
void zelk_triangle_sampler<T>::reconstruct1(fenk_image& image, const double* v, const trov_points& points)
{
  const char* who = "zelk_triangle_sampler<T>::reconstruct() ";
  fenk_image_2d_of<T>& dest = zelk_tri_image_of<T>(image, who);
  // Called only for its abort on a point set that is not 2-d, before the default image is
  // overwritten.
  zelk_tri_points_2d(points, who);
  // Rebuilds the reference-frame image in the sampler's own member, which copies of the sampler
  // carry with them.
  reconstructDefault1(tri_.default_image(), v);
  // The reference points are taken on the first call only, so later changes to the region's
  // control points do not move the warp's source.
  tri_.warp_default(dest, points, zelk_tri_region(*this, cls), warp_interp() != 0, who);
}

// ---- configuration and record ----

template <class T>
bool zelk_triangle_sampler<T>::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  ozb_read_props_type props = read_props_block(is, extra);
  if (!read_base_props(props))
    return false;
  // A triangulation file that cannot be read stops here, before the check for unknown labels.
  if (!zelk_tri_read_triangles(props, *this, cls))
    return false;
  remove_props(props, extra);
  return check_no_unknown_props(props, "zelk_triangle_sampler<T>::init_from_stream",
                                "Some unknown property labels in  description \n");
}

template <class T>
void zelk_triangle_sampler<T>::b_write(vsl_b_ostream& bfs) const
{
  // Writes the version first; b_read reads the base record only when it sees version 2.
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
}

template <class T>
void zelk_triangle_sampler<T>::b_read(vsl_b_istream& bfs)
{
  // Version 1 holds nothing more; version 2 the region sampler's record.
  if (trov_read_version(bfs, "zelk_triangle_sampler<T>::b_read() ", 2) == 2)
    zelk_region_sampler::b_read(bfs);
}

// ---- older names ----

zelk_triangle_sampler_byte::~zelk_triangle_sampler_byte() = default;

std::string zelk_triangle_sampler_byte::is_a() const
{
  return "zelk_triangle_sampler_byte";
}

zelk_region_sampler* zelk_triangle_sampler_byte::clone() const
{
  return new zelk_triangle_sampler_byte(*this);
}

zelk_triangle_sampler_float::~zelk_triangle_sampler_float() = default;

std::string zelk_triangle_sampler_float::is_a() const
{
  return "zelk_triangle_sampler_float";
}

zelk_region_sampler* zelk_triangle_sampler_float::clone() const
{
  return new zelk_triangle_sampler_float(*this);
}

// The only instantiations, matching the extern declarations in the header.
template class zelk_triangle_sampler<vxl_byte>;
template class zelk_triangle_sampler<float>;
