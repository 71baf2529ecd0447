// Video memory addressing and the bank steps, shared by the drawing routines
// and by no one else: the library's users see only graphics.h.
//
// Pixel (x, y) of page p is byte y * 640 + x of the page, and a page is eight
// banks of 32 KB. Routines that store more than one byte show a bank in
// window A and the next one in window B, so that a run of stores going past
// write position 7FFFh lands at 8000h, the next byte of video memory.
#pragma once

#include <stdint.h>

#include "../platform/platform.h"
#include "graphics.h"

// The pixel's place in its page: one 32-bit multiplication of the zero-
// extended row, so row 479 at column 639 (307199) does not overflow.
PF_INLINE uint32_t page_offset(uint16_t x, uint16_t y)
{
    return (uint32_t)y * 640u + x;
}

// The bank is a 16-bit sum: the page's first bank is 8 * page.
PF_INLINE uint16_t bank_of(uint32_t offset, uint16_t page)
{
    return (uint16_t)((uint16_t)(offset >> 15) + (uint16_t)(page << 3));
}

PF_INLINE uint16_t window_offset(uint32_t offset)
{
    return (uint16_t)((uint16_t)offset & 0x7FFF);
}

// Bank pairing for the first pixel of a routine: bank register A gets its
// bank and B the one after, both as words, A first. Returns the write
// position, which is the pixel's window offset.
PF_INLINE uint16_t pair_banks(uint16_t x, uint16_t y, uint16_t page)
{
    const uint32_t offset = page_offset(x, y);
    const uint16_t bank = bank_of(offset, page);
    bank_wr16(BANK_A, bank);
    bank_wr16(BANK_B, (uint16_t)(bank + 1));
    return window_offset(offset);
}

// A forward move set bit 15: the position is in window B, one bank on. Step
// both registers by their low bytes alone (the high bytes stay as they are,
// FFh wraps to 00h) and bring the position back into window A.
PF_INLINE uint16_t bank_up(uint16_t pos)
{
    bank_inc8(BANK_A);
    bank_inc8(BANK_B);
    return (uint16_t)(pos & 0x7FFF);
}

// A one-byte backward move wrapped 0000h to FFFFh: step both registers down
// by their low bytes, and FFFFh becomes 7FFFh, the last byte of the bank
// before.
PF_INLINE uint16_t bank_down(uint16_t pos)
{
    bank_dec8(BANK_A);
    bank_dec8(BANK_B);
    return (uint16_t)(pos & 0x7FFF);
}

// Stores one row of the outline's horizontal edges by the same rule as a row
// of fill_box (graphics/box.cpp); returns the position just past column x2,
// which may lie in window B. x1 <= x2.
GFX_CALL uint16_t store_row(uint16_t pos, uint16_t x1, uint16_t x2, uint8_t colour);
