// vram_column of graphics/outline.cpp as one loop of inline assembly.
#pragma once

#define PF_HAVE_VRAM_COLUMN

// The column of outline.cpp, store for store: a store through FS, the step
// of 640 and its test of bit 15, the bank step through GS, the count closed
// by decw/jnz; a count of 0 skips the loop, which would otherwise run 65536
// times. Every other row runs on into a copy of the next row's store, so
// that two rows cost one taken branch (7+m clocks on the 386, 3 on the 486).
// The position is DI, a 16-bit address: a 32-bit one costs the 486 a prefix
// clock on every store.
PF_INLINE uint16_t vram_column(uint16_t pos, uint16_t count, uint8_t colour)
{
    uint16_t p = pos, n = count;
    asm volatile(
        "testw %w[n], %w[n]\n\t"
        "jz 9f\n"
        "1:\n\t"
        "movb %[c], %%fs:(%[p])\n\t"
        "addw $640, %w[p]\n\t"
        "js 3f\n"
        "4:\n\t"
        "decw %w[n]\n\t"
        "jz 9f\n\t"
        "movb %[c], %%fs:(%[p])\n\t"
        "addw $640, %w[p]\n\t"
        "js 5f\n\t"
        "decw %w[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "3:\n\t"
        PF_ASM_BANK_UP("%w[p]")
        "jmp 4b\n"
        "5:\n\t"
        PF_ASM_BANK_UP("%w[p]")
        "decw %w[n]\n\t"
        "jnz 1b\n"
        "9:"
        : [p] "+&D"(p), [n] "+&r"(n)
        : [c] "q"(colour), PF_ASM_BANK_OPERANDS
        : "memory", "cc");
    return p;
}
