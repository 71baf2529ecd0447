// draw_hline(x1, x2, y, colour, page) of graphics/graphics.h; its portable
// form is graphics/draw_hline.cpp, access for access: bank register A, then
// B, then the row by the row rule, left to right, and no step after it.
//
// x1 is in AX, x2 in DX, y in CX, the colour and the page in the stack slots
// above the return. The address is put_pixel's (first_pixel.inc), a row from
// 12800 on out of line. The row's lead and tail bytes are rep stosb, its
// groups rep stosl, through ES = A800h, the direction flag cleared: a long
// row is the bus's time, and the string stores fetch no code while it runs
// (the 386's bus carries both). The routine keeps the caller's flags itself,
// pushfl first and popfl last before the return.
#include "gfx_call.inc"
#include "first_pixel.inc"

        routine_begin _Z10draw_hlinettttt, 4
        pushfl
        pushw   %bx
        pushw   %di
        cmpw    %ax, %dx
        jb      .Lswap
.Lordered:                              // x1 in AX, x2 in DX, y in CX
        movw    %dx, %bx
        movw    %cx, %dx
        cmpb    $0x32, %dh
        jae     .Lfar_row
        row_bank                        // 5y, and the bank in the page
.Lwindow_offset:
        window_offset                   // the write position
        movw    16(%esp), %cx           // the page, past DI, BX, the flags, the return, the colour
        pair_banks cx                   // A the bank, B the next
        movw    $PC98_VRAM_SEGMENT, %dx
        movw    %dx, %es
        movb    12(%esp), %cl           // the colour
        movb    %cl, %ch
        cld
        movw    %ax, %dx
        xorw    %bx, %dx
        subw    %ax, %bx
        incw    %bx                     // the width
        cmpw    $4, %dx                 // both ends in one group of four
        jb      .Lnarrow
        negw    %ax
        andw    $3, %ax                 // lead
        subw    %ax, %bx                // rest = 4 * groups + tail
        movw    %ax, %dx
        movw    %cx, %ax
        shll    $16, %eax
        movw    %cx, %ax                // the fill pattern
        movw    %dx, %cx
        rep stosb
        movw    %bx, %cx
        shrw    $2, %cx
        rep stosl
        movw    %bx, %cx
        andw    $3, %cx
.Lbytes:
        rep stosb
        movw    %ss, %cx
        movw    %cx, %es
        popw    %di
        popw    %bx
        popfl
        retl    $8
.Lnarrow:
        movw    %cx, %ax
        movw    %bx, %cx
        jmp     .Lbytes
.Lswap:
        xchgw   %ax, %dx
        jmp     .Lordered
.Lfar_row:
        far_row_bank %ax
        jmp     .Lwindow_offset
        routine_end _Z10draw_hlinettttt
