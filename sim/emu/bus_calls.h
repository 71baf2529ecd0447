// How many times the CPU emulator calls the engine's bus hook for one
// instruction, so that the engine knows which instruction makes an access by
// counting them, without asking the emulator for its IP at each (which costs
// as much as the rest of the hook's work). Only forms whose count is sure
// are given: each of their accesses is a load or store of the emulator's own
// translation, one call each, in program order, with the emulator's IP set
// to the instruction. A read that the emulator splits (a misaligned one of a
// device, one across a page of memory) calls again for its parts, which the
// bus knows by their addresses.
#pragma once

#include <capstone/capstone.h>

#include <stdint.h>

namespace pc98 {

// Not sure: the emulator makes the accesses in a helper of its own, without
// the IP (a far call, iret, bound, xchg, a lock prefix), or the form is one
// this table does not know. Then the bus asks the emulator.
enum : uint8_t { BUS_CALLS_UNSURE = 0xFF };

// The calls `insn` (decoded with details) makes: 0 for none, a rep's one
// iteration (each is a block of its own), or BUS_CALLS_UNSURE.
uint8_t bus_calls(const cs_insn& insn);

}  // namespace pc98
