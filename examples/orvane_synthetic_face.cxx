/*
 * Generates a random synthetic face and its two views: 28 landmarks and a rendered image. random
 * draws shape, shading and pose from a seed. object_points lays out the landmarks in a
 * face-centred frame, and image_points maps them with a rotation, a scale and a shift. render
 * applies the inverse of that same map to each subsample and asks shade for the grey value and
 * region at that point. Because both directions use the same angle, scale and centre, the
 * landmarks fall on the drawn outlines.
 */
#include "orvane_synthetic_face.h"

#include <algorithm>
#include <cmath>

#include <vnl/vnl_random.h>

orvane_synthetic_face orvane_synthetic_face::random(unsigned long seed, unsigned ni, unsigned nj)
{
  // The same seed always gives the same face.
  vnl_random r(seed);
  orvane_synthetic_face f;
  // Shape values are in object units, which the pose's scale later maps to pixels.
  f.head_w = r.drand32(0.75, 0.95);
  f.head_h = r.drand32(1.0, 1.2);
  f.chin = r.drand32(0.85, 1.1);
  f.eye_sep = r.drand32(0.33, 0.45);
  f.eye_y = r.drand32(-0.3, -0.12);
  f.eye_w = r.drand32(0.12, 0.19);
  f.eye_h = r.drand32(0.04, 0.1);
  f.mouth_y = r.drand32(0.42, 0.6);
  f.mouth_w = r.drand32(0.25, 0.42);
  f.mouth_h = r.drand32(0.02, 0.14);

  f.skin = r.drand32(140.0, 210.0);
  f.light_x = r.drand32(-25.0, 25.0);
  f.light_y = r.drand32(-20.0, 20.0);
  f.feature = r.drand32(20.0, 60.0);
  f.background = r.drand32(50.0, 120.0);
  f.bg_slope = r.drand32(-40.0, 40.0);
  f.tint[0] = 1.0;
  f.tint[1] = r.drand32(0.75, 0.95);
  f.tint[2] = r.drand32(0.55, 0.8);

  // For a 320 x 240 image, size = min(240, 240) = 240, so scale lies between 40.8 and 55.2 pixels
  // per unit.
  const double size = std::min(double(ni) * 0.75, double(nj));
  f.scale = size * r.drand32(0.17, 0.23);
  f.angle = r.drand32(-0.2, 0.2);
  // For width 320 the centre's x lies between 121.6 and 198.4.
  f.cx = double(ni) * r.drand32(0.38, 0.62);
  f.cy = double(nj) * r.drand32(0.42, 0.58);
  return f;
}

std::vector<vgl_point_2d<double>> orvane_synthetic_face::object_points() const
{
  std::vector<vgl_point_2d<double>> p;
  p.reserve(n_points);
  const double pi = 3.14159265358979323846;
  for (unsigned k = 0; k < n_outline_points; ++k)
  {
    // Points are evenly spaced in angle, starting at the top of the head. k = 0 gives (0, -head_h)
    // and k = 4 gives (head_w, 0). The lower half (c < 0) is stretched by chin.
    const double t = 2.0 * pi * k / n_outline_points;
    const double c = std::cos(t);
    const double depth = c > 0 ? head_h : chin * head_h;
    p.emplace_back(head_w * std::sin(t), -c * depth);
  }
  // The eye at negative u is emitted first. Each eye is given as its left, top, right and bottom
  // points.
  for (int side = -1; side <= 1; side += 2)
  {
    const double ex = side * eye_sep;
    p.emplace_back(ex - eye_w, eye_y);
    p.emplace_back(ex, eye_y - eye_h);
    p.emplace_back(ex + eye_w, eye_y);
    p.emplace_back(ex, eye_y + eye_h);
  }
  p.emplace_back(-mouth_w, mouth_y);
  p.emplace_back(0.0, mouth_y - mouth_h);
  p.emplace_back(mouth_w, mouth_y);
  p.emplace_back(0.0, mouth_y + mouth_h);
  return p;
}

std::vector<vgl_point_2d<double>> orvane_synthetic_face::image_points() const
{
  std::vector<vgl_point_2d<double>> p = object_points();
  const double c = scale * std::cos(angle);
  const double s = scale * std::sin(angle);
  for (auto& q : p)
    q = vgl_point_2d<double>(cx + c * q.x() - s * q.y(), cy + s * q.x() + c * q.y());
  return p;
}

