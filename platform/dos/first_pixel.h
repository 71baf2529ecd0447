// The first pixel's bank of the DOS routines of assembly (put_pixel.h,
// fill_box.h, draw_box.h, line_walk.h), in 16-bit arithmetic, the 32-bit
// address form only in lea: 640y + x = 128(5y) + x, so the window offset is
// the low 15 bits of (5y << 7) + x, exact for any x and y, and the bank in
// the page (5y + (x >> 7)) >> 8, exact while 5y + 511 fits in 16 bits: y
// below 12800, far past the screen. A row from there on (a caller's -1 is
// 65535) takes the routines' path out of line, which forms the 19-bit sum's
// bits from 8 up with the carries: S = 4y + u with u = y + (x >> 7), so
// S >> 8 is (y + (u >> 2)) >> 6, each sum one carry past 16 bits.
#pragma once

// x in AX, y in DX (DH below 32h): 5y into DI, the bank in the page into DX.
#define PF_ASM_ROW_BANK              \
    "leaw (%%edx,%%edx,4), %%di\n\t" \
    "movw %%ax, %%dx\n\t"            \
    "shrw $7, %%dx\n\t"              \
    "addw %%di, %%dx\n\t"            \
    "shrw $8, %%dx\n\t"

// The same for any y: 5y's low 16 bits into DI, the bank in the page into
// DX, by the carries. `t` is the register that takes x >> 7 and the sums
// (`keep` puts x there and `give_back` undoes what keep did: a push and a
// pop of AX, or a copy of AX into another register and nothing).
// clang-format off
#define PF_ASM_FAR_ROW_BANK(t, keep, give_back) \
    "leaw (%%edx,%%edx,4), %%di\n\t" keep       \
    "shrw $7, " t "\n\t"                        \
    "addw %%dx, " t "\n\t"                      \
    "rcrw $1, " t "\n\t"                        \
    "shrw $1, " t "\n\t"                        \
    "addw " t ", %%dx\n\t"                      \
    "rcrw $1, %%dx\n\t"                         \
    "shrw $5, %%dx\n\t" give_back
// clang-format on
