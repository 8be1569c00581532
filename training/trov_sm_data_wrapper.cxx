/*
 * Walks the examples of a training-set description and serves the current example's points and
 * image through owned, cloned readers. A file is loaded only when the example changes, or for the
 * image only when its file name changes. set() or set_with_points() must come before any
 * iteration: they store the description, fix the count and policy, and clear the load state. The
 * loaded indices and the checked, missing and unreadable flags link the request methods, so a file
 * is tested, warned about and read once per example. Missing files are handled according to the
 * policy: they are skipped, waited for, or cause missing_file to be thrown.
 */
#include "trov_sm_data_wrapper.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <fenk_image_2d_of.h>
#include <trov_points.h>
#include <vpl/vpl.h>
#include <vul/vul_file.h>
#include "trov_image_io.h"
#include "trov_points_io.h"
#include "trov_shape_model_data.h"

// what() gives "missing training file " followed by the path.
trov_sm_data_wrapper::missing_file::missing_file(const std::string& path)
  : std::runtime_error("missing training file " + path)
{
}

trov_sm_data_wrapper::missing_file::~missing_file() = default;

trov_sm_data_wrapper::trov_sm_data_wrapper() = default;

trov_sm_data_wrapper::trov_sm_data_wrapper(const trov_points_io& points_io, const trov_image_io& image_io)
{
  // Both readers are cloned before either is taken: no destructor runs when a constructor throws.
  std::unique_ptr<trov_points_io> p(points_io.clone());
  std::unique_ptr<trov_image_io> im(image_io.clone());
  points_io_ = p.release();
  image_io_ = im.release();
}

trov_sm_data_wrapper::trov_sm_data_wrapper(const trov_image_io& image_io) : image_io_(image_io.clone()) {}

// The default member initialisers leave both reader pointers null before operator= runs, so its
// deletes touch nothing.
trov_sm_data_wrapper::trov_sm_data_wrapper(const trov_sm_data_wrapper& w) : trov_marked_images(w) { *this = w; }

trov_sm_data_wrapper& trov_sm_data_wrapper::operator=(const trov_sm_data_wrapper& w)
{
  if (this == &w)
    return *this;
  // Both readers are cloned before either is taken: a copy that runs out of memory leaves this
  // wrapper as it was and leaks nothing (the copy constructor, which comes here, would run no
  // destructor).
  std::unique_ptr<trov_points_io> p(w.points_io_ ? w.points_io_->clone() : nullptr);
  std::unique_ptr<trov_image_io> im(w.image_io_ ? w.image_io_->clone() : nullptr);
  delete points_io_;
  delete image_io_;
  points_io_ = p.release();
  image_io_ = im.release();
  // The description and the given point array are copied as pointers, so the copy shares them and
  // does not own them.
  given_points_ = w.given_points_;
  n_ = w.n_;
  data_ = w.data_;
  policy_ = w.policy_;
  index_ = w.index_;
  loaded_image_index_ = w.loaded_image_index_;
  loaded_points_index_ = w.loaded_points_index_;
  points_checked_ = w.points_checked_;
  // Under policy 0 the copy tests every image file again on its first image request, while the
  // points check carries over.
  images_checked_ = false;
  points_missing_ = w.points_missing_;
  points_unreadable_ = w.points_unreadable_;
  image_missing_ = w.image_missing_;
  return *this;
}

trov_sm_data_wrapper::~trov_sm_data_wrapper()
{
  delete points_io_;
  delete image_io_;
}

std::string trov_sm_data_wrapper::is_a() const { return "trov_sm_data_wrapper"; }

trov_marked_images* trov_sm_data_wrapper::clone() const { return new trov_sm_data_wrapper(*this); }

void trov_sm_data_wrapper::print_summary(std::ostream& os) const
{
  if (data_ != nullptr)
    os << "  " << data_->n_examples() << " examples.";
}

// ---------------------------------------------------------------------------------------------
// Readers and description

void trov_sm_data_wrapper::set_io(const trov_points_io& points_io, const trov_image_io& image_io)
{
  set_points_io(points_io);
  set_image_io(image_io);
}

void trov_sm_data_wrapper::set_points_io(const trov_points_io& points_io)
{
  // The clone is made before the old reader is deleted, so a failed clone leaves the old reader in
  // place.
  trov_points_io* p = points_io.clone();
  delete points_io_;
  points_io_ = p;
}

void trov_sm_data_wrapper::set_image_io(const trov_image_io& image_io)
{
  trov_image_io* p = image_io.clone();
  delete image_io_;
  image_io_ = p;
}

// A missing reader aborts the process instead of throwing, so callers cannot recover from it.
trov_points_io& trov_sm_data_wrapper::pointsIO()
{
  if (points_io_ == nullptr) {
    std::cerr << "trov_sm_data_wrapper::pointsIO() None defined." << std::endl;
    std::abort();
  }
  return *points_io_;
}

trov_image_io& trov_sm_data_wrapper::imageIO()
{
  if (image_io_ == nullptr) {
    std::cerr << "trov_sm_data_wrapper::imageIO() None defined." << std::endl;
    std::abort();
  }
  return *image_io_;
}

