#ifndef zelk_app_model_level_changer_h_
#define zelk_app_model_level_changer_h_
//:
// \file
// \brief Moves an appearance model instance from one level of a multi-resolution appearance model
// to another.

#include <iosfwd>
#include <string>

#include <trov_ami_level_changer.h>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image_pyramid;
class trov_app_model_instance_base;
class trov_points_pyramid_builder;

//: Level changer of zelk_app_model_instance objects. When the multi-resolution shape model has one
// shape model per level, the multi-resolution appearance model gives this changer the shape
// model's level changer (set_shape_level_changer), which moves the shape; the texture is then
// sampled again on the pyramid level the destination's texture model chooses.
//
// Record: short 1, allow mean changes (bool). The two references are not stored.
class zelk_app_model_level_changer : public trov_ami_level_changer
{
 public:
  //: Mean changes not allowed, no shape level changer, no points-pyramid builder.
  zelk_app_model_level_changer() = default;
  zelk_app_model_level_changer(const zelk_app_model_level_changer&) = default;
  zelk_app_model_level_changer& operator=(const zelk_app_model_level_changer&) = default;
  ~zelk_app_model_level_changer() override;

  void set_allow_mean_changes(bool allow) override { allow_mean_changes_ = allow; }
  bool allow_mean_changes() const { return allow_mean_changes_; }
  //: Stored and returned; not used by change_level.
  void setPointsPyrBuilder(const trov_points_pyramid_builder* builder) override { points_pyr_builder_ = builder; }
  const trov_points_pyramid_builder* pointsPyrBuilder() const override { return points_pyr_builder_; }

  //: The shape model's level changer (not owned), or null.
  void set_shape_level_changer(const trov_ami_level_changer* changer) { shape_level_changer_ = changer; }
  const trov_ami_level_changer* shape_level_changer() const { return shape_level_changer_; }

  //: dest and src must be zelk_app_model_instance objects, dest bound to the model of dest_level.
  // With a shape level changer: the shape is moved by it, refitted to its own points (5
  // iterations), the texture sampled and fitted on the pyramid level chosen by dest's texture
  // model, and the combined parameters updated from the parts. Without one: dest is fitted afresh
  // to src's points on the chosen pyramid level, or, when mean changes are allowed, dest's shape
  // mean becomes src's (with src's offset) before the shape fit, texture fit and update.
  void change_level(trov_app_model_instance_base& dest, int dest_level, const trov_app_model_instance_base& src,
                    int src_level, const fenk_image_pyramid& image_pyramid) const override;

  //: "zelk_app_model_level_changer".
  std::string is_a() const override;
  trov_ami_level_changer* clone() const override;
  //: "A trov_smi_level_changer is defined." when a shape level changer is set, else nothing.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads version 1 (another version prints a message and puts the stream
  // into its bad state) and forgets the shape level
  // changer. A record that fails to read leaves the changer as it was.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

 private:
  bool allow_mean_changes_ = false;
  const trov_ami_level_changer* shape_level_changer_ = nullptr;
  const trov_points_pyramid_builder* points_pyr_builder_ = nullptr;
};

#endif // zelk_app_model_level_changer_h_
