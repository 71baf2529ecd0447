// The one door to the hardware: video memory windows, bank registers, BIOS
// work area, display controller port, processor flags and the BIOS/DOS calls.
//
// Every operation is a small inline accessor named for what it touches, so
// that the library and the demonstration compile unchanged for both targets:
//   PC98_DOS   real-mode MS-DOS (.COM), g++ -m16 -march=i386, inline assembly
//   otherwise  the simulated PC-9821 of sim/machine.h (host build)
//
// Conventions shared by both backends:
// - A write position is the 16-bit offset in segment A800h: 0000h-7FFFh is
//   window A, 8000h-FFFFh window B.
// - A routine that touches video memory or the bank registers calls
//   set_video_segments() first (DOS: FS = A800h, GS = E000h). Nothing else in
//   the program uses FS or GS; DS = ES stay the program's own.
// - String stores (vram_stos8/vram_stos32) move as the direction flag says;
//   the routine that uses them saves the flags and clears it itself.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define PF_INLINE static inline __attribute__((always_inline))
#else
#define PF_INLINE static inline
#endif

// Registers of one BIOS or DOS call, as in Linux's boot code: one struct in,
// one struct out.
struct biosregs {
    union {
        uint16_t ax;
        struct { uint8_t al, ah; };
    };
    union {
        uint16_t bx;
        struct { uint8_t bl, bh; };
    };
    union {
        uint16_t cx;
        struct { uint8_t cl, ch; };
    };
    union {
        uint16_t dx;
        struct { uint8_t dl, dh; };
    };
};

// Offsets of the bank registers in segment E000h.
enum : uint16_t {
    BANK_A = 4,  // E000:0004, the bank shown in window A (A8000h)
    BANK_B = 6,  // E000:0006, the bank shown in window B (B0000h)
};

// Work-area bytes in segment 0000h.
enum : uint16_t {
    WORK_EGC_FLAGS = 0x045C,  // bit 6: extended graphics architecture present
    WORK_GDC_FLAGS = 0x054C,  // bit 7: graphics display on
};

enum : uint16_t { FLAG_DF = 0x0400 };  // string direction: set = descending

#if defined(PC98_DOS)
// ---------------------------------------------------------------------------
// Real-mode DOS backend.
// ---------------------------------------------------------------------------

// What follows in every DOS source is tuned for fewer instructions rather
// than for the 386's cycles: one imul in place of a chain of shifts and adds
// (the fill pattern, the generator's step). The code stays 386 code.
#pragma GCC target("tune=generic")

// Far pointers for lfs/lgs, which load a segment register from memory in
// one instruction (a mov to a segment register needs a general one first).
struct pf_far16 {
    uint16_t off, seg;
};
static const pf_far16 pf_vram_far = {0, 0xA800};
static const pf_far16 pf_bank_far = {0, 0xE000};

// FS = A800h (windows A and B), GS = E000h (bank registers).
PF_INLINE void set_video_segments()
{
    uint16_t scratch;
    asm volatile("lfsw %1, %0\n\tlgsw %2, %0"
                 : "=&r"(scratch) : "m"(pf_vram_far), "m"(pf_bank_far));
}

// The address is only a number in the FS or GS segment; the memory operand
// lets the compiler choose the addressing form.
#define PF_FAR8(off) (*(uint8_t*)(uintptr_t)(uint16_t)(off))
#define PF_FAR16(off) (*(uint16_t*)(uintptr_t)(uint16_t)(off))
#define PF_FAR32(off) (*(uint32_t*)(uintptr_t)(uint16_t)(off))

PF_INLINE void vram_wr8(uint16_t pos, uint8_t v)
{
    asm volatile("movb %1, %%fs:%0" : "=m"(PF_FAR8(pos)) : "qi"(v));
}
PF_INLINE void vram_wr32(uint16_t pos, uint32_t v)
{
    asm volatile("movl %1, %%fs:%0" : "=m"(PF_FAR32(pos)) : "ri"(v));
}
PF_INLINE uint8_t vram_rd8(uint16_t pos)
{
    uint8_t v;
    asm volatile("movb %%fs:%1, %0" : "=q"(v) : "m"(PF_FAR8(pos)));
    return v;
}

// rep stosb / rep stosd at A800:pos; ES is borrowed and given back, as the
// compiler takes ES = DS. Returns the position after the last store.
PF_INLINE uint16_t vram_stos8(uint16_t pos, uint8_t v, uint16_t count)
{
    uint32_t di = pos, cx = count;
    asm volatile("pushw %%es\n\tpushw %%fs\n\tpopw %%es\n\t"
                 "rep stosb\n\tpopw %%es"
                 : "+D"(di), "+c"(cx) : "a"(v) : "memory");
    return (uint16_t)di;
}
PF_INLINE uint16_t vram_stos32(uint16_t pos, uint32_t v, uint16_t count)
{
    uint32_t di = pos, cx = count;
    asm volatile("pushw %%es\n\tpushw %%fs\n\tpopw %%es\n\t"
                 "rep stosl\n\tpopw %%es"
                 : "+D"(di), "+c"(cx) : "a"(v) : "memory");
    return (uint16_t)di;
}

