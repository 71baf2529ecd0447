// draw_line of graphics/line.cpp as one routine of assembly: its set-up,
// its four walks and the caller's flags kept round them.
#pragma once

#include "asm_routine.h"
#include "first_pixel.h"

#define PF_HAVE_DRAW_LINE

// The walk of line.cpp, access for access. Its error term E (the term after
// the add of minor) decides the move after each pixel, diagonal when E is
// not negative, and each move's update makes the next E at once: + minor
// after a straight move, - (major - minor) after a diagonal one. The
// register holds F = -E - 1 (DX), so it starts at major - minor, the same as
// the distance kept for the diagonal update (SI), and the update's carry is
// the decision: after the straight one's subtraction of minor it is set when
// the next move is diagonal, after the diagonal one's addition when it is
// straight (exact while |F| and major stay below 32768). decw keeps the
// carry, so the move and its test of bit 15, the update and the count fit
// between two decisions. The count is major - 1, down to -1 (js).
//
// Each kind of move has a chain: a move with its bank test, update and
// count (where the other chain's branch comes in, and the walk itself after
// its first store, whose move is always straight), then seven pixels (store,
// the branch to the other chain, the move and the rest) that run on into
// each other and round again. A pixel whose move is the one before's takes
// no taken branch, but the last of a chain's; one whose move changes takes
// one. A chain's bank step goes back to its first move's update: its pixels
// are the same. DS is the windows' segment for the walk (no segment prefix
// on a store), DI the position, AL the colour.
#define PF_LINE_LABEL(w, name) ".Lpf_line_" #w "_" #name

// clang-format off

#define PF_LINE_MOVE(w, chain, n, move, update, end)      \
    move "\n\t"                                            \
    "js " PF_LINE_LABEL(w, chain##b) "\n\t" update "\n\t" \
    "decw " n "\n\t" end "\n\t"

#define PF_LINE_PIXEL(w, chain, n, move, update, other, end) \
    "movb %%al, (%%di)\n\t"                                   \
    "jc " other "\n\t" PF_LINE_MOVE(w, chain, n, move, update, end)

#define PF_LINE_CHAIN(w, chain, n, move, update, other)                          \
    PF_LINE_LABEL(w, chain##e) ":\n\t" move "\n\t"                                          \
    "js " PF_LINE_LABEL(w, chain##b) "\n" PF_LINE_LABEL(w, chain##r) ":\n\t" update "\n\t"  \
    "decw " n "\n\t"                                                                        \
    "js " PF_LINE_LABEL(w, end) "\n" PF_LINE_LABEL(w, chain) ":\n\t"                        \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "js " PF_LINE_LABEL(w, end))            \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "js " PF_LINE_LABEL(w, end))            \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "js " PF_LINE_LABEL(w, end))            \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "js " PF_LINE_LABEL(w, end))            \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "js " PF_LINE_LABEL(w, end))            \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "js " PF_LINE_LABEL(w, end))            \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "jns " PF_LINE_LABEL(w, chain))

