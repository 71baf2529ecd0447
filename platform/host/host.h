// Host backend of platform/platform.h: every operation is a bus access of
// the simulated machine (sim/machine/machine.h), in the order the DOS code makes it.
// The processor is the backend's own: the flags (the direction flag is all
// the routines use) and string stores as loops of bus accesses.
#pragma once

#include <stdint.h>

#include "../../sim/machine/machine.h"

// The machine the backend drives, set by the runner (sim/host/host_run.h).
extern pc98::Machine* host_machine;
// The processor flags; 0002h at the start, as bit 1 always reads 1.
extern uint32_t host_flags;

PF_INLINE void set_video_segments() {}

PF_INLINE void vram_wr8(uint16_t pos, uint8_t v) { host_machine->vram_write(pos, 1, v); }
PF_INLINE uint8_t vram_rd8(uint16_t pos) { return host_machine->vram_read8(pos); }

// rep stosd: count stores, moving as the direction flag says.
PF_INLINE uint16_t vram_stos32(uint16_t pos, uint32_t v, uint16_t count)
{
    const uint16_t step = (host_flags & FLAG_DF) ? (uint16_t)-4 : (uint16_t)4;
    for (; count; --count) {
        host_machine->vram_write(pos, 4, v);
        pos = (uint16_t)(pos + step);
    }
    return pos;
}

PF_INLINE void vram_wr32(uint16_t pos, uint32_t v) { host_machine->vram_write(pos, 4, v); }
PF_INLINE uint32_t vram_rd32(uint16_t pos) { return host_machine->vram_read(pos, 4); }

// A buffer is the host's own memory; a dword is little-endian, as on the 386.
PF_INLINE uint8_t far_rd8(far_ptr p, uint16_t i) { return p[i]; }
PF_INLINE uint32_t far_rd32(far_ptr p, uint16_t i)
{
    return (uint32_t)p[i] | (uint32_t)p[i + 1] << 8 | (uint32_t)p[i + 2] << 16 |
           (uint32_t)p[i + 3] << 24;
}
PF_INLINE void far_wr8(far_ptr p, uint16_t i, uint8_t v) { p[i] = v; }
PF_INLINE void far_wr32(far_ptr p, uint16_t i, uint32_t v)
{
    for (int k = 0; k < 4; k++) p[i + k] = (uint8_t)(v >> (8 * k));
}
PF_INLINE far_ptr far_add(far_ptr p, uint32_t n) { return p + n; }

PF_INLINE void vram_string_begin() {}
PF_INLINE void vram_string_end() {}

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

PF_INLINE uint8_t rdwork8(uint16_t off) { return (uint8_t)host_machine->work_read(off); }
PF_INLINE void wrwork8(uint16_t off, uint8_t v) { host_machine->work_write(off, v); }

PF_INLINE void outb(uint8_t v, uint16_t port) { host_machine->port_out(port, v); }
PF_INLINE uint8_t inb(uint16_t port) { return host_machine->port_in(port); }

PF_INLINE void gfxreg_wr8(uint16_t off, uint8_t v) { host_machine->bank_write(off, 1, v); }
PF_INLINE uint8_t gfxreg_rd8(uint16_t off) { return (uint8_t)host_machine->bank_read(off, 1); }

PF_INLINE void set_text_segments() {}
PF_INLINE void text_wr16(uint16_t off, uint16_t v) { host_machine->text_write(off, 2, v); }
PF_INLINE void text_wr8(uint16_t off, uint8_t v) { host_machine->text_write(off, 1, v); }

PF_INLINE void cld() { host_flags &= ~(uint32_t)FLAG_DF; }

// The caller's flags around the work, as the DOS frame keeps them.
#define PF_KEEP_FLAGS2(routine, work)             \
    static void work(uint16_t, uint16_t);         \
    GFX_CALL void routine(uint16_t a, uint16_t b) \
    {                                             \
        const uint32_t caller_flags = host_flags; \
        work(a, b);                               \
        host_flags = caller_flags;                \
    }
#define PF_KEEP_FLAGS_N(routine, work, names, a, b, c, ...) \
    static void work(a, b, c, __VA_ARGS__);                 \
    GFX_CALL void routine(a, b, c, __VA_ARGS__)             \
    {                                                       \
        const uint32_t caller_flags = host_flags;           \
        work names;                                         \
        host_flags = caller_flags;                          \
    }                                                       \
    static void work(a, b, c, __VA_ARGS__)

// Ends the host run where DOS would end the process (function 4Ch, a break
// at the key wait, or a call the machine does not serve): calls the
// runner's handler, which does not return.
struct HostStop {
    void (*fn)(void* ctx);
    void* ctx;
};
extern HostStop host_stop_handler;
[[noreturn]] void host_stop();

template <uint8_t Vector>
PF_INLINE uint16_t intcall_flags(const biosregs& in, biosregs& out)
{
    pc98::Regs r = {in.ax, in.bx, in.cx, in.dx};
    if (host_machine->native_interrupt(Vector, r) != pc98::Machine::Run::Going) host_stop();
    out.ax = r.ax;
    out.bx = r.bx;
    out.cx = r.cx;
    out.dx = r.dx;
    return r.flags;
}

// The machine's call is the same either way: here the flags are only not
// handed back.
template <uint8_t Vector>
PF_INLINE void intcall(const biosregs& in, biosregs& out)
{
    intcall_flags<Vector>(in, out);
}

PF_INLINE void trace_mark(uint16_t id) { host_machine->mark(id); }
PF_INLINE void trace_mark_first(uint16_t id, bool first)
{
    if (first) host_machine->mark(id);
}
// The host build's runner names the segments itself.
#define trace_segment_names(...) static_assert(true, "")
