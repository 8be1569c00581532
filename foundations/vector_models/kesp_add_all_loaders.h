#ifndef kesp_add_all_loaders_h_
#define kesp_add_all_loaders_h_
//:
// \file
// \brief Registration of the vector-model library's classes with the binary loaders.

//: Adds one default prototype of every concrete limiter, vector model, builder and cache of the
// library to the loader of its base, in this order: kesp_box_limits, kesp_prob_limits,
// kesp_ellipsoid_limits, kesp_no_limits, kesp_eigen_model, kesp_eigen_model_builder,
// kesp_eigen_model_cache, kesp_compressed_vector_model, kesp_compressed_vector_model_builder,
// kesp_compressed_vector_model_cache; then the density builder xulp_axis_gaussian_builder, which
// every builder record holding a default kesp_eigen_model_builder names, and the data collector
// ozb_memory_data_collector, which the appearance builders' records name. Densities, compressors
// and compressor builders are not registered here.
void kesp_add_all_loaders();

#endif // kesp_add_all_loaders_h_