const trov_shape_model_data& trov_sm_data_wrapper::shape_model_data() const
{
  if (data_ == nullptr) {
    std::cerr << "trov_sm_data_wrapper::* : No SM_ShapeModelData object set." << std::endl;
    std::abort();
  }
  return *data_;
}

// Only the pointer is stored: n_, the index and the load state are kept until set() or
// set_with_points() runs.
void trov_sm_data_wrapper::set_shape_model_data(const trov_shape_model_data& data) { data_ = &data; }

// Any value other than 0, 2 or 3 behaves as stop, because the missing-file branches throw for
// every other policy.
void trov_sm_data_wrapper::set_missing_file_policy(int policy) { policy_ = policy; }

// ---------------------------------------------------------------------------------------------
// Starting and moving

void trov_sm_data_wrapper::set(const trov_shape_model_data& data, int n, int policy)
{
  set_shape_model_data(data);
  // Clearing the given array makes points() read the files again after an earlier set_with_points.
  given_points_ = nullptr;
  start(n, policy);
}

void trov_sm_data_wrapper::set_with_points(const trov_shape_model_data& data, const trov_points* const* points,
                                           int n, int policy)
{
  set_shape_model_data(data);
  given_points_ = points;
  start(n, policy);
}

void trov_sm_data_wrapper::start(int n, int policy)
{
  const int listed = static_cast<int>(shape_model_data().n_examples());
  // A count beyond the listed examples would index past the lists: it is cut to their length.
  n_ = (n < 0 || n > listed) ? listed : n;
  // When both variables are present, stop takes priority over wait.
  if (std::getenv("TSF_STOP_ON_MISSING_FILE") != nullptr)
    policy_ = stop_on_missing;
  else if (std::getenv("TSF_WAIT_ON_MISSING_FILE") != nullptr)
    policy_ = wait_on_missing;
  else
    policy_ = policy;
  index_ = 0;
  // -1 means nothing is loaded, so the first request for example 0 still reads its files.
  loaded_image_index_ = -1;
  loaded_points_index_ = -1;
  points_checked_ = false;
  images_checked_ = false;
  points_missing_ = false;
  points_unreadable_ = false;
  image_missing_ = false;
}

void trov_sm_data_wrapper::reset()
{
  // The call is made only for its abort when no description is set; its result is not used.
  shape_model_data();
  index_ = 0;
}

bool trov_sm_data_wrapper::next()
{
  shape_model_data();
  // Past the end, index_ stays at n_ and current() clamps it: with n_ = 3, the step from 2 gives
  // 3, returns false, and current() gives 2.
  ++index_;
  return index_ < n_;
}

void trov_sm_data_wrapper::set_index(int i)
{
  if (i < 0)
    index_ = 0;
  else if (i >= n_)
    index_ = n_ - 1;
  else
    index_ = i;
  // With n_ = 0 the branch above sets -1, and this line corrects it to 0.
  if (index_ < 0)
    index_ = 0;
}

int trov_sm_data_wrapper::current() const
{
  // With n_ = 0 this gives -1, meaning there is no example. The second clamp covers a description
  // set later with fewer entries than n_.
  int i = index_ < n_ - 1 ? index_ : n_ - 1;
  const int listed = static_cast<int>(shape_model_data().n_examples());
  if (i >= listed)
    i = listed - 1;
  return i;
}

std::string trov_sm_data_wrapper::image_file_name() const
{
  const int i = current();
  // When there is no example the name is empty.
  return i < 0 ? std::string() : shape_model_data().image_file(i);
}

std::string trov_sm_data_wrapper::points_file_name() const
{
  const int i = current();
  return i < 0 ? std::string() : shape_model_data().points_file(i);
}

std::string trov_sm_data_wrapper::image_path() const
{
  // The strings are joined as they are, so no separator is inserted between the directory and the
  // file name.
  return shape_model_data().image_dir() + image_file_name();
}

std::string trov_sm_data_wrapper::points_path() const
{
  return shape_model_data().points_dir() + points_file_name();
}

// ---------------------------------------------------------------------------------------------
// Points

void trov_sm_data_wrapper::wait_for(const std::string& path) const
{
  std::cerr << "WARNING: " << path << " can't be found\n"
            << "Going to sleep for 30 minutes" << std::endl;
  vpl_sleep(wait_seconds);
}

