#include "bus.h"

namespace pc98 {

namespace {

// 386DX: the bus at the core's clock, no cache, code through the queue; a
// write is handed to the bus unit and the core goes on until it next needs
// the bus (no buffer beyond the cycle under way); a misaligned access is two
// bus cycles and nothing more.
// i486 DX2: a 33 MHz bus under a 66 MHz core, 4 write buffers, a
// write-through cache that every main-memory read hits; a misaligned access
// 3 clocks.
// Pentium-90: a 60 MHz bus under a 90 MHz core, 2 write buffers (one per
// pipe, leaving in program order), a 64-bit bus, main memory taken as held
// in the write-back cache; a misaligned access 3 clocks.
const BusKind NONE{TICKS_PER_CLOCK, 0, false, false, true, 0, 4};
const BusKind I386{TICKS_PER_CLOCK, 0, true, true, false, 0, 4};
const BusKind I486{2 * TICKS_PER_CLOCK, 4, false, true, true, 3, 4};
const BusKind PENTIUM{3 * TICKS_PER_CLOCK / 2, 2, false, false, true, 3, 8};

}  // namespace

const BusKind& bus_kind(Cpu cpu)
{
    switch (cpu) {
    case Cpu::I386: return I386;
    case Cpu::I486: return I486;
    case Cpu::Pentium: return PENTIUM;
    default: return NONE;
    }
}

Bus::Bus(Cpu cpu, unsigned vram_wait, unsigned ram_wait)
    : kind_(bus_kind(cpu)),
      // A memory cycle is 2 bus clocks and the wait states.
      video_cycle_((uint64_t)(2 + vram_wait) * kind_.bus_ticks),
      ram_cycle_((uint64_t)(2 + ram_wait) * kind_.bus_ticks)
{
}

void Bus::fetch_until(uint64_t t)
{
    if (fetched_ < 0) return;
    const uint64_t cycle = ram_cycle_;
    while (free_ < t && fetched_ - queue_pos_ <= QUEUE - 4) {
        free_ += cycle;
        fetched_ += 4;
    }
    if (free_ < t) free_ = t;  // the queue was full: the bus stood idle
}

uint64_t Bus::fetch(uint64_t t, uint32_t off, unsigned len)
{
    if (!kind_.fetch) return t;
    if (fetched_ < 0 || (int32_t)off < queue_pos_ || (int32_t)off > fetched_) {
        // Not where the queue was going (the run's start): as after a jump.
        flush(t, off, len);
    }
    fetch_until(t);
    const int32_t need = (int32_t)(off + len);
    uint64_t ready = t;
    while (fetched_ < need) {
        free_ += ram_cycle_;
        fetched_ += 4;
        ready = free_;
    }
    queue_pos_ = need;  // the bytes leave the queue as the instruction starts
    return ready;
}

void Bus::flush(uint64_t t, uint32_t off, unsigned len)
{
    queue_pos_ = (int32_t)off;
    fetched_ = (int32_t)((off + len + 3) & ~3u);
    if (free_ < t) free_ = t;
}

}  // namespace pc98
