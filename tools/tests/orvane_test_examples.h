#ifndef orvane_test_examples_h_
#define orvane_test_examples_h_
// A stand-in for the training-set iterator that serves prepared points and images and records
// the calls made to it, and the loading of examples of a generated set into it.

#include <string>
#include <vector>

#include <vxl_config.h>

#include <fenk_image_2d_of.h>
#include <trov_byte_image_2d_io.h>
#include <trov_marked_images.h>
#include <trov_points_2d.h>
#include <trov_points_io_2d.h>

class orvane_fake_examples : public trov_marked_images
{
 public:
  struct example
  {
    std::string points_name;
    trov_points_2d points;
    fenk_image_2d_of<vxl_byte> image;
  };
  std::vector<example> examples;
  //: "reset", "points i", "image i" and "next" in the order of the calls.
  std::vector<std::string> log;

  int size() const override { return int(examples.size()); }
  const fenk_image_2d_of<vxl_byte>& image() override
  {
    log.push_back("image " + std::to_string(i_));
    return examples.at(i_).image;
  }
  const trov_points& points() override
  {
    log.push_back("points " + std::to_string(i_));
    return examples.at(i_).points;
  }
  const std::vector<bool>& point_flags() override { return flags_; }
  bool points_present() override { return true; }
  void reset() override
  {
    log.push_back("reset");
    i_ = 0;
  }
  bool next() override
  {
    log.push_back("next");
    if (i_ + 1 < size())
    {
      ++i_;
      return true;
    }
    return false;
  }
  int index() const override { return i_; }
  void set_index(int i) override { i_ = i; }
  std::string image_file_name() const override { return "image"; }
  std::string points_file_name() const override { return examples.at(i_).points_name; }
  std::string is_a() const override { return "orvane_fake_examples"; }
  trov_marked_images* clone() const override { return new orvane_fake_examples(*this); }
  void print_summary(std::ostream&) const override {}

  //: Appends an example read from a points file and an image file (as a grey image).
  void add(const std::string& points_name, const std::string& points_path, const std::string& image_path)
  {
    trov_points_io_2d points_io;
    trov_byte_image_2d_io image_io;
    image_io.set_colour("Grey");
    example e;
    e.points_name = points_name;
    if (points_io.loadPoints(points_path))
      e.points = static_cast<const trov_points_2d&>(points_io.points());
    if (image_io.loadTheImage(image_path, ""))
      e.image.deep_copy(image_io.image());
    examples.push_back(e);
  }

 private:
  int i_ = 0;
  std::vector<bool> flags_;
};

#endif // orvane_test_examples_h_
