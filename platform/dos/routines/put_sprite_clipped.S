// put_sprite_clipped of graphics/graphics.h: the frame that keeps the caller's flags round
// its work, put_sprite_clipped_work of graphics/clip.cpp (C++ on both builds).
#include "gfx_call.inc"

        keep_flags_frame _Z18put_sprite_clippedsstt7far_ptrtt, put_sprite_clipped_work, 4
