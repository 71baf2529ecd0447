// The processor's bus as the clock model sees it: bus cycles at the bus's
// own clock, wait states on video memory (and the bank registers) and on
// main memory, the i486's and the Pentium's write buffers, the 386's code
// prefetch queue, and misaligned accesses split in two.
//
// Time is counted in ticks, half core clocks, so that the Pentium-90's bus
// clock (1.5 core clocks) is a whole number of them.
#pragma once

#include <stdint.h>

#include "../../hw/memory_map.h"
#include "clock.h"

namespace pc98 {

enum : unsigned { TICKS_PER_CLOCK = 2 };

// What each processor's bus is.
struct BusKind {
    unsigned bus_ticks;      // a bus clock: 386 1:1, i486 DX2 1:2, Pentium 2:3 (in ticks 2, 4, 3)
    unsigned write_buffers;  // writes posted before the core must wait (0: none)
    bool fetch;              // code comes over the bus through the prefetch queue (the 386)
    bool writes_through;     // main-memory writes go to the bus (the i486's write-through cache)
    bool reads_cached;       // main-memory reads hit the cache
    unsigned misaligned;     // core clocks an access across 4 bytes costs beside its bus cycles
    unsigned width;          // bytes a bus cycle moves: an access across such a boundary is two
};

const BusKind& bus_kind(Cpu cpu);

// Addresses at and above DEVICE_SPACE (hw/memory_map.h) are the video
// memory and the bank registers: uncached, with the video wait states.

class Bus {
public:
    Bus(Cpu cpu, unsigned vram_wait, unsigned ram_wait);

    // The outcome of an access issued at some time: the core waits `wait`
    // ticks before it can issue it (a full write buffer, a misalignment), and
    // the instruction cannot end before `done` (the data of a read; the 386's
    // bus unit taking a write, whose cycle then runs on without the core).
    struct Outcome {
        uint64_t wait;
        uint64_t done;
    };
    Outcome access(uint64_t t, uint32_t address, unsigned size, bool write);

    // The 386: an instruction at code offset `off` of `len` bytes starts at
    // `t`; the time its bytes are in the queue (t when they already are).
    uint64_t fetch(uint64_t t, uint32_t off, unsigned len);
    // A transfer taken at `t` empties the queue; its own price covered
    // fetching the target's first instruction (`len` bytes at `off`).
    void flush(uint64_t t, uint32_t off, unsigned len);

    enum { QUEUE = 16, MAX_BUFFERS = 4 };

private:
    void fetch_until(uint64_t t);  // the prefetcher's cycles that start before t
    void retire(uint64_t t);       // posted writes done by t leave the buffer

    const BusKind kind_;                 // a copy: read at every access
    uint64_t video_cycle_, ram_cycle_;   // one bus cycle, in ticks
    uint64_t free_ = 0;                  // the bus is busy until then
    uint64_t posted_[MAX_BUFFERS] = {};  // the posted writes' ends, oldest first
    unsigned head_ = 0, count_ = 0;
    int32_t queue_pos_ = -1;  // the 386: next code byte the core takes
    int32_t fetched_ = -1;    // and the end of the bytes fetched
};

// Inline: the clock model calls it at every access of a device.
inline void Bus::retire(uint64_t t)
{
    while (count_ && posted_[head_] <= t) {
        head_ = (head_ + 1) % MAX_BUFFERS;
        count_--;
    }
}

inline Bus::Outcome Bus::access(uint64_t t, uint32_t address, unsigned size, bool write)
{
    const bool video = address >= DEVICE_SPACE;
    const uint64_t cycle = video ? video_cycle_ : ram_cycle_;
    const bool across4 = (address & 3) + size > 4;
    const unsigned cycles = (address & (kind_.width - 1)) + size > kind_.width ? 2 : 1;
    Outcome o{across4 ? (uint64_t)kind_.misaligned * TICKS_PER_CLOCK : 0, 0};
    t += o.wait;
    if (!kind_.write_buffers) {
        // Every cycle in turn, after the code fetch under way.
        if (kind_.fetch) fetch_until(t);
        if (!video && !kind_.writes_through && (write || kind_.reads_cached)) {
            o.done = t;
            return o;
        }
        // The bus unit takes a write as its (last) cycle starts and the core
        // goes on; a read's data come at the end of its cycle.
        const uint64_t start = free_ > t ? free_ : t;
        free_ = start + cycles * cycle;
        o.done = write ? free_ - cycle : free_;
        return o;
    }
    if (!video && (write ? !kind_.writes_through : kind_.reads_cached)) {
        o.done = t;  // a cache hit: no bus
        return o;
    }
    if (!write) {
        // Uncached: the read waits for every posted write, in order.
        const uint64_t start = free_ > t ? free_ : t;
        count_ = 0;
        free_ = start + cycles * cycle;
        o.done = free_;
        return o;
    }
    for (unsigned i = 0; i < cycles; i++) {
        retire(t);
        if (count_ == kind_.write_buffers) {
            // Full: the core waits for the oldest to leave.
            const uint64_t oldest = posted_[head_];
            o.wait += oldest - t;
            t = oldest;
            retire(t);
        }
        const uint64_t start = free_ > t ? free_ : t;
        free_ = start + cycle;
        posted_[(head_ + count_++) % MAX_BUFFERS] = free_;
    }
    o.done = t;
    return o;
}

}  // namespace pc98
