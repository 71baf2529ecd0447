// Box outlines: top edge, right edge, left edge, bottom edge, in that order.
// Only the first pixel's position is multiplied out; the right edge is
// reached from the end of the top edge, and the left edge from the saved
// start and the saved bank register contents.
//
// The DOS build assembles platform/dos/routines/draw_box.S in place of this
// source.
#include "graphics.h"

#include "banks.h"

namespace {

// One row by the row rule's counts, the direction flag clear: `lead` byte
// stores, `groups` 32-bit string stores of `pattern`, `tail` byte stores.
// Returns the position after the last store.
PF_INLINE uint16_t vram_store_row(uint16_t pos, uint16_t lead, uint16_t groups, uint16_t tail,
                                  uint32_t pattern)
{
    for (; lead; --lead) vram_wr8(pos++, (uint8_t)pattern);
    pos = vram_stos32(pos, pattern, groups);
    for (; tail; --tail) vram_wr8(pos++, (uint8_t)pattern);
    return pos;
}

// `count` byte stores of `colour` down a column from `pos`, 640 bytes
// apart, each step down with its bank step. Returns the position one row
// below the last store, or `pos` when count is 0.
PF_INLINE uint16_t vram_column(uint16_t pos, uint16_t count, uint8_t colour)
{
    for (; count; --count) {
        vram_wr8(pos, colour);
        pos = next_row(pos);
    }
    return pos;
}

struct Outline {
    RowShape row;    // the row rule for x1..x2, the same for both edges
    uint16_t inner;  // rows strictly between the top and bottom edges
    uint32_t pattern;
};

// One horizontal edge by the row rule, as string stores through ES = A800h;
// no bank step, as a row may run on into window B. Returns the position just
// past column x2.
PF_INLINE uint16_t draw_hspan(const Outline& o, uint16_t pos)
{
    return vram_store_row(pos, o.row.lead, o.row.groups, o.row.tail, o.pattern);
}

// One vertical edge over the interior rows, from the top; returns the
// position one row below its last store, or where it started.
PF_INLINE uint16_t draw_vspan(const Outline& o, uint16_t pos)
{
    return vram_column(pos, o.inner, (uint8_t)o.pattern);
}

}  // namespace

// The caller's flags are kept around the outline (PF_KEEP_FLAGS_N).
PF_KEEP_FLAGS_N(draw_box, draw_box_work, (x1, y1, x2, y2, colour, page), uint16_t x1, uint16_t y1,
                uint16_t x2, uint16_t y2, uint16_t colour, uint16_t page)
{
    set_video_segments();
    order_corners(x1, y1, x2, y2);
    const uint16_t start = pair_banks(x1, y1, page);
    cld();  // the edges' string stores must ascend
    vram_string_begin();
    // Read back rather than kept from the pairing: what the registers hold
    // is what the left edge must start from.
    const uint16_t start_a = bank_rd16(BANK_A);
    const uint16_t start_b = bank_rd16(BANK_B);
    const uint16_t tall = (uint16_t)(y2 - y1);
    const Outline o = {row_shape(x1, x2), (uint16_t)(tall > 1 ? tall - 1 : 0),
                       fill_pattern((uint8_t)colour)};

    // Top edge, then down from one past (x2, y1) to (x2, y1 + 1).
    uint16_t pos = advance(draw_hspan(o, start), 639);
    draw_vspan(o, pos);

    // Back to (x1, y1) with B restored first, then A; a one-row box has its
    // bottom edge on row y1 itself.
    bank_wr16(BANK_B, start_b);
    bank_wr16(BANK_A, start_a);
    pos = start;
    if (tall != 0) pos = next_row(pos);
    pos = draw_vspan(o, pos);
    draw_hspan(o, pos);
    vram_string_end();
}
