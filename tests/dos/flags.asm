; The flags a call returns, seen as a program sees them: CF and AX of an
; allocation refused, a bad handle closed and a handle's information; ZF of
; function 06h with a key waiting and with none.
%include "dos.inc"
        mov     ah, 48h                 ; the program holds all the memory
        mov     bx, 0FFFFh
        int     21h
        call    carry
        putc    '/'
        mov     ax, bx
        hex4
        putc    ' '
        mov     ah, 3Eh
        mov     bx, 99
        int     21h
        call    carry
        putc    ' '
        mov     ax, 4400h
        mov     bx, 1
        int     21h
        call    carry
        putc    ' '
        call    direct
        call    direct
        exit    0
; C (CF set) or N, then AX.
carry:  jc      .set
        putc    'N'
        jmp     .out
.set:   putc    'C'
.out:   hex4
        ret
%include "dos_lib.inc"
