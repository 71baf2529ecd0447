// Where a run's time goes, by function of the program's symbols: calls,
// instructions, core clocks and bus-wait clocks, each function's own (self)
// and with everything it calls (total), from the clock model's running
// totals at every block the emulator enters.
//
//     pc98::Profiler p(elf);              // the ELF the image was linked as
//     engine.set_profile(&p);             // run_com: EmuOptions::profile
//     engine.execute(...);
//     p.finish(engine.instructions(), clock);  // run_com does this itself
//     for (const pc98::ProfileRow& r : p.rows()) ...
//
// A call into a library image (call.h, CallOptions::profile) is profiled
// the same way, its caller's sequence the root under no symbol.
//
// A call is a near or far call to a function's first byte, or a jump there
// from another function (a tail call, counted as the caller's callee); a
// return goes back to the frame whose return address it reaches. Code in no
// function is "(no symbol)".
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "elf.h"

namespace pc98 {

struct ProfileCounts {
    uint64_t instructions = 0;
    uint64_t clocks = 0;    // core and bus wait together
    uint64_t bus_wait = 0;  // of clocks: waiting for the bus
    uint64_t core() const { return clocks - bus_wait; }
};

struct ProfileRow {
    std::string name;    // demangled, without its parameters ("fill_box")
    std::string symbol;  // as linked
    uint32_t address;    // of its first byte; 0 for "(no symbol)"
    uint64_t calls;
    ProfileCounts self, total;
};

class Profiler {
public:
    // The defined functions of `elf` (and its untyped code labels, such as a
    // start-up routine's) within the program's segment.
    explicit Profiler(const ElfFile& elf);
    ~Profiler();
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // The emulator's hook: a block of `size` bytes at `off`, `code` its bytes,
    // entered with `instructions` executed before it; the clocks from
    // `clock` (none: only instructions are counted). The first block after
    // construction, reset() or finish() is the root of a new run.
    void enter(uint16_t off, uint32_t size, const uint8_t* code, uint64_t instructions,
               const ClockCounter* clock);
    // The run has ended with `instructions` executed: the last block's share
    // is settled and every open frame closed. Rows add up over runs.
    void finish(uint64_t instructions, const ClockCounter* clock);
    // The same with the run's counts at its end given (`end.clocks` zero when
    // nothing was clocked).
    void finish(const ProfileCounts& end);
    // Forgets every run.
    void reset();

    // Functions that ran, by self clocks (self instructions when nothing
    // was clocked), most first.
    std::vector<ProfileRow> rows() const;
    // The runs' whole.
    ProfileCounts whole() const { return whole_; }
    bool clocked() const { return clocked_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ProfileCounts whole_;
    bool clocked_ = false;
};

struct ProfileHeading {
    const char* program;  // as the user named it
    const ClockConfig* clock;
    unsigned mhz;
};

// A table a user reads: the run, then a line a function, by self clocks.
void write_profile_text(std::FILE* f, const Profiler& p, const ProfileHeading& h);
// The table alone, of rows from anywhere (CallResult::profile, a call's):
// their self counts add up to the whole the shares are of. `clocked`: the
// rows hold clocks (the call was priced on a processor).
void write_profile_table(std::FILE* f, const std::vector<ProfileRow>& rows, bool clocked);

// The same as JSON: {"program", "cpu", "mhz", "vram_wait", "ram_wait", "instructions",
// "clocks", "bus_wait_clocks", "functions": [{"name", "symbol", "address",
// "calls", "clocks_a_call" (with all it calls; "instructions_a_call" when
// nothing was clocked), "self": {...}, "total": {...}}]}, each count set with
// "instructions", "clocks", "core_clocks", "bus_wait_clocks" and "share"
// (of the run's clocks, or its instructions when nothing was clocked).
void write_profile_json(std::FILE* f, const Profiler& p, const ProfileHeading& h);

}  // namespace pc98
