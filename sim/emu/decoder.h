// The disassembler as the emulator's parts use it: 16-bit x86, one
// instruction at a time into a buffer of its own, with operand details
// unless asked without (they cost time the profile does not need).
#pragma once

#include <capstone/capstone.h>

#include <stddef.h>
#include <stdint.h>

namespace pc98 {

struct Decoder16 {
    csh cs = 0;
    cs_insn* insn = nullptr;  // null when the disassembler could not be opened

    explicit Decoder16(bool detail = true);
    ~Decoder16();
    Decoder16(const Decoder16&) = delete;
    Decoder16& operator=(const Decoder16&) = delete;

    bool ok() const { return insn != nullptr; }
    // The instruction at *code (of *left bytes, at address *pc) into insn,
    // the three moved past it; false when none decodes there.
    bool next(const uint8_t** code, size_t* left, uint64_t* pc)
    {
        return cs_disasm_iter(cs, code, left, pc, insn);
    }
};

}  // namespace pc98
