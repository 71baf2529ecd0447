// The engine's blocks: each block the emulator enters is decoded the first
// time it runs (its instruction count, the 386's check of each instruction,
// the segments its accesses use, its bytes marked as code), then counted,
// priced and profiled every time, and the execution bounded by its limits.
#include <cstring>

#include "bus_calls.h"
#include "engine_impl.h"
#include "format.h"
#include "i386.h"
#include "profile.h"

namespace pc98 {

using namespace layout;
using Impl = Engine::Impl;

std::string Impl::not_decoded(uint16_t at) const
{
    return format("%02X %02X at %04X:%04X: not an instruction of the 386", memory[at],
                  memory[(uint16_t)(at + 1)], SEGMENT, at);
}

bool Impl::first_sight(uint16_t off, uint32_t size)
{
    const uint8_t* bytes = memory + off;
    size_t left = size;
    uint64_t pc = off;
    uint32_t n = 0;
    uint16_t far_ret = 0;
    uint32_t halt_end = 0;
    bool sets_flags = false;
    bool counted = true;
    uint16_t last_call = off;  // the offsets from here on lead to the next that makes calls
    while (left) {
        const uint16_t at = (uint16_t)pc;
        if (!dis.next(&bytes, &left, &pc)) {
            fault(not_decoded(at).c_str());
            return false;
        }
        n++;
        far_ret = dis.insn->id == X86_INS_RETF ? (uint16_t)(at + 1) : 0;
        halt_end = dis.insn->id == X86_INS_HLT ? (uint32_t)pc + 1 : 0;
        sets_flags |= dis.insn->id == X86_INS_POPFD || dis.insn->id == X86_INS_IRETD;
        insn[at].access = i386_access(*dis.insn);
        insn[at].calls = bus_calls(*dis.insn);
        counted &= insn[at].calls != BUS_CALLS_UNSURE;
        // The instructions since the last that made calls lead to this one.
        if (insn[at].calls)
            for (; last_call < at; last_call = (uint16_t)(last_call + 1))
                insn[last_call].next_call = at;
        if (const char* why = i386_refuses(*dis.insn, cpu)) {
            fault(format("%s%s%s at %04X:%04X: %s", dis.insn->mnemonic,
                         dis.insn->op_str[0] ? " " : "", dis.insn->op_str, SEGMENT, at, why)
                      .c_str());
            return false;
        }
    }
    for (uint32_t o = last_call; o < off + size; o++) insn[o].next_call = 0;  // none to the end
    // Its bytes are code that has run once it has run (settle_open_block).
    open_block = true;
    open_at = off;
    open_size = size;
    blocks[off].count = n ? n : 1;
    blocks[off].far_return = far_ret;
    blocks[off].halt_end = halt_end;
    blocks[off].sets_flags = sets_flags;
    blocks[off].counted = counted;
    return true;
}

void Impl::settle_open_block()
{
    if (!open_block) return;
    open_block = false;
    for (uint32_t i = 0; i < open_size && open_at + i < SEGMENT_SIZE; i++) code[open_at + i] = 1;
}

void Impl::mark_at(uint16_t offset, uint16_t id)
{
    unsigned before = 0;
    const uint8_t* bytes = memory + last_block;
    size_t left = offset >= last_block ? offset - last_block : 0;
    uint64_t pc = last_block;
    while (left && dis.next(&bytes, &left, &pc)) before++;
    const uint64_t all = instructions, priced = clocks;
    if (before < block_counted) {
        instructions -= block_counted - before;
        if (clock) clocks = clock->at_instruction(before);
    }
    m->mark(id);
    instructions = all;
    clocks = priced;
}

void Impl::freeze_flags()
{
    uint32_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    if (flags & frozen_flags) {
        flags &= ~frozen_flags;
        uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
    }
}

namespace {

// How far past an instruction the processor may have fetched before it
// runs: the 386's prefetch queue (16 bytes), the i486's (32); the Pentium
// sees a store into code it has fetched and fetches it again.
uint32_t prefetched_bytes(Cpu cpu)
{
    switch (cpu) {
    case Cpu::I486: return 32;
    case Cpu::Pentium: return 0;
    default: return 16;
    }
}

bool is_prefix(uint8_t b)
{
    switch (b) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3: return true;
    default: return false;
    }
}

// Whether the `n` bytes at `p` may start an untranslatable instruction
// (i386_untranslatable): a lock prefix among its prefixes, or FF with a
// register operand of /3 or /5. Only these are decoded to know.
bool may_be_untranslatable(const uint8_t* p, size_t n)
{
    size_t i = 0;
    bool lock = false;
    while (i < n && i < 14 && is_prefix(p[i])) lock |= p[i++] == 0xF0;
    if (lock) return true;
    if (i + 1 >= n || p[i] != 0xFF || (p[i + 1] & 0xC0) != 0xC0) return false;
    const unsigned reg = (p[i + 1] >> 3) & 7;
    return reg == 3 || reg == 5;
}

}  // namespace

