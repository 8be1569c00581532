#ifndef trov_training_fwd_h_
#define trov_training_fwd_h_
// The two types of the training library that the shape library names. They are defined once, in
// the training library (which depends on this one, never the other way round); here they are only
// declared, for the interfaces that take them by reference.

//: The training-set description (model directory, parts file, model-building choices, examples).
class trov_shape_model_data;
//: The iterator over the examples of a training set, giving the current points and image.
class trov_marked_images;

#endif // trov_training_fwd_h_
