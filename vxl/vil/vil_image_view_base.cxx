/*
 * Gives each view its one-line size description and the base class-name test that derived is_class
 * overrides fall back on; operator<< forwards to print.
 */
#include "vil_image_view_base.h"

#include <ostream>

void vil_image_view_base::print(std::ostream& os) const
{
  os << nplanes_ << " planes, each " << ni_ << " x " << nj_;
}

bool vil_image_view_base::is_class(std::string const& s) const
{
  return s == "vil_image_view_base";
}

std::ostream& operator<<(std::ostream& os, const vil_image_view_base& view)
{
  view.print(os);
  return os;
}