void Impl::scan_untranslatable(uint32_t begin, uint32_t end, const uint8_t* bytes, uint32_t base,
                               uint32_t size)
{
    bool changed = false;
    for (uint32_t o = begin; o < end; o++) {
        const uint8_t* p = bytes + (o - base);
        size_t left = base + size - o;
        bool now = false;
        if (may_be_untranslatable(p, left)) {
            uint64_t pc = o;
            if (left > 15) left = 15;
            // The disassembler knows none of these either: the 386 check refuses them.
            now = !dis.next(&p, &left, &pc) || i386_untranslatable(*dis.insn);
        }
        if (now == (untranslatable.count((uint16_t)o) != 0)) continue;
        changed = true;
        if (now)
            untranslatable.insert((uint16_t)o);
        else
            untranslatable.erase((uint16_t)o);
    }
    if (changed) set_exits();
}

void Impl::set_exits()
{
    std::vector<uint64_t> exits;
    for (uint16_t o : untranslatable) exits.push_back(PROGRAM + o);
    uc_ctl_set_exits(uc, exits.data(), exits.size());
}

bool Impl::store_into_segment(uint16_t ip, uint32_t off, int size, uint32_t value)
{
    const uint32_t end = off + (uint32_t)size < SEGMENT_SIZE ? off + (uint32_t)size : SEGMENT_SIZE;
    const auto into_code_run = [&] {
        fault(format("write of %d bytes at %04X:%04X, into code that has run (near %s): "
                     "self-modifying code is not emulated",
                     size, SEGMENT, off, where().c_str())
                  .c_str());
        return false;
    };
    for (uint32_t a = off; a < end; a++)
        if (code[a]) return into_code_run();
    if (open_block && off < open_at + open_size && end > open_at) {
        // Into the block running for the first time: up to the storing
        // instruction it has run; just past it the processor has fetched it.
        const uint8_t* bytes = memory + ip;
        size_t left = SEGMENT_SIZE - ip < 16 ? SEGMENT_SIZE - ip : 16;
        uint64_t next = ip;
        if (!dis.next(&bytes, &left, &next)) next = ip + 1;
        if (off < next) return into_code_run();
        const uint32_t fetched = prefetched_bytes(cpu);
        if (off < next + fetched) {
            fault(format("write of %d bytes at %04X:%04X, into the %u bytes past the instruction "
                         "at %04X:%04X that the %s has fetched already: self-modifying code "
                         "this close is not emulated",
                         size, SEGMENT, off, fetched, SEGMENT, ip,
                         cpu == Cpu::I486 ? "i486" : "386")
                      .c_str());
            return false;
        }
        cut_open_block(ip, (uint16_t)next);
    }
    // The untranslatable instructions that the store makes or unmakes.
    bool worth = off && memory[off - 1] == 0xFF;  // a ModR/M byte rewritten
    for (int i = 0; i < size && !worth; i++) {
        const uint8_t b = (uint8_t)(value >> (8 * i));
        worth = b == 0xF0 || b == 0xFF;
    }
    const uint32_t from = off >= 14 ? off - 14 : 0;
    worth = worth || std::memchr(memory + from, 0xF0, off - from);
    if (!worth && !untranslatable.empty()) {
        const auto at = untranslatable.lower_bound((uint16_t)from);
        worth = at != untranslatable.end() && *at < end;
    }
    if (worth) {
        uint8_t window[14 + 4 + 15];
        const uint32_t to = end + 15 < SEGMENT_SIZE ? end + 15 : SEGMENT_SIZE;
        std::memcpy(window, memory + from, to - from);
        for (uint32_t a = off; a < end; a++) window[a - from] = (uint8_t)(value >> (8 * (a - off)));
        scan_untranslatable(from, end, window, from, to - from);
    }
    return true;
}

void Impl::cut_open_block(uint16_t ip, uint16_t next)
{
    // The emulator stops the store, translates it alone and runs it again,
    // then the rest of the block anew: both are counted as they run, so what
    // was counted of them with the block is taken back. What ran is code
    // that has run; the block is decoded anew when it is entered again.
    uint32_t ran = 0;
    const uint8_t* bytes = memory + open_at;
    size_t left = ip - open_at;
    uint64_t pc = open_at;
    while (left && dis.next(&bytes, &left, &pc)) ran++;
    if (block_counted > ran && instructions >= block_counted - ran)
        instructions -= block_counted - ran;
    for (uint32_t a = open_at; a < next; a++) code[a] = 1;
    for (uint32_t a = next; a < open_at + open_size && a < SEGMENT_SIZE; a++) insn[a].access = 0;
    blocks[open_at] = BlockCount{};
    far_return = 0;
    open_block = false;
    counting = false;
}

