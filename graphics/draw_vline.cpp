// Vertical runs: a byte a row down a column from its top, each step down
// with its bank step, and no move past the last pixel.
#include "graphics.h"

#include "banks.h"

PF_KEEP_FLAGS_N(draw_vline, draw_vline_work, (x, y1, y2, colour, page), uint16_t x, uint16_t y1,
                uint16_t y2, uint16_t colour, uint16_t page)
{
    set_video_segments();
    order_ends(y1, y2);
    uint16_t pos = pair_banks(x, y1, page);
    vram_wr8(pos, (uint8_t)colour);
    for (uint16_t moves = (uint16_t)(y2 - y1); moves; --moves) {
        pos = next_row(pos);
        vram_wr8(pos, (uint8_t)colour);
    }
}
