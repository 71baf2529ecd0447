// Real-mode DOS backend of platform/platform.h: every accessor one or two
// instructions of inline assembly, far data through FS and GS alone.
#pragma once

#include <stdint.h>

// FS = A800h (windows A and B), GS = E000h (bank registers), each by an
// immediate into a general register and a mov to the segment register:
// fewer clocks than lfs/lgs from memory on the 386, the 486 and the Pentium.
PF_INLINE void set_video_segments()
{
    uint16_t scratch;
    asm volatile("movw %1, %0\n\tmovw %0, %%fs\n\tmovw %2, %0\n\tmovw %0, %%gs"
                 : "=&r"(scratch)
                 : "i"(pc98::VRAM_SEGMENT), "i"(pc98::BANK_SEGMENT));
}

// The address is only a number in the FS or GS segment; the memory operand
// lets the compiler choose the addressing form.
#define PF_FAR8(off) (*(uint8_t*)(uintptr_t)(uint16_t)(off))
#define PF_FAR16(off) (*(uint16_t*)(uintptr_t)(uint16_t)(off))

PF_INLINE void vram_wr8(uint16_t pos, uint8_t v)
{
    asm volatile("movb %1, %%fs:%0" : "=m"(PF_FAR8(pos)) : "qi"(v));
}
PF_INLINE uint8_t vram_rd8(uint16_t pos)
{
    uint8_t v;
    asm volatile("movb %%fs:%1, %0" : "=q"(v) : "m"(PF_FAR8(pos)));
    return v;
}

#define PF_FAR32(off) (*(uint32_t*)(uintptr_t)(uint16_t)(off))

PF_INLINE void vram_wr32(uint16_t pos, uint32_t v)
{
    asm volatile("movl %1, %%fs:%0" : "=m"(PF_FAR32(pos)) : "ri"(v));
}
PF_INLINE uint32_t vram_rd32(uint16_t pos)
{
    uint32_t v;
    asm volatile("movl %%fs:%1, %0" : "=r"(v) : "m"(PF_FAR32(pos)));
    return v;
}

// A main-memory buffer through ES, loaded for the one access and given back
// (the compiler takes ES = DS): the portable routines' way in, one access at
// a time. The offset of byte i is the pointer's plus i in 16 bits; the
// routines keep a row's bytes from wrapping by far_add, which leaves the
// offset below 16.
PF_INLINE uint8_t far_rd8(far_ptr p, uint16_t i)
{
    uint8_t v;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tmovb %%es:%1, %0\n\tpopw %%es"
                 : "=q"(v)
                 : "m"(PF_FAR8((uint16_t)(uint32_t)p + i)), "r"((uint16_t)((uint32_t)p >> 16)));
    return v;
}
PF_INLINE uint32_t far_rd32(far_ptr p, uint16_t i)
{
    uint32_t v;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tmovl %%es:%1, %0\n\tpopw %%es"
                 : "=r"(v)
                 : "m"(PF_FAR32((uint16_t)(uint32_t)p + i)), "r"((uint16_t)((uint32_t)p >> 16)));
    return v;
}
PF_INLINE void far_wr8(far_ptr p, uint16_t i, uint8_t v)
{
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tmovb %1, %%es:%0\n\tpopw %%es"
                 : "=m"(PF_FAR8((uint16_t)(uint32_t)p + i))
                 : "q"(v), "r"((uint16_t)((uint32_t)p >> 16)));
}
PF_INLINE void far_wr32(far_ptr p, uint16_t i, uint32_t v)
{
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tmovl %1, %%es:%0\n\tpopw %%es"
                 : "=m"(PF_FAR32((uint16_t)(uint32_t)p + i))
                 : "r"(v), "r"((uint16_t)((uint32_t)p >> 16)));
}
// n bytes on, normalised: the segment takes all but the low four bits of
// the 20-bit address, so the offset is below 16 and a row of the buffer
// never runs past the end of its segment.
PF_INLINE far_ptr far_add(far_ptr p, uint32_t n)
{
    const uint32_t linear = (((uint32_t)p >> 16) << 4) + (uint16_t)(uint32_t)p + n;
    return far_ptr((linear >> 4) << 16 | (linear & 15));
}

