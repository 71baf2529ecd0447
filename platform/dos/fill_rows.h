// The row loops of graphics/box.cpp as assembler macros, for the routine of
// fill_box.h. Each loop stores its rows exactly as box.cpp does, store for
// store; its registers on entry: DI the first row's first pixel (its write
// position), BX the count of rows, the colour in AL (narrow rows) or the
// fill pattern in EAX (wide rows), DS = A800h (the windows, so that no store
// carries a segment prefix) and GS = E000h (the bank registers). `done` is
// the routine's way out, expanded where a loop ends.
#pragma once

// clang-format off

// The end of every row: the step to the next row's first pixel has just
// been added to DI; bank_up when it set bit 15, then the count of rows.
#define PF_ASM_FILL_ROW_END_MACRO \
    ".macro pf_fill_row_end done\n\t"                       \
    "js 3f\n\t"                                             \
    "decw %%bx\n\t"                                         \
    "jnz 1b\n\t"                                            \
    "\\done\n"                                              \
    "3:\n\t"                                                \
    PF_ASM_BANK_UP("%%di")            \
    "decw %%bx\n\t"                                         \
    "jnz 1b\n\t"                                            \
    "\\done\n\t"                                            \
    ".endm\n\t"

// Narrow rows, `width` byte stores each at fixed displacements; the row's
// start moves on by 640.
#define PF_ASM_NARROW_ROWS_MACRO \
    ".macro pf_narrow_rows width, done\n"                   \
    "1:\n\t"                                                \
    ".irp k, 0, 1, 2, 3\n\t"                                \
    ".if \\k < \\width\n\t"                                 \
    "movb %%al, \\k(%%di)\n\t"                              \
    ".endif\n\t"                                            \
    ".endr\n\t"                                             \
    "addw $640, %%di\n\t"                                   \
    "pf_fill_row_end \\done\n\t"                            \
    ".endm\n\t"

// Wide rows of up to eight groups, CX = rest = 4 * groups + tail: the lead
// bytes by movb, the groups by movl entered by a jump into a run of eight at
// the first store needed, the tail bytes by movb. Fewer clocks than rep
// stosl on the 386 and the 486 (486: 5 + 3 a group against 7 + 4). The
// stores left out of the run are 32 - 4 * groups = 32 + tail - rest bytes:
// for the jump DI stands that far before the row's first group (BP on from
// the row's start), so that the run's fixed displacements land where the row
// needs them, and DX brings DI to the next row's start before its test of
// bit 15. The loop's constants are folded into each sum.
#define PF_ASM_WIDE_ROWS_MACRO \
    ".macro pf_wide_rows lead, tail, done\n\t"              \
    "movw $\\lead - 32 - \\tail, %%bp\n\t"                  \
    "addw %%cx, %%bp\n\t"                                   \
    "movw $640 + 32 + \\tail - \\lead, %%dx\n\t"            \
    "subw %%cx, %%dx\n\t"                                   \
    "negw %%cx\n\t"                                         \
    "addw $2f + 32 + \\tail, %%cx\n"                        \
    "1:\n\t"                                                \
    ".irp k, 0, 1, 2\n\t"                                   \
    ".if \\k < \\lead\n\tmovb %%al, \\k(%%di)\n\t.endif\n\t" \
    ".endr\n\t"                                             \
    "addw %%bp, %%di\n\t"                                   \
    "jmp *%%cx\n"                                           \
    "2:\n\t"                                                \
    "%{disp8%} movl %%eax, 0(%%di)\n\t"                     \
    ".irp k, 4, 8, 12, 16, 20, 24, 28\n\t"                  \
    "movl %%eax, \\k(%%di)\n\t"                             \
    ".endr\n\t"                                             \
    ".irp k, 0, 1, 2\n\t"                                   \
    ".if \\k < \\tail\n\tmovb %%al, 32 + \\k(%%di)\n\t.endif\n\t" \
    ".endr\n\t"                                             \
    "addw %%dx, %%di\n\t"                                   \
    "pf_fill_row_end \\done\n\t"                            \
    ".endm\n\t"

// Wider rows, CX = rest as above: the groups by rep stosl through
// ES = A800h, the direction flag clear; BP brings DI from the end of the
// groups to the next row's start.
#define PF_ASM_WIDER_ROWS_MACRO \
    ".macro pf_wider_rows lead, tail, done\n\t"             \
    "movw $640 + \\tail - \\lead, %%bp\n\t"                 \
    "subw %%cx, %%bp\n\t"                                   \
    "movw %%cx, %%dx\n\t"                                   \
    "shrw $2, %%dx\n"                                       \
    "1:\n\t"                                                \
    ".irp k, 0, 1, 2\n\t"                                   \
    ".if \\k < \\lead\n\tmovb %%al, \\k(%%di)\n\t.endif\n\t" \
    ".endr\n\t"                                             \
    ".if \\lead\n\taddw $\\lead, %%di\n\t.endif\n\t"        \
    "movw %%dx, %%cx\n\t"                                   \
    "rep stosl\n\t"                                         \
    ".irp k, 0, 1, 2\n\t"                                   \
    ".if \\k < \\tail\n\tmovb %%al, \\k(%%di)\n\t.endif\n\t" \
    ".endr\n\t"                                             \
    "addw %%bp, %%di\n\t"                                   \
    "pf_fill_row_end \\done\n\t"                            \
    ".endm\n\t"

#define PF_ASM_FILL_ROWS_MACROS                                                        \
    PF_ASM_FILL_ROW_END_MACRO PF_ASM_NARROW_ROWS_MACRO PF_ASM_WIDE_ROWS_MACRO          \
        PF_ASM_WIDER_ROWS_MACRO
#define PF_ASM_FILL_ROWS_PURGE \
    ".purgem pf_fill_row_end\n\t.purgem pf_narrow_rows\n\t.purgem pf_wide_rows\n\t" \
    ".purgem pf_wider_rows\n\t"

// clang-format on
