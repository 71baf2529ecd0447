// One decoded instruction as the clock model prices it, and the price of a
// block of them on each processor (the Pentium's pairing included).
#pragma once

#include <capstone/capstone.h>

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "clock.h"
#include "clock_table.h"

namespace pc98 {

struct Form {
    uint16_t offset;  // in the program's segment
    uint16_t clocks;  // the fixed part, with this processor's own rules applied
    Flow flow = Flow::Plain;
    uint16_t taken, not_taken;  // Cond, Loop; Rep: `taken` an iteration
    int16_t rep_none;           // Rep: a rep with no iteration, less its setup
    Pair pair = Pair::NP;
    uint8_t prefixes;  // prefix bytes the i486 and the Pentium take a clock each for
    uint8_t m;         // the 386's components: bytes, a displacement and an immediate one each
    bool disp_imm;     // a displacement and an immediate (the Pentium pairs neither)
    bool stack;        // push or pop (the Pentium pairs them despite SP)
    uint16_t reads, writes, address;  // register families: read, written, forming the address
    uint16_t interlocking;            // of `writes`, those an address formed next waits for
};

enum { MAX_BLOCK_FORMS = 1024 };

// The row's clocks on `cpu`, one of the processors the table has.
inline const Timing& timing(const ClockEntry& e, Cpu cpu)
{
    return cpu == Cpu::I386 ? e.t386 : cpu == Cpu::I486 ? e.t486 : e.t586;
}

// Describes `insn` for `cpu` from its table row. False, with the form named
// in `err`, when the table has no row for it.
bool describe(csh cs, const cs_insn& insn, Cpu cpu, Form& f, std::string& error);

struct BlockPrice {
    uint32_t clocks;     // the block's fixed clocks
    uint8_t mispredict;  // Pentium: clocks a mispredicted branch at its end costs
    // For the interlock across blocks (i486, Pentium): registers forming the
    // addresses of the first instruction (Pentium: of the first clock), and
    // registers the last instruction (Pentium: the last clock) writes.
    uint16_t first_address, last_writes;
};

BlockPrice price_block(Cpu cpu, const Form* forms, int count);

}  // namespace pc98
