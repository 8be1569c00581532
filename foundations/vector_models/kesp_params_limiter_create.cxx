/*
 * Builds a limiter from text. The first word chooses the type and the rest is parsed into a
 * label-to-value map. Each branch removes the labels it knows through kesp_take, which also
 * records them as valid. Anything left in the map afterwards is an unknown label: the whole
 * description is then rejected, and both lists are printed.
 */
#include "kesp_params_limiter_create.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include <ozb_read_props.h>
#include <ozb_stream_alloc.h>

#include "kesp_box_limits.h"
#include "kesp_ellipsoid_limits.h"
#include "kesp_no_limits.h"
#include "kesp_prob_limits.h"

namespace
{
// Takes label out of props and enters it among the valid labels; returns its value ("" when
// absent).
std::string kesp_take(ozb_read_props_type& props, ozb_read_props_type& valid,
                      const std::string& label)
{
  std::string value;
  const ozb_read_props_type::iterator it = props.find(label);
  if (it != props.end())
  {
    value = it->second;
    props.erase(it);
  }
  // Recorded even when the label is absent, so the error listing of valid names is complete.
  valid[label] = "";
  return value;
}
} // namespace

kesp_params_limiter* kesp_params_limiter_create(std::istream& is)
{
  // A name too long for a string's own room allocates as it is read: memory that runs out then
  // comes out as std::bad_alloc, not as an empty name reported as unknown.
  std::string type;
  ozb_extract(is, type);
  ozb_read_props_type props = ozb_read_props(is);
  ozb_read_props_type valid;

  // Held in a unique_ptr so that the early return for unknown labels below deletes the limiter.
  std::unique_ptr<kesp_params_limiter> limiter;
  if (type == "kesp_box_limits")
  {
    kesp_box_limits box;
    const std::string v = kesp_take(props, valid, "sd_limits");
    // An empty value keeps the default. std::atof gives 0 for text that is not a number and
    // reports no error.
    if (!v.empty())
      box.set_n_sds(std::atof(v.c_str()));
    // The configured local is cloned so the heap copy keeps its settings. No density is bound yet,
    // so the ellipsoid branch has no thresholds until set_pdf is called.
    limiter.reset(box.clone());
  }
  else if (type == "kesp_prob_limits")
  {
    kesp_prob_limits prob;
    const std::string v = kesp_take(props, valid, "acceptance_prob");
    if (!v.empty())
      prob.set_acceptance(std::atof(v.c_str()));
    limiter.reset(prob.clone());
  }
  else if (type == "kesp_ellipsoid_limits")
  {
    kesp_ellipsoid_limits ellipsoid;
    const std::string v = kesp_take(props, valid, "acceptance_prob");
    if (!v.empty())
      ellipsoid.set_acceptance(std::atof(v.c_str()));
    limiter.reset(ellipsoid.clone());
  }
  else if (type == "kesp_no_limits")
  {
    kesp_no_limits none;
    limiter.reset(none.clone());
  }
  else
  {
    std::cerr << "ERROR: kesp_params_limiter_create :" << std::endl
              << "Unknown params_limiter type: " << type << std::endl;
    return nullptr;
  }

  if (!props.empty())
  {
    std::cerr << "ERROR: kesp_params_limiter_create :" << std::endl
              << "Some unknown property labels in  description " << std::endl
              << "List of unknown properties is : " << std::endl;
    ozb_read_props_print(std::cerr, props);
    std::cerr << std::endl << "List of valid property names is:" << std::endl;
    ozb_read_props_print(std::cerr, valid);
    return nullptr;
  }
  return limiter.release();
}

kesp_params_limiter* kesp_params_limiter_create(const std::string& text)
{
  std::istringstream is(text);
  return kesp_params_limiter_create(is);
}
