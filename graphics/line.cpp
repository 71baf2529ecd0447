// Lines: an error-term walk from the upper endpoint, its two moves chosen
// once per line.
#include "graphics.h"

#include "banks.h"

// `major` pixels are stored; the error term climbs by `minor` per pixel and a
// diagonal move is made when it passes `major`. The term is kept less
// major + 1 (it starts at -major - 1, not 0), so that "greater than major" is
// "not negative" and the branch reads the sign that the add itself sets.
//
// Every move is followed by its test of bit 15, the last one too: a store
// goes through window A only, so a position in window B (or wrapped below
// 0000h) is brought back before the next store (vram_line_walk).
GFX_CALL void draw_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour,
                        uint16_t page)
{
    const uint32_t flags = flags_save();
    set_video_segments();
    if (__builtin_expect(y1 > y2, 0)) {
        const uint16_t tx = x1, ty = y1;
        x1 = x2;
        y1 = y2;
        x2 = tx;
        y2 = ty;
    }
    const uint16_t pos = pair_banks(x1, y1, page);
    const bool rightward = x2 > x1;
    const uint16_t nx = (uint16_t)((rightward ? x2 - x1 : x1 - x2) + 1);
    const uint16_t ny = (uint16_t)(y2 - y1 + 1);
    // The direction is decided here, once: a line steeper than 45 degrees is
    // walked along its rows, any other (a single point too) along its
    // columns, leftward unless x2 > x1.
    const int16_t diagonal = rightward ? 641 : 639;
    uint16_t major = nx, minor = ny;
    int16_t straight = rightward ? 1 : -1;
    if (ny > nx) {
        major = ny;
        minor = nx;
        straight = 640;
    }
    vram_line_walk(pos, major, minor, straight, diagonal, -(int32_t)major - 1, (uint8_t)colour);
    flags_restore(flags);
}
