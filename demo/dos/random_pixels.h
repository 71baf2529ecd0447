// The pixel phase as one piece of inline assembly, the DOS build's
// random_pixels (../phase_loops.h): the loop the compiler makes of it holds
// x, y and the colour in 32-bit registers, an operand-size prefix (a clock on
// the 486) on most of what a pixel costs besides the generator and the call.
#pragma once

#include <stdint.h>

#include "../../graphics/graphics.h"
#include "../../platform/platform.h"
#include "random_step.h"

// One pixel: the generator's step from state register `from` into `to`, the
// colour bits 16 to 23 of the new state, then x on by one, a one-byte
// instruction where the return lands (the 386's return costs a clock for each
// byte of the instruction it goes to).
// clang-format off
#define RANDOM_PIXEL(from, to)                                                     \
    RANDOM_STEP_INTO(from, to, "%%ecx", "movw %[y], %%dx\n\t", "pushl $0\n\t")     \
    "shldl $16, " to ", %%ecx\n\t"                                                 \
    "andw $0xFF, %%cx\n\t" /* the colour, 0 to 255, in CX */                         \
    "movw %[x], %%ax\n\t"                                                          \
    "calll %c[fn]\n\t"                                                             \
    "incw %[x]\n\t"
// clang-format on

// Eight pixels an iteration, the count and its test shared by them; the
// state alternates between EBX and EDI, each step formed in the other
// (RANDOM_STEP_INTO), and is in EBX again at the end of each iteration. The
// row is in BP: EBP as a base would take a displacement byte in each lea.
// Each pixel is 52 bytes from the row's start on a 4-byte boundary, so that
// every return lands 1 past one (where the 386 refills its queue without a
// wait: 3 bytes past, the next instruction would wait for two fetches).
PF_INLINE void random_pixels(uint32_t& state, uint16_t cols, uint16_t rows)
{
    uint32_t s = state;
    uint16_t x;
    uint32_t other;
    register uint16_t y asm("bp");
    // clang-format off
    asm volatile(
        "xorw %[y], %[y]\n\t"
        ".balign 4\n" // the row loop on a 4-byte boundary (nops, run once)
        "1:\n\t"
        "xorw %[x], %[x]\n"
        "2:\n\t"
        RANDOM_PIXEL("%%ebx", "%%edi") RANDOM_PIXEL("%%edi", "%%ebx")
        RANDOM_PIXEL("%%ebx", "%%edi") RANDOM_PIXEL("%%edi", "%%ebx")
        RANDOM_PIXEL("%%ebx", "%%edi") RANDOM_PIXEL("%%edi", "%%ebx")
        RANDOM_PIXEL("%%ebx", "%%edi") RANDOM_PIXEL("%%edi", "%%ebx")
        "cmpw %[cols], %[x]\n\t"
        "jne 2b\n\t"
        "incw %[y]\n\t"
        "cmpw %[rows], %[y]\n\t"
        "jne 1b"
        : [s] "+b"(s), [x] "=&S"(x), [y] "=&r"(y), "=&D"(other)
        : [cols] "g"(cols), [rows] "g"(rows), [fn] "i"(put_pixel), RANDOM_STEP_OPERANDS
        : "eax", "ecx", "edx", "memory", "cc");
    // clang-format on
    state = s;
}
