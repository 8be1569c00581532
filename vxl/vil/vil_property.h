#ifndef vil_property_h_
#define vil_property_h_
// Names of the properties an image resource may answer through get_property(tag, value).
// A resource answers false for a property it does not know and then leaves *value untouched.

//: Width and height of a pixel in metres (float[2]).
#define vil_property_pixel_size "pixel_size"
//: Position of the image origin in pixels of an original image (float[2]).
#define vil_property_offset "offset"
//: Number of meaningful bits per component (unsigned).
#define vil_property_quantisation_depth "quantisation_depth"
//: True for resources held in memory (no value).
#define vil_property_memory "memory"

#endif // vil_property_h_
