// draw_line of graphics/line.cpp as one routine of assembly: its set-up,
// its four walks and the flags kept round them.
#pragma once

#define PF_HAVE_DRAW_LINE

// The walk of line.cpp, access for access, with the error term kept one add
// ahead: E, the term after the add of `minor`, decides the move after each
// pixel (diagonal when not negative), and each move's update makes the next
// E at once: + minor after a straight move, - (major - minor) after a
// diagonal one. With |E| below 32768, the update's carry is the decision:
// after + minor it is set when E turned non-negative, after the subtraction
// when E went negative. decw keeps the carry, so the move and its test of
// bit 15, the update and the count all fit between two decisions.
//
// Each kind of move has a chain of four pixels (store, the branch to the
// other chain, the move, its bank test, the update, the count) that runs on
// into itself: a pixel whose move is the one before's takes no taken branch,
// but the fourth of a chain's; one whose move changes takes one. The bank
// steps are a chain's own, and go back to its first pixel's update: the
// pixels of a chain are the same. DS is the windows' segment for the walk
// (no segment prefix on a store), DI the position, AL the colour; the error
// term is DX, the distance major - minor SI.
#define PF_LINE_LABEL(w, name) ".Lpf_line_" #w "_" #name

#define PF_LINE_PIXEL(w, chain, n, move, update, other, end)                              \
    "movb %%al, (%%di)\n\t"                                                                \
    "jc " other "\n\t" move "\n\t"                                                         \
    "js " PF_LINE_LABEL(w, chain##b) "\n\t" update "\n\t"                                  \
    "decw " n "\n\t" end "\n"

// A chain of four pixels: `entry` is where the other chain's branch comes
// in (past the first store and branch), `back` where the bank step returns.
#define PF_LINE_CHAIN(w, chain, n, move, update, other, bank_step)                         \
    PF_LINE_LABEL(w, chain) ":\n\t"                                                        \
    "movb %%al, (%%di)\n\t"                                                                \
    "jc " other "\n" PF_LINE_LABEL(w, chain##e) ":\n\t" move "\n\t"                       \
    "js " PF_LINE_LABEL(w, chain##b) "\n" PF_LINE_LABEL(w, chain##r) ":\n\t" update "\n\t" \
    "decw " n "\n\t"                                                                       \
    "jz " PF_LINE_LABEL(w, end) "\n\t"                                                     \
    PF_LINE_PIXEL(w, chain, n, move, update, other, "jz " PF_LINE_LABEL(w, end))           \
    "\t" PF_LINE_PIXEL(w, chain, n, move, update, other, "jz " PF_LINE_LABEL(w, end))      \
    "\t" PF_LINE_PIXEL(w, chain, n, move, update, other, "jnz " PF_LINE_LABEL(w, chain))   \
    "\tjmp " PF_LINE_LABEL(w, end) "\n"                                                    \
    PF_LINE_LABEL(w, chain##b) ":\n\t" bank_step "jmp " PF_LINE_LABEL(w, chain##r) "\n"

// One walk: its entry (the error term and the distance from major in `n`
// and minor in `m`; the subtraction leaves the carry clear, so the first
// move is straight, as it always is), the straight chain, the routine's end
// (within a short jump of both chains), the diagonal chain.
#define PF_LINE_WALK(w, n, m, straight, diagonal, straight_bank_step)                      \
    PF_LINE_LABEL(w, walk) ":\n\t"                                                         \
    "movw " n ", %%si\n\t"                                                                 \
    "subw " m ", %%si\n\t"                                                                 \
    "movw %%si, %%dx\n\t"                                                                  \
    "notw %%dx\n\t"                                                                        \
    PF_LINE_CHAIN(w, s, n, straight, "addw " m ", %%dx", PF_LINE_LABEL(w, de),            \
                  straight_bank_step)                                                      \
    PF_LINE_LABEL(w, end) ":\n\t"                                                          \
    "popw %%ds\n\t"                                                                        \
    "popw %%bx\n\t"                                                                        \
    "popw %%di\n\t"                                                                        \
    "popw %%si\n\t"                                                                        \
    "popfw\n\t"                                                                            \
    "retl $12\n"                                                                           \
    PF_LINE_CHAIN(w, d, n, diagonal, "subw %%si, %%dx", PF_LINE_LABEL(w, se),             \
                  PF_ASM_BANK_UP("%%di"))

// The routine (the library's convention: x1 in AX, y1 in DX, x2 in CX; y2,
// the colour and the page in the stack slots above the return address,
// popped by the return), saving the caller's flags first and restoring them
// last, with 16-bit pushes: only the low halves of SI, DI and BX are used.
// Ordered by y, the upper end (xu, yu) is in AX and DX, the lower one's x in
// CX and the rows less one in BX. Its position and bank as put_pixel forms
// them (16-bit arithmetic; from row 12800 on by the carries, out of line);
// then the direction, once: rightward when the lower x is above the upper
// one, steep when there are more rows than columns.
#define PF_DRAW_LINE(routine)                                                                \
    __attribute__((used, section(".discard.frames"))) static void routine##_emitter()        \
    {                                                                                        \
        asm(".pushsection .text\n\t"                                                         \
            ".p2align 4\n\t"                                                                 \
            ".globl %c[fn]\n\t"                                                              \
            ".type %c[fn], @function\n"                                                      \
            "%c[fn]:\n\t"                                                                    \
            "pushfw\n\t"                                                                     \
            "pushw %%si\n\t"                                                                 \
            "pushw %%di\n\t"                                                                 \
            "pushw %%bx\n\t"                                                                 \
            "movw 12(%%esp), %%bx\n\t" /* y2 */                                              \
            "subw %%dx, %%bx\n\t"                                                            \
            "jae 1f\n\t"                                                                     \
            "addw %%bx, %%dx\n\t" /* y2 above y1: the ends exchanged */                      \
            "negw %%bx\n\t"                                                                  \
            "xchgw %%ax, %%cx\n"                                                             \
            "1:\n\t"                                                                         \
            "cmpb $0x32, %%dh\n\t"                                                           \
            "jae 3f\n\t"                                                                     \
            "leaw (%%edx,%%edx,4), %%di\n\t" /* 5yu */                                       \
            "movw %%ax, %%si\n\t"                                                            \
            "shrw $7, %%si\n\t"                                                              \
            "addw %%di, %%si\n\t"                                                            \
            "shrw $8, %%si\n" /* the bank in the page */                                     \
            "2:\n\t"                                                                         \
            "movw 20(%%esp), %%dx\n\t" /* the page */                                        \
            "shlw $7, %%di\n\t"                                                              \
            "addw %%ax, %%di\n\t"                                                            \
            "leaw (%%esi,%%edx,8), %%si\n\t" /* the bank */                                  \
            "andw $0x7FFF, %%di\n\t"         /* the position */                              \
            "movw %[banks], %%dx\n\t"                                                        \
            "movw %%dx, %%gs\n\t"                                                            \
            "movw %%si, %%gs:%c[ba]\n\t"                                                     \
            "incw %%si\n\t"                                                                  \
            "movw %%si, %%gs:%c[bb]\n\t"                                                     \
            "pushw %%ds\n\t"                                                                 \
            "movw %[vram], %%dx\n\t"                                                         \
            "movw %%dx, %%ds\n\t"                                                            \
            "incw %%bx\n\t" /* the rows */                                                   \
            "subw %%ax, %%cx\n\t"                                                            \
            "movb 18(%%esp), %%al\n\t" /* the colour, past DS */                             \
            "jbe 4f\n\t"                                                                     \
            "incw %%cx\n\t" /* the columns, rightward */                                     \
            "cmpw %%cx, %%bx\n\t"                                                            \
            "ja " PF_LINE_LABEL(tr, walk) "\n\t"                                             \
            PF_LINE_WALK(sr, "%%cx", "%%bx", "incw %%di", "addw $641, %%di",                 \
                         PF_ASM_BANK_UP("%%di"))                                             \
            PF_LINE_WALK(tr, "%%bx", "%%cx", "addw $640, %%di", "addw $641, %%di",           \
                         PF_ASM_BANK_UP("%%di"))                                             \
            "4:\n\t"                                                                         \
            "negw %%cx\n\t"                                                                  \
            "incw %%cx\n\t" /* the columns, leftward */                                      \
            "cmpw %%cx, %%bx\n\t"                                                            \
            "ja " PF_LINE_LABEL(tl, walk) "\n\t"                                             \
            PF_LINE_WALK(sl, "%%cx", "%%bx", "decw %%di", "addw $639, %%di",                 \
                         PF_ASM_BANK_DOWN("%%di"))                                           \
            PF_LINE_WALK(tl, "%%bx", "%%cx", "addw $640, %%di", "addw $639, %%di",           \
                         PF_ASM_BANK_UP("%%di"))                                             \
            "3:\n\t"                                                                         \
            "leaw (%%edx,%%edx,4), %%di\n\t" /* 5yu, its low 16 bits */                      \
            "movw %%ax, %%si\n\t"                                                            \
            "shrw $7, %%si\n\t"                                                              \
            "addw %%dx, %%si\n\t"                                                            \
            "rcrw $1, %%si\n\t"                                                              \
            "shrw $1, %%si\n\t"                                                              \
            "addw %%si, %%dx\n\t"                                                            \
            "rcrw $1, %%dx\n\t"                                                              \
            "shrw $5, %%dx\n\t"                                                              \
            "movw %%dx, %%si\n\t"                                                            \
            "jmp 2b\n\t"                                                                     \
            ".size %c[fn], . - %c[fn]\n\t"                                                   \
            ".popsection"                                                                    \
            :                                                                                \
            : [fn] "i"(routine), [vram] "i"(PF_VRAM_SEG), [banks] "i"(PF_BANK_SEG),          \
              PF_ASM_BANK_OPERANDS);                                                         \
    }
