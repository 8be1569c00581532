#ifndef ozb_out_of_memory_h_
#define ozb_out_of_memory_h_
//:
// \file
// \brief A build that runs out of memory fails as a build: a message and false, not an exception.

#include <iostream>
#include <new>

//: Runs build (the work of a builder, which gives true when the model was built and leaves the
// caller's model as it was otherwise) and gives its result. When memory runs out while it runs
// (std::bad_alloc), prints who and " Not enough memory; no model built." on the error stream,
// which needs no memory, and gives false: running out of memory is no property of the examples.
template <class Build>
bool ozb_build_within_memory(const char* who, Build build)
{
  try
  {
    return build();
  }
  catch (const std::bad_alloc&)
  {
    std::cerr << who << " Not enough memory; no model built." << std::endl;
    return false;
  }
}

#endif // ozb_out_of_memory_h_