// rep stosd at A800:pos; ES is borrowed and given back, as the compiler
// takes ES = DS. Returns the position after the last store.
PF_INLINE uint16_t vram_stos32(uint16_t pos, uint32_t v, uint16_t count)
{
    uint32_t di = pos, cx = count;
    asm volatile(
        "pushw %%es\n\tpushw %%fs\n\tpopw %%es\n\t"
        "rep stosl\n\tpopw %%es"
        : "+D"(di), "+c"(cx)
        : "a"(v)
        : "memory");
    return (uint16_t)di;
}

// ES = A800h for the string stores that follow, until vram_string_end()
// gives ES back as DS. The compiler takes ES = DS, so in between nothing may
// use a string instruction on the program's own data.
PF_INLINE void vram_string_begin()
{
    uint16_t scratch;
    asm volatile("movw %1, %0\n\tmovw %0, %%es"
                 : "=&r"(scratch)
                 : "i"(pc98::VRAM_SEGMENT)
                 : "memory");
}
PF_INLINE void vram_string_end()
{
    uint16_t scratch;
    asm volatile("movw %%ds, %0\n\tmovw %0, %%es" : "=&r"(scratch) : : "memory");
}

// Bank registers, through GS = E000h.
PF_INLINE void bank_wr16(uint16_t reg, uint16_t v)
{
    asm volatile("movw %1, %%gs:%0" : "=m"(PF_FAR16(reg)) : "ri"(v));
}
PF_INLINE void bank_wr8(uint16_t reg, uint8_t v)
{
    asm volatile("movb %1, %%gs:%0" : "=m"(PF_FAR8(reg)) : "qi"(v));
}
PF_INLINE uint16_t bank_rd16(uint16_t reg)
{
    uint16_t v;
    asm volatile("movw %%gs:%1, %0" : "=r"(v) : "m"(PF_FAR16(reg)));
    return v;
}
PF_INLINE void bank_inc8(uint16_t reg)
{
    asm volatile("incb %%gs:%0" : "+m"(PF_FAR8(reg)) : : "cc");
}
PF_INLINE void bank_dec8(uint16_t reg)
{
    asm volatile("decb %%gs:%0" : "+m"(PF_FAR8(reg)) : : "cc");
}
PF_INLINE void bank_add16(uint16_t reg, uint16_t v)
{
    asm volatile("addw %1, %%gs:%0" : "+m"(PF_FAR16(reg)) : "ri"(v) : "cc");
}

// BIOS work area, segment 0000h, through FS for one access; FS is given back.
PF_INLINE uint8_t rdwork8(uint16_t off)
{
    uint8_t v;
    asm volatile(
        "pushw %%fs\n\tpushw $0\n\tpopw %%fs\n\t"
        "movb %%fs:%1, %0\n\tpopw %%fs"
        : "=q"(v)
        : "m"(PF_FAR8(off)));
    return v;
}
PF_INLINE void wrwork8(uint16_t off, uint8_t v)
{
    asm volatile(
        "pushw %%fs\n\tpushw $0\n\tpopw %%fs\n\t"
        "movb %1, %%fs:%0\n\tpopw %%fs"
        : "=m"(PF_FAR8(off))
        : "qi"(v));
}

