// fill_box of graphics/box.cpp as one routine of assembly round the row
// loops of fill_rows.h.
#pragma once

#include "asm_routine.h"
#include "fill_rows.h"
#include "first_pixel.h"

#define PF_HAVE_VRAM_FILL_BOX

// The box of box.cpp, access for access: bank register A, then B, then the
// rows by the loop its shape chooses. Everything before the first store runs
// while the bus has nothing to do, so it is kept short: the corners, the
// address and the row's shape in 16-bit arithmetic (no operand-size prefix,
// a clock each on the 486), only the registers the loops use saved, by
// 16-bit pushes, and the loop found by one jump through a table of its lead
// and tail.
//
// The address is put_pixel's (first_pixel.h), the rows from 12800 on out
// of line.
//
// A wide row is lead bytes, groups and tail bytes: lead = -x1 AND 3 and
// rest = width - lead = 4 groups + tail. Up to eight groups are stored by
// the run of movl (pf_wide_rows), more by rep stosl (pf_wider_rows), the
// only string stores and so the only place that clears the direction flag.
// DS is the windows' segment for the loops and the stack's again after them,
// as everywhere in this one-segment program; the tables are read through SS
// (BP's segment), the program's own.
//
// The routine keeps the caller's flags itself, pushfl first and popfl last
// before the return, with no call of a work function between (the call and
// its return are some 10 clocks a box on the 486, 20 on the 386). x1 is in
// AX, y1 in DX, x2 in CX, and y2, the colour and the page in the stack slots
// above the saved flags and the caller's return. Emitted, like the
// flag-keeping frames, by a function in a section that com.ld discards.
// clang-format off

// The ways out: DS (and ES after string stores) the stack's segment again,
// the saved registers, the caller's flags, the return popping the three
// slots.
#define PF_FILL_BOX_DONE_MACROS \
    ".macro pf_fill_box_done\n\t"      \
    "movw %%ss, %%bp\n\t"              \
    "movw %%bp, %%ds\n\t"              \
    "popw %%bp\n\t"                    \
    "popw %%di\n\t"                    \
    "popw %%bx\n\t"                    \
    "popfl\n\t"                        \
    "retl $12\n\t"                     \
    ".endm\n\t"                        \
    ".macro pf_fill_box_string_done\n\t" \
    "movw %%ss, %%bp\n\t"              \
    "movw %%bp, %%ds\n\t"              \
    "movw %%bp, %%es\n\t"              \
    "popw %%bp\n\t"                    \
    "popw %%di\n\t"                    \
    "popw %%bx\n\t"                    \
    "popfl\n\t"                        \
    "retl $12\n\t"                     \
    ".endm\n\t"

