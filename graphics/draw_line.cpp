// Lines: an error-term walk from the upper endpoint, its two moves chosen
// once per line. The DOS build assembles platform/dos/routines/draw_line.S
// in place of this source.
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

// One walk: `major` pixels of `colour` from `pos` (in window A), with its two
// moves, Straight and Diagonal, built in. The error term climbs by `minor`
// per pixel; when it turns non-negative, `major` comes off it and the
// diagonal move is made, else the straight one, each with its bank step
// (move_by of addressing.h), the last one too. `error` starts at -major - 1.
template <int Straight, int Diagonal>
PF_INLINE void vram_line_walk(uint16_t pos, uint16_t major, uint16_t minor, int16_t error,
                              uint8_t colour)
{
    uint16_t left = major;
    do {
        vram_wr8(pos, colour);
        error = (int16_t)(error + minor);
        if (error >= 0) {
            error = (int16_t)(error - major);
            pos = move_by<Diagonal>(pos);
        } else {
            pos = move_by<Straight>(pos);
        }
    } while (--left);
}

// Drawn from (x1, y1), the upper end (y1 <= y2).
PF_INLINE void draw_from_top(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t c,
                             uint16_t page)
{
    const uint16_t pos = pair_banks(x1, y1, page);
    const bool rightward = x2 > x1;
    const uint16_t nx = (uint16_t)((rightward ? x2 - x1 : x1 - x2) + 1);
    const uint16_t ny = (uint16_t)(y2 - y1 + 1);
    // The direction is decided here, once, and each case has its own walk
    // with its moves built in: a line steeper than 45 degrees is walked along
    // its rows, any other (a single point too) along its columns, leftward
    // unless x2 > x1.
    if (ny > nx) {
        if (rightward)
            vram_line_walk<640, 641>(pos, ny, nx, (int16_t)(-ny - 1), c);  // down, down-right
        else
            vram_line_walk<640, 639>(pos, ny, nx, (int16_t)(-ny - 1), c);  // down, down-left
    } else {
        if (rightward)
            vram_line_walk<1, 641>(pos, nx, ny, (int16_t)(-nx - 1), c);  // right, down-right
        else
            vram_line_walk<-1, 639>(pos, nx, ny, (int16_t)(-nx - 1), c);  // left, down-left
    }
}

// The caller's flags are kept around the walk (PF_KEEP_FLAGS_N).
PF_KEEP_FLAGS_N(draw_line, draw_line_work, (x1, y1, x2, y2, colour, page), uint16_t x1, uint16_t y1,
                uint16_t x2, uint16_t y2, uint16_t colour, uint16_t page)
{
    set_video_segments();
    // Ordered by y, each way with its own copy of the walk, so that no
    // endpoint is exchanged.
    if (__builtin_expect(y1 > y2, 0))
        draw_from_top(x2, y2, x1, y1, (uint8_t)colour, page);
    else
        draw_from_top(x1, y1, x2, y2, (uint8_t)colour, page);
}