PF_INLINE void outb(uint8_t v, uint16_t port)
{
    asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port));
}
PF_INLINE uint8_t inb(uint16_t port)
{
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

// The E000h block beyond the bank registers, through GS as they are.
PF_INLINE void gfxreg_wr8(uint16_t off, uint8_t v)
{
    asm volatile("movb %1, %%gs:%0" : "=m"(PF_FAR8(off)) : "qi"(v));
}
PF_INLINE uint8_t gfxreg_rd8(uint16_t off)
{
    uint8_t v;
    asm volatile("movb %%gs:%1, %0" : "=q"(v) : "m"(PF_FAR8(off)));
    return v;
}

// Text video memory (segment A000h) through FS, which the windows' routines
// load again for themselves.
PF_INLINE void set_text_segments()
{
    uint16_t scratch;
    asm volatile("movw %1, %0\n\tmovw %0, %%fs" : "=&r"(scratch) : "i"(pc98::TEXT_SEGMENT));
}
PF_INLINE void text_wr16(uint16_t off, uint16_t v)
{
    asm volatile("movw %1, %%fs:%0" : "=m"(PF_FAR16(off)) : "ri"(v));
}
PF_INLINE void text_wr8(uint16_t off, uint8_t v)
{
    asm volatile("movb %1, %%fs:%0" : "=m"(PF_FAR8(off)) : "qi"(v));
}

PF_INLINE void cld() { asm volatile("cld" ::: "memory"); }

// One BIOS or DOS call. The vector is a constant of the call site.
template <uint8_t Vector>
PF_INLINE void intcall(const biosregs& in, biosregs& out)
{
    uint32_t ax = in.ax, bx = in.bx, cx = in.cx, dx = in.dx;
    asm volatile("int %4"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 : "i"(Vector)
                 : "esi", "edi", "memory", "cc");
    out.ax = (uint16_t)ax;
    out.bx = (uint16_t)bx;
    out.cx = (uint16_t)cx;
    out.dx = (uint16_t)dx;
}

// The same, and the FLAGS the call returned: DOS says a failure by CF (AX
// its error code), function 06h "no key" by ZF.
template <uint8_t Vector>
PF_INLINE uint16_t intcall_flags(const biosregs& in, biosregs& out)
{
    uint32_t ax = in.ax, bx = in.bx, cx = in.cx, dx = in.dx;
    uint16_t flags;
    asm volatile("int %5\n\tpushfw\n\tpopw %w4"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=S"(flags)
                 : "i"(Vector)
                 : "edi", "memory", "cc");
    out.ax = (uint16_t)ax;
    out.bx = (uint16_t)bx;
    out.cx = (uint16_t)cx;
    out.dx = (uint16_t)dx;
    return flags;
}

// A segment mark is a label at its place and no instruction
// (pc98_mark_<id>_<n>): the program keeps its bytes, and the emulator finds
// the labels among the linked image's symbols and marks its trace the first
// time the program reaches each.
#if defined(PC98_NO_MARKS)  // the build that shows the marks cost no byte
#define PF_MARK_LABEL(op) ""
PF_INLINE void trace_mark(uint16_t) {}
PF_INLINE void trace_mark_first(uint16_t, bool) {}
#define trace_segment_names(...) static_assert(true, "")
#else
// The label as a piece of an asm statement, for a loop of inline assembly
// that marks its own top: OP names the statement's "i" operand of the id.
#define PF_MARK_LABEL(op) "pc98_mark_%c[" op "]_%=:\n"
#define trace_mark(id) asm volatile(PF_MARK_LABEL("mark")::[mark] "i"((uint16_t)(id)))
// The same at the top of a loop, for its first pass (`first` is true there
// alone and is not evaluated here): a label just before a loop, unlike one
// inside it, makes the compiler align the loop and so moves every byte after.
#define trace_mark_first(id, first) trace_mark(id)
// The segments' names, each NUL-terminated, in a section the program does
// not load: the ELF holds them for the emulator, the .COM has no byte of them.
#define trace_segment_names(...) PF_SEGMENT_NAMES_ASM(__VA_ARGS__)
#define PF_SEGMENT_NAMES_ASM(...) \
    asm(".pushsection .pc98.marks,\"\",@progbits\n\t.asciz " #__VA_ARGS__ "\n\t.popsection")
#endif

// The frames that keep the caller's flags round a routine's work are
// assembly, a routine each (routines/<routine>.S, keep_flags_frame of
// routines/gfx_call.inc): here the work is declared for them, under its own
// unmangled name. A work of more than three arguments takes its stack
// arguments where the routine's caller put them, above the saved flags and
// the caller's return address: those two are parameters of its own, and the
// frame's retl pops the caller's slots. The work's definition follows
// PF_KEEP_FLAGS_N; the names are the host backend's.
#define PF_KEEP_FLAGS2(routine, work) extern "C" GFX_CALL void work(uint16_t, uint16_t);
#define PF_KEEP_FLAGS_N(routine, work, names, a, b, c, ...)                                     \
    extern "C" __attribute__((regparm(3))) void work(a, b, c, uint32_t, uint32_t, __VA_ARGS__); \
    __attribute__((regparm(3))) void work(a, b, c, uint32_t, uint32_t, __VA_ARGS__)
