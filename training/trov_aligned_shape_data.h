#ifndef trov_aligned_shape_data_h_
#define trov_aligned_shape_data_h_
//:
// \file
// \brief Training shapes seen in the frame of a reference shape: a data wrapper that maps every
// shape of another wrapper by the inverse of the pose that carries the reference onto it. The
// shape-model builder hands it to the vector-model builder, so that the model is built from the
// aligned shapes.

#include <memory>
#include <string>

#include <ozb_data_wrapper.h>
#include <vnl/vnl_vector.h>

class trov_aligner;
class trov_points;

class trov_aligned_shape_data : public ozb_data_wrapper<vnl_vector<double>>
{
 public:
  //: Walks data (not owned; it must outlive this object) with a clone of aligner, relative to a
  //  clone of reference. Until the first reset() the current shape is the reference and the pose
  //  is empty.
  trov_aligned_shape_data(ozb_data_wrapper<vnl_vector<double>>& data, const trov_aligner& aligner,
                          const trov_points& reference);
  trov_aligned_shape_data(const trov_aligned_shape_data&) = delete;
  trov_aligned_shape_data& operator=(const trov_aligned_shape_data&) = delete;
  ~trov_aligned_shape_data() override;

  //: The wrapped data's size.
  unsigned size() const override;
  //: Resets the wrapped data and aligns its first shape (when it has one).
  void reset() override;
  //: The coordinate vector of the current shape, aligned to the reference.
  const vnl_vector<double>& current() override;
  //: Advances the wrapped data and, while it holds a shape, aligns it; returns what the wrapped
  //  data returns.
  bool next() override;
  //: The wrapped data's index.
  unsigned index() const override;

  //: The pose carrying the reference onto the current shape (before it was aligned).
  const vnl_vector<double>& pose() const { return pose_; }

  //: Writes every aligned shape, from the first, as one line of numbers ("%8.4f " each, "%8d " for
  //  an exact zero) to the text file path, then prints "saved aligned points data to : " and the
  //  path on the standard output. A file that cannot be opened or written is reported on the error
  //  stream instead, and the result is false. Written under a temporary name beside the file that
  //  takes its place once whole (ozb_write_file_whole): a failure leaves the file that was there.
  //  Memory that runs out, also where the file is opened (ENOMEM), is std::bad_alloc, with no
  //  message and the file as it was (the wrapped data then stands at the shape being written).
  bool save_aligned_points(const std::string& path);

  //: A new wrapper over the same data, with clones of this one's aligner and reference.
  ozb_data_wrapper<vnl_vector<double>>* clone() const override;
  //: "trov_aligned_shape_data".
  std::string is_a() const override;
  bool is_class(const std::string& s) const override;

 private:
  //: The work set takes the wrapped data's current shape and is mapped into the reference frame.
  void align_current();

  ozb_data_wrapper<vnl_vector<double>>* data_;
  std::unique_ptr<trov_aligner> aligner_;
  std::unique_ptr<trov_points> reference_;
  std::unique_ptr<trov_points> shape_;
  vnl_vector<double> pose_;
};

#endif // trov_aligned_shape_data_h_
