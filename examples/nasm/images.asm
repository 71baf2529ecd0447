; Spans, a sprite, an image and a copy from assembly, with clipping: a
; sprite put half off the left edge, what landed read back as an image, and
; copied on. Exit 0 when each reads back as drawn: 1 a span, 2 the clipped
; sprite, 3 the copy, 4 a pixel outside the clip rectangle.
        bits    16
%include "pc98gfx.inc"

        section .text
        global  main
main:
        gfxcall clear_pages, 0, 0
        gfxcall draw_hline, 10, 19, 5, 7, 0
        gfxcall draw_vline, 30, 5, 14, 9, 0
        mov     bl, 1
        gfxcall get_pixel, 19, 5, 0
        cmp     al, 7
        jne     .done
        gfxcall get_pixel, 30, 14, 0
        cmp     al, 9
        jne     .done
        ; The sprite's far pointer, DS:sprite, in ESI (kept by the routines).
        mov     si, ds
        shl     esi, 16
        mov     si, sprite
        ; Columns -2 and -1 are cut off; colour 0 is transparent.
        gfxcall put_sprite_clipped, -2, 20, 4, 4, esi, 0, 0
        mov     si, ds
        shl     esi, 16
        mov     si, back
        gfxcall get_image, 0, 20, 2, 4, esi, 0
        mov     bl, 2
        mov     si, back
        mov     di, seen
        mov     cx, 8
        repe    cmpsb
        jne     .done
        ; Copied on, then a clip rectangle that leaves out its right column.
        gfxcall copy_rect, 0, 20, 1, 23, 100, 50, 0, 0
        mov     bl, 3
        gfxcall get_pixel, 100, 52, 0
        cmp     al, [seen + 4]
        jne     .done
        gfxcall get_pixel, 101, 50, 0
        cmp     al, [seen + 1]
        jne     .done
        gfxcall set_clip, 0, 0, 200, 399
        gfxcall put_pixel_clipped, 201, 0, 5, 0
        mov     bl, 4
        gfxcall get_pixel, 201, 0, 0
        test    al, al
        jnz     .done
        mov     bl, 0
.done:
        movzx   eax, bl
        o32 ret

        section .rodata
sprite  db      1, 2, 3, 4              ; a row each
        db      5, 6, 0, 8
        db      9, 0, 11, 12
        db      13, 14, 15, 0
seen    db      3, 4, 0, 8, 11, 12, 15, 0 ; columns 2 and 3, 0 where it is clear

        section .bss
back    resb    8

        section .note.GNU-stack noalloc noexec nowrite progbits