// y * 640 + x of the zero-extended values: the place of pixel (x, y) from
// its page's start. One imul; the compiler's own choice is a lea and a
// shift.
PF_INLINE uint32_t vram_offset(uint16_t x, uint16_t y)
{
    uint32_t row = y;
    asm("imull $640, %0, %0" : "+r"(row) : : "cc");
    return row + x;
}

// One line walk: `major` pixels of `colour` from `pos` (in window A), with
// its two moves, Straight and Diagonal, built into the loop. The error term
// climbs by `minor` per pixel; when it turns non-negative, `major` comes off
// it and the diagonal move is made, else the straight one. After every move
// (the last one too) a set bit 15 steps both bank registers, E000:0004 then
// E000:0006, by incb, or by decb after a leftward straight move (Straight <
// 0), and bit 15 is cleared. `error` starts at -major - 1 (line.cpp). `loop`
// keeps the count in CX; the position is DI, a 16-bit address, and the error
// term a 16-bit register (it stays within -major - 1 .. major). The outputs
// are early-clobbered: an input of the same value (major) must not share
// their registers.
template <int Straight, int Diagonal>
PF_INLINE void vram_line_walk(uint16_t pos, uint16_t major, uint16_t minor, int16_t error,
                              uint8_t colour)
{
    uint16_t p = pos, left = major;
    asm volatile(
        "1:\n\t"
        "movb %[c], %%fs:(%[p])\n\t"
        "addw %[min], %[e]\n\t"
        "jns 3f\n\t"
        "addw %[s], %[p]\n\t"
        "js 4f\n\t"
        "loop 1b\n\t"
        "jmp 9f\n"
        "3:\n\t"
        "subw %[maj], %[e]\n\t"
        "addw %[d], %[p]\n\t"
        "js 5f\n\t"
        "loop 1b\n\t"
        "jmp 9f\n"
        "4:\n\t"
        ".if %c[s] < 0\n\t"
        "decb %%gs:4\n\t"
        "decb %%gs:6\n\t"
        "andw $0x7FFF, %[p]\n\t"
        "loop 1b\n\t"
        "jmp 9f\n\t"
        ".endif\n"
        "5:\n\t"
        "incb %%gs:4\n\t"
        "incb %%gs:6\n\t"
        "andw $0x7FFF, %[p]\n\t"
        "loop 1b\n"
        "9:"
        : [p] "+&D"(p), [e] "+&r"(error), "+&c"(left)
        : [c] "q"(colour), [min] "g"(minor), [maj] "g"(major), [s] "i"(Straight),
          [d] "i"(Diagonal)
        : "memory", "cc");
}

// ES = A800h for the string stores that follow, until vram_string_end()
// gives ES back as DS. The compiler takes ES = DS, so in between nothing may
// use a string instruction on the program's own data.
PF_INLINE void vram_string_begin()
{
    uint16_t scratch;
    asm volatile("lesw %1, %0" : "=r"(scratch) : "m"(pf_vram_far) : "memory");
}
PF_INLINE void vram_string_end() { asm volatile("pushw %%ds\n\tpopw %%es" ::: "memory"); }

// Rows of a box by string stores through ES = A800h (vram_string_begin), the
// direction flag clear: from `pos`, on each of `rows` rows, Lead byte
// stores, `groups` 32-bit stores of `pattern` and Tail byte stores, then the
// step to the next row's first pixel, 640 bytes on from this row's; when
// that sets bit 15, incb E000:0004 and E000:0006 step both bank registers
// and bit 15 is cleared.
template <int Lead, int Tail>
PF_INLINE void vram_fill_rows(uint16_t pos, uint16_t rows, uint16_t groups, uint32_t pattern)
{
    uint32_t di = pos, n = rows, cx;
    const uint32_t g = groups;
    const uint16_t to_next = (uint16_t)(640 - Lead - Tail - 4 * groups);
    asm volatile(
        "1:\n\t"
        ".rept %c[lead]\n\tstosb\n\t.endr\n\t"
        "movl %[g], %[cx]\n\t"
        "rep stosl\n\t"
        ".rept %c[tail]\n\tstosb\n\t.endr\n\t"
        "addw %[next], %w[di]\n\t"
        "js 3f\n\t"
        "decw %w[n]\n\t"
        "jnz 1b\n\t"
        "jmp 9f\n"
        "3:\n\t"
        "incb %%gs:4\n\t"
        "incb %%gs:6\n\t"
        "andw $0x7FFF, %w[di]\n\t"
        "decw %w[n]\n\t"
        "jnz 1b\n"
        "9:"
        : [di] "+&D"(di), [n] "+&r"(n), [cx] "=&c"(cx)
        : [g] "rm"(g), [next] "rmi"(to_next), "a"(pattern), [lead] "i"(Lead), [tail] "i"(Tail)
        : "memory", "cc");
}

