#ifndef zelk_add_all_loaders_h_
#define zelk_add_all_loaders_h_
//:
// \file
// \brief Registers a prototype of every concrete class of the appearance library with the binary
// loader of its base class, so that model files naming these classes can be read.

//: Adds one default-constructed prototype of each concrete appearance-library class to the loader
// of its base, in a fixed order: the single-level appearance model, its instance and its level
// changer, the two shape-weight calculators, the crop normaliser, the multi-resolution appearance
// model and its builder, the stretch normaliser, the triangle, gradient, differential-invariant and
// feature samplers for byte and float pixels, the merged and the random sampler, the triangles
// region, the robust kernel and the triangle and gradient samplers under their older names. Then it
// fills the list of regions created by sampler name (zelk_region_to_sample::config_new_region): the
// points region with the points sampler, then triangles regions with the triangle, gradient,
// feature and differential-invariant samplers for byte and float pixels, the merged sampler and the
// random sampler. Calling it again adds a second prototype of every class and a second copy of
// every list entry, which is harmless: the first match is taken.
void zelk_add_all_loaders();

#endif // zelk_add_all_loaders_h_
