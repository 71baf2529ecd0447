// Filled boxes by the row rule of banks.h.
//
// A row from x1 to x2 whose ends lie in one aligned group of four columns is
// narrow and stored byte by byte. Any other row is wide: lead bytes up to the
// first column divisible by four, one aligned 32-bit store per whole group,
// tail bytes. As 640 and 32768 are multiples of four, a column divisible by
// four is a write position divisible by four, so no 32-bit store is
// misaligned or straddles 7FFFh/8000h.
//
// The DOS build assembles platform/dos/routines/fill_box.S in place of this
// source: its set-up and rows in one, storing the rows exactly as the loops
// below do.
#include "graphics.h"

#include "banks.h"

namespace {

// N byte stores from pos up: a constant count, so each is one store at a
// fixed displacement and nothing else.
template <int N>
PF_INLINE void store_bytes(uint16_t pos, uint8_t colour)
{
    if (N > 0) vram_wr8(pos, colour);
    if (N > 1) vram_wr8((uint16_t)(pos + 1), colour);
    if (N > 2) vram_wr8((uint16_t)(pos + 2), colour);
    if (N > 3) vram_wr8((uint16_t)(pos + 3), colour);
}

// Wide rows with their counts of byte stores fixed: from `pos`, on each of
// `rows` rows, Lead byte stores, `groups` 32-bit string stores of `pattern`
// and Tail byte stores, then the step to the next row's first pixel, 640
// bytes on from this row's, and its bank step.
template <int Lead, int Tail>
PF_INLINE void vram_fill_rows(uint16_t pos, uint16_t rows, uint16_t groups, uint32_t pattern)
{
    const uint16_t to_next = (uint16_t)(640 - Lead - Tail - 4 * groups);
    do {
        for (int i = 0; i < Lead; i++) vram_wr8(pos++, (uint8_t)pattern);
        pos = vram_stos32(pos, pattern, groups);
        for (int i = 0; i < Tail; i++) vram_wr8(pos++, (uint8_t)pattern);
        pos = advance(pos, to_next);
    } while (--rows);
}

template <int Width>
void narrow_rows(uint16_t row, uint16_t rows, uint8_t colour)
{
    do {
        store_bytes<Width>(row, colour);
        row = next_row(row);
    } while (--rows);
}

// String stores through ES = A800h, set by fill_box around the rows.
template <int Lead, int Tail>
void wide_rows(uint16_t row, uint16_t rows, uint16_t groups, uint8_t colour)
{
    vram_fill_rows<Lead, Tail>(row, rows, groups, fill_pattern(colour));
}

template <int Lead>
void wide_rows_with_lead(uint16_t row, uint16_t rows, RowShape shape, uint8_t colour)
{
    switch (shape.tail) {
    case 0: wide_rows<Lead, 0>(row, rows, shape.groups, colour); break;
    case 1: wide_rows<Lead, 1>(row, rows, shape.groups, colour); break;
    case 2: wide_rows<Lead, 2>(row, rows, shape.groups, colour); break;
    default: wide_rows<Lead, 3>(row, rows, shape.groups, colour); break;
    }
}

}  // namespace

// The caller's flags are kept around the box (PF_KEEP_FLAGS_N).
PF_KEEP_FLAGS_N(fill_box, fill_box_work, (x1, y1, x2, y2, colour, page), uint16_t x1, uint16_t y1,
                uint16_t x2, uint16_t y2, uint16_t colour, uint16_t page)
{
    set_video_segments();
    order_corners(x1, y1, x2, y2);
    const uint16_t row = pair_banks(x1, y1, page);
    cld();  // the rows' string stores must ascend
    const uint16_t rows = (uint16_t)(y2 - y1 + 1);
    const uint16_t width = (uint16_t)(x2 - x1 + 1);
    const uint8_t c = (uint8_t)colour;
    // The row loop is chosen here, once per box: the counts of byte stores
    // are constants inside it.
    if (row_is_narrow(x1, x2)) {
        switch (width) {
        case 1: narrow_rows<1>(row, rows, c); break;
        case 2: narrow_rows<2>(row, rows, c); break;
        case 3: narrow_rows<3>(row, rows, c); break;
        default: narrow_rows<4>(row, rows, c); break;
        }
    } else {
        const RowShape shape = wide_row(x1, width);
        vram_string_begin();
        switch (shape.lead) {
        case 0: wide_rows_with_lead<0>(row, rows, shape, c); break;
        case 1: wide_rows_with_lead<1>(row, rows, shape, c); break;
        case 2: wide_rows_with_lead<2>(row, rows, shape, c); break;
        default: wide_rows_with_lead<3>(row, rows, shape, c); break;
        }
        vram_string_end();
    }
}
