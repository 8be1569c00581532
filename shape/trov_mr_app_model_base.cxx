/*
 * Holds the three helper objects of a multi-resolution model (image-pyramid builder,
 * points-pyramid builder, level changer) as raw pointers that only this class deletes. Every path
 * that installs new objects (the setters, assignment and b_read) ends in link(), which gives the
 * level changer the points-pyramid builder held here. Assignment and b_read first build every new
 * object and only then call release(). Accessors abort with a message when the object is absent.
 * The free functions send binary I/O and printing through the virtual members and the polymorphic
 * loader.
 */
#include "trov_mr_app_model_base.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>
#include <vul/vul_file.h>

#include <fenk_image_pyramid_builder.h>
#include <ozb_file_replacement.h>

#include "trov_ami_level_changer.h"
#include "trov_points_pyramid_builder.h"
#include "trov_read_version.h"

// release() deletes each owned object; a derived class's members are destroyed before this runs.
trov_mr_app_model_base::~trov_mr_app_model_base() { release(); }

std::string trov_mr_app_model_base::is_a() const { return "trov_mr_app_model_base"; }

// The header's member initialisers leave all three pointers null here, so the release() inside
// operator= deletes nothing.
trov_mr_app_model_base::trov_mr_app_model_base(const trov_mr_app_model_base& that) { *this = that; }

trov_mr_app_model_base& trov_mr_app_model_base::operator=(const trov_mr_app_model_base& that)
{
  // Self-assignment returns at once; otherwise it would clone all three objects for nothing.
  if (&that == this)
    return *this;
  // All are cloned before any is taken: a copy that runs out of memory leaves this model as it
  // was and leaks nothing (the copy constructor, which comes here, would run no destructor).
  std::unique_ptr<fenk_image_pyramid_builder> image_pyr_builder(
    that.image_pyr_builder_ ? that.image_pyr_builder_->clone() : nullptr);
  std::unique_ptr<trov_points_pyramid_builder> points_pyr_builder(
    that.points_pyr_builder_ ? that.points_pyr_builder_->clone() : nullptr);
  std::unique_ptr<trov_ami_level_changer> level_changer(that.level_changer_ ? that.level_changer_->clone() : nullptr);
  // The old objects go only after all three clones exist.
  release();
  image_pyr_builder_ = image_pyr_builder.release();
  points_pyr_builder_ = points_pyr_builder.release();
  level_changer_ = level_changer.release();
  // Without this the new level changer would not be given the new points-pyramid builder.
  link();
  return *this;
}

// Each pointer is set to null after its delete, so a second call, such as the destructor's after
// an assignment, deletes nothing twice.
void trov_mr_app_model_base::release()
{
  delete image_pyr_builder_;
  image_pyr_builder_ = nullptr;
  delete points_pyr_builder_;
  points_pyr_builder_ = nullptr;
  delete level_changer_;
  level_changer_ = nullptr;
}

// Skipped while either object is missing; whichever of the changer and the points builder is set
// second makes the link.
void trov_mr_app_model_base::link()
{
  if (level_changer_ && points_pyr_builder_)
    level_changer_->setPointsPyrBuilder(points_pyr_builder_);
}

// Only pointers move: nothing is cloned, and each changer keeps the builder it was linked to, so
// no link() is needed.
void trov_mr_app_model_base::swap_base(trov_mr_app_model_base& that)
{
  std::swap(image_pyr_builder_, that.image_pyr_builder_);
  std::swap(points_pyr_builder_, that.points_pyr_builder_);
  std::swap(level_changer_, that.level_changer_);
}

void trov_mr_app_model_base::setImagePyrBuilder(const fenk_image_pyramid_builder& b)
{
  // Cloning before deleting keeps this correct when b is the builder this model already holds.
  fenk_image_pyramid_builder* c = b.clone();
  delete image_pyr_builder_;
  image_pyr_builder_ = c;
}

void trov_mr_app_model_base::setPointsPyrBuilder(const trov_points_pyramid_builder& b)
{
  // Clone first for the same reason as above, then relink, because the changer must be given the
  // new builder.
  trov_points_pyramid_builder* c = b.clone();
  delete points_pyr_builder_;
  points_pyr_builder_ = c;
  link();
}

void trov_mr_app_model_base::setLevelChanger(const trov_ami_level_changer& c)
{
  // Clone first, so c may be the held changer itself; link() then gives the new changer the
  // points-pyramid builder.
  trov_ami_level_changer* n = c.clone();
  delete level_changer_;
  level_changer_ = n;
  link();
}

const fenk_image_pyramid_builder& trov_mr_app_model_base::imagePyrBuilder() const
{
  // A missing builder is treated as a fatal misuse: message to std::cerr, then abort, never a null
  // reference.
  if (!image_pyr_builder_)
  {
    std::cerr << "trov_mr_app_model_base::imagePyrBuilder() "
              << "No builder specified." << std::endl;
    std::abort();
  }
  return *image_pyr_builder_;
}

const trov_points_pyramid_builder& trov_mr_app_model_base::pointsPyrBuilder() const
{
  if (!points_pyr_builder_)
  {
    std::cerr << "trov_mr_app_model_base::pointsPyrBuilder() "
              << "No builder specified." << std::endl;
    std::abort();
  }
  return *points_pyr_builder_;
}

const trov_ami_level_changer& trov_mr_app_model_base::levelChanger() const
{
  if (!level_changer_)
  {
    std::cerr << "trov_mr_app_model_base::levelChanger() "
              << "No level changer specified." << std::endl;
    std::abort();
  }
  return *level_changer_;
}