void trov_sm_data_wrapper::getCurrentPoints()
{
  const trov_shape_model_data& data = shape_model_data();
  // The flag is set only after every file has been found. A failed check throws and runs again on
  // the next request.
  if (policy_ == check_all_first && !points_checked_) {
    int missing = -1;
    // missing receives from the description the index of the file it reports absent, and that
    // index names the file in the message.
    if (!data.all_points_files_exist(missing)) {
      const std::string path = data.points_dir() + data.points_file(missing);
      std::cerr << "trov_sm_data_wrapper::getCurrentPoints(): "
                << "Points file: " << path << " does not exist." << std::endl;
      throw missing_file(path);
    }
    points_checked_ = true;
  }

  const int i = current();
  // A repeated request for the same example returns here without testing or reading the file
  // again.
  if (i < 0 || i == loaded_points_index_)
    return;
  // Until the example's file has been dealt with nothing counts as loaded: a request that ends in
  // an exception (the run stopped on a missing file, or memory that could not be had, whether for
  // the path or while the file was read) leaves the file to be tested and read again by the next.
  loaded_points_index_ = -1;
  points_missing_ = false;
  points_unreadable_ = false;
  const std::string path = data.points_dir() + data.points_file(i);

  // A directory counts as missing. Under the waiting policies the path is tested again after each
  // sleep until it appears.
  while (!vul_file::exists(path) || vul_file::is_directory(path)) {
    if (policy_ == skip_missing) {
      std::cerr << "WARNING: " << path << " doesn't exist" << std::endl;
      points_missing_ = true;
      // A skipped example counts as loaded, so its warning is not repeated on later requests.
      loaded_points_index_ = i;
      return;
    }
    if (policy_ == check_all_first || policy_ == wait_on_missing)
      wait_for(path);
    else {
      std::cerr << "trov_sm_data_wrapper::getCurrentPoints(): "
                << "Points File " << path << " does not exist." << std::endl;
      throw missing_file(path);
    }
  }

  // A points file that exists but cannot be read is damaged input, not a choice of the caller: the
  // example is reported and has no usable points, whatever the policy, and the run goes on.
  const bool loaded = pointsIO().loadPoints(path);
  // The example is marked before the result is checked, so an unreadable file is reported once and
  // not read again.
  loaded_points_index_ = i;
  if (!loaded) {
    std::cerr << "ERROR: trov_sm_data_wrapper::getCurrentPoints(): "
              << "Unable to load points file." << std::endl;
    points_unreadable_ = true;
  }
}

bool trov_sm_data_wrapper::no_usable_points() const
{
  // points_missing_ is only set under skip, because the other policies never return from a missing
  // file.
  return current() < 0 || points_unreadable_ || (policy_ == skip_missing && points_missing_);
}

const trov_points& trov_sm_data_wrapper::points()
{
  shape_model_data();
  const int i = current();
  // Given points bypass the reader, the file tests and the policy entirely.
  if (given_points_ != nullptr && i >= 0)
    return *given_points_[i];
  getCurrentPoints();
  if (no_usable_points())
    return pointsIO().missing_points();
  return pointsIO().points();
}

const std::vector<bool>& trov_sm_data_wrapper::point_flags()
{
  getCurrentPoints();
  if (no_usable_points())
    return pointsIO().missing_point_flags();
  return pointsIO().point_flags();
}

bool trov_sm_data_wrapper::points_present()
{
  getCurrentPoints();
  if (no_usable_points())
    return pointsIO().missing_points_present();
  return pointsIO().points_present();
}

// ---------------------------------------------------------------------------------------------
// Image

const fenk_image_2d_of<vxl_byte>& trov_sm_data_wrapper::image()
{
  const trov_shape_model_data& data = shape_model_data();
  if (policy_ == check_all_first && !images_checked_) {
    int missing = -1;
    if (!data.all_image_files_exist(missing)) {
      const std::string path = data.image_dir() + data.image_file(missing);
      std::cerr << "trov_sm_data_wrapper::image() :\n"
                << "Image file :\n"
                << path << '\n'
                << "does not exist." << std::endl;
      throw missing_file(path);
    }
    images_checked_ = true;
  }

  const int i = current();
  if (i < 0)
    return imageIO().missing_image();
  // The image is reloaded only when the file name differs. If examples 3 and 4 both list the same
  // image file, it is loaded once.
  if (loaded_image_index_ < 0 || data.image_file(i) != data.image_file(loaded_image_index_)) {
    // As for the points: nothing counts as loaded until the file has been dealt with.
    loaded_image_index_ = -1;
    image_missing_ = false;
    const std::string path = data.image_dir() + data.image_file(i);
    // The existence test here is the description's own, not the vul_file test used for points.
    while (!trov_shape_model_data::file_exists(path)) {
      if (policy_ == skip_missing) {
        std::cerr << "WARNING: " << path << " doesn't exist" << std::endl;
        image_missing_ = true;
        loaded_image_index_ = i;
        return imageIO().missing_image();
      }
      if (policy_ == check_all_first || policy_ == wait_on_missing)
        wait_for(path);
      else {
        std::cerr << "trov_sm_data_wrapper::image :\n"
                  << "Image File " << path << " does not exist." << std::endl;
        throw missing_file(path);
      }
    }
    const bool loaded = imageIO().loadTheImage(path, data.image_format());
    // A failed load is reported only once and is not retried until the current example names
    // another image file.
    loaded_image_index_ = i;
    if (!loaded)
      std::cerr << "ERROR: Unable to load image file " << std::endl;
  }
  // The flag stays set for later requests of the same skipped example, so the empty image keeps
  // being returned.
  if (image_missing_)
    return imageIO().missing_image();
  return imageIO().image();
}
