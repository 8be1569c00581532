#ifndef trov_exception_h_
#define trov_exception_h_
//:
// \file
// \brief The exceptions thrown by texture samplers when a model instance has degenerated.
//
// These are the only exceptions the libraries throw themselves; every other failure is reported
// by a message and an abort or by a false result. Each class carries only its message, which
// what() returns, and can be caught as itself or as any of its bases:
//
//   std::exception
//    `- std::runtime_error
//        `- trov_exception
//            `- trov_exception_instance_degeneracy                (points are NaN)
//                |- trov_exception_instance_has_bad_scale          (scale far from the frame's)
//                `- trov_exception_instance_outside_image          (nothing of the image sampled)

#include <stdexcept>
#include <string>

//: Root of the family; not thrown directly.
class trov_exception : public std::runtime_error
{
 public:
  explicit trov_exception(const std::string& message);
  trov_exception(const trov_exception&) = default;
  ~trov_exception() override;
};

//: A model instance is degenerate (for example its points are NaN).
class trov_exception_instance_degeneracy : public trov_exception
{
 public:
  explicit trov_exception_instance_degeneracy(const std::string& message);
  trov_exception_instance_degeneracy(const trov_exception_instance_degeneracy&) = default;
  ~trov_exception_instance_degeneracy() override;
};

//: The scale of a model instance relative to its reference frame is too far from 1.
class trov_exception_instance_has_bad_scale : public trov_exception_instance_degeneracy
{
 public:
  explicit trov_exception_instance_has_bad_scale(const std::string& message);
  trov_exception_instance_has_bad_scale(const trov_exception_instance_has_bad_scale&) = default;
  ~trov_exception_instance_has_bad_scale() override;
};

//: A model instance would be sampled wholly outside the image.
class trov_exception_instance_outside_image : public trov_exception_instance_degeneracy
{
 public:
  explicit trov_exception_instance_outside_image(const std::string& message);
  trov_exception_instance_outside_image(const trov_exception_instance_outside_image&) = default;
  ~trov_exception_instance_outside_image() override;
};

#endif // trov_exception_h_