#define PF_LINE_BANK_STEP(w, chain, bank_step) \
    PF_LINE_LABEL(w, chain##b) ":\n\t" bank_step "jmp " PF_LINE_LABEL(w, chain##r) "\n\t"

#define PF_LINE_END                     \
    "popw %%ds\n\t"                     \
    "popw %%bx\n\t"                     \
    "popw %%di\n\t"                     \
    "popw %%si\n\t"                     \
    "popfw\n\t"                         \
    "retl $12\n\t"

// One walk (the count in `n`, minor in `m`, F and SI set, the first pixel
// stored): the straight chain, running out into the routine's end, which
// both chains reach with a short jump, its bank step, the diagonal chain,
// running out into a copy of the end, and its bank step.
#define PF_LINE_WALK(w, n, m, straight, diagonal, straight_bank_step)           \
    PF_LINE_CHAIN(w, s, n, straight, "subw " m ", %%dx", PF_LINE_LABEL(w, de)) \
    PF_LINE_LABEL(w, end) ":\n\t" PF_LINE_END                                  \
    PF_LINE_BANK_STEP(w, s, straight_bank_step)                                 \
    PF_LINE_CHAIN(w, d, n, diagonal, "addw %%si, %%dx", PF_LINE_LABEL(w, se))  \
    PF_LINE_END                                                                 \
    PF_LINE_BANK_STEP(w, d, PF_ASM_BANK_UP("%%di"))

// The walk's registers from the columns less one (CX) and the rows less one
// (BX), for a direction: more rows than columns is steep (the borrow of
// columns - rows), the walk along the rows, minor the columns.
#define PF_LINE_DIRECTION(steep)                         \
    "movw %%cx, %%dx\n\t"                                \
    "subw %%bx, %%dx\n\t"                                \
    "jb " PF_LINE_LABEL(steep, walk) "\n\t"              \
    "incw %%bx\n\t" /* minor: the rows */                \
    "movw %%dx, %%si\n\t"

#define PF_LINE_STEEP(steep)                 \
    PF_LINE_LABEL(steep, walk) ":\n\t"       \
    "negw %%dx\n\t"                          \
    "incw %%cx\n\t" /* minor: the columns */ \
    "movw %%dx, %%si\n\t"

// The routine (the library's convention: x1 in AX, y1 in DX, x2 in CX; y2,
// the colour and the page in the stack slots above the return address,
// popped by the return), the caller's flags saved first and restored last,
// with 16-bit pushes: only the low halves of SI, DI and BX are used. Ordered
// by y, the upper end (xu, yu) is in AX and DX, the lower one's x in CX and
// the rows less one in BX. The bank as put_pixel forms it (16-bit
// arithmetic; from row 12800 on by the carries, out of line) and the bank
// registers written as early as they can be; then the position and, once,
// the direction: rightward when the lower x is above the upper one. Every
// clock before the walk's first store is one the bus waits at 4 wait states.
#define PF_DRAW_LINE(routine)                                                                \
    PF_ASM_EMITTER(routine)                                                                  \
    {                                                                                        \
        asm(PF_ASM_ROUTINE_BEGIN(".p2align 4\n\t")                                           \
            "pushfw\n\t"                                                                     \
            "pushw %%si\n\t"                                                                 \
            "pushw %%di\n\t"                                                                 \
            "pushw %%bx\n\t"                                                                 \
            "movw 12(%%esp), %%bx\n\t" /* y2 */                                              \
            "movw %[banks], %%si\n\t"                                                        \
            "subw %%dx, %%bx\n\t"                                                            \
            "movw %%si, %%gs\n\t"                                                            \
            "jae 1f\n\t"                                                                     \
            "addw %%bx, %%dx\n\t" /* y2 above y1: the ends exchanged */                      \
            "negw %%bx\n\t"                                                                  \
            "xchgw %%ax, %%cx\n"                                                             \
            "1:\n\t"                                                                         \
            "cmpb $0x32, %%dh\n\t"                                                           \
            "jae 3f\n\t"                                                                     \
            "leaw (%%edx,%%edx,4), %%di\n\t" /* 5yu */                                       \
            "movw 20(%%esp), %%dx\n\t"       /* the page */                                  \
            "movw %%ax, %%si\n\t"                                                            \
            "shrw $7, %%si\n\t"                                                              \
            "addw %%di, %%si\n\t"                                                            \
            "shlw $3, %%dx\n\t"                                                              \
            "shrw $8, %%si\n" /* the bank in the page */                                     \
            "2:\n\t"                                                                         \
            "addw %%dx, %%si\n\t" /* the bank */                                             \
            "movw %%si, %%gs:%c[ba]\n\t"                                                     \
            "incw %%si\n\t"                                                                  \
            "movw %%si, %%gs:%c[bb]\n\t"                                                     \
            "shlw $7, %%di\n\t"                                                              \
            "addw %%ax, %%di\n\t"                                                            \
            "andw $0x7FFF, %%di\n\t" /* the position */                                      \
            "pushw %%ds\n\t"                                                                 \
            "movw %[vram], %%dx\n\t"                                                         \
            "movw %%dx, %%ds\n\t"                                                            \
            "subw %%ax, %%cx\n\t"                                                            \
            "movb 18(%%esp), %%al\n\t" /* the colour, past DS */                             \
            "movb %%al, (%%di)\n\t"    /* the first pixel */                                 \
            "jbe 4f\n\t"                                                                     \
            PF_LINE_DIRECTION(tr)                                                            \
            PF_LINE_WALK(sr, "%%cx", "%%bx", "incw %%di", "addw $641, %%di",                 \
                         PF_ASM_BANK_UP("%%di"))                                             \
            PF_LINE_STEEP(tr)                                                                \
            PF_LINE_WALK(tr, "%%bx", "%%cx", "addw $640, %%di", "addw $641, %%di",           \
                         PF_ASM_BANK_UP("%%di"))                                             \
            "4:\n\t"                                                                         \
            "negw %%cx\n\t" /* leftward */                                                   \
            PF_LINE_DIRECTION(tl)                                                        \
            PF_LINE_WALK(sl, "%%cx", "%%bx", "decw %%di", "addw $639, %%di",                 \
                         PF_ASM_BANK_DOWN("%%di"))                                           \
            PF_LINE_STEEP(tl)                                                                \
            PF_LINE_WALK(tl, "%%bx", "%%cx", "addw $640, %%di", "addw $639, %%di",           \
                         PF_ASM_BANK_UP("%%di"))                                             \
            "3:\n\t"                                                                         \
            PF_ASM_FAR_ROW_BANK("%%si", "movw %%ax, %%si\n\t", "")                           \
            "movw %%dx, %%si\n\t"                                                            \
            "movw 20(%%esp), %%dx\n\t"                                                       \
            "shlw $3, %%dx\n\t"                                                              \
            "jmp 2b\n\t"                                                                     \
            PF_ASM_ROUTINE_END                                                               \
            :                                                                                \
            : [fn] "i"(routine), [vram] "i"(PF_VRAM_SEG), [banks] "i"(PF_BANK_SEG),          \
              PF_ASM_BANK_OPERANDS);                                                         \
    }
// clang-format on
