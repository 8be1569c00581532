/*
 * Defines the constructors and destructors of the sampler exception classes. Each constructor
 * hands its message up the chain to std::runtime_error, which keeps it for what(). The destructors
 * are defaulted here, out of line, rather than in the header.
 */
#include "trov_exception.h"

trov_exception::trov_exception(const std::string& message) : std::runtime_error(message) {}
trov_exception::~trov_exception() = default;

trov_exception_instance_degeneracy::trov_exception_instance_degeneracy(const std::string& message)
  : trov_exception(message)
{
}
trov_exception_instance_degeneracy::~trov_exception_instance_degeneracy() = default;

trov_exception_instance_has_bad_scale::trov_exception_instance_has_bad_scale(const std::string& message)
  : trov_exception_instance_degeneracy(message)
{
}
trov_exception_instance_has_bad_scale::~trov_exception_instance_has_bad_scale() = default;

trov_exception_instance_outside_image::trov_exception_instance_outside_image(const std::string& message)
  : trov_exception_instance_degeneracy(message)
{
}
trov_exception_instance_outside_image::~trov_exception_instance_outside_image() = default;
