// Horizontal runs: the row rule along one row from its left end, and no
// move past the last pixel, so no bank step it does not need.
#include "graphics.h"

#include "rows.h"

namespace {

struct FillRow {
    uint32_t pattern;
    void byte(uint16_t pos, uint16_t) { vram_wr8(pos, (uint8_t)pattern); }
    void group(uint16_t pos, uint16_t) { vram_wr32(pos, pattern); }
};

}  // namespace

PF_KEEP_FLAGS_N(draw_hline, draw_hline_work, (x1, x2, y, colour, page), uint16_t x1, uint16_t x2,
                uint16_t y, uint16_t colour, uint16_t page)
{
    set_video_segments();
    order_ends(x1, x2);
    FillRow op{fill_pattern((uint8_t)colour)};
    row_accesses(pair_banks(x1, y, page), row_shape(x1, x2), op);
}
