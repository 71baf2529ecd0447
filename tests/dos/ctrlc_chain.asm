; A Ctrl-C handler that chains to the one it replaced, DOS's own: the
; program ends as by a break nobody handles.
%include "dos.inc"
        mov     ax, 3523h
        int     21h
        mov     [old], bx
        mov     [old + 2], es
        mov     ax, 2523h
        mov     dx, handler
        int     21h
        mov     ah, 01h
        int     21h
        putc    'x'                     ; never reached
        exit    0
handler:
        putc    '>'
        jmp     far [cs:old]
old     dd      0
%include "dos_lib.inc"
