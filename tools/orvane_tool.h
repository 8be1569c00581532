#ifndef orvane_tool_h_
#define orvane_tool_h_
//:
// \file
// \brief The pieces of the orvane command-line program: its usage text, the registration of every
// prototype the binary loaders need, and the run itself from the command line to the exit status.

//: Writes the five-line usage text to std::cout.
void print_usage();

//: Registers the prototypes, in this order: the shape library's classes, the vector-model
// library's classes, the appearance library's classes, then seven of the program's own (triangles
// region, byte triangle sampler, 1-d and 2-d point sets, byte gaussian pyramid builder, axis
// gaussian, Haar compressor).
void register_loaders();

//: The number of threads the examples are fitted on: the value of the environment variable
// ORVANE_THREADS when it is a whole number from 1 to 1024, else one per core
// (std::thread::hardware_concurrency, at least 1). An empty value counts as none; another value
// that is not such a number prints a warning on std::cerr and is not used.
unsigned orvane_thread_count();

//: The whole run: parses -i (training-set description) and -d (output prefix), registers the
// prototypes, loads the description and the model it names (model_dir + model_name + ".qmd"),
// fits the model to every example on orvane_thread_count() threads and writes the parameter files
// (console lines and files as a run on one thread writes them). Returns the exit status: 0 when
// every example was processed, 1 when the description or the model cannot be read, some example
// could not be processed or a missing-file policy stopped the run (after its message; the files
// written until then stay). Either option empty prints the usage and the option list and exits with
// status -1. A model path that names something other than a regular file or a directory (a FIFO,
// a device) prints "Model file <path> is not a regular file. Stopping." without opening it. A
// model file that cannot be opened prints "Unable to open <path> for input. Stopping.";
// one that opens but is empty, or does not begin as a binary stream, says so ("Model file <path> is
// empty. Stopping." or "... is not a model file. Stopping."). A model file that cannot be read
// whole prints "Failed to read model from <path>"; one whose lowest level lacks a part the fit needs
// or holds parts that cannot work together (zelk_model_can_fit) prints "Failed to read model from
// <path> : <reason>." (such as numbers that are not finite); both give 1 before any example is
// processed. SIGXFSZ is ignored, so that a file size limit makes a parameter file's write fail
// and the example be reported, instead of ending the process.
//
// Memory that runs out never leaves orvane_main by std::bad_alloc. In the work of an example it
// fails that example only (process_examples). Before the first example it ends the run with
// status 1 after a message: "Unable to load <name>.tsf : not enough memory" (std::cout) while the
// description is loaded; "Failed to read model from <path> : not enough memory" (std::cerr) while
// the model is opened, read or checked; elsewhere "Not enough memory to <what>." (std::cerr), what
// being "read the command line" (also while the help switch prints the option list), "register the
// classes that model files name", "print the option list" (an option missing), "load the
// training-set description" or "read the model" (making the empty objects they are read into),
// "set up the examples" or "fit the examples".
int orvane_main(int argc, char** argv);

#endif // orvane_tool_h_
