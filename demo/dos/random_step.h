// The demonstration's generator (../random.h) in the DOS loops' inline
// assembly, on EBX: state * RANDOM_MULTIPLIER + RANDOM_INCREMENT. The
// multiplication is a chain of lea, shifts and adds, its factors checked
// against RANDOM_MULTIPLIER below; the increment is carried by D, the asm
// statement's operand (RANDOM_STEP_OPERANDS).
#pragma once

#include "../random.h"

// D, the increment's share of the steps' first lea (RANDOM_STEP_FILLED):
// 65535D = RANDOM_INCREMENT modulo 2^32, as 65535 * -65537 = 1 - 2^32.
enum : uint32_t { RANDOM_STEP_D = 0u - RANDOM_INCREMENT * 65537u };
static_assert(RANDOM_STEP_D * 65535u == RANDOM_INCREMENT, "RANDOM_STEP_D");

#define RANDOM_STEP_OPERANDS [step_d] "i"(RANDOM_STEP_D)

// One step with a scratch register `t` besides EAX (a string such as
// "%%ecx"): t = 3s + D, 13s + 4D = s + 4t into EAX, then s + 16 * that and
// (209s + 64D) << 10 - t in EBX, 214013s + 65535D, where 65535D is the
// increment modulo 2^32 (65535 is odd, so D exists): the increment rides in
// the first lea's displacement, and the chain ends in EBX with no lea of its
// own, three clocks less on the 486 than an add or a lea of the increment.
// `a` to `d` are instructions of the caller's that touch none of EAX, EBX
// and t, placed after the first lea, after the second, after the add and
// after the last instruction: the first fills the clock that the 486 would
// lose forming an address from the register just written, and on the
// Pentium each pairs with one of the 32-bit instructions, which its prefix
// keeps out of the V pipe.
// clang-format off
#define RANDOM_STEP_FILLED(t, a, b, c, d)                    \
    "leal %c[step_d](%%ebx,%%ebx,2), " t "\n\t" a           \
    "leal (%%ebx," t ",4), %%eax\n\t" b                      \
    "shll $4, %%eax\n\t"                                     \
    "addl %%eax, %%ebx\n\t" c                                \
    "shll $10, %%ebx\n\t"                                    \
    "subl " t ", %%ebx\n\t" d
// clang-format on
#define RANDOM_STEP_WITH(t, a, b) RANDOM_STEP_FILLED(t, a, "", "", b)
static_assert((16 * (4 * 3 + 1) + 1) * 1024 - 3 == RANDOM_MULTIPLIER, "RANDOM_STEP_FILLED");

// The same step from state register `s` into another, `d` (strings such as
// "%%ebx" and "%%ebp"), with `t` scratch: the chain formed in `d` itself,
// the increment in the first lea as above, the second lea with a
// displacement byte of 0 (the pixel loop's pixels keep their length on the
// 386's 4-byte fetches, random_pixels.h). `a` and `b`, touching none of s,
// d and t, go after the first lea and after the last instruction.
// clang-format off
#define RANDOM_STEP_INTO(s, d, t, a, b)                      \
    "leal %c[step_d](" s "," s ",2), " t "\n\t" a           \
    "%{disp8%} leal 0(" s "," t ",4), " d "\n\t"             \
    "shll $4, " d "\n\t"                                     \
    "addl " s ", " d "\n\t"                                  \
    "shll $10, " d "\n\t"                                    \
    "subl " t ", " d "\n\t" b
// clang-format on
