#ifndef orvane_make_examples_main_h_
#define orvane_make_examples_main_h_
//:
// \file
// \brief The orvane_make_examples program: writes a training set of synthetic faces and the
// appearance model assembled from it (orvane_write_example_set).
//
//   orvane_make_examples -o example_set        (-c for a colour set and model)
//   cd example_set && orvane -i set.tsf -d out/

//: Runs the program on its command line; gives its exit status. As a program's main, it makes
// SIGINT and SIGTERM remove the temporaries of the files being written before they end the process,
// and a file-size limit fail the write instead of ending the process. Memory that runs out anywhere
// (the command line included) gives "orvane_make_examples: not enough memory" on std::cerr and
// status 1; any other failure its message and status 1. Every file it writes is complete or as it
// was, and the set's mark (orvane_example_set_mark) is there only when the whole set and its model
// are.
int orvane_make_examples_main(int argc, char** argv);

#endif // orvane_make_examples_main_h_
