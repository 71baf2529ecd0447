// put_image(x, y, width, height, pixels, page) of graphics/graphics.h and
// put_image_part(x, y, width, height, pixels, stride, page) of
// graphics/image_parts.h; their portable form is graphics/put_image.cpp.
// The rows are image_rows' (image_rows.inc).
#include "gfx_call.inc"
#include "first_pixel.inc"
#include "image_rows.inc"

        image_rows _Z9put_imagetttt7far_ptrt, put
        image_rows _Z14put_image_parttttt7far_ptrtt, put, stride
