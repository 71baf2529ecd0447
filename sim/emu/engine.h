// The CPU emulator set up on the machine, shared by run_com and DosLibrary:
// one 64 KB segment of memory at COM_SEGMENT, the work area, the windows and
// the bank registers served by pc98::Machine from bus callbacks, software
// interrupts 18h and 21h handed to the machine, and the instructions counted
// block by block. Everything else stays unmapped, so any other access, and
// any exception, stops the run with a fault on the machine.
#pragma once

#include <capstone/capstone.h>
#include <unicorn/unicorn.h>

#include <stddef.h>
#include <stdint.h>

#include <chrono>

#include "../machine/machine.h"
#include "clock.h"

namespace pc98 {

class Engine {
public:
    Engine() = default;
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Maps `segment` (SEGMENT_SIZE bytes, kept by the caller) at COM_SEGMENT:0000
    // with its first `read_only` bytes (a multiple of 4 KB) not writable, maps
    // the devices and adds the hooks. false with a message.
    bool open(uint8_t* segment, uint32_t read_only, char* msg, size_t msg_size);

    // Runs from COM_SEGMENT:ip until the machine stops the run, a fault, or
    // (when `until` is set) the first instruction at COM_SEGMENT:until.
    uc_err run(uint16_t ip, int32_t until = -1);

    // CS:IP as text, "1000:0100".
    void where(char* out, size_t n) const;
    // Stops the run with a fault on the machine (the first one is kept).
    void fault(const char* what);
    // Stops the run when the machine has stopped it.
    void check();

    enum : uint32_t { SEGMENT_SIZE = 0x10000 };

    Machine* m = nullptr;           // served by the bus callbacks
    ClockCounter* clock = nullptr;  // the clock model, when one prices the run
    uc_engine* uc = nullptr;
    csh cs = 0;
    uint8_t* memory = nullptr;  // the segment
    uint32_t read_only = 0;
    uint64_t instructions = 0;      // executed since the counter was last set
    uint64_t max_instructions = 0;  // a fault past this
    unsigned max_seconds = 0;       // and past this wall-clock time of a run (0: none)
    std::chrono::steady_clock::time_point deadline;
    uint32_t blocks_run = 0;
    uint16_t last_block = 0;  // the offset of the block entered last
    bool broken = false;      // Unicorn aborted: never entered again

    // What bus() read of a device, for the emulator's callbacks to hand back.
    uint64_t read_at = 0;
    unsigned read_size = 0;
    uint32_t read_value = 0;
    unsigned read_parts = 0;  // the emulator's aligned parts of it still to come
    uint64_t read_part_at = 0;

    // Decodes a block run for the first time: its count, its instructions'
    // access sets, the 386's check, its bytes marked as code. false on a fault.
    bool first_sight(uint16_t off, uint32_t size);
    uint8_t decode_access(uint16_t off);

    struct BlockCount {
        uint32_t size;
        uint32_t count;
    };
    BlockCount* blocks = nullptr;  // by offset in the segment
    uint8_t* code = nullptr;       // by offset: 1 where a block that has run lies
    uint8_t* access = nullptr;     // by offset of an instruction: i386_access(), 0 unknown
    cs_insn* insn = nullptr;
};

}  // namespace pc98
