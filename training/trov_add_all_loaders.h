#ifndef trov_add_all_loaders_h_
#define trov_add_all_loaders_h_
//:
// \file
// \brief Registers a prototype of every concrete class of the shape library with the binary
// loader of its base class, so that streams naming these classes can be read.

//: Adds one default-constructed prototype of each concrete shape-library class to the loader of
// its base, in a fixed order: the aligners, the weight-matrix computers, the multi-resolution
// shape model and its builder, the point sets, the points readers, the points-pyramid builder, the shape model
// and its instance, the weighted fitter, the level changer, the shape updaters, the direction
// computer, the grid and profile samplers and the factor estimator. Calling it again
// adds a second prototype of every class, which is harmless: loading takes the first match.
void trov_add_all_loaders();

#endif // trov_add_all_loaders_h_
