// The row rule as the routines that copy or store whole rows walk it
// (spans, images, sprites): each access of a row by its kind, and the rows
// of a rectangle with the step from one to the next. Private to graphics/.
#pragma once

#include "banks.h"

// One row's accesses by the row rule, left to right from `pos`: op.byte(pos,
// i) for a single byte and op.group(pos, i) for an aligned group of four,
// with i the index of the access's first pixel in the row.
template <class Op>
PF_INLINE void row_accesses(uint16_t pos, RowShape s, Op& op)
{
    uint16_t i = 0;
    for (uint16_t k = s.lead; k; --k, ++i) op.byte(pos++, i);
    for (uint16_t k = s.groups; k; --k, i = (uint16_t)(i + 4), pos = (uint16_t)(pos + 4))
        op.group(pos, i);
    for (uint16_t k = s.tail; k; --k, ++i) op.byte(pos++, i);
}

// A rectangle of `height` rows of `width` pixels from (x, y) on `page`, its
// rows `stride` bytes apart in the buffer at `pixels`: the bank pairing for
// the first pixel, then for each row op.buffer set to the row's first byte in
// the buffer and the row's accesses (row_accesses), and the step to the next
// row (none after the last). Nothing at all when the width or the height is 0.
template <class Op>
PF_INLINE void image_rows(uint16_t x, uint16_t y, uint16_t width, uint16_t height, far_ptr pixels,
                          uint16_t stride, uint16_t page, Op& op)
{
    if (!width || !height) return;
    set_video_segments();
    const RowShape shape = row_shape(x, (uint16_t)(x + width - 1));
    uint16_t pos = pair_banks(x, y, page);
    op.buffer = far_add(pixels, 0);
    for (;;) {
        row_accesses(pos, shape, op);
        if (!--height) break;
        pos = next_row(pos);
        op.buffer = far_add(op.buffer, stride);
    }
}
