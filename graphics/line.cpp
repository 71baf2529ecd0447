// Lines: an error-term walk from the upper endpoint, one loop per direction.
#include "graphics.h"

#include "banks.h"

namespace {

// One direction of walk, its two moves fixed (vram_line_walk). `major`
// pixels are stored; the error term climbs by `minor` per pixel and a
// diagonal move is made when it passes `major`. The term is kept less
// major + 1 (it starts at -major - 1, not 0), so that "greater than major" is
// "not negative" and the branch reads the sign that the add itself sets.
//
// Every move is followed by its test of bit 15, the last one too: a store
// goes through window A only, so a position in window B (or wrapped below
// 0000h) is brought back before the next store.
template <int16_t Straight, int16_t Diagonal>
PF_INLINE void walk(uint16_t pos, uint16_t major, uint16_t minor, uint8_t colour)
{
    vram_line_walk<Straight, Diagonal>(pos, major, minor, -(int32_t)major - 1, colour);
}

}  // namespace

GFX_CALL void draw_line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour,
                        uint16_t page)
{
    set_video_segments();
    const uint32_t flags = flags_save();
    if (y1 > y2) {
        const uint16_t tx = x1, ty = y1;
        x1 = x2;
        y1 = y2;
        x2 = tx;
        y2 = ty;
    }
    const uint16_t pos = pair_banks(x1, y1, page);
    const int16_t dx = (int16_t)(x2 - x1);
    const uint16_t nx = (uint16_t)((dx < 0 ? -dx : dx) + 1);
    const uint16_t ny = (uint16_t)(y2 - y1 + 1);
    const uint8_t c = (uint8_t)colour;
    // The direction is decided here, once. A 45-degree line (nx = ny) is
    // walked along its columns, a single point as a leftward one.
    if (ny > nx) {
        if (x2 > x1)
            walk<640, 641>(pos, ny, nx, c);
        else
            walk<640, 639>(pos, ny, nx, c);
    } else {
        if (x2 > x1)
            walk<1, 641>(pos, nx, ny, c);
        else
            walk<-1, 639>(pos, nx, ny, c);
    }
    flags_restore(flags);
}
