// What the drawing routines share beyond the addressing rule and the bank
// steps (addressing.h, which programs may use too): the corners' order and
// the row rule, no one else's.
#pragma once

#include <stdint.h>

#include "../platform/platform.h"
#include "addressing.h"
#include "graphics.h"

// A run's two ends in either order, unsigned: the smaller first.
PF_INLINE void order_ends(uint16_t& a, uint16_t& b)
{
    if (a > b) {
        const uint16_t t = a;
        a = b;
        b = t;
    }
}

// The box routines take any two opposite corners: x and y are ordered each
// on their own, so that (x1, y1) is the top-left corner.
PF_INLINE void order_corners(uint16_t& x1, uint16_t& y1, uint16_t& x2, uint16_t& y2)
{
    order_ends(x1, x2);
    order_ends(y1, y2);
}

// The row rule, as counts for a run of string stores from x1 to x2 (x1 <=
// x2): a narrow row (both ends in one aligned group of four columns) is
// width byte stores and nothing else; a wide row is lead bytes up to the
// first column divisible by four, one 32-bit store per whole group, tail
// bytes. A wide row has width - lead >= 1, so no count goes negative.
struct RowShape {
    uint16_t lead, groups, tail;
};

PF_INLINE bool row_is_narrow(uint16_t x1, uint16_t x2) { return (x1 >> 2) == (x2 >> 2); }

PF_INLINE RowShape wide_row(uint16_t x1, uint16_t width)
{
    const uint16_t lead = (uint16_t)((4 - (x1 & 3)) & 3);
    const uint16_t rest = (uint16_t)(width - lead);
    return {lead, (uint16_t)(rest >> 2), (uint16_t)(rest & 3)};
}

PF_INLINE RowShape row_shape(uint16_t x1, uint16_t x2)
{
    const uint16_t width = (uint16_t)(x2 - x1 + 1);
    if (row_is_narrow(x1, x2)) return {width, 0, 0};
    return wide_row(x1, width);
}

PF_INLINE uint32_t fill_pattern(uint8_t colour) { return colour * 0x01010101u; }
