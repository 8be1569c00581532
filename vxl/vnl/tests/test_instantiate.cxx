// Instantiates every member of the vector and matrix templates for the element types in use, so that a
// template that does not compile for one of them is caught here rather than by a later user.
#include <vnl/vnl_det.h>
#include <vnl/vnl_diag_matrix.h>
#include <vnl/vnl_inverse.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_matrix_fixed.h>
#include <vnl/vnl_matrix_ref.h>
#include <vnl/vnl_transpose.h>
#include <vnl/vnl_vector.h>
#include <vnl/vnl_vector_fixed.h>
#include <vnl/vnl_vector_ref.h>
#include <vxl_config.h>

template class vnl_vector<double>;
template class vnl_vector<float>;
template class vnl_vector<int>;
template class vnl_vector<unsigned>;
template class vnl_vector<vxl_byte>;
template class vnl_vector<long>;
template class vnl_matrix<double>;
template class vnl_matrix<float>;
template class vnl_matrix<int>;
template class vnl_matrix<unsigned>;
template class vnl_matrix<vxl_byte>;
template class vnl_vector_ref<double>;
template class vnl_matrix_ref<double>;
template class vnl_vector_fixed<double, 2>;
template class vnl_vector_fixed<double, 3>;
template class vnl_vector_fixed<float, 3>;
template class vnl_vector_fixed<int, 2>;
template class vnl_matrix_fixed<double, 2, 2>;
template class vnl_matrix_fixed<double, 3, 3>;
template class vnl_matrix_fixed<double, 2, 3>;
template class vnl_matrix_fixed<float, 3, 3>;
template class vnl_diag_matrix<double>;
template class vnl_diag_matrix<float>;
