// orvane_make_examples: writes a training set of synthetic faces (images, points files and a
// training-set description) and the appearance model assembled from it, ready for orvane:
//
//   orvane_make_examples -o example_set        (-c for a colour set and model)
//   cd example_set && orvane -i set.tsf -d out/
#include <iostream>
#include <string>

#include <vul/vul_arg.h>

#include <kesp_add_all_loaders.h>
#include <trov_add_all_loaders.h>
#include <zelk_add_all_loaders.h>

#include "orvane_example_set.h"

int main(int argc, char** argv)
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
