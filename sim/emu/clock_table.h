// The processors' timing tables: one row per instruction form (the
// instruction as the disassembler names it, and its operand kinds), with the
// clocks the 80386, i486 and Pentium manuals give for it in real mode.
#pragma once

#include <stdint.h>

namespace pc98 {

// How an instruction's time depends on the run.
enum class Flow : uint8_t {
    Plain,   // fixed
    Cond,    // a conditional branch: `c` not taken, `t` taken
    Loop,    // loop or jcxz: as Cond, never predicted on the Pentium
    Jump,    // a direct jump or call: always taken
    Return,  // ret, or an indirect jump or call: always taken, target from the run
    Rep,     // a repeated string instruction: `c` + `t` an iteration, `z` for none
};

// Pentium pairing classes: not pairable, either pipe, U only, V only.
enum class Pair : uint8_t { NP, UV, PU, PV };

enum : uint8_t {
    EARLY_OUT = 1,  // multiply: c + max(ceil(log2 |multiplier|), 3) on the 386 and i486
    DIVIDE = 2,     // divide: c for 32-bit operands, by size in the table's own rule
    BIT_SCAN = 4,   // bsf, bsr: c for 32-bit operands; the 386's 10 + 3n by size
    ENTER = 8,      // enter: c for nesting level 0, the level's own clocks by the model
};

struct Timing {
    uint16_t c;  // clocks; not taken; setup of a rep
    uint16_t t;  // taken; one iteration of a rep
    uint16_t z;  // a rep with a count of zero
};

struct ClockEntry {
    const char* name;   // as the disassembler names it ("add", "stosd", "jne")
    const char* shape;  // operand kinds in order: r register, s segment register,
                        // m memory, i immediate, 1 the shift count 1; "" none
    Flow flow;
    Timing t386, t486, t586;
    Pair pair;
    uint8_t flags;
};

// The row for an instruction form, or nullptr.
const ClockEntry* find_clock_entry(const char* name, const char* shape);

}  // namespace pc98