#define PF_FILL_BOX(routine)                                                          \
    PF_ASM_EMITTER(routine)                                                           \
    {                                                                                 \
        asm(PF_ASM_FILL_ROWS_MACROS                                                   \
        PF_FILL_BOX_DONE_MACROS                                                       \
        PF_ASM_ROUTINE_BEGIN("")                                                      \
            "pushfl\n\t"                                                              \
            "pushw %%bx\n\t"                                                          \
            "pushw %%di\n\t"                                                          \
            "pushw %%bp\n\t"                                                          \
            "movw 14(%%esp), %%bx\n\t"       /* y2, past BP, DI, BX, flags, return */ \
            "cmpw %%ax, %%cx\n\t"                                                     \
            "jb .Lpf_fb_swap_x\n"                                                     \
            ".Lpf_fb_x:\n\t"                                                          \
            "cmpw %%dx, %%bx\n\t"                                                     \
            "jb .Lpf_fb_swap_y\n"                                                     \
            ".Lpf_fb_y:\n\t"                                                          \
            "subw %%dx, %%bx\n\t"                                                     \
            "incw %%bx\n\t"                  /* the rows */                           \
            "cmpb $0x32, %%dh\n\t"                                                    \
            "jae .Lpf_fb_far_row\n\t"                                                 \
            PF_ASM_ROW_BANK /* 5y, and the bank in the page */                        \
            ".Lpf_fb_offset:\n\t"                                                     \
            "shlw $7, %%di\n\t"                                                       \
            "addw %%ax, %%di\n\t"                                                     \
            "andw $0x7FFF, %%di\n\t"         /* the write position */                 \
            "movw 22(%%esp), %%bp\n\t"       /* the page */                           \
            "leaw (%%edx,%%ebp,8), %%dx\n\t" /* the bank */                           \
            "movw %[banks], %%bp\n\t"                                                 \
            "movw %%bp, %%gs\n\t"                                                     \
            "movw %%dx, %%gs:%c[ba]\n\t"                                              \
            "incw %%dx\n\t"                                                           \
            "movw %%dx, %%gs:%c[bb]\n\t"                                              \
            "movw %[vram], %%bp\n\t"                                                  \
            "movw %%bp, %%ds\n\t"                                                     \
            "movw %%ax, %%dx\n\t"                                                     \
            "xorw %%cx, %%dx\n\t"                                                     \
            "cmpw $4, %%dx\n\t"              /* both ends in one group of four */     \
            "jb .Lpf_fb_narrow\n\t"                                                   \
            "subw %%ax, %%cx\n\t"                                                     \
            "incw %%cx\n\t"                  /* the width */                          \
            "negw %%ax\n\t"                                                           \
            "andw $3, %%ax\n\t"              /* lead */                               \
            "subw %%ax, %%cx\n\t"            /* rest */                               \
            "movw %%cx, %%bp\n\t"                                                     \
            "andw $3, %%bp\n\t"              /* tail */                               \
            "shlw $2, %%ax\n\t"                                                       \
            "addw %%ax, %%bp\n\t"                                                     \
            "addw %%bp, %%bp\n\t"            /* the loop's place in the tables */     \
            "movb 18(%%esp), %%al\n\t"       /* the colour */                         \
            "movb %%al, %%ah\n\t"                                                     \
            "movw %%ax, %%dx\n\t"                                                     \
            "shll $16, %%eax\n\t"                                                     \
            "movw %%dx, %%ax\n\t"            /* the fill pattern */                   \
            "cmpw $36, %%cx\n\t"             /* nine groups or more */                \
            "jae .Lpf_fb_wider\n\t"                                                   \
            "jmp *.Lpf_fb_wide(%%bp)\n"                                               \
            ".Lpf_fb_swap_x:\n\t"                                                     \
            "xchgw %%ax, %%cx\n\t"                                                    \
            "jmp .Lpf_fb_x\n"                                                         \
            ".Lpf_fb_swap_y:\n\t"                                                     \
            "xchgw %%dx, %%bx\n\t"                                                    \
            "jmp .Lpf_fb_y\n"                                                         \
            ".Lpf_fb_far_row:\n\t"                                                    \
            PF_ASM_FAR_ROW_BANK("%%ax", "pushw %%ax\n\t", "popw %%ax\n\t")            \
            "jmp .Lpf_fb_offset\n"                                                    \
            ".Lpf_fb_narrow:\n\t"                                                     \
            "subw %%ax, %%cx\n\t"                                                     \
            "movw %%cx, %%bp\n\t"                                                     \
            "addw %%bp, %%bp\n\t"            /* the width less 1, twice */            \
            "movb 18(%%esp), %%al\n\t"                                                \
            "jmp *.Lpf_fb_narrow_rows(%%bp)\n"                                        \
            ".Lpf_fb_wider:\n\t"                                                      \
            "pushw %%ds\n\t"                                                          \
            "popw %%es\n\t"                                                           \
            "cld\n\t"                                                                 \
            "jmp *.Lpf_fb_wider_rows(%%bp)\n\t"                                       \
            ".irp width, 1, 2, 3, 4\n"                                                \
            ".Lpf_fb_narrow_\\width:\n\t"                                             \
            "pf_narrow_rows \\width, pf_fill_box_done\n\t"                            \
            ".endr\n\t"                                                               \
            ".irp lead, 0, 1, 2, 3\n\t"                                               \
            ".irp tail, 0, 1, 2, 3\n"                                                 \
            ".Lpf_fb_wide_\\lead\\()_\\tail:\n\t"                                     \
            "pf_wide_rows \\lead, \\tail, pf_fill_box_done\n"                         \
            ".Lpf_fb_wider_\\lead\\()_\\tail:\n\t"                                    \
            "pf_wider_rows \\lead, \\tail, pf_fill_box_string_done\n\t"               \
            ".endr\n\t"                                                               \
            ".endr\n\t"                                                               \
            ".pushsection .rodata\n\t"                                                \
            ".p2align 1\n"                                                            \
            ".Lpf_fb_narrow_rows:\n\t"                                                \
            ".word .Lpf_fb_narrow_1, .Lpf_fb_narrow_2, .Lpf_fb_narrow_3\n\t"          \
            ".word .Lpf_fb_narrow_4\n"                                                \
            ".Lpf_fb_wide:\n\t"                                                       \
            ".irp lead, 0, 1, 2, 3\n\t"                                               \
            ".irp tail, 0, 1, 2, 3\n\t"                                               \
            ".word .Lpf_fb_wide_\\lead\\()_\\tail\n\t"                                \
            ".endr\n\t"                                                               \
            ".endr\n"                                                                 \
            ".Lpf_fb_wider_rows:\n\t"                                                 \
            ".irp lead, 0, 1, 2, 3\n\t"                                               \
            ".irp tail, 0, 1, 2, 3\n\t"                                               \
            ".word .Lpf_fb_wider_\\lead\\()_\\tail\n\t"                               \
            ".endr\n\t"                                                               \
            ".endr\n\t"                                                               \
            ".popsection\n\t"                                                         \
            PF_ASM_FILL_ROWS_PURGE                                                    \
            ".purgem pf_fill_box_done\n\t"                                            \
            ".purgem pf_fill_box_string_done\n\t"                                     \
            PF_ASM_ROUTINE_END                                                        \
            :                                                                         \
            : [fn] "i"(routine), [vram] "i"(PF_VRAM_SEG), [banks] "i"(PF_BANK_SEG),   \
              PF_ASM_BANK_OPERANDS);                                                  \
    }
// clang-format on
