// vram_fill_rows of graphics/box.cpp as one loop of inline assembly.
#pragma once

#define PF_HAVE_VRAM_FILL_ROWS

// The rows of box.cpp, store for store, with the direction flag clear: the
// Lead bytes by movb through FS at fixed displacements, rep stosl of the
// groups through ES = A800h (vram_string_begin), the Tail bytes by movb
// again, then the step to the next row and its test of bit 15, the bank
// step through GS. A movb costs less than a stosb on every processor from
// the 386 on (486: 2 clocks against 5).
template <int Lead, int Tail>
PF_INLINE void vram_fill_rows(uint16_t pos, uint16_t rows, uint16_t groups, uint32_t pattern)
{
    uint32_t di = pos, n = rows, cx;
    const uint32_t g = groups;
    const uint16_t to_next = (uint16_t)(640 - Lead - 4 * groups);
    asm volatile(
        "1:\n\t"
        ".irp k, 0, 1, 2\n\t"
        ".if \\k < %c[lead]\n\tmovb %%al, %%fs:\\k(%w[di])\n\t.endif\n\t"
        ".endr\n\t"
        ".if %c[lead]\n\taddw %[lead], %w[di]\n\t.endif\n\t"
        "movl %[g], %[cx]\n\t"
        "rep stosl\n\t"
        ".irp k, 0, 1, 2\n\t"
        ".if \\k < %c[tail]\n\tmovb %%al, %%fs:\\k(%w[di])\n\t.endif\n\t"
        ".endr\n\t"
        "addw %[next], %w[di]\n\t"
        "js 3f\n\t"
        "decw %w[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "3:\n\t"
        "incb %%gs:%c[ba]\n\t"
        "incb %%gs:%c[bb]\n\t"
        "andw $0x7FFF, %w[di]\n\t"
        "decw %w[n]\n\t"
        "jnz 1b\n"
        "9:"
        : [di] "+&D"(di), [n] "+&r"(n), [cx] "=&c"(cx)
        : [g] "rm"(g), [next] "rmi"(to_next), "a"(pattern), [lead] "i"(Lead), [tail] "i"(Tail),
          [ba] "i"(BANK_A), [bb] "i"(BANK_B)
        : "memory", "cc");
}
