// draw_vline(x, y1, y2, colour, page) of graphics/graphics.h; its portable
// form is graphics/draw_vline.cpp, access for access: bank register A, then
// B, then a byte a row from the top, each step down with its bank step and
// none after the last.
//
// x is in AX, y1 in DX, y2 in CX, the colour and the page in the stack slots
// above the return. The address is put_pixel's (first_pixel.inc), a row from
// 12800 on out of line. The stores go through DS = A800h, with no segment
// prefix, two rows a taken branch: on the 486 a row is less than a store's
// bus cycle, so the column is the bus's time. The routine keeps the
// caller's flags itself, pushfl first and popfl last before the return.
#include "gfx_call.inc"
#include "first_pixel.inc"

        routine_begin _Z10draw_vlinettttt, 4
        pushfl
        pushw   %di
        cmpw    %dx, %cx
        jb      .Lswap
.Lordered:                              // x in AX, y1 in DX, y2 in CX
        subw    %dx, %cx                // the moves, rows less 1
        cmpb    $0x32, %dh
        jae     .Lfar_row
        row_bank                        // 5y, and the bank in the page
.Lwindow_offset:
        window_offset                   // the write position
        movw    14(%esp), %ax           // the page, past DI, the flags, the return, the colour
        pair_banks ax                   // A the bank, B the next
        movb    10(%esp), %al           // the colour
        movw    $PC98_VRAM_SEGMENT, %dx
        movw    %dx, %ds
        movb    %al, (%di)
        shrw    $1, %cx                 // pairs of moves; an odd one first
        jnc     .Lpairs
        addw    $640, %di
        js      .Lodd_up
.Lodd:
        movb    %al, (%di)
.Lpairs:
        jcxz    .Ldone
1:
        addw    $640, %di
        js      3f
2:
        movb    %al, (%di)
        addw    $640, %di
        js      5f
4:
        movb    %al, (%di)
        decw    %cx
        jnz     1b
.Ldone:
        movw    %ss, %dx
        movw    %dx, %ds
        popw    %di
        popfl
        retl    $8
3:
        bank_up %di
        jmp     2b
5:
        bank_up %di
        jmp     4b
.Lodd_up:
        bank_up %di
        jmp     .Lodd
.Lswap:
        xchgw   %dx, %cx
        jmp     .Lordered
.Lfar_row:
        far_row_bank %ax
        jmp     .Lwindow_offset
        routine_end _Z10draw_vlinettttt
