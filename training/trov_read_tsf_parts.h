#ifndef trov_read_tsf_parts_h_
#define trov_read_tsf_parts_h_
//:
// \file
// \brief Loading the parts file that a training-set description names.

class trov_parts;
class trov_shape_model_data;

//: Loads data.model_dir() + data.parts_file() + ".parts" into parts (see the form of
//  trov_read_tsf_parts in trov_parts_file.h that takes the three values): true when the file
//  exists, false with a warning when it does not. With verbose, the number of parts loaded goes to
//  the standard output; when the description restricts its points to the parts and keep_indices is
//  false, the parts are renumbered densely.
bool trov_read_tsf_parts(trov_parts& parts, const trov_shape_model_data& data, bool verbose, bool keep_indices);

#endif // trov_read_tsf_parts_h_
