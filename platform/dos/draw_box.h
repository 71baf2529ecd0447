// draw_box of graphics/outline.cpp as a routine of assembly.
#pragma once

#include "asm_routine.h"
#include "first_pixel.h"

#define PF_HAVE_DRAW_BOX

// One vertical edge of outline.cpp: `count` (CX) byte stores of AL down from
// ES:DI, 640 bytes apart, each step down with its bank step; ZF set by the
// count's load skips the loop, which would otherwise run 65536 times. Every
// other row runs on into a copy of the next row's store, so that two rows
// cost one taken branch. Leaves CX = 0 and DI one row below the last store.
// `L` is a prefix that keeps the two copies' labels apart.
#define PF_DRAW_BOX_COLUMN(L) \
    "jz " L "9f\n"                         \
    L "1:\n\t"                             \
    "movb %%al, %%es:(%%di)\n\t"           \
    "addw $640, %%di\n\t"                  \
    "js " L "3f\n"                         \
    L "4:\n\t"                             \
    "decw %%cx\n\t"                        \
    "jz " L "9f\n\t"                       \
    "movb %%al, %%es:(%%di)\n\t"           \
    "addw $640, %%di\n\t"                  \
    "js " L "5f\n\t"                       \
    "decw %%cx\n\t"                        \
    "jnz " L "1b\n\t"                      \
    "jmp " L "9f\n"                        \
    L "3:\n\t"                             \
    PF_ASM_BANK_UP("%%di") "jmp " L "4b\n" \
    L "5:\n\t"                             \
    PF_ASM_BANK_UP("%%di")                 \
    "decw %%cx\n\t"                        \
    "jnz " L "1b\n"                        \
    L "9:\n\t"

// One horizontal edge by the row rule: CX the lead bytes on entry, SI the
// 32-bit groups, BH the tail bytes, as string stores through ES with the
// direction flag clear. No bank step: a row may run on into window B.
#define PF_DRAW_BOX_ROW   \
    "rep stosb\n\t"       \
    "movw %%si, %%cx\n\t" \
    "rep stosl\n\t"       \
    "movb %%bh, %%cl\n\t" \
    "rep stosb\n\t"

