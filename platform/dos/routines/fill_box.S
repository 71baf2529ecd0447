// fill_box(x1, y1, x2, y2, colour, page) of graphics/graphics.h; its portable
// form is graphics/fill_box.cpp, access for access: bank register A, then B,
// then the rows by the loop their shape chooses (fill_rows.inc).
//
// Everything before the first store runs while the bus has nothing to do,
// so it is kept short: the corners, the address and the row's shape in
// 16-bit arithmetic (no operand-size prefix, a clock each on the 486), only
// the registers the loops use saved, by 16-bit pushes, and the loop found by
// one jump through a table of its lead and tail. The address is put_pixel's
// (first_pixel.inc), the rows from 12800 on out of line.
//
// A wide row is lead bytes, groups and tail bytes: lead = -x1 AND 3 and
// rest = width - lead = 4 groups + tail. On the 486 and the Pentium up to
// eight groups are stored by the run of movl (wide_rows), more by rep stosl
// (wider_rows); on the 386, where each movl's code comes over the bus its
// stores take, every wide row by rep stosl (string_rows). The string stores'
// loops are the only ones that clear the direction flag. The wide rows'
// tables are the routine's data, filled for the processor on the first wide
// box. DS is the windows' segment for the loops and the stack's again after
// them, as everywhere in this one-segment program; the tables are read
// through SS (BP's segment), the program's own.
//
// The routine keeps the caller's flags itself, pushfl first and popfl last
// before the return, with no call of a work function between (the call and
// its return are some 10 clocks a box on the 486, 20 on the 386). x1 is in
// AX, y1 in DX, x2 in CX, and y2, the colour and the page in the stack slots
// above the saved flags and the caller's return.
#include "gfx_call.inc"
#include "first_pixel.inc"
#include "fill_rows.inc"
#include "processor.inc"

// The ways out: DS (and ES after string stores, given `es`) the stack's
// segment again, the saved registers, the caller's flags, the return popping
// the three slots.
.macro fill_box_done es
        movw    %ss, %bp
        movw    %bp, %ds
  .ifnb \es
        movw    %bp, %es
  .endif
        popw    %bp
        popw    %di
        popw    %bx
        popfl
        retl    $12
.endm
.macro fill_box_string_done
        fill_box_done es
.endm

        routine_begin _Z8fill_boxtttttt
        pushfl
        pushw   %bx
        pushw   %di
        pushw   %bp
        movw    14(%esp), %bx           // y2, past BP, DI, BX, flags, return
        cmpw    %ax, %cx
        jb      .Lswap_x
.Lx_ordered:
        cmpw    %dx, %bx
        jb      .Lswap_y
.Ly_ordered:
        subw    %dx, %bx
        incw    %bx                     // the rows
        cmpb    $0x32, %dh
        jae     .Lfar_row
        row_bank                        // 5y, and the bank in the page
.Lwindow_offset:
        window_offset                   // the write position
        movw    22(%esp), %bp           // the page
        pair_banks bp                   // A the bank, B the next
        movw    $PC98_VRAM_SEGMENT, %bp
        movw    %bp, %ds
        movw    %ax, %dx
        xorw    %cx, %dx
        cmpw    $4, %dx                 // both ends in one group of four
        jb      .Lnarrow
        subw    %ax, %cx
        incw    %cx                     // the width
        negw    %ax
        andw    $3, %ax                 // lead
        subw    %ax, %cx                // rest
        movw    %cx, %bp
        andw    $3, %bp                 // tail
        shlw    $2, %ax
        addw    %ax, %bp
        addw    %bp, %bp                // the loop's place in the tables
        movb    18(%esp), %al           // the colour
        movb    %al, %ah
        movw    %ax, %dx
        shll    $16, %eax
        movw    %dx, %ax                // the fill pattern
.Lwide:
        cmpw    $36, %cx                // nine groups or more
        jae     .Lwider
        jmp     *.Lwide_rows(%bp)
.Lswap_x:
        xchgw   %ax, %cx
        jmp     .Lx_ordered
.Lswap_y:
        xchgw   %dx, %bx
        jmp     .Ly_ordered
.Lfar_row:
        far_row_bank %ax
        jmp     .Lwindow_offset
.Lnarrow:
        subw    %ax, %cx
        movw    %cx, %bp
        addw    %bp, %bp                // the width less 1, twice
        movb    18(%esp), %al           // the colour
        jmp     *.Lnarrow_rows(%bp)
.Lwider:
        pushw   %ds
        popw    %es
        cld
        jmp     *.Lwider_rows(%bp)

        // The first wide box: the wide rows' tables filled for this
        // processor, then the box goes on through them.
.Lchoose_rows:
        pushw   %cx
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %es
        movw    %ss, %si
        movw    %si, %ds
        movw    %si, %es
        movw    $.Lrows_by_strings, %si
        if_386  %edx, %ecx, 1f
        movw    $.Lrows_by_movl, %si
1:
        movw    $.Lwide_rows, %di
        movw    $32, %cx
        cld
        rep movsw
        popw    %es
        popw    %ds
        popw    %di
        popw    %si
        popw    %cx
        jmp     .Lwide

        // The loops, one for each shape of row.
  .irp width, 1, 2, 3, 4
.Lnarrow_\width:
        narrow_rows \width, fill_box_done
  .endr
  .irp lead, 0, 1, 2, 3
    .irp tail, 0, 1, 2, 3
.Lwide_\lead\()_\tail:
        wide_rows \lead, \tail, fill_box_done
.Lwider_\lead\()_\tail:
        wider_rows \lead, \tail, fill_box_string_done
.Lstrings_\lead\()_\tail:
        movw    %ds, %bp
        movw    %bp, %es
        cld
        string_rows \lead, \tail, fill_box_string_done
    .endr
  .endr

        // Their tables: by the width less 1, and by 4 * lead + tail. The
        // wide rows' are the processor's, copied on the first wide box from
        // one of the two pairs below: until then each entry chooses.
        .section .rodata
        .p2align 1
.Lnarrow_rows:
        .word   .Lnarrow_1, .Lnarrow_2, .Lnarrow_3, .Lnarrow_4
.Lrows_by_movl:                         // the 486 and the Pentium
  .irp lead, 0, 1, 2, 3
    .irp tail, 0, 1, 2, 3
        .word   .Lwide_\lead\()_\tail
    .endr
  .endr
  .irp lead, 0, 1, 2, 3
    .irp tail, 0, 1, 2, 3
        .word   .Lwider_\lead\()_\tail
    .endr
  .endr
.Lrows_by_strings:                      // the 386: both by rep stosl
  .rept 2
    .irp lead, 0, 1, 2, 3
      .irp tail, 0, 1, 2, 3
        .word   .Lstrings_\lead\()_\tail
      .endr
    .endr
  .endr
        .data
        .p2align 1
.Lwide_rows:
  .rept 16
        .word   .Lchoose_rows
  .endr
.Lwider_rows:
  .rept 16
        .word   .Lchoose_rows
  .endr
        .text
        routine_end _Z8fill_boxtttttt
