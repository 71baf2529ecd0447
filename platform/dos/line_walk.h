// vram_line_walk of graphics/line.cpp as one loop of inline assembly.
#pragma once

#define PF_HAVE_VRAM_LINE_WALK

// The walk of line.cpp, access for access: a store through FS, the error
// term's add and sign test, the move and its test of bit 15, the bank step
// through GS. The count is a 16-bit register closed by decw/jnz, cheaper
// than loop on every processor from the 386 on (486: 1 + 3 clocks against
// 7). A diagonal move runs on into a copy of the next pixel's store and
// test, so that every pixel costs one taken branch whichever move it makes
// (a taken jump is 7+m clocks on the 386, 3 on the 486). The position is
// DI, a 16-bit address, and the error term a 16-bit register (it stays
// within -major - 1 .. major). The outputs are early-clobbered: an input of
// the same value (major) must not share their registers.
template <int Straight, int Diagonal>
PF_INLINE void vram_line_walk(uint16_t pos, uint16_t major, uint16_t minor, int16_t error,
                              uint8_t colour)
{
    uint16_t p = pos, left = major;
    asm volatile(
        "1:\n\t"  // a pixel after a straight move, and the first
        "movb %[c], %%fs:(%[p])\n\t"
        "addw %[min], %[e]\n\t"
        "jns 3f\n"
        "2:\n\t"
        "addw %[s], %[p]\n\t"
        "js 4f\n\t"
        "decw %[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "3:\n\t"
        "subw %[maj], %[e]\n\t"
        "addw %[d], %[p]\n\t"
        "js 5f\n"
        "6:\n\t"
        "decw %[n]\n\t"
        "jz 9f\n\t"
        "movb %[c], %%fs:(%[p])\n\t"  // a pixel after a diagonal move
        "addw %[min], %[e]\n\t"
        "jns 3b\n\t"
        "addw %[s], %[p]\n\t"
        "js 4f\n\t"
        "decw %[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "4:\n\t"
        ".if %c[s] < 0\n\t"
        "decb %%gs:%c[ba]\n\t"
        "decb %%gs:%c[bb]\n\t"
        ".else\n\t"
        "incb %%gs:%c[ba]\n\t"
        "incb %%gs:%c[bb]\n\t"
        ".endif\n\t"
        "andw $0x7FFF, %[p]\n\t"
        "decw %[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "5:\n\t"
        "incb %%gs:%c[ba]\n\t"
        "incb %%gs:%c[bb]\n\t"
        "andw $0x7FFF, %[p]\n\t"
        "jmp 6b\n"
        "9:"
        : [p] "+&D"(p), [e] "+&r"(error), [n] "+&r"(left)
        : [c] "q"(colour), [min] "g"(minor), [maj] "g"(major), [s] "i"(Straight),
          [d] "i"(Diagonal), [ba] "i"(BANK_A), [bb] "i"(BANK_B)
        : "memory", "cc");
}
