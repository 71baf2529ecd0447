// A buffer in main memory as the image routines take it: on DOS a real-mode
// far pointer (the segment in the high 16 bits, the offset in the low 16,
// as a dword in memory holds one), so that a buffer may lie in any segment,
// DOS's own allocations included, and be larger than 64 KB; on the host
// build a pointer into the host's own memory.
#pragma once

#include <stdint.h>

#if defined(PC98_DOS)
// A type of its own, not a uint32_t: a near pointer cast to it, far_ptr(p)
// or (far_ptr)p, would compile to segment 0 and read DOS's low memory,
// while the same cast is right on the host build. As it is, that cast does
// not compile; to_far and make_far (or a static_cast of the dword) make one.
enum class far_ptr : uint32_t {};

// The program's own data (DS:p), as a far pointer.
static inline __attribute__((always_inline)) far_ptr to_far(const void* p)
{
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return far_ptr((uint32_t)ds << 16 | (uint16_t)(uintptr_t)p);
}
// Any segment and offset: memory that DOS gave the program (int 21h, 48h).
static inline __attribute__((always_inline)) far_ptr make_far(uint16_t segment, uint16_t offset)
{
    return far_ptr((uint32_t)segment << 16 | offset);
}
#else
typedef uint8_t* far_ptr;

static inline far_ptr to_far(const void* p) { return (uint8_t*)p; }
#endif
