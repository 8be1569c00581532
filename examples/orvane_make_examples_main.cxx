#include "orvane_make_examples_main.h"

#include <csignal>
#include <iostream>
#include <new>
#include <string>

#include <vul/vul_arg.h>

#include <kesp_add_all_loaders.h>
#include <ozb_file_replacement.h>
#include <trov_add_all_loaders.h>
#include <zelk_add_all_loaders.h>

#include "orvane_example_set.h"

int orvane_make_examples_main(int argc, char** argv)
{
  // A Ctrl-C or a kill leaves no temporary behind; a file size limit makes a write that passes it
  // fail (the file is then left as it was) instead of ending the process with its signal.
  ozb_remove_temporaries_on_signals();
  std::signal(SIGXFSZ, SIG_IGN);
  try
  {
    vul_arg<std::string> dir("-o", "Directory of the set (created)", "example_set");
    vul_arg<int> n("-n", "Number of examples", 40);
    vul_arg<int> ni("-w", "Image width in pixels", 320);
    vul_arg<int> nj("-h", "Image height in pixels", 240);
    vul_arg<int> seed("-s", "Seed of the random faces", 1);
    vul_arg<int> levels("-l", "Number of model levels", 2);
    vul_arg<int> pixels("-p", "Approximate number of texture samples of level 0", 4000);
    vul_arg<bool> colour("-c", "Colour images only, and a colour model", false);
    vul_arg_parse(argc, argv);

    if (n() < 1 || ni() < 64 || nj() < 64 || levels() < 1 || pixels() < 50 || seed() < 0)
    {
      std::cerr << "orvane_make_examples: need -n >= 1, -w and -h >= 64, -l >= 1, -p >= 50, -s >= 0\n";
      return 1;
    }

    trov_add_all_loaders();
    kesp_add_all_loaders();
    zelk_add_all_loaders();

    orvane_example_set_options options;
    options.dir = dir();
    options.n_examples = unsigned(n());
    options.ni = unsigned(ni());
    options.nj = unsigned(nj());
    options.seed = unsigned(seed());
    options.colour = colour();
    options.model.n_levels = levels();
    options.model.n_pixels = pixels();
    options.model.verbose = true;
    if (!orvane_write_example_set(options))
      return 1;
    std::cout << "Wrote " << n() << " examples, " << dir() << "/set.tsf and " << dir() << "/models/"
              << options.model.name << ".qmd" << std::endl;
    return 0;
  }
  catch (const std::bad_alloc&)
  {
    // Written without taking memory. The files written whole so far stay, and the set has no mark.
    std::cerr << "orvane_make_examples: not enough memory" << std::endl;
    return 1;
  }
}
