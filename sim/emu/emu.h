// The .COM process of the CPU-emulator runner: a real .COM loaded behind its
// PSP as DOS loads it and executed in real mode on the engine (engine.h),
// its DOS and BIOS calls served by pc98::Machine, so that the event trace is
// the one the host build of the same program yields.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "../machine/machine.h"
#include "../machine/observer.h"
#include "clock.h"

namespace pc98 {

class Profiler;

enum : uint32_t { COM_MAX_INSTRUCTIONS_DEFAULT = 2000000000u };

// A place in the program where it marks its trace (marks.h reads them): the
// machine is marked with `id` the first time the program reaches `offset`.
struct ComMark {
    uint16_t offset;  // in the program's segment
    uint16_t id;
};

struct EmuOptions {
    uint64_t max_instructions = COM_MAX_INSTRUCTIONS_DEFAULT;
    // Of wall-clock time; 0: no limit (the runner's --max-seconds sets one
    // only when asked).
    unsigned max_seconds = 0;
    WallClock wall_clock;            // what that limit reads (none: the system's steady clock)
    ClockConfig clock;               // the processor, its rate and the wait states priced
    TimeTick tick;                   // emulated time, as the clock model estimates it
    Profiler* profile = nullptr;     // where the time goes by function (profile.h)
    Observer* segments = nullptr;    // told of the counts at each segment's end (null: none)
    const ComMark* marks = nullptr;  // none: the run is not marked
    int mark_count = 0;
    bool check_access_counting = false;  // a test of the engine (Engine::check_access_counting)
};

enum class EmuStatus : uint8_t {
    Ran,          // the program ran; the machine's run state says how it ended
    BadProgram,   // empty or larger than a .COM may be: nothing ran
    Unavailable,  // the CPU emulator could not be set up: nothing ran
};

struct EmuResult {
    EmuStatus status;
    uint64_t instructions;     // executed; each iteration of a rep prefix counts once
    uint64_t clocks;           // estimated, at the processor of EmuOptions::clock
    uint64_t bus_wait_clocks;  // of them, the core's waits on its bus beyond the tables' price
    unsigned mhz;              // the rate they were estimated at
    uint64_t counts_checked;   // EmuOptions::check_access_counting: the accesses checked
    std::string message;       // why nothing ran
};

enum class ComLoad : uint8_t {
    Loaded,
    Unreadable,  // missing, or cannot be read
    Unfit,       // empty, or larger than a .COM may be
};

// Reads a .COM as DOS would take it; with a message in `error` unless
// Loaded. `buf` holds COM_MAX_SIZE + 1 bytes.
ComLoad load_com(const char* path, uint8_t* buf, size_t& size, std::string& error);

struct InterruptService;  // engine.h

// The machine's own services of int 18h, 20h and 21h handed to the engine's
// machine (a library's code under call: it sets no vector of its own).
const InterruptService& dos_and_bios();

// Loads the image behind a PSP at COM_SEGMENT:0000 and runs it from 0100h
// until it ends (int 20h, DOS function 00h or 4Ch, a return to the PSP), a
// break ends it, or it faults (the fault is the machine's error). A run that
// has not ended is a fault too.
EmuResult run_com(Machine& m, const uint8_t* image, size_t size, const EmuOptions& o);

}  // namespace pc98
