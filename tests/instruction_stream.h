// Streams of random instructions, every form the emulator runner's 386
// check accepts, for the tests that run them (the fuzz test, the bus's count
// of which instruction makes each access).
#pragma once

#include <stdint.h>

#include <vector>

#include "rng.h"
#include "sim/emu/decoder.h"
#include "sim/emu/i386.h"

namespace pc98test {

// Instructions the runner's 386 check accepts, from random bytes as the
// disassembler reads them: prefixes, one- and two-byte opcodes, every
// addressing form. A control transfer only as the stream's last instruction
// (the run would leave the stream), so that the whole stream is priced
// before it runs; its operands point into a data area at 8000h.
class StreamMaker {
public:
    std::vector<uint8_t> make(Rng& rng)
    {
        // mov bx, 8000h; mov si, 8100h; mov di, 8200h; mov bp, 8300h; xor ebx/esi/edi/ebp
        // high words: 32-bit addresses land there too
        std::vector<uint8_t> b = {0x66, 0x31, 0xDB, 0x66, 0x31, 0xF6, 0x66, 0x31,
                                  0xFF, 0x66, 0x31, 0xED, 0xBB, 0x00, 0x80, 0xBE,
                                  0x00, 0x81, 0xBF, 0x00, 0x82, 0xBD, 0x00, 0x83};
        const uint32_t count = 8 + rng.below(120);
        for (uint32_t i = 0; i < count; i++) add(b, rng, i + 1 == count);
        b.insert(b.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21});  // mov ax, 4C00h; int 21h
        return b;
    }

private:
    void add(std::vector<uint8_t>& b, Rng& rng, bool last)
    {
        static const uint8_t PREFIXES[] = {0x66, 0x67, 0xF3, 0xF2, 0x26,
                                           0x2E, 0x36, 0x3E, 0x64, 0x65};
        for (int tries = 0; tries < 200; tries++) {
            uint8_t raw[16];
            int n = 0;
            for (uint32_t k = rng.below(4) == 0 ? 1 + rng.below(2) : 0; k--;)
                raw[n++] = PREFIXES[rng.below(sizeof PREFIXES)];
            if (rng.below(3) == 0) raw[n++] = 0x0F;
            while (n < 16) raw[n++] = (uint8_t)rng.next();
            // Memory operands through the registers set above, not an absolute address.
            const uint8_t* p = raw;
            size_t left = sizeof raw;
            uint64_t at = 0x100;
            if (!dis_.ok() || !dis_.next(&p, &left, &at)) continue;
            const cs_insn& insn = *dis_.insn;
            if (pc98::i386_refuses(insn) || transfers(insn) != last) continue;
            if (!last && absolute_memory(insn)) continue;
            b.insert(b.end(), raw, raw + insn.size);
            return;
        }
        b.push_back(last ? 0xC3 : 0x90);  // ret (to the PSP's int 20h), or nop
    }
    bool transfers(const cs_insn& i) const
    {
        const cs_detail& d = *i.detail;
        for (uint8_t g = 0; g < d.groups_count; g++)
            if (d.groups[g] == X86_GRP_JUMP || d.groups[g] == X86_GRP_CALL ||
                d.groups[g] == X86_GRP_RET || d.groups[g] == X86_GRP_IRET ||
                d.groups[g] == X86_GRP_INT)
                return true;
        return i.id == X86_INS_HLT || i.id == X86_INS_BOUND;
    }
    bool absolute_memory(const cs_insn& i) const
    {
        const cs_x86& x = i.detail->x86;
        for (uint8_t k = 0; k < x.op_count; k++)
            if (x.operands[k].type == X86_OP_MEM && x.operands[k].mem.base == X86_REG_INVALID &&
                x.operands[k].mem.index == X86_REG_INVALID)
                return true;
        return false;
    }

    pc98::Decoder16 dis_;
};

}  // namespace pc98test
