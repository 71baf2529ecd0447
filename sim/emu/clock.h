// Estimated processor clocks of a run under the CPU emulator: each executed
// instruction's form priced from the processor's own timing table, each
// block's fixed part once, and at run time what only the run knows (a branch
// taken or not at the block's end, each iteration of a rep, wait states on
// video-memory and bank-register accesses). The figures assume cache hits
// and no stalls beyond the tables' own rules.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "../cpu/cpu.h"

namespace pc98 {

// Called each time emulated time crosses a multiple of every_ns, with that
// multiple. It may stop the run through the machine (a fault or a break).
struct EmuTick {
    void (*fn)(void* ctx, uint64_t emulated_ns) = nullptr;
    void* ctx = nullptr;
    uint64_t every_ns = 0;
};

// The run-time counter. The emulator calls enter() at every block it runs
// and wait() at every video-memory or bank-register access.
class ClockCounter {
public:
    ClockCounter(const ClockConfig& c, const EmuTick& tick);
    ~ClockCounter();
    ClockCounter(const ClockCounter&) = delete;
    ClockCounter& operator=(const ClockCounter&) = delete;

    // A block of `size` bytes at offset `off` of the program's segment,
    // `code` its bytes. False when an instruction form has no table entry
    // (error() names it): a fault of the run.
    bool enter(uint16_t off, uint32_t size, const uint8_t* code)
    {
        if (!price(off, size, code)) return false;
        if (tick_.fn && clocks_ >= next_tick_clock_) fire_ticks();
        return true;
    }
    void wait() { clocks_ += wait_; }

    uint64_t clocks() const { return clocks_; }
    uint64_t nanoseconds() const { return clocks_ * 1000 / mhz_; }
    unsigned mhz() const { return mhz_; }
    const char* error() const { return error_; }

private:
    bool price(uint16_t off, uint32_t size, const uint8_t* code);
    void fire_ticks();

    struct Impl;
    Impl* impl_;
    uint64_t clocks_ = 0;
    unsigned mhz_;
    unsigned wait_;
    EmuTick tick_;
    uint64_t next_tick_ns_ = 0;
    uint64_t next_tick_clock_ = 0;
    char error_[160] = "";
};

}  // namespace pc98
