// get_image(x, y, width, height, pixels, page) of graphics/graphics.h and
// get_image_part(x, y, width, height, pixels, stride, page) of
// graphics/image_parts.h; their portable form is graphics/get_image.cpp.
// The rows are image_rows' (image_rows.inc).
#include "gfx_call.inc"
#include "first_pixel.inc"
#include "image_rows.inc"

        image_rows _Z9get_imagetttt7far_ptrt, get
        image_rows _Z14get_image_parttttt7far_ptrtt, get, stride
