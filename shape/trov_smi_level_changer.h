#ifndef trov_smi_level_changer_h_
#define trov_smi_level_changer_h_
// trov_smi_level_changer: moves a shape model instance from one level of a multi-resolution shape
// model to another, carrying its points level by level with the points-pyramid builder that the
// owning multi-resolution model links to it.

#include "trov_ami_level_changer.h"

class trov_smi_level_changer : public trov_ami_level_changer
{
 public:
  //: No builder, changes to the mean not allowed.
  trov_smi_level_changer() = default;
  //: Copies the builder pointer and the flag.
  trov_smi_level_changer(const trov_smi_level_changer&) = default;
  trov_smi_level_changer& operator=(const trov_smi_level_changer&) = default;
  ~trov_smi_level_changer() override;

  void set_allow_mean_changes(bool allow) override { allow_mean_changes_ = allow; }
  bool allow_mean_changes() const { return allow_mean_changes_; }
  void setPointsPyrBuilder(const trov_points_pyramid_builder* builder) override { builder_ = builder; }
  const trov_points_pyramid_builder* pointsPyrBuilder() const override { return builder_; }

  //: dest and src are trov_shape_model_instance objects; dest must be bound to the model of
  //  dest_level. When the builder puts the same points on all levels, or the levels are equal,
  //  pose and parameters are copied (and, only in the first case and when allowed, the source's
  //  mean). Otherwise the source's image-frame points are carried level by level to dest_level
  //  and dest is fitted to them with 3 iterations; when allowed, dest's mean is then moved so that
  //  its model-frame points equal the aligned target. The image pyramid is not used.
  //  Aborts with a message when no builder is linked or an instance is of another class.
  void change_level(trov_app_model_instance_base& dest, int dest_level, const trov_app_model_instance_base& src,
                    int src_level, const fenk_image_pyramid& image_pyramid) const override;

  //: "trov_smi_level_changer".
  std::string is_a() const override;
  trov_ami_level_changer* clone() const override;
  //: The builder in pointer form and a line break, then the indentation and "Changes to mean
  //  allowed." or "Changes to mean not allowed." and a line break.
  void print_summary(std::ostream& os) const override;
  //: short 1, bool allow mean changes (the builder is not stored).
  void b_write(vsl_b_ostream& bfs) const override;
  //: Version 1 only (another version is reported and puts the stream into its bad state).
  //  Afterwards no builder is linked.
  void b_read(vsl_b_istream& bfs) override;

 private:
  const trov_points_pyramid_builder* builder_ = nullptr;
  bool allow_mean_changes_ = false;
};

#endif // trov_smi_level_changer_h_
