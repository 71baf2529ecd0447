// The demonstration's generator (../random.h) in the DOS loops' inline
// assembly, on EBX: state * RANDOM_MULTIPLIER + RANDOM_INCREMENT. The
// multiplication is a chain of lea, shifts and adds, its factors checked
// against RANDOM_MULTIPLIER below; the increment is the asm statement's
// operand (RANDOM_STEP_OPERANDS).
#pragma once

#include "../random.h"

#define RANDOM_STEP_OPERANDS [increment] "i"(RANDOM_INCREMENT)

// One step with a scratch register `t` besides EAX (a string such as
// "%%ecx"): 3s into t, 13s = s + 4 * 3s, then (209s << 10) - 3s, a clock
// less on the 486 than the compiler's chain of 4 * 53503s + s. `a` to `d`
// are instructions of the caller's that touch none of EAX, EBX and t, placed
// after the first lea, after the second, after the add and before the last
// lea: the first fills the clock that the 486 would lose forming an address
// from the register just written, and on the Pentium each pairs with one of
// the 32-bit instructions, which its prefix keeps out of the V pipe.
// clang-format off
#define RANDOM_STEP_FILLED(t, a, b, c, d)                    \
    "leal (%%ebx,%%ebx,2), " t "\n\t" a                      \
    "leal (%%ebx," t ",4), %%eax\n\t" b                      \
    "shll $4, %%eax\n\t"                                     \
    "addl %%ebx, %%eax\n\t" c                                \
    "shll $10, %%eax\n\t"                                    \
    "subl " t ", %%eax\n\t" d                                \
    "leal %c[increment](%%eax), %%ebx\n\t"
// clang-format on
#define RANDOM_STEP_WITH(t, a, b) RANDOM_STEP_FILLED(t, a, "", "", b)
static_assert((16 * (4 * 3 + 1) + 1) * 1024 - 3 == RANDOM_MULTIPLIER, "RANDOM_STEP_FILLED");

// The compiler's chain, 4 * 53503s + s, for where EAX is the only scratch
// register, with the caller's `a` to `c` (none touching EAX or EBX) after
// its first lea, its second and its add, as above: a clock more on the 486.
// clang-format off
#define RANDOM_STEP_EAX_FILLED(a, b, c)                      \
    "leal (%%ebx,%%ebx,2), %%eax\n\t" a                      \
    "leal (%%ebx,%%eax,4), %%eax\n\t" b                      \
    "shll $4, %%eax\n\t"                                     \
    "addl %%ebx, %%eax\n\t" c                                \
    "shll $8, %%eax\n\t"                                     \
    "subl %%ebx, %%eax\n\t"                                  \
    "leal %c[increment](%%ebx,%%eax,4), %%ebx\n\t"
// clang-format on
static_assert(4 * ((16 * (4 * 3 + 1) + 1) * 256 - 1) + 1 == RANDOM_MULTIPLIER,
              "RANDOM_STEP_EAX_FILLED");

// The same step from state register `s` into another, `d` (strings such as
// "%%ebx" and "%%ebp"), with `t` scratch: the chain formed in `d` itself and
// the increment added there, a clock less than the lea into EBX on the 486.
// `a` and `b` as above, touching none of s, d and t.
// clang-format off
#define RANDOM_STEP_INTO(s, d, t, a, b)                      \
    "leal (" s "," s ",2), " t "\n\t" a                      \
    "leal (" s "," t ",4), " d "\n\t"                        \
    "shll $4, " d "\n\t"                                     \
    "addl " s ", " d "\n\t"                                  \
    "shll $10, " d "\n\t"                                    \
    "subl " t ", " d "\n\t" b                                \
    "addl %[increment], " d "\n\t"
// clang-format on