// Unicorn 2.0.1, with a memory-read hook, makes a far return set IP to its
// own linear address after the pop of IP, as it syncs the address for the
// hook on the pop of CS: the execution would go on at the new CS and that
// offset. Then the target is the IP just popped, still on the stack below SP.
bool Impl::lost_far_return()
{
    if (!far_return) return false;
    const uint16_t at = (uint16_t)(far_return - 1);
    far_return = 0;
    uint32_t eip = 0;
    uc_reg_read(uc, UC_X86_REG_EIP, &eip);
    if (eip != PROGRAM + at) return false;
    const uint8_t* bytes = memory + at;
    size_t left = SEGMENT_SIZE - at < 16 ? SEGMENT_SIZE - at : 16;
    uint64_t pc = at;
    if (!dis.next(&bytes, &left, &pc) || dis.insn->id != X86_INS_RETF) return false;
    const cs_x86& x = dis.insn->detail->x86;
    const unsigned slot = x.prefix[2] == 0x66 ? 4 : 2;  // the operand size
    const uint16_t popped =
        x.op_count && x.operands[0].type == X86_OP_IMM ? (uint16_t)x.operands[0].imm : 0;
    const uint16_t ss = reg16(UC_X86_REG_SS), sp = reg16(UC_X86_REG_SP);
    uint32_t ip = 0;
    const uint64_t top = ((uint64_t)ss << 4) + (uint16_t)(sp - 2 * slot - popped);
    if (uc_mem_read(uc, top, &ip, slot) != UC_ERR_OK) return false;
    resume = true;
    resume_ip = ip;
    return true;
}

uint8_t Impl::decode_access(uint16_t off)
{
    const uint8_t* bytes = memory + off;
    size_t left = SEGMENT_SIZE - off < 16 ? SEGMENT_SIZE - off : 16;
    uint64_t pc = off;
    if (!dis.next(&bytes, &left, &pc)) return SEG_ALL | ADDR32;
    return i386_access(*dis.insn);
}

uint32_t Impl::prefix_size(uint16_t off, uint32_t count)
{
    const uint8_t* bytes = memory + off;
    size_t left = SEGMENT_SIZE - off;
    uint64_t pc = off;
    for (uint32_t i = 0; i < count && dis.next(&bytes, &left, &pc); i++) {}
    return (uint32_t)(pc - off);
}

void Impl::code_in(uint16_t off, uint32_t size)
{
    for (uint32_t p = off / PAGE; p <= (off + size - 1) / PAGE && p < PAGES; p++) {
        code_pages |= (uint16_t)(1u << p);
        if (dropping >> p & 1) to_write |= (uint16_t)(1u << p);
    }
}

bool Impl::stop_for_pages(uint64_t address)
{
    if (!(to_drop | to_write)) return false;
    resume = true;
    resume_ip = (uint32_t)(address - ((uint64_t)reg16(UC_X86_REG_CS) << 4));
    uc_emu_stop(uc);
    return true;
}

void Impl::limit_reached()
{
    std::string what = format("the run did not end within %llu instructions",
                              (unsigned long long)max_instructions);
    // The usual cause in a program of one's own: a key loop still polling
    // after the keys it was given ran out.
    if (const uint32_t missed = m->keys_missed())
        what += format(
            "; since the last key it read it asked for one %u times and found none "
            "(give the keys it waits for with --key or --keys, or use --window)",
            missed);
    fault(what.c_str());
}

void Impl::forget_blocks(uint16_t begin, uint32_t end)
{
    for (uint32_t off = begin; off < end && off < SEGMENT_SIZE; off++) {
        blocks[off] = BlockCount{};
        code[off] = 0;
        insn[off].access = 0;
        insn[off].calls = 0;
        insn[off].next_call = 0;
    }
}

namespace {

// The block at `address` lies in the program's segment; else a fault.
bool in_segment(Impl& r, uint64_t address, uint32_t size)
{
    const uint64_t off = address - PROGRAM;
    if (address < PROGRAM || address >= PROGRAM + SEGMENT_SIZE) {
        r.fault(r.execution_outside(address).c_str());  // the memory above it, its data's
        return false;
    }
    if (off + size > SEGMENT_SIZE) {
        r.fault(
            format("execution past offset FFFFh of segment %04Xh (#GP on a 386)", SEGMENT).c_str());
        return false;
    }
    return true;
}

// How many of the block's `count` instructions run within the instruction
// limit: all of them, or (on the execution that re-enters the block with the
// emulator counting) those left; 0 when the block must not run as it stands.
uint32_t within_limit(Impl& r, uint64_t address, uint32_t count)
{
    if (r.instructions + count <= r.max_instructions) return count;
    const uint64_t left = r.max_instructions - r.instructions;
    if (!left) {
        r.limit_reached();  // before the block: none of it runs
        return 0;
    }
    if (r.at_limit) return (uint32_t)left;
    r.at_limit = true;
    r.resume = true;
    r.resume_ip = (uint32_t)(address - ((uint64_t)r.reg16(UC_X86_REG_CS) << 4));
    r.resume_count = left;
    uc_emu_stop(r.uc);
    return 0;
}

}  // namespace

