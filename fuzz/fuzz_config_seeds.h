#ifndef orvane_fuzz_config_seeds_h_
#define orvane_fuzz_config_seeds_h_
//:
// \file
// \brief Seeds of the targets of configuration: samplers named and configured in text
// (sampler_config) and the records of the model builders (builders).

#include <string>

namespace orvane_fuzz
{
//: Writes into dir one text per sampler the registration offers (with its usual keywords, the
//  files it reads named "@TRI@" and "@PARTS@"). False when a file could not be written.
bool sampler_config_seeds(const std::string& dir);

//: Writes into dir the records of the builders, configured as a model-building program would
//  configure them, with regions of several samplers, each preceded by the byte that chooses the
//  record in the builders target. False when a seed could not be made.
bool builder_seeds(const std::string& dir);
} // namespace orvane_fuzz

#endif // orvane_fuzz_config_seeds_h_