// One row by string stores through ES = A800h, the direction flag clear:
// `lead` byte stores, `groups` 32-bit stores of `pattern`, `tail` byte
// stores. Returns the position after the last store.
PF_INLINE uint16_t vram_store_row(uint16_t pos, uint16_t lead, uint16_t groups, uint16_t tail,
                                  uint32_t pattern)
{
    uint32_t di = pos, cx;
    const uint32_t l = lead, g = groups, t = tail;
    asm volatile("movl %[l], %[cx]\n\trep stosb\n\t"
                 "movl %[g], %[cx]\n\trep stosl\n\t"
                 "movl %[t], %[cx]\n\trep stosb"
                 : [di] "+&D"(di), [cx] "=&c"(cx)
                 : [l] "rm"(l), [g] "rm"(g), [t] "rm"(t), "a"(pattern)
                 : "memory");
    return (uint16_t)di;
}

// `count` byte stores of `colour` down a column from `pos`, 640 bytes apart;
// after each step down a set bit 15 steps both bank registers (incb
// E000:0004 and E000:0006) and is cleared. Returns the position one row
// below the last store, or `pos` when count is 0.
PF_INLINE uint16_t vram_column(uint16_t pos, uint16_t count, uint8_t colour)
{
    uint32_t p = pos, cx = count;
    asm volatile("jcxz 9f\n"
                 "1:\n\t"
                 "movb %[c], %%fs:(%[p])\n\t"
                 "addw $640, %w[p]\n\t"
                 "js 3f\n\t"
                 "loop 1b\n\t"
                 "jmp 9f\n"
                 "3:\n\t"
                 "incb %%gs:4\n\t"
                 "incb %%gs:6\n\t"
                 "andw $0x7FFF, %w[p]\n\t"
                 "loop 1b\n"
                 "9:"
                 : [p] "+&r"(p), "+&c"(cx)
                 : [c] "q"(colour)
                 : "memory", "cc");
    return (uint16_t)p;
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
    asm volatile("pushw %%fs\n\tpushw $0\n\tpopw %%fs\n\t"
                 "movb %%fs:%1, %0\n\tpopw %%fs"
                 : "=q"(v) : "m"(PF_FAR8(off)));
    return v;
}
PF_INLINE void wrwork8(uint16_t off, uint8_t v)
{
    asm volatile("pushw %%fs\n\tpushw $0\n\tpopw %%fs\n\t"
                 "movb %1, %%fs:%0\n\tpopw %%fs"
                 : "=m"(PF_FAR8(off)) : "qi"(v));
}

PF_INLINE void outb(uint8_t v, uint16_t port)
{
    asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port));
}

