// The demonstration's generator in the DOS loops' inline assembly.
#pragma once

// One step of the generator on EBX: state * 214013 + 2531011, by the
// compiler's own lea chain.
#define PF_RANDOM_STEP                \
    "leal (%%ebx,%%ebx,2), %%eax\n\t" \
    "leal (%%ebx,%%eax,4), %%eax\n\t" \
    "shll $4, %%eax\n\t"              \
    "addl %%ebx, %%eax\n\t"           \
    "shll $8, %%eax\n\t"              \
    "subl %%ebx, %%eax\n\t"           \
    "leal 2531011(%%ebx,%%eax,4), %%ebx\n\t"

// The same step with a second scratch register `t` (a string such as
// "%%ecx"): 3s into t, 13s = s + 4 * 3s, then (209s << 10) - 3s, a clock
// less on the 486. `a` and `b` are instructions of the caller's that do not
// touch EAX, EBX or t: placed after the first lea and before the last one,
// they fill the clock that the 486 would lose forming an address from the
// register just written.
#define PF_RANDOM_STEP_WITH(t, a, b)                     \
    "leal (%%ebx,%%ebx,2), " t "\n\t" a "leal (%%ebx," t \
    ",4), %%eax\n\t"                                     \
    "shll $4, %%eax\n\t"                                 \
    "addl %%ebx, %%eax\n\t"                              \
    "shll $10, %%eax\n\t"                                \
    "subl " t ", %%eax\n\t" b "leal 2531011(%%eax), %%ebx\n\t"
