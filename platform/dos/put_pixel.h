// put_pixel of graphics/pixel.cpp as one piece of inline assembly.
#pragma once

#define PF_HAVE_VRAM_PUT_PIXEL

// The pixel of pixel.cpp, access for access: bank register A, then the byte
// through FS. The address in 16-bit arithmetic, no operand-size prefix (a
// clock each on the 486): 640y + x = 128(5y) + x, so the window offset is the
// low 15 bits of (5y << 7) + x and the bank in the page (5y + (x >> 7)) >> 8,
// exact while 5y + 4 fits in 16 bits (y below 13107, far past the screen).
PF_INLINE void vram_put_pixel(uint16_t x, uint16_t y, uint8_t colour, uint16_t page)
{
    uint16_t t = y, s = x, b;
    asm volatile(
        "movw %[t], %[b]\n\t"
        "shlw $2, %[t]\n\t"
        "addw %[b], %[t]\n\t"  // 5y
        "movw %[s], %[b]\n\t"
        "shrw $7, %[b]\n\t"
        "addw %[t], %[b]\n\t"
        "shrw $8, %[b]\n\t"  // the bank in the page
        "shlw $7, %[t]\n\t"
        "addw %[s], %[t]\n\t"
        "andw $0x7FFF, %[t]\n\t"  // the window offset
        "movw %[pg], %[s]\n\t"
        "shlw $3, %[s]\n\t"
        "addw %[s], %[b]\n\t"  // the bank
        "movw %[vram], %[s]\n\t"
        "movw %[s], %%fs\n\t"
        "movw %[banks], %[s]\n\t"
        "movw %[s], %%gs\n\t"
        "movw %[b], %%gs:%c[ba]\n\t"
        "movb %[c], %%fs:(%[t])"
        : [t] "+&D"(t), [s] "+&r"(s), [b] "=&r"(b)
        : [c] "q"(colour), [pg] "rm"(page), [vram] "i"(PF_VRAM_SEG), [banks] "i"(PF_BANK_SEG),
          [ba] "i"(BANK_A)
        : "memory", "cc");
}
