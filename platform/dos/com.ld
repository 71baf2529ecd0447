/* A .COM image: one 64 KB segment, loaded at offset 100h behind the PSP.
   Code, read-only data and data are the file; .bss and the stack follow in
   the same segment and are not stored. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

COM_LIMIT = 65280;   /* the most DOS loads into one segment: FF00h bytes */
STACK_ROOM = 4096;   /* below SP = FFFEh, beyond the end of .bss */

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.crt0)
        *(.text.startup .text.startup.*)
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        *(.data .data.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    /* Static constructors would need code that this start-up does not run. */
    .ctors_check (INFO) : {
        *(.init_array .init_array.* .ctors .ctors.* .preinit_array .fini_array .fini_array.* .dtors .dtors.*)
    }
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.discard.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*)
    }
}

ASSERT(SIZEOF(.ctors_check) == 0, "static constructors or destructors: not supported in a .COM")
ASSERT(__image_end - 0x100 <= COM_LIMIT, ".COM image larger than 65280 bytes")
ASSERT(__bss_end + STACK_ROOM <= 0xFFFE, "no room left for the stack in the 64 KB segment")
