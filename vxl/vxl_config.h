#ifndef vxl_config_h_
#define vxl_config_h_
// Fixed-width integer and floating-point types under the names the VXL libraries use.

#include <cstdint>

typedef std::int8_t vxl_int_8;
typedef std::uint8_t vxl_uint_8;
typedef std::int16_t vxl_int_16;
typedef std::uint16_t vxl_uint_16;
typedef std::int32_t vxl_int_32;
typedef std::uint32_t vxl_uint_32;
typedef std::int64_t vxl_int_64;
typedef std::uint64_t vxl_uint_64;

typedef signed char vxl_sbyte;
typedef unsigned char vxl_byte;

typedef float vxl_ieee_32;
typedef double vxl_ieee_64;

#endif // vxl_config_h_
