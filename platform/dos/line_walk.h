// vram_line_walk of graphics/line.cpp as one loop of inline assembly.
#pragma once

#define PF_HAVE_VRAM_LINE_WALK

// The bank step after a straight move that set bit 15: bank_down for a
// leftward one (the position wrapped below 0000h), else bank_up.
#define PF_ASM_STRAIGHT_BANK_STEP \
    ".if %c[s] < 0\n\t" PF_ASM_BANK_DOWN("%[p]") ".else\n\t" PF_ASM_BANK_UP("%[p]") ".endif\n\t"

// The walk of line.cpp, access for access: a store through DS, set to the
// windows' segment for the loop (no segment prefix: a clock less a pixel on
// the 486, a code byte less to fetch on the 386), the error
// term's add and sign test, the move and its test of bit 15, the bank step
// through GS. The count is a 16-bit register closed by decw/jnz, cheaper
// than loop on every processor from the 386 on (486: 1 + 3 clocks against
// 7). Taken branches cost 7+m clocks on the 386 and 3 on the 486, so the
// moves run on into copies of the next pixel's store and test: a diagonal
// move into one, every other straight move into another. No pixel takes
// more than one taken branch, and half of a run of straight moves none. The
// position is DI, a 16-bit address, and the error term a 16-bit register
// (it stays within -major - 1 .. major). The outputs are early-clobbered: an
// input of the same value (major) must not share their registers.
template <int Straight, int Diagonal>
PF_INLINE void vram_line_walk(uint16_t pos, uint16_t major, uint16_t minor, int16_t error,
                              uint8_t colour)
{
    uint16_t p = pos, left = major;
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%fs\n\t"
        "popw %%ds\n"
        "1:\n\t"  // a pixel after a straight move, and the first
        "movb %[c], (%[p])\n\t"
        "addw %[min], %[e]\n\t"
        "jns 3f\n\t"
        "addw %[s], %[p]\n\t"
        "js 4f\n"
        "7:\n\t"
        "decw %[n]\n\t"
        "jz 9f\n\t"
        "movb %[c], (%[p])\n\t"  // the next pixel, after a straight move
        "addw %[min], %[e]\n\t"
        "jns 3f\n\t"
        "addw %[s], %[p]\n\t"
        "js 8f\n\t"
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
        "movb %[c], (%[p])\n\t"  // the next pixel, after a diagonal move
        "addw %[min], %[e]\n\t"
        "jns 3b\n\t"
        "addw %[s], %[p]\n\t"
        "js 4f\n\t"
        "decw %[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "4:\n\t"  // the bank step after a straight move, then on as after one
        PF_ASM_STRAIGHT_BANK_STEP
        "jmp 7b\n"
        "8:\n\t"
        PF_ASM_STRAIGHT_BANK_STEP
        "decw %[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "5:\n\t"
        PF_ASM_BANK_UP("%[p]")
        "jmp 6b\n"
        "9:\n\t"
        "popw %%ds"
        : [p] "+&D"(p), [e] "+&r"(error), [n] "+&r"(left)
        : [c] "q"(colour), [min] "r"(minor), [maj] "r"(major), [s] "i"(Straight), [d] "i"(Diagonal),
          PF_ASM_BANK_OPERANDS
        : "memory", "cc");
}