[[gnu::noinline]] void Impl::over_time()
{
    if (max_seconds && wall_ns() > deadline)
        fault(format("the run did not end within %u second%s", max_seconds,
                     max_seconds == 1 ? "" : "s")
                  .c_str());
}

namespace {

// The wall clock looked at every 4096 blocks: often enough, and rarely.
void over_time_now_and_then(Impl& r)
{
    if (r.max_seconds && !(++r.blocks_run & 0xFFF)) r.over_time();
}

// The block's first `count` instructions, its first `bytes`, run (all of
// them but at the instruction limit): counted, priced and profiled, and the
// bus set to attribute their accesses.
inline void run_block(Impl& r, uint16_t off, const Impl::BlockCount& b, uint32_t count,
                      uint32_t bytes)
{
    r.far_return = count == b.count ? b.far_return : 0;
    r.flags_set = b.sets_flags && r.frozen_flags;
    r.instructions += count;
    r.block_counted = count;
    r.counting = b.counted;
    r.count_ip = off;
    r.count_made = 0;
    r.count_end = off + bytes;
    if (r.clock) {
        if (!r.clock->enter(off, bytes, r.memory + off)) return r.fault(r.clock->error().c_str());
        r.clocks = r.clock->clocks();
        r.check();  // a tick may have stopped the execution
    }
    if (r.profile) r.profile->enter(off, bytes, r.memory + off, r.instructions - count, r.clock);
    over_time_now_and_then(r);
}

// Counts the instructions of each block once, checks them against the 386
// then, marks their bytes as code that has run, and bounds the execution.
[[gnu::noinline]] void enter_block(Impl& r, uint64_t address, uint32_t size)
{
    r.counting = false;  // until the block is known
    if (r.far_return && r.lost_far_return()) {
        uc_emu_stop(r.uc);  // before the block: it is not the program's
        return;
    }
    if (r.service_page && address >= r.service_page && address < r.service_page + 0x400) {
        // The user's own code: served in place of the block, the execution
        // going on where the service leaves CS:IP.
        r.service.fn(r.service.ctx, *r.self, (uint8_t)((address - r.service_page) / 4));
        if (!r.resume && r.m->run() == Machine::Run::Going)
            r.fault("a service of the engine's user left no place to go on");
        r.check();
        r.over_time();
        return;
    }
    if (!in_segment(r, address, size)) return;
    const uint16_t off = (uint16_t)(address - PROGRAM);
    r.settle_open_block();  // the block before has run
    if (r.flags_set) {
        r.flags_set = false;
        r.freeze_flags();
    }
    if (r.take_request(off)) return;  // before the block: the handler first
    r.last_block = off;
    Impl::BlockCount& b = r.blocks[off];
    const bool first = b.size != size || !b.count;
    if (first) r.code_in(off, size);
    if (r.stop_for_pages(address)) return;
    if (first) {
        if (!r.first_sight(off, size)) return;
        b.size = size;
    }
    const uint32_t count = within_limit(r, address, b.count);
    if (!count) return;
    run_block(r, off, b, count, count == b.count ? size : r.prefix_size(off, count));
}

}  // namespace

namespace hooks {

// The block hook. A block seen before, whole within the segment and the
// instruction limit, with nothing left over from the block before it (a
// far return to check, the first run of a block to settle, the flags to
// hold) and no interrupt request due, takes the few steps of the common
// case here; every other, enter_block() whole.
void block(uc_engine*, uint64_t address, uint32_t size, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    const uint64_t at = address - PROGRAM;
    if (at < SEGMENT_SIZE && at + size <= SEGMENT_SIZE &&
        !(r.far_return | r.open_block | r.flags_set | r.at_limit | r.to_drop)) {
        const uint16_t off = (uint16_t)at;
        const Impl::BlockCount& b = r.blocks[off];
        const uint64_t due = r.m->irq_due_ns();
        if (b.size == size && b.count && r.instructions + b.count <= r.max_instructions &&
            (due == ~(uint64_t)0 || due > r.m->time_ns())) {
            r.last_block = off;
            return run_block(r, off, b, b.count, size);
        }
    }
    enter_block(r, address, size);
}

}  // namespace hooks

}  // namespace pc98
