/*
 * Prints the vsl_b_read_block_old deprecation line once per run, even when threads race.
 */
#include <vsl/vsl_b_read_block_old.h>

#include <atomic>
#include <iostream>

void vsl_b_read_block_old_deprecation_notice()
{
  static std::atomic<bool> done(false);
  if (!done.exchange(true))
    std::cerr << "Function vsl_b_read_block_old() is deprecated.\n";
}
