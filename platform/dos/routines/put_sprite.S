// put_sprite(x, y, width, height, pixels, transparent, page) of
// graphics/graphics.h and put_sprite_part(..., pixels, stride, transparent,
// page) of graphics/image_parts.h; their portable form is
// graphics/put_sprite.cpp, access for access: bank register A, then B, then
// each row by the row rule: a lead or tail byte stored unless it is the
// transparent colour, a group of four stored whole by one 32-bit store when
// none of its bytes is, else its other bytes one by one, left to right.
//
// A row's lead and tail bytes are a loop of byte tests; its groups a run of
// eight group tests (each its dword loaded, its four bytes compared with BL,
// the transparent colour, and the dword stored), entered through a table at
// the slot that leaves as many groups as the row has, and gone round again
// for every eight more. A group that holds the transparent colour leaves
// the run for its slot's own handler, and comes back after it. The buffer
// is DS:SI, normalised as put_image's is (image_rows.inc) at the first row
// and at any row that starts from F000h on, so that no row runs past the end
// of its segment; the windows ES:DI; the rows after the first in ECX's high
// half; the row's counts and steps, and the
// buffer's segment, locals below BP.
//
// x is in AX, y in DX, the width in CX; the height, the buffer's far
// pointer, the stride (with STRIDE), the transparent colour and the page in
// the stack slots. The routine keeps the caller's flags itself.
#include "gfx_call.inc"
#include "first_pixel.inc"
#include "image_rows.inc"

// The bytes of a row's lead or tail: CX of them (not 0) from DS:SI to ES:DI.
.macro sprite_bytes
1:
        movb    (%si), %al
        incw    %si
        cmpb    %bl, %al
        je      3f
        movb    %al, %es:(%di)
3:
        incw    %di
        decw    %cx
        jnz     1b
.endm

.macro sprite_rows name, stride
        routine_begin \name, 4
        rows_frame
        // Past BP, DI, SI, BX, the flags and the return: the height at 16,
        // the pointer at 20, then (the stride,) the colour and the page.
  .ifb \stride
    .set .Lcolour\@, 24
        movw    %cx, %bp                // the stride: the width
  .else
    .set .Lcolour\@, 28
        movw    24(%esp), %bp           // the stride
  .endif
        movw    16(%esp), %bx           // the rows
        testw   %cx, %cx
        jz      .Lnothing\@
        testw   %bx, %bx
        jz      .Lnothing\@
        movw    .Lcolour\@ + 4(%esp), %si   // the page
        cmpb    $0x32, %dh
        jae     .Lfar_row\@
        row_bank                        // 5y, and the bank in the page
.Lwindow_offset\@:
        window_offset                   // the write position
        pair_banks si                   // A the bank, B the next
        rows_steps .Lnarrow\@           // -2, -4 and -6 as put_image's (image_rows.inc)
        shrw    $2, %cx                 // groups
        movw    %cx, %dx
        addw    $7, %dx
        shrw    $3, %dx
        pushw   %dx                     // -8: the run's passes
        pushw   %ax                     // -10: lead
        negw    %cx
        andw    $7, %cx                 // the first pass's slot, 8 - groups mod 8
        movw    %cx, %dx
        shlw    $2, %dx
        pushw   %dx                     // -12: how far SI and DI stand before it
        addw    %cx, %cx
        movw    %cx, %si
        pushw   .Lslots\@(%si)      // -14: the slot's code
        jmp     .Lframe\@
.Lnarrow\@:
        xorw    %ax, %ax
        pushw   %ax                     // -6: no tail
        pushw   %ax                     // -8: no passes
        pushw   %cx                     // -10: the width, as lead
        pushw   %ax                     // -12
        pushw   %ax                     // -14
.Lframe\@:
        pushw   22 + 14(%esp)           // -16: the buffer's segment (the pointer's, past the locals)
        leaw    16(%esp), %bp
        decw    %bx
        movw    %bx, %cx
        shll    $16, %ecx               // the rows after the first, in ECX's high half
        movb    .Lcolour\@ + 16(%esp), %bl  // the colour
        movw    20 + 16(%esp), %si      // the pointer's offset
        movw    $PC98_VRAM_SEGMENT, %cx
        movw    %cx, %es
        jmp     .Lnormalise\@
.Lrow\@:
        movw    -10(%bp), %cx
        testw   %cx, %cx
        jz      .Lgroups\@
        sprite_bytes
.Lgroups\@:
        movw    -8(%bp), %cx            // the passes
        testw   %cx, %cx
        jz      .Ltail\@
        subw    -12(%bp), %si
        subw    -12(%bp), %di
        jmp     *-14(%bp)
.Lrun\@:
  .irp k, 0, 1, 2, 3, 4, 5, 6, 7
.Lslot\@_\k:
        movl    4 * \k(%si), %eax
        movw    4 * \k + 2(%si), %dx
        cmpb    %bl, %al
        je      .Lpart\@_\k
        cmpb    %bl, %ah
        je      .Lpart\@_\k
        cmpb    %bl, %dl
        je      .Lpart\@_\k
        cmpb    %bl, %dh
        je      .Lpart\@_\k
        movl    %eax, %es:4 * \k(%di)
.Lafter\@_\k:
  .endr
        addw    $32, %si
        addw    $32, %di
        decw    %cx
        jnz     .Lrun\@
.Ltail\@:
        movw    -6(%bp), %cx
        testw   %cx, %cx
        jz      .Lrow_end\@
        sprite_bytes
.Lrow_end\@:
        subl    $0x10000, %ecx          // the rows left, in ECX's high half
        jc      .Ldone\@
        addw    -4(%bp), %di            // the next row's first pixel
        js      .Lbank_up\@
.Lnext\@:
        addw    -2(%bp), %si            // the buffer's next row
        jc      .Lwrap\@                // past the segment's end
        cmpw    $0xF000, %si            // or near enough that its row could run past it
        jb      .Lrow\@
.Lnormalise\@:
        movw    %si, %ax
        shrw    $4, %ax
        addw    -16(%bp), %ax
        movw    %ax, -16(%bp)
        andw    $15, %si
        movw    %ax, %ds
        jmp     .Lrow\@
.Lbank_up\@:
        bank_up %di
        jmp     .Lnext\@
.Lwrap\@:
        addw    $0x1000, -16(%bp)       // the 64 KB the offset's carry stands for
        jmp     .Lnormalise\@
        // A group that holds the transparent colour: its other bytes.
  .irp k, 0, 1, 2, 3, 4, 5, 6, 7
.Lpart\@_\k:
    .irp b, al, ah, dl, dh
        cmpb    %bl, %\b
        je      1f
        movb    %\b, %es:4 * \k + .Lbyte_\b(%di)
1:
    .endr
        jmp     .Lafter\@_\k
  .endr
.Ldone\@:
  .ifb \stride
        rows_return 4, .Lnothing\@
  .else
        rows_return 5, .Lnothing\@
  .endif
.Lfar_row\@:
        far_row_bank %ax
        jmp     .Lwindow_offset\@
        .section .rodata
        .p2align 1
.Lslots\@:
  .irp k, 0, 1, 2, 3, 4, 5, 6, 7
        .word   .Lslot\@_\k
  .endr
        .text
        routine_end \name
.endm

        .set .Lbyte_al, 0
        .set .Lbyte_ah, 1
        .set .Lbyte_dl, 2
        .set .Lbyte_dh, 3

        sprite_rows _Z10put_spritetttt7far_ptrtt
        sprite_rows _Z15put_sprite_parttttt7far_ptrttt, stride
