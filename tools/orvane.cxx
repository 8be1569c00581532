// orvane: fits a stored appearance model to every annotated example of a training set and writes
// the shape, texture and appearance parameters of each example to text files.
//
//   orvane -i set.tsf -d out/
#include "orvane_tool.h"

int main(int argc, char** argv)
{
  return orvane_main(argc, argv);
}
