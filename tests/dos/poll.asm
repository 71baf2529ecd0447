; Status and sense calls with a key waiting and with none: 0Bh, int 18h
; AH=01h (BH, and AX) and AH=05h, 06h with DL=FFh (ZF: none).
%include "dos.inc"
        call    status
        call    sense
        call    take
        call    direct
        call    direct
        call    status
        call    sense
        call    take
        exit    0
status: mov     ah, 0Bh
        int     21h
        hex2
        putc    ' '
        ret
sense:  mov     ah, 01h
        jmp     bios
take:   mov     ah, 05h
bios:   mov     bx, 0FFFFh
        int     18h
        push    ax
        mov     al, bh
        hex2
        pop     ax
        test    bh, bh
        jz      .none
        putc    ':'
        hex4
.none:  putc    ' '
        ret
%include "dos_lib.inc"
