// vram_store_row of graphics/outline.cpp as three string stores.
#pragma once

#define PF_HAVE_VRAM_STORE_ROW

// One row of outline.cpp, store for store, through ES = A800h
// (vram_string_begin) with the direction flag clear: rep stosb, rep stosl,
// rep stosb, counted in CX and DI as 16-bit code does. Returns the position
// after the last store.
PF_INLINE uint16_t vram_store_row(uint16_t pos, uint16_t lead, uint16_t groups, uint16_t tail,
                                  uint32_t pattern)
{
    uint16_t di = pos, cx;
    asm volatile(
        "movw %[l], %[cx]\n\trep stosb\n\t"
        "movw %[g], %[cx]\n\trep stosl\n\t"
        "movw %[t], %[cx]\n\trep stosb"
        : [di] "+&D"(di), [cx] "=&c"(cx)
        : [l] "rm"(lead), [g] "rm"(groups), [t] "rm"(tail), "a"(pattern)
        : "memory");
    return di;
}
