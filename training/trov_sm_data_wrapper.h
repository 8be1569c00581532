#ifndef trov_sm_data_wrapper_h_
#define trov_sm_data_wrapper_h_
//:
// \file
// \brief Iteration over the examples of a training-set description, loading the current example's
// points file and image file with owned readers, each only when the example changes (the image
// only when its file name changes), under a missing-file policy.
//
// Policies (the environment can override the caller's choice when set() is called: with
// TSF_STOP_ON_MISSING_FILE present the policy is stop; else with TSF_WAIT_ON_MISSING_FILE present
// it is wait; presence alone counts, the value does not):
// - 0, check all first: on the first request for points (or an image) every listed points file
//   (or image file) is tested and a missing one stops the run; a file that goes missing later is
//   waited for;
// - 1, stop (and any unknown value): a missing file stops the run;
// - 2, skip: warning; the example gives an empty point set, empty flags, points_present() false
//   and the empty image;
// - 3, wait: warning, sleep 30 minutes (vpl_sleep, which tests can replace), test again.
//
// A points file that exists but that the points reader cannot read is damaged input, not a missing
// file: under every policy "ERROR: trov_sm_data_wrapper::getCurrentPoints(): Unable to load points
// file." goes to the error stream (once per example) and the example answers as a skipped one
// does (an empty point set, empty flags, points_present() false), so that a caller can report it
// and go on to the next example. So does a points file that is not a regular file (a device, a
// FIFO, a directory), which is never opened; such an image file gives the empty image.
//
// Memory that runs out while a request is served (the reader's own std::bad_alloc included) is no
// fault of the file: the exception comes out of the request, no message calls the file unreadable,
// and the example counts as not loaded, so that the next request reads its file again.
//
// A policy that stops the run prints its message naming the file on the error stream and throws
// trov_sm_data_wrapper::missing_file, which the caller catches to end the run in order (the orvane
// tool ends with status 1; the files it has already written stay; the model builders name the
// file, return false and leave the model they were given as it was).

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "trov_marked_images.h"

class trov_points_io;
class trov_image_io;
class trov_shape_model_data;

class trov_sm_data_wrapper : public trov_marked_images
{
 public:
  //: Thrown when a missing-file policy stops the run; what() names the missing file.
  class missing_file : public std::runtime_error
  {
   public:
    explicit missing_file(const std::string& path);
    missing_file(const missing_file&) = default;
    ~missing_file() override;
  };

  //: The policies.
  enum { check_all_first = 0, stop_on_missing = 1, skip_missing = 2, wait_on_missing = 3 };
  //: Seconds slept between tests of a missing file under the waiting policies.
  static const unsigned wait_seconds = 1800;

  //: No readers, no description.
  trov_sm_data_wrapper();
  //: Clones of both readers.
  trov_sm_data_wrapper(const trov_points_io& points_io, const trov_image_io& image_io);
  //: A clone of the image reader; no points reader.
  explicit trov_sm_data_wrapper(const trov_image_io& image_io);
  //: Clones of the readers and a copy of every other field, except that the image files are
  //  checked again (policy 0) on the first image request.
  trov_sm_data_wrapper(const trov_sm_data_wrapper& w);
  trov_sm_data_wrapper& operator=(const trov_sm_data_wrapper& w);
  ~trov_sm_data_wrapper() override;

  int size() const override { return n_; }
  //: Loads the image when the current example lists another image file than the one held.
  const fenk_image_2d_of<vxl_byte>& image() override;
  //: The given point set of the current example, or its points file's points (loaded when the
  //  example changed).
  const trov_points& points() override;
  const std::vector<bool>& point_flags() override;
  bool points_present() override;
  void reset() override;
  bool next() override;
  int index() const override { return index_; }
  //: Negative values give 0, values at or above size() give size()-1.
  void set_index(int i) override;
  std::string image_file_name() const override;
  std::string points_file_name() const override;
  //: "trov_sm_data_wrapper".
  std::string is_a() const override;
  //: A trov_sm_data_wrapper copy (see the copy constructor).
  trov_marked_images* clone() const override;
  //: "  " n " examples." (nothing without a description).
  void print_summary(std::ostream& os) const override;

  //: Stores the description (not owned; it must outlive the wrapper's use of it).
  virtual void set_shape_model_data(const trov_shape_model_data& data);
  //: Stores the policy as given.
  virtual void set_missing_file_policy(int policy);
  //: Starts iterating data: n examples (all when negative; at most the number listed) under the
  //  policy (or the environment's). Nothing is loaded yet.
  virtual void set(const trov_shape_model_data& data, int n = -1, int policy = check_all_first);
  //: As set, but points() gives points[i] (not owned) instead of reading the points files.
  virtual void set_with_points(const trov_shape_model_data& data, const trov_points* const* points, int n,
                               int policy = check_all_first);

  //: Replaces both readers by clones of the ones given.
  void set_io(const trov_points_io& points_io, const trov_image_io& image_io);
  void set_points_io(const trov_points_io& points_io);
  void set_image_io(const trov_image_io& image_io);
  //: The readers; none set aborts.
  trov_points_io& pointsIO();
  trov_image_io& imageIO();

  //: The description; none set aborts.
  const trov_shape_model_data& shape_model_data() const;
  bool has_shape_model_data() const { return data_ != nullptr; }
  int missing_file_policy() const { return policy_; }

  //: Makes the points reader hold the current example's points (see the policies); a points file
  //  that cannot be read leaves the example without usable points.
  void getCurrentPoints();
  //: image_dir + the current image-file name.
  std::string image_path() const;
  //: points_dir + the current points-file name.
  std::string points_path() const;

 private:
  trov_points_io* points_io_ = nullptr;
  trov_image_io* image_io_ = nullptr;
  const trov_points* const* given_points_ = nullptr;
  int n_ = 0;
  const trov_shape_model_data* data_ = nullptr;
  int policy_ = check_all_first;
  int index_ = 0;
  int loaded_image_index_ = -1;
  int loaded_points_index_ = -1;
  bool points_checked_ = false;
  bool images_checked_ = false;
  bool points_missing_ = false;
  bool points_unreadable_ = false;
  bool image_missing_ = false;

  //: The current example: the smaller of the index and n-1 (-1 when there is none).
  int current() const;
  //: Whether the current example gives the reader's missing (empty) points and flags: there is no
  //  example, its points file could not be read, or it was skipped as missing.
  bool no_usable_points() const;
  void start(int n, int policy);
  void wait_for(const std::string& path) const;
};

#endif // trov_sm_data_wrapper_h_