// The outline of outline.cpp, access for access: A and B paired for the
// first pixel, read back, the top edge, the right edge, B then A put back as
// read, the left edge, the bottom edge. A call is short, so what counts is
// the work done while the bus is idle: the address in 16-bit arithmetic (as
// put_pixel forms it), the row's counts formed while the two bank writes go
// out (the read-back waits for them anyway), and the edges stored through ES
// alone (FS is not needed). BL and BH hold the row's lead and tail, SI its
// groups; y2 - y1 (pushed before the bank writes, when the bus is idle) and
// the start wait on the stack, so that the read-back lands in DX and BP with
// nothing in between. What only the later edges need (their counts, the left
// edge's start, the pattern for the groups) is formed once stores are in
// flight. Only 16-bit registers are changed: 16-bit pushes save them, BP
// last, so that it is given back with the stack's other words once the
// banks are put back. The branches fall through for corners in order.
//
// The routine takes x1 in AX, y1 in DX, x2 in CX, and y2, the colour and the
// page in the stack slots above the return address, which its retl $12
// pops (GFX_CALL). It keeps the caller's flags as the PF_KEEP_FLAGS6 frames
// do, pushfl first and popfl the last instruction before the return, but
// with no call of a work function in between, as there is no compiler's
// frame to keep apart from them. Emitted under the routine's own name by a
// function in a section that com.ld discards.
#define PF_DRAW_BOX(routine)                                                                \
    PF_ASM_EMITTER(routine)                                                                 \
    {                                                                                       \
        asm(PF_ASM_ROUTINE_BEGIN("")                                                      \
            "pushfl\n\t"                                                                  \
            "pushw %%si\n\t"                                                              \
            "pushw %%di\n\t"                                                              \
            "pushw %%bx\n\t"                                                              \
            "pushw %%bp\n\t"                                                              \
            "cmpw %%ax, %%cx\n\t"                                                         \
            "jb 31f\n"                                                                    \
            "1:\n\t"                                                                      \
            "movw 16(%%esp), %%bp\n\t" /* y2, past the saved registers */                 \
            "movw 24(%%esp), %%si\n\t" /* the page */                                     \
            "cmpw %%dx, %%bp\n\t"                                                         \
            "jb 32f\n"                                                                    \
            "2:\n\t"                                                                      \
            "subw %%dx, %%bp\n\t"                                                         \
            "pushw %%bp\n\t" /* y2 - y1 */                                                \
            "cmpb $0x32, %%dh\n\t"                                                        \
            "jae 30f\n\t"                                                                 \
            PF_ASM_ROW_BANK /* 5y, and the bank in the page */                            \
            "3:\n\t"                                                                      \
            "movw %[banks], %%bx\n\t"                                                     \
            "movw %%bx, %%gs\n\t"                                                         \
            "leaw (%%edx,%%esi,8), %%dx\n\t" /* the bank */                               \
            "movw %%dx, %%gs:%c[ba]\n\t"                                                  \
            "incw %%dx\n\t"                                                               \
            "movw %%dx, %%gs:%c[bb]\n\t"                                                  \
            "movw %[vram], %%dx\n\t"                                                      \
            "movw %%dx, %%es\n\t"                                                         \
            "cld\n\t"                                                                     \
            "shlw $7, %%di\n\t"                                                           \
            "addw %%ax, %%di\n\t"                                                         \
            "andw $0x7FFF, %%di\n\t"                                                      \
            "pushw %%di\n\t" /* the start */                                              \
            "movw %%ax, %%bx\n\t"                                                         \
            "xorw %%cx, %%bx\n\t"                                                         \
            "cmpw $4, %%bx\n\t"                                                           \
            "jb 40f\n\t" /* both ends in one group of four */                             \
            "movw %%ax, %%bx\n\t"                                                         \
            "negw %%bx\n\t"                                                               \
            "andw $3, %%bx\n\t" /* the lead, BH = 0 */                                    \
            "incw %%cx\n\t"                                                               \
            "movw %%cx, %%si\n\t"                                                         \
            "subw %%ax, %%si\n\t"                                                         \
            "subw %%bx, %%si\n\t"                                                         \
            "shrw $2, %%si\n\t" /* the groups */                                          \
            "andw $3, %%cx\n\t"                                                           \
            "movb %%cl, %%bh\n" /* the tail, CH = 0 */                                    \
            "5:\n\t"                                                                      \
            "movb 24(%%esp), %%al\n\t" /* the colour */                                   \
            "movb %%bl, %%cl\n\t"                                                         \
            "movw %%gs:%c[ba], %%dx\n\t"                                                  \
            "movw %%gs:%c[bb], %%bp\n\t" /* what the left edge starts from */             \
            "rep stosb\n\t"                                                               \
            "movb %%al, %%ah\n\t" /* the pattern, while the lead goes out */              \
            "movw %%ax, %%cx\n\t"                                                         \
            "shll $16, %%eax\n\t"                                                         \
            "movw %%cx, %%ax\n\t"                                                         \
            "movw %%si, %%cx\n\t"                                                         \
            "rep stosl\n\t"                                                               \
            "movb %%bh, %%cl\n\t"                                                         \
            "rep stosb\n\t"                                                               \
            "addw $639, %%di\n\t"                                                         \
            "js 50f\n"                                                                    \
            "6:\n\t"                                                                      \
            "movw 2(%%esp), %%cx\n\t"                                                     \
            "subw $1, %%cx\n\t"                                                           \
            "adcw $0, %%cx\n\t" /* the interior rows: 0 for 0 or 1 */                     \
            PF_DRAW_BOX_COLUMN("1")                                                       \
            "movw %%bp, %%gs:%c[bb]\n\t"                                                  \
            "movw %%dx, %%gs:%c[ba]\n\t"                                                  \
            "popw %%di\n\t"                                                               \
            "popw %%cx\n\t"                                                               \
            "popw %%bp\n\t"                                                               \
            "testw %%cx, %%cx\n\t"                                                        \
            "jz 8f\n\t" /* a one-row box: the bottom edge on row y1 */                    \
            "addw $640, %%di\n\t"                                                         \
            "js 60f\n"                                                                    \
            "7:\n\t"                                                                      \
            "decw %%cx\n\t"                                                               \
            PF_DRAW_BOX_COLUMN("2")                                                       \
            "8:\n\t"                                                                      \
            "movb %%bl, %%cl\n\t"                                                         \
            PF_DRAW_BOX_ROW                                                               \
            "movw %%ds, %%dx\n\t"                                                         \
            "movw %%dx, %%es\n\t"                                                         \
            "popw %%bx\n\t"                                                               \
            "popw %%di\n\t"                                                               \
            "popw %%si\n\t"                                                               \
            "popfl\n\t"                                                                   \
            "retl $12\n"                                                                  \
            "30:\n\t" /* rows from 12800 on: the sum's bits from 8 up with the carries */ \
            PF_ASM_FAR_ROW_BANK("%%ax", "pushw %%ax\n\t", "popw %%ax\n\t")                \
            "jmp 3b\n"                                                                    \
            "31:\n\t"                                                                     \
            "xchgw %%ax, %%cx\n\t"                                                        \
            "jmp 1b\n"                                                                    \
            "32:\n\t"                                                                     \
            "xchgw %%dx, %%bp\n\t"                                                        \
            "jmp 2b\n"                                                                    \
            "40:\n\t" /* a narrow row: width byte stores */                               \
            "movw %%cx, %%bx\n\t"                                                         \
            "subw %%ax, %%bx\n\t"                                                         \
            "incw %%bx\n\t"                                                               \
            "xorw %%si, %%si\n\t"                                                         \
            "xorw %%cx, %%cx\n\t"                                                         \
            "jmp 5b\n"                                                                    \
            "50:\n\t" PF_ASM_BANK_UP("%%di") "jmp 6b\n"                                   \
            "60:\n\t" PF_ASM_BANK_UP("%%di") "jmp 7b\n\t"                                 \
            PF_ASM_ROUTINE_END                                                            \
            :                                                                             \
            : [fn] "i"(routine), [vram] "i"(PF_VRAM_SEG), [banks] "i"(PF_BANK_SEG),       \
              PF_ASM_BANK_OPERANDS); \
    }
