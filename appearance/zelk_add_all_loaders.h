#ifndef zelk_add_all_loaders_h_
#define zelk_add_all_loaders_h_
//:
// \file
// \brief Registers a prototype of every concrete class of the appearance library with the binary
// loader of its base class, so that model files naming these classes can be read.

//: Adds one default-constructed prototype of each concrete appearance-library class to the loader
// of its base, in a fixed order: the single-level appearance model, its instance and its level
// changer, the two shape-weight calculators, the crop normaliser, the multi-resolution appearance
// model and its builder, the stretch normaliser, the
// triangle samplers for byte and float pixels, the triangles region, the robust kernel and the
// triangle samplers under their older names. Calling it again adds a second prototype of every
// class, which is harmless: loading takes the first match.
void zelk_add_all_loaders();

#endif // zelk_add_all_loaders_h_
