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