double orvane_synthetic_face::shade(double u, double v, int& region) const
{
  // The head is the same two-part ellipse as the outline. Outside it the point is region 0, and
  // its value 0 is replaced by render.
  const double depth = v < 0 ? head_h : chin * head_h;
  const double r2 = (u / head_w) * (u / head_w) + (v / depth) * (v / depth);
  if (r2 > 1.0)
  {
    region = 0;
    return 0.0;
  }
  // Mouth.
  const double mu = u / mouth_w;
  const double mv = (v - mouth_y) / mouth_h;
  // The mouth is tested before the eyes, so it wins where the two overlap. Its value runs from
  // feature + 20 at the centre to feature at the edge.
  if (mu * mu + mv * mv <= 1.0)
  {
    region = 3;
    return feature + 20.0 * (1.0 - mu * mu);
  }
  // Eyes and brows are region 2, which render never tints.
  region = 2;
  for (int side = -1; side <= 1; side += 2)
  {
    const double ex = side * eye_sep;
    const double eu = (u - ex) / eye_w;
    const double ev = (v - eye_y) / eye_h;
    if (eu * eu + ev * ev <= 1.0)
    {
      const double d2 = (u - ex) * (u - ex) + (v - eye_y) * (v - eye_y);
      // 0.81 is 0.9 squared. Points within 0.9 eye_h of the eye's centre are the dark pupil, and
      // the rest of the eye is white at 215.
      return d2 <= 0.81 * eye_h * eye_h ? feature : 215.0;
    }
    // Eyebrow: a dark bar above the eye.
    const double top = eye_y - eye_h - 0.13;
    if (v >= top && v <= top + 0.05 && std::fabs(u - ex) <= 1.1 * eye_w)
      return feature + 25.0;
  }
  region = 1;
  // Skin brightness is a linear light ramp, scaled from 1.0 at the head's centre (r2 = 0) down to
  // 0.7 at its rim (r2 = 1).
  double g = (skin + light_x * u + light_y * v) * (0.7 + 0.3 * std::sqrt(1.0 - r2));
  // Shadow of the nose.
  const double nu = u / 0.07;
  const double nv = (v - 0.15) / 0.14;
  // The nose shadow is a Gaussian dip of up to 30 grey levels, centred at (0, 0.15).
  g -= 30.0 * std::exp(-0.5 * (nu * nu + nv * nv));
  return g;
}

vil_image_view<vxl_byte> orvane_synthetic_face::render(unsigned ni, unsigned nj, unsigned nplanes,
                                                       unsigned long seed) const
{
  static const double bg_tint[3] = {0.8, 0.95, 1.15};
  static const double mouth_tint[3] = {1.3, 0.6, 0.6};
  vil_image_view<vxl_byte> im(ni, nj, nplanes);
  // This is the inverse of image_points: the rotation runs by -angle and the scale is divided out.
  const double c = std::cos(angle) / scale;
  const double s = std::sin(angle) / scale;
  for (unsigned j = 0; j < nj; ++j)
    for (unsigned i = 0; i < ni; ++i)
    {
      double sum[3] = {0.0, 0.0, 0.0};
      // Each pixel averages 2 x 2 subsamples offset by ±0.25 pixel; the 0.25 factor below turns
      // the sum into the mean.
      for (int sj = 0; sj < 2; ++sj)
        for (int si = 0; si < 2; ++si)
        {
          const double x = i - 0.25 + 0.5 * si;
          const double y = j - 0.25 + 0.5 * sj;
          // Image to object frame: the inverse rotation and scale about the centre.
          const double dx = x - cx;
          const double dy = y - cy;
          const double u = c * dx + s * dy;
          const double v = -s * dx + c * dy;
          int region = 0;
          double g = shade(u, v, region);
          if (region == 0)
            g = background + bg_slope * (x / ni - 0.5) + 12.0 * std::sin(0.05 * x) * std::sin(0.04 * y);
          // At most three planes are accumulated. Planes beyond the third reuse plane 0's sum
          // below.
          for (unsigned p = 0; p < nplanes && p < 3; ++p)
          {
            double t = 1.0;
            if (nplanes > 1)
              t = region == 0 ? bg_tint[p] : region == 1 ? tint[p] : region == 3 ? mouth_tint[p] : 1.0;
            sum[p] += g * t;
          }
        }
      // Fixed noise of +-3 grey levels from a hash of the seed and the pixel.
      unsigned long h = seed * 2654435761UL + i * 40503UL + j * 2246822519UL;
      h ^= h >> 13;
      h *= 0x5bd1e995UL;
      h ^= h >> 15;
      const double noise = double(h % 7) - 3.0;
      for (unsigned p = 0; p < nplanes; ++p)
      {
        // The value is rounded half up, then clamped to 0..255.
        const double val = std::floor(0.25 * sum[p < 3 ? p : 0] + noise + 0.5);
        im(i, j, p) = vxl_byte(std::max(0.0, std::min(255.0, val)));
      }
    }
  return im;
}
