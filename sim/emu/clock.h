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

namespace pc98 {

enum class Cpu : uint8_t { None, I386, I486, Pentium };

struct CpuInfo {
    const char* name;  // as --cpu takes it
    Cpu cpu;
    unsigned mhz;       // the rate when none is given
    const char* label;  // for reports
};

// None prices every executed instruction at one clock.
inline constexpr CpuInfo CPUS[] = {
    {"none", Cpu::None, 25, "one clock an instruction"},
    {"386", Cpu::I386, 25, "386DX"},
    {"486", Cpu::I486, 66, "486DX2"},
    {"pentium", Cpu::Pentium, 90, "Pentium"},
};

inline const CpuInfo* cpu_by_name(const char* name)
{
    for (const CpuInfo& c : CPUS)
        if (!strcmp(c.name, name)) return &c;
    return nullptr;
}

inline const CpuInfo& cpu_info(Cpu cpu)
{
    for (const CpuInfo& c : CPUS)
        if (c.cpu == cpu) return c;
    return CPUS[0];
}

// Called each time emulated time crosses a multiple of every_ns, with that
// multiple. It may stop the run through the machine (a fault or a break).
struct EmuTick {
    void (*fn)(void* ctx, uint64_t emulated_ns) = nullptr;
    void* ctx = nullptr;
    uint64_t every_ns = 0;
};

struct ClockConfig {
    Cpu cpu = Cpu::None;
    unsigned mhz = 0;        // 0: the processor's usual rate (CPUS)
    unsigned vram_wait = 0;  // wait states on each video-memory and bank-register access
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
