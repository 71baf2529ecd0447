// put_image_clipped of graphics/graphics.h: the frame that keeps the caller's flags round
// its work, put_image_clipped_work of graphics/clip.cpp (C++ on both builds).
#include "gfx_call.inc"

        keep_flags_frame _Z17put_image_clippedsstt7far_ptrt, put_image_clipped_work, 3