trov_ami_level_changer& trov_mr_app_model_base::levelChanger()
{
  // Goes through the const overload to share its check; the const_cast is sound because *this is
  // not const here.
  const trov_mr_app_model_base& self = *this;
  return const_cast<trov_ami_level_changer&>(self.levelChanger());
}

void trov_mr_app_model_base::print_summary(std::ostream& os) const
{
  os << '\n';
  // One object per line, in the order b_write stores them; a null pointer is passed on to the
  // pointer form of the output operator.
  os << vsl_indent() << static_cast<const fenk_image_pyramid_builder*>(image_pyr_builder_) << '\n';
  os << vsl_indent() << static_cast<const trov_points_pyramid_builder*>(points_pyr_builder_) << '\n';
  os << vsl_indent() << static_cast<const trov_ami_level_changer*>(level_changer_);
}

void trov_mr_app_model_base::b_write(vsl_b_ostream& bfs) const
{
  // Version first, then the three objects as polymorphic pointers, null ones included, in the
  // order b_read expects.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, static_cast<const fenk_image_pyramid_builder*>(image_pyr_builder_));
  vsl_b_write(bfs, static_cast<const trov_points_pyramid_builder*>(points_pyr_builder_));
  vsl_b_write(bfs, static_cast<const trov_ami_level_changer*>(level_changer_));
}

void trov_mr_app_model_base::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "trov_mr_app_model_base::b_read() "))
    return;
  // Read into temporaries that own what they hold: a record that fails leaves the model as it
  // was, and memory that runs out in a later part leaks none of the parts read before it.
  fenk_image_pyramid_builder* image_pyr_builder = nullptr;
  vsl_b_read(bfs, image_pyr_builder);
  std::unique_ptr<fenk_image_pyramid_builder> image_pyr_builder_owner(image_pyr_builder);
  trov_points_pyramid_builder* points_pyr_builder = nullptr;
  vsl_b_read(bfs, points_pyr_builder);
  std::unique_ptr<trov_points_pyramid_builder> points_pyr_builder_owner(points_pyr_builder);
  trov_ami_level_changer* level_changer = nullptr;
  vsl_b_read(bfs, level_changer);
  std::unique_ptr<trov_ami_level_changer> level_changer_owner(level_changer);
  // A single check covers all three reads; on failure the unique_ptr owners delete whatever was
  // read.
  if (!bfs)
    return;
  release();
  image_pyr_builder_ = image_pyr_builder_owner.release();
  points_pyr_builder_ = points_pyr_builder_owner.release();
  level_changer_ = level_changer_owner.release();
  link();
}

bool trov_mr_app_model_base::read_from_file(const std::string& path)
{
  // Only a regular file is opened: a FIFO would keep the reader waiting and a device never ends.
  if (!vul_file::is_regular_file(path))
    return false;
  vsl_b_ifstream bfs(path);
  if (!bfs)
    return false;
  b_read(bfs);
  // The stream's state after b_read is the result; b_read leaves it failed on a bad version or a
  // broken record.
  const bool ok = !(!bfs);
  bfs.close();
  return ok;
}

bool trov_mr_app_model_base::write_to_file(const std::string& path) const
{
  // Written beside the file under a temporary name, which takes its place once it is whole: a
  // write that fails (no memory, a full disk) or is stopped leaves the model that was there.
  return ozb_write_file_whole(path, [this](const std::string& file) {
    // Called with the temporary file's name; returning false keeps it from replacing the existing
    // file.
    vsl_b_ofstream bfs(file);
    if (!bfs)
      return false;
    b_write(bfs);
    // Flushing before the check makes buffered write errors show in the stream's state.
    bfs.os().flush();
    const bool written = !(!bfs);
    bfs.close();
    // Closing can fail too, so the state is checked once more after close().
    return written && !(!bfs);
  });
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_mr_app_model_base& m) { m.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_mr_app_model_base& m) { m.b_read(bfs); }

// Writes the object's class name before its record, so vsl_b_read through a base pointer can
// rebuild the right derived class.
void vsl_b_write(vsl_b_ostream& bfs, const trov_mr_app_model_base* m) { vsl_b_write_polymorphic(bfs, m); }

void vsl_b_read(vsl_b_istream& bfs, trov_mr_app_model_base*& m)
{
  // A class can only be read this way after a prototype of it has been added with
  // vsl_add_to_binary_loader.
  vsl_binary_loader<trov_mr_app_model_base>::instance().load_object(bfs, m);
}

void vsl_add_to_binary_loader(const trov_mr_app_model_base& m)
{
  vsl_binary_loader<trov_mr_app_model_base>::instance().add(m);
}

std::ostream& operator<<(std::ostream& os, const trov_mr_app_model_base& m)
{
  os << m.is_a() << ": ";
  vsl_indent_inc(os);
  m.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_mr_app_model_base* m)
{
  // A null pointer prints a message instead of being dereferenced.
  if (m == nullptr)
    return os << "No trov_mr_app_model_base defined.";
  return os << *m;
}

void vsl_print_summary(std::ostream& os, const trov_mr_app_model_base& m) { os << m; }

void vsl_print_summary(std::ostream& os, const trov_mr_app_model_base* m) { os << m; }

// Instantiates the loader singleton that the pointer forms of vsl_b_read and
// vsl_add_to_binary_loader use.
VSL_BINARY_LOADER_INSTANTIATE(trov_mr_app_model_base);
