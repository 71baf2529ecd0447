#include "clock_form.h"

#include <cstring>

#include "format.h"

namespace pc98 {

namespace {

// AL, AX and EAX are one family: the processors track whole registers.
int family(unsigned reg)
{
    switch (reg) {
    case X86_REG_AL:
    case X86_REG_AH:
    case X86_REG_AX:
    case X86_REG_EAX: return 0;
    case X86_REG_CL:
    case X86_REG_CH:
    case X86_REG_CX:
    case X86_REG_ECX: return 1;
    case X86_REG_DL:
    case X86_REG_DH:
    case X86_REG_DX:
    case X86_REG_EDX: return 2;
    case X86_REG_BL:
    case X86_REG_BH:
    case X86_REG_BX:
    case X86_REG_EBX: return 3;
    case X86_REG_SP:
    case X86_REG_ESP: return 4;
    case X86_REG_BP:
    case X86_REG_EBP: return 5;
    case X86_REG_SI:
    case X86_REG_ESI: return 6;
    case X86_REG_DI:
    case X86_REG_EDI: return 7;
    case X86_REG_ES: return 8;
    case X86_REG_CS: return 9;
    case X86_REG_SS: return 10;
    case X86_REG_DS: return 11;
    case X86_REG_FS: return 12;
    case X86_REG_GS: return 13;
    default: return -1;  // flags, IP: no dependency the model tracks
    }
}

uint16_t bit(unsigned reg)
{
    const int f = family(reg);
    return f < 0 ? 0 : (uint16_t)(1u << f);
}

bool segment_register(unsigned reg)
{
    return reg == X86_REG_ES || reg == X86_REG_CS || reg == X86_REG_SS || reg == X86_REG_DS ||
           reg == X86_REG_FS || reg == X86_REG_GS;
}

bool string_op(unsigned id)
{
    switch (id) {
    case X86_INS_STOSB:
    case X86_INS_STOSW:
    case X86_INS_STOSD:
    case X86_INS_MOVSB:
    case X86_INS_MOVSW:
    case X86_INS_MOVSD:
    case X86_INS_LODSB:
    case X86_INS_LODSW:
    case X86_INS_LODSD:
    case X86_INS_SCASB:
    case X86_INS_SCASW:
    case X86_INS_SCASD:
    case X86_INS_CMPSB:
    case X86_INS_CMPSW:
    case X86_INS_CMPSD: return true;
    default: return false;
    }
}

unsigned ceil_log2(uint64_t v)
{
    unsigned n = 0;
    while (n < 64 && (1ull << n) < v) n++;
    return n;
}

// enter imm16, level: 386 10, 12, 15 + 4(L - 1); i486 14, 17, 17 + 3L;
// Pentium 11, 15, 15 + 2L.
// Level 0 is the table's figure.
unsigned enter_clocks(Cpu cpu, unsigned level, unsigned level0)
{
    if (!level) return level0;
    if (cpu == Cpu::I386) return level == 1 ? 12 : 15 + 4 * (level - 1);
    if (cpu == Cpu::I486) return level == 1 ? 17 : 17 + 3 * level;
    return level == 1 ? 15 : 15 + 2 * level;
}

// The instruction's form as the timing table names it: its name (with a
// rep prefix), and its operands' kinds ("rm", "ri", "m1" for a shift by 1);
// the registers forming its address into `f`, and whether two of them do.
struct FormKey {
    std::string name;  // with a rep prefix
    char shape[8];     // an operand kind a character, at most 4, and the end
    bool rep;
    bool two_regs;
};

FormKey form_key(csh cs, const cs_insn& insn, Form& f)
{
    const cs_x86& x = insn.detail->x86;
    FormKey key{};
    const bool string = string_op(insn.id);
    key.rep = string && (x.prefix[0] == X86_PREFIX_REP || x.prefix[0] == X86_PREFIX_REPNE);
    key.name = std::string(key.rep ? (x.prefix[0] == X86_PREFIX_REP ? "rep " : "repne ") : "") +
               cs_insn_name(cs, insn.id);
    if (string) return key;
    int k = 0;
    for (int i = 0; i < x.op_count && k < 4; i++) {
        const cs_x86_op& op = x.operands[i];
        if (op.type == X86_OP_REG)
            key.shape[k++] = segment_register(op.reg) ? 's' : 'r';
        else if (op.type == X86_OP_IMM)
            key.shape[k++] = 'i';
        else if (op.type == X86_OP_MEM) {
            key.shape[k++] = 'm';
            key.two_regs = op.mem.base != X86_REG_INVALID && op.mem.index != X86_REG_INVALID;
            f.address |= (uint16_t)(bit(op.mem.base) | bit(op.mem.index));
        }
    }
    key.shape[k] = 0;
    // Shifts by 1 have their own opcodes and timings.
    if ((x.opcode[0] == 0xD0 || x.opcode[0] == 0xD1) && k >= 1) {
        key.shape[1] = '1';
        key.shape[2] = 0;
    }
    return key;
}

std::string no_timing(const cs_insn& insn, Cpu cpu, const FormKey& key)
{
    std::string bytes;
    for (int i = 0; i < insn.size && i < 16; i++)
        bytes += format("%s%02X", i ? " " : "", insn.bytes[i]);
    return format("clock model: no %s timing for '%s' with operands '%s' (%s %s; bytes %s) at %04X",
                  cpu_info(cpu).label, key.name.c_str(), key.shape, insn.mnemonic, insn.op_str,
                  bytes.c_str(), (unsigned)insn.address);
}

// What the processor decodes beside the opcode: its prefix bytes (a rep
// belongs to its string instruction's timing), the 386's components, and
// the registers read and written.
void decode_parts(csh cs, const cs_insn& insn, bool rep, Form& f)
{
    for (int i = 0; i < insn.size; i++) {
        const uint8_t b = insn.bytes[i];
        const bool seg = b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65;
        if (seg || b == 0x66 || b == 0x67 || b == 0xF0)
            f.prefixes++;
        else if (b == 0xF2 || b == 0xF3)
            f.prefixes += rep ? 0 : 1;
        else
            break;
    }
    const cs_x86_encoding& enc = insn.detail->x86.encoding;
    f.m = (uint8_t)(insn.size - enc.disp_size - enc.imm_size + (enc.disp_size ? 1 : 0) +
                    (enc.imm_size ? 1 : 0));
    f.disp_imm = enc.disp_size && enc.imm_size;
    f.stack = insn.id == X86_INS_PUSH || insn.id == X86_INS_POP;
    cs_regs reads, writes;
    uint8_t nr = 0, nw = 0;
    if (cs_regs_access(cs, &insn, reads, &nr, writes, &nw) == CS_ERR_OK) {
        for (int i = 0; i < nr; i++) f.reads |= bit(reads[i]);
        for (int i = 0; i < nw; i++) f.writes |= bit(writes[i]);
    }
}

// The row's clocks for this instruction, where the row's figure depends on
// its operands: a multiplier's size, a divisor's, a bit scan's, enter's level.
unsigned row_clocks(const ClockEntry& e, const Timing& t, Cpu cpu, const cs_x86& x)
{
    const unsigned size = x.op_count ? x.operands[0].size : 2;
    if (e.flags & EARLY_OUT) {
        if (cpu == Cpu::Pentium) return size <= 2 ? 11 : 10;
        // The multiplier is the immediate when there is one; otherwise the
        // run decides it, and the model takes the most its size allows.
        unsigned bits = size * 8;
        if (x.op_count == 3 && x.operands[2].type == X86_OP_IMM) {
            const int64_t v = x.operands[2].imm;
            bits = ceil_log2((uint64_t)(v < 0 ? -v : v));
        }
        return t.c + (bits > 3 ? bits : 3);
    }
    if (e.flags & DIVIDE) return t.c - (size == 1 ? 24 : size == 2 ? 16 : 0);
    if (e.flags & BIT_SCAN) return cpu == Cpu::I386 && size == 2 ? t.c - 3 * 16 : t.c;
    if (e.flags & ENTER)
        return enter_clocks(cpu, x.op_count == 2 ? (unsigned)x.operands[1].imm & 31 : 0, t.c);
    return t.c;
}

// The fixed part and what the run decides, by how the instruction hands on
// control.
void set_flow(Form& f, const Timing& t, Cpu cpu, unsigned clocks)
{
    switch (f.flow) {
    case Flow::Plain:
    case Flow::Jump:
    case Flow::Return: f.clocks = (uint16_t)clocks; break;
    case Flow::Cond:
        // The Pentium's branch is priced in its pipe; a misprediction is the run's.
        f.clocks = cpu == Cpu::Pentium ? (uint16_t)t.c : 0;
        f.not_taken = cpu == Cpu::Pentium ? 0 : t.c;
        f.taken = cpu == Cpu::Pentium ? 0 : t.t;
        break;
    case Flow::Loop:
        f.clocks = 0;
        f.not_taken = t.c;
        f.taken = t.t;
        break;
    case Flow::Rep:
        f.clocks = t.c;
        f.taken = t.t;
        f.rep_none = (int16_t)(t.z - t.c);
        break;
    }
}

}  // namespace

bool describe(csh cs, const cs_insn& insn, Cpu cpu, Form& f, std::string& error)
{
    const cs_x86& x = insn.detail->x86;
    f = Form{};
    f.offset = (uint16_t)insn.address;
    const FormKey key = form_key(cs, insn, f);
    const ClockEntry* e = find_clock_entry(key.name.c_str(), key.shape);
    if (!e) {
        error = no_timing(insn, cpu, key);
        return false;
    }
    decode_parts(cs, insn, key.rep, f);
    f.interlocking = f.writes;
    if (cpu == Cpu::Pentium && (insn.id == X86_INS_PUSH || insn.id == X86_INS_POP ||
                                insn.id == X86_INS_CALL || insn.id == X86_INS_RET)) {
        // The Pentium predicts SP across push, pop, call and ret: their own
        // step of it interlocks no address (ret's immediate does), and their
        // implicit address through it waits for SP written by another
        // instruction in the clock before.
        f.address |= bit(X86_REG_SP);
        if (!(insn.id == X86_INS_RET && x.op_count)) f.interlocking &= (uint16_t)~bit(X86_REG_SP);
    }
    const Timing& t = timing(*e, cpu);
    f.flow = e->flow;
    f.pair = e->pair;
    if (e->pair == Pair::UV && insn.id == X86_INS_TEST &&
        (x.opcode[0] == 0xF6 || x.opcode[0] == 0xF7))
        f.pair = Pair::NP;  // test with an immediate pairs only in its accumulator form
    set_flow(f, t, cpu, row_clocks(*e, t, cpu, x));
    // The 386 adds a clock for an effective address of two registers; the
    // i486 that, and a clock for each prefix.
    if (cpu == Cpu::I386 && key.two_regs) f.clocks++;
    if (cpu == Cpu::I486) f.clocks = (uint16_t)(f.clocks + (key.two_regs ? 1 : 0) + f.prefixes);
    return true;
}

BlockPrice price_block(Cpu cpu, const Form* forms, int count)
{
    BlockPrice p{0, 3, 0, 0};
    if (cpu != Cpu::Pentium) {
        for (int i = 0; i < count; i++) {
            p.clocks += forms[i].clocks;
            // i486: an address formed from a register the instruction before wrote.
            if (cpu == Cpu::I486 && i && (forms[i].address & forms[i - 1].interlocking)) p.clocks++;
        }
        if (cpu == Cpu::I486) {
            p.first_address = forms[0].address;
            p.last_writes = forms[count - 1].interlocking;
        }
        return p;
    }
    // The Pentium issues two instructions in a clock when the first may go to
    // the U pipe and the second to the V pipe, the second has no prefix,
    // neither has both a displacement and an immediate, and the second neither
    // reads nor writes a register the first writes (SP between pushes and
    // pops excepted). Each prefix takes a clock of its own; an address formed
    // from a register written in the clock before costs one more (SP as a
    // stack operation steps it excepted, describe).
    uint16_t written_before = 0;
    for (int i = 0; i < count;) {
        const Form& a = forms[i];
        const bool u = a.pair == Pair::UV || a.pair == Pair::PU;
        bool paired = false;
        if (u && i + 1 < count && !a.disp_imm) {
            const Form& b = forms[i + 1];
            uint16_t dep = a.writes;
            if (a.stack && b.stack) dep = (uint16_t)(dep & ~(1u << 4));
            paired = (b.pair == Pair::UV || b.pair == Pair::PV) && !b.prefixes && !b.disp_imm &&
                     !(b.reads & dep) && !(b.writes & dep);
        }
        p.clocks += a.prefixes;
        if (paired) {
            const Form& b = forms[i + 1];
            if (!i) p.first_address = (uint16_t)(a.address | b.address);
            if ((a.address | b.address) & written_before) p.clocks++;
            p.clocks += a.clocks > b.clocks ? a.clocks : b.clocks;
            written_before = (uint16_t)(a.interlocking | b.interlocking);
            if (i + 2 == count) p.mispredict = 4;  // the branch went down the V pipe
            i += 2;
        } else {
            if (!i) p.first_address = a.address;
            if (a.address & written_before) p.clocks++;
            p.clocks += a.clocks;
            written_before = a.interlocking;
            i++;
        }
    }
    p.last_writes = written_before;
    return p;
}

}  // namespace pc98
