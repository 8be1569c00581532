#ifndef vpl_h_
#define vpl_h_
//:
// \file
// \brief Small portable wrappers of operating-system calls.
//
// vpl_sleep(seconds) waits through the function installed with vpl_set_sleep_function (the real
// ::sleep by default). Tests install a function of their own so that nothing really waits:
//
//   static std::vector<unsigned> calls;
//   vpl_set_sleep_function([](unsigned s) { calls.push_back(s); return 0u; });
//   ...                                    // code that calls vpl_sleep
//   vpl_set_sleep_function(nullptr);       // back to the real sleep

//: Waits for the given number of seconds; returns 0 (or the unslept seconds when interrupted).
unsigned vpl_sleep(unsigned seconds);

//: Function used by vpl_sleep.
typedef unsigned (*vpl_sleep_function)(unsigned seconds);

//: Installs f as the function used by vpl_sleep; null restores the real sleep. Returns the previous one.
vpl_sleep_function vpl_set_sleep_function(vpl_sleep_function f);

//: Removes a file; 0 on success, -1 on failure (as ::unlink).
int vpl_unlink(const char* path);

#endif // vpl_h_
