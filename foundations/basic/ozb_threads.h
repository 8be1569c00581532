#ifndef ozb_threads_h_
#define ozb_threads_h_
//:
// \file
// \brief How many threads a run uses, and a loop over tasks spread over that many threads.

#include <cstddef>
#include <functional>

//: The number of threads to use: ORVANE_THREADS when it holds a whole number from 1 to 1024
// (at most four digits), else the number of cores (at least 1). A value that is set but not such a
// number prints "WARNING: ORVANE_THREADS=\"<value>\" is not a number of threads from 1 to 1024; "
// followed by activity, " on ", the number of cores and " threads." on the error stream, the first
// time it is read in a process.
unsigned ozb_thread_count(const char* activity = "fitting");

//: Runs task(k, worker) once for every k from 0 to n_tasks-1, on at most n_threads threads: the
// calling thread and up to n_threads-1 others (never more threads than tasks). Tasks are handed
// out in increasing order; worker (below n_threads) names the thread running the task, so that
// each thread can keep scratch space of its own. A thread that cannot be started (the system
// refuses it, std::system_error, or the memory to start it cannot be had) is done without: the
// tasks run on the threads that started, at least on the calling thread. When tasks throw, no further task starts, the threads are joined and the
// exception of the lowest-numbered task that threw is raised on the calling thread (the one the
// loop on one thread would have raised). Results that must not depend on the number of threads
// go into places of their own per task and are combined afterwards in task order.
void ozb_parallel_for(unsigned n_threads, std::size_t n_tasks,
                      const std::function<void(std::size_t task, unsigned worker)>& task);

#endif // ozb_threads_h_
