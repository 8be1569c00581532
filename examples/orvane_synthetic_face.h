#ifndef orvane_synthetic_face_h_
#define orvane_synthetic_face_h_
//:
// \file
// \brief A synthetic deformable object with known landmark points: a face made of a head outline,
// two eyes and a mouth, whose shape, shading and pose vary from example to example. Used to make
// the example training set, the test fixtures and the benchmark's images.

#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

//: One example of the face. The object frame has its origin at the centre of the head, x to the
// right and y downwards, the head about one unit high from centre to crown; the pose maps it into
// the image (scale in pixels per unit, rotation, centre).
//
// Landmarks (28, in this order): 16 points round the head outline from the crown clockwise, then
// for each eye (the image-left eye first) its outer-left, top, right and bottom points, then the
// mouth's left corner, top, right corner and bottom.
class orvane_synthetic_face
{
 public:
  static const unsigned n_outline_points = 16;
  static const unsigned n_points = 28;

  // Shape (object-frame units).
  double head_w = 0.85;   //: half-width of the head
  double head_h = 1.1;    //: distance from the centre to the crown
  double chin = 1.0;      //: the lower half of the head is chin * head_h deep
  double eye_sep = 0.4;   //: horizontal distance of each eye centre from the middle
  double eye_y = -0.2;    //: height of the eye centres
  double eye_w = 0.16;    //: half-width of an eye
  double eye_h = 0.08;    //: half-height of an eye
  double mouth_y = 0.5;   //: height of the mouth centre
  double mouth_w = 0.35;  //: half-width of the mouth
  double mouth_h = 0.06;  //: half-height of the mouth (its opening)

  // Appearance (grey levels 0..255, and colour tints).
  double skin = 170.0;      //: brightness of the head
  double light_x = 15.0;    //: change of brightness across the head, left to right
  double light_y = -10.0;   //: change of brightness from top to bottom
  double feature = 40.0;    //: brightness of eyes and mouth
  double background = 90.0; //: mean brightness of the background
  double bg_slope = 40.0;   //: change of background brightness across the image
  double tint[3] = {1.0, 0.85, 0.7}; //: red, green and blue factors of the head in colour images

  // Pose.
  double scale = 60.0;  //: pixels per object unit
  double angle = 0.0;   //: rotation in radians
  double cx = 160.0;    //: image position of the head centre
  double cy = 120.0;

  //: A face drawn at random for an image of ni x nj pixels, from a generator seeded with seed.
  static orvane_synthetic_face random(unsigned long seed, unsigned ni, unsigned nj);

  //: The landmarks in the object frame.
  std::vector<vgl_point_2d<double>> object_points() const;
  //: The landmarks in the image (the object points mapped by the pose).
  std::vector<vgl_point_2d<double>> image_points() const;

  //: Draws the face on an ni x nj image of 1 (grey) or 3 (red, green, blue) planes, with 2 x 2
  // samples per pixel and a little fixed noise chosen by seed.
  vil_image_view<vxl_byte> render(unsigned ni, unsigned nj, unsigned nplanes, unsigned long seed) const;

 private:
  //: Grey level and class (0 background, 1 skin, 2 feature) of the object-frame point (u, v).
  double shade(double u, double v, int& region) const;
};

#endif // orvane_synthetic_face_h_