// Processor flags: the caller's are kept, only the direction is changed.
// The value may live in a stack slot: popl computes an ESP-based address
// after its increment and pushl before its decrement, so both see the ESP
// that the compiler's offset was taken from.
PF_INLINE uint32_t flags_save()
{
    uint32_t f;
    asm volatile("pushfl\n\tpopl %0" : "=rm"(f));
    return f;
}
PF_INLINE void flags_restore(uint32_t f)
{
    asm volatile("pushl %0\n\tpopfl" : : "rm"(f) : "memory", "cc");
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

// Segment marks exist for the host's trace only; here they cost nothing.
PF_INLINE void trace_mark(uint16_t) {}

#else
// ---------------------------------------------------------------------------
// Host backend: every operation is a bus access of the simulated machine.
// ---------------------------------------------------------------------------
#include "../sim/machine.h"

extern pc98::Machine* host_machine;

PF_INLINE void set_video_segments() {}

PF_INLINE void vram_wr8(uint16_t pos, uint8_t v) { host_machine->vram_write(pos, 1, v); }
PF_INLINE void vram_wr32(uint16_t pos, uint32_t v) { host_machine->vram_write(pos, 4, v); }
PF_INLINE uint8_t vram_rd8(uint16_t pos) { return host_machine->vram_read8(pos); }
PF_INLINE uint16_t vram_stos8(uint16_t pos, uint8_t v, uint16_t count)
{
    return host_machine->stos(pos, 1, v, count);
}
PF_INLINE uint16_t vram_stos32(uint16_t pos, uint32_t v, uint16_t count)
{
    return host_machine->stos(pos, 4, v, count);
}

PF_INLINE void bank_wr16(uint16_t reg, uint16_t v) { host_machine->bank_write(reg, 2, v); }
PF_INLINE void bank_wr8(uint16_t reg, uint8_t v) { host_machine->bank_write(reg, 1, v); }
PF_INLINE uint16_t bank_rd16(uint16_t reg) { return host_machine->bank_read(reg, 2); }
// In-place steps are what the bus sees of incb/decb/addw: a read, then a write.
PF_INLINE void bank_inc8(uint16_t reg)
{
    host_machine->bank_write(reg, 1, (uint8_t)(host_machine->bank_read(reg, 1) + 1));
}
PF_INLINE void bank_dec8(uint16_t reg)
{
    host_machine->bank_write(reg, 1, (uint8_t)(host_machine->bank_read(reg, 1) - 1));
}
PF_INLINE void bank_add16(uint16_t reg, uint16_t v)
{
    host_machine->bank_write(reg, 2, (uint16_t)(host_machine->bank_read(reg, 2) + v));
}

PF_INLINE void vram_string_begin() {}
PF_INLINE void vram_string_end() {}

// The row loop of the DOS section, store for store.
template <int Lead, int Tail>
PF_INLINE void vram_fill_rows(uint16_t pos, uint16_t rows, uint16_t groups, uint32_t pattern)
{
    const uint16_t to_next = (uint16_t)(640 - Lead - Tail - 4 * groups);
    do {
        pos = host_machine->stos(pos, 1, (uint8_t)pattern, Lead);
        pos = host_machine->stos(pos, 4, pattern, groups);
        pos = host_machine->stos(pos, 1, (uint8_t)pattern, Tail);
        pos = (uint16_t)(pos + to_next);
        if ((int16_t)pos < 0) {
            bank_inc8(BANK_A);
            bank_inc8(BANK_B);
            pos &= 0x7FFF;
        }
    } while (--rows);
}

PF_INLINE uint32_t vram_offset(uint16_t x, uint16_t y) { return (uint32_t)y * 640u + x; }

// The row and column stores of the DOS section, store for store.
PF_INLINE uint16_t vram_store_row(uint16_t pos, uint16_t lead, uint16_t groups, uint16_t tail,
                                  uint32_t pattern)
{
    pos = host_machine->stos(pos, 1, (uint8_t)pattern, lead);
    pos = host_machine->stos(pos, 4, pattern, groups);
    return host_machine->stos(pos, 1, (uint8_t)pattern, tail);
}
PF_INLINE uint16_t vram_column(uint16_t pos, uint16_t count, uint8_t colour)
{
    for (; count; --count) {
        vram_wr8(pos, colour);
        pos = (uint16_t)(pos + 640);
        if ((int16_t)pos < 0) {
            bank_inc8(BANK_A);
            bank_inc8(BANK_B);
            pos &= 0x7FFF;
        }
    }
    return pos;
}

// The line walk of the DOS section, access for access.
template <int Straight, int Diagonal>
PF_INLINE void vram_line_walk(uint16_t pos, uint16_t major, uint16_t minor, int16_t error,
                              uint8_t colour)
{
    uint16_t left = major;
    do {
        vram_wr8(pos, colour);
        error += minor;
        const bool diagonal_move = error >= 0;
        if (diagonal_move) error -= major;
        pos = (uint16_t)(pos + (diagonal_move ? Diagonal : Straight));
        if ((int16_t)pos < 0) {
            if (!diagonal_move && Straight < 0) {
                bank_dec8(BANK_A);
                bank_dec8(BANK_B);
            } else {
                bank_inc8(BANK_A);
                bank_inc8(BANK_B);
            }
            pos &= 0x7FFF;
        }
    } while (--left);
}

PF_INLINE uint8_t rdwork8(uint16_t off) { return host_machine->work_read(off); }
PF_INLINE void wrwork8(uint16_t off, uint8_t v) { host_machine->work_write(off, v); }

PF_INLINE void outb(uint8_t v, uint16_t port) { host_machine->port_out(port, v); }

PF_INLINE uint32_t flags_save() { return host_machine->flags; }
PF_INLINE void flags_restore(uint32_t f) { host_machine->flags = f; }
PF_INLINE void cld() { host_machine->flags &= ~(uint32_t)FLAG_DF; }

// Ends the host run where DOS would end the process (function 4Ch, a break
// at the key wait, or a call the machine does not serve); sim/host_run.cpp.
[[noreturn]] void host_stop();

template <uint8_t Vector>
PF_INLINE void intcall(const biosregs& in, biosregs& out)
{
    pc98::Regs r = {in.ax, in.bx, in.cx, in.dx};
    if (host_machine->interrupt(Vector, r) != pc98::Machine::Run::Going)
        host_stop();
    out.ax = r.ax;
    out.bx = r.bx;
    out.cx = r.cx;
    out.dx = r.dx;
}

PF_INLINE void trace_mark(uint16_t id) { host_machine->mark(id); }

#endif
