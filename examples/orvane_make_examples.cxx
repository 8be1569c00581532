// orvane_make_examples: writes a training set of synthetic faces (images, points files and a
// training-set description) and the appearance model assembled from it, ready for orvane:
//
//   orvane_make_examples -o example_set        (-c for a colour set and model)
//   cd example_set && orvane -i set.tsf -d out/
#include "orvane_make_examples_main.h"

int main(int argc, char** argv)
{
  return orvane_make_examples_main(argc, argv);
}
