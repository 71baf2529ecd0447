#include "clock.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "../../hw/memory_map.h"
#include "bus.h"
#include "clock_table.h"
#include "clock_form.h"
#include "decoder.h"
#include "format.h"

namespace pc98 {

namespace {

// A block's price: the fixed part once, and what its last instruction leaves
// to the run.
struct BlockCost {
    uint32_t size;                        // 0: not priced yet
    uint32_t clocks;                      // everything the run does not decide
    Flow end;                             // the last instruction's flow
    uint16_t not_taken;                   // Cond, Loop
    uint16_t taken;                       // Cond, Loop; Rep: one iteration
    int16_t rep_none;                     // Rep: a rep with no iteration, less its setup
    uint16_t last;                        // offset of the last instruction (a rep's own address)
    uint16_t fallthrough;                 // offset after the block
    uint8_t first_m;                      // the 386's m of the first instruction: its components
    uint8_t mispredict;                   // Pentium: clocks lost when the branch goes the other way
    bool plus_m;                          // the 386 adds the next instruction's m when it is taken
    uint16_t first_address, last_writes;  // the interlock across blocks (BlockPrice)
    uint32_t first_insn;                  // its instructions in Impl::insns
    uint16_t insn_count;
    // The blocks the run went on to from it, as block_at holds them (0: not
    // yet): the one after it, and the last one it jumped to, at `jumped_to`.
    uint32_t next_after, next_jumped;
    uint16_t jumped_to;
};

// An instruction of a block as the bus sees it: where it starts in the
// block's fixed price, and its bytes.
struct Insn {
    uint16_t offset;
    uint8_t size;
    uint32_t start;  // clocks into the block's fixed part
};

// The Pentium's branch-target buffer, by the branch's address: a two-bit
// history (0: not in the buffer) and the last target.
struct Btb {
    uint8_t history;
    uint16_t target;
};

}  // namespace

struct ClockCounter::Impl {
    Cpu cpu;
    Decoder16 dis;
    // The blocks side by side, found by their offset (1 + the index; 0:
    // none yet), so that the few a loop runs share the cache.
    std::unique_ptr<uint32_t[]> block_at{new uint32_t[SEGMENT_SIZE]()};
    std::vector<BlockCost> costs;
    std::unique_ptr<Btb[]> btb{new Btb[SEGMENT_SIZE]()};
    uint32_t prev = 0;  // the block that ran last, as block_at holds it
    uint32_t rep_iterations = 0;
    std::vector<Insn> insns;

    // The block running, as far as the bus has followed it.
    Bus bus;
    uint32_t block_first = 0;  // in insns
    uint16_t block_count = 0;
    uint16_t next = 0;       // its next instruction not yet started
    int started = -1;        // the one running
    uint64_t base = 0;       // the tables' clocks when the block began
    uint32_t span = 0;       // its fixed price
    uint64_t insn_time = 0;  // when the running instruction's next access may go

    Impl(Cpu c, const ClockConfig& cfg) : cpu(c), bus(c, cfg.vram_wait, cfg.ram_wait)
    {
        costs.reserve(1024);
    }

    bool cost(uint16_t off, uint32_t size, const uint8_t* code, BlockCost& b, std::string& error);
    // The block's instructions as the model prices them, into `forms`.
    bool decode(uint16_t off, uint32_t size, const uint8_t* code, Form* forms, int& count,
                std::string& error);
    // Each instruction's start in the block's fixed price, into insns.
    void place(const Form* forms, int count, uint16_t off, uint32_t size, uint32_t clocks);
    // What the block `p` that ran before left open, settled now that the
    // run went on at `off` (block `b`): its clocks added to `clocks`; `again`
    // when it is the same rep's next iteration, `refilled` when the Pentium
    // refetched after a misprediction.
    void settle(const BlockCost& p, const BlockCost& b, uint16_t off, uint64_t& clocks, bool& again,
                bool& refilled);
    // The Pentium's prediction of the branch ending `p`, which went to `off`
    // (`taken` or not): whether it was mispredicted; the buffer learns it.
    bool mispredicted(const BlockCost& p, uint16_t off, bool taken);
    // The block entered (a rep: this iteration), as the bus will follow it.
    void follow(const BlockCost& b, const BlockCost* prev, bool again, bool jumped, uint16_t off,
                uint64_t clocks, uint64_t stall);

    // Ticks from the run's start to `clock` clocks into the block's fixed part.
    uint64_t time_at(uint32_t clock, uint64_t stall) const
    {
        return TICKS_PER_CLOCK * (base + clock) + stall;
    }
    const Insn& insn_at(int k) const { return insns[block_first + k]; }
    uint32_t start_of(int k) const { return insn_at(k).start; }
    uint32_t end_of(int k) const { return k + 1 < block_count ? insn_at(k + 1).start : span; }
    // Instruction k starts: the 386 waits for its bytes.
    void begin(int k, uint64_t& stall)
    {
        if (cpu == Cpu::I386) {
            const uint64_t t = time_at(start_of(k), stall);
            stall += bus.fetch(t, insn_at(k).offset, insn_at(k).size) - t;
        }
        started = k;
        insn_time = time_at(start_of(k), stall);
    }
};

bool ClockCounter::Impl::decode(uint16_t off, uint32_t size, const uint8_t* code, Form* forms,
                                int& count, std::string& error)
{
    if (!dis.ok()) {
        error = "clock model: the disassembler cannot be opened";
        return false;
    }
    const uint8_t* p = code;
    size_t left = size;
    uint64_t pc = off;
    count = 0;
    while (left && count < MAX_BLOCK_FORMS && dis.next(&p, &left, &pc)) {
        Form& f = forms[count++];
        if (cpu == Cpu::None) {
            f = Form{};
            f.offset = (uint16_t)dis.insn->address;
            f.clocks = 1;
        } else if (!describe(dis.cs, *dis.insn, cpu, f, error)) {
            return false;
        }
    }
    if (!count || left) {
        error = format("clock model: cannot decode the block at %04X (%u bytes)", off, size);
        return false;
    }
    return true;
}

void ClockCounter::Impl::place(const Form* forms, int count, uint16_t off, uint32_t size,
                               uint32_t clocks)
{
    // The clocks of those before it, a Pentium pair issued together, scaled
    // to the block's price (which has its interlocks).
    const uint32_t first = (uint32_t)insns.size();
    uint64_t at = 0;
    for (int i = 0; i < count;) {
        const uint64_t one = price_block(cpu, forms + i, 1).clocks;
        const bool may_pair = cpu == Cpu::Pentium && i + 1 < count;
        const uint64_t two = may_pair ? price_block(cpu, forms + i, 2).clocks : 0;
        const bool pair = may_pair && two < one + price_block(cpu, forms + i + 1, 1).clocks;
        for (int j = i; j < i + (pair ? 2 : 1); j++) {
            const uint16_t end = (uint16_t)(j + 1 < count ? forms[j + 1].offset : off + size);
            insns.push_back(Insn{forms[j].offset, (uint8_t)(end - forms[j].offset), (uint32_t)at});
        }
        at += pair ? two : one;
        i += pair ? 2 : 1;
    }
    if (at && at != clocks)
        for (uint32_t k = first; k < insns.size(); k++)
            insns[k].start = (uint32_t)(insns[k].start * clocks / at);
}

bool ClockCounter::Impl::cost(uint16_t off, uint32_t size, const uint8_t* code, BlockCost& b,
                              std::string& error)
{
    Form forms[MAX_BLOCK_FORMS];
    int count = 0;
    if (!decode(off, size, code, forms, count, error)) return false;
    const BlockPrice price = price_block(cpu, forms, count);
    const Form& last = forms[count - 1];
    b = BlockCost{};
    b.first_insn = (uint32_t)insns.size();
    place(forms, count, off, size, price.clocks);
    b.insn_count = (uint16_t)count;
    b.size = size;
    b.clocks = price.clocks;
    b.end = last.flow;
    b.not_taken = last.not_taken;
    b.taken = last.taken;
    b.rep_none = last.rep_none;
    b.last = last.offset;
    b.fallthrough = (uint16_t)(off + size);
    b.first_m = forms[0].m;
    b.mispredict = price.mispredict;
    b.plus_m = cpu == Cpu::I386;
    b.first_address = price.first_address;
    b.last_writes = price.last_writes;
    return true;
}

bool ClockCounter::Impl::mispredicted(const BlockCost& p, uint16_t off, bool taken)
{
    Btb& h = btb[p.last];
    if (p.end == Flow::Cond) {
        // A branch not in the buffer is predicted not taken; a taken one
        // enters it strongly taken.
        const bool missed = (h.history >= 2) != taken;
        if (taken)
            h.history = (uint8_t)(h.history ? (h.history < 3 ? h.history + 1 : 3) : 3);
        else if (h.history)
            h.history--;
        return missed;
    }
    // A jump or return: predicted once in the buffer, to the target it went to last.
    const bool missed = !h.history || (p.end == Flow::Return && h.target != off);
    h.history = 3;
    h.target = off;
    return missed;
}

void ClockCounter::Impl::settle(const BlockCost& p, const BlockCost& b, uint16_t off,
                                uint64_t& clocks, bool& again, bool& refilled)
{
    const bool taken = off != p.fallthrough;
    switch (p.end) {
    case Flow::Plain: break;
    case Flow::Cond:
    case Flow::Loop:
        clocks += taken ? p.taken : p.not_taken;
        if (taken && p.plus_m) clocks += b.first_m;
        if (p.end == Flow::Cond && cpu == Cpu::Pentium) {
            refilled = mispredicted(p, off, taken);
            if (refilled) clocks += p.mispredict;
        }
        break;
    case Flow::Jump:
    case Flow::Return:
        if (p.plus_m) clocks += b.first_m;
        if (cpu == Cpu::Pentium) {
            refilled = mispredicted(p, off, true);
            if (refilled) clocks += p.mispredict;
        }
        break;
    case Flow::Rep:
        // Each iteration ends by going back to the instruction itself.
        if (off == p.last) {
            clocks += p.taken;
            rep_iterations++;
            again = true;
        } else {
            if (!rep_iterations) clocks += (uint64_t)(int64_t)p.rep_none;
            rep_iterations = 0;
        }
        break;
    }
}

void ClockCounter::Impl::follow(const BlockCost& b, const BlockCost* prev, bool again, bool jumped,
                                uint16_t off, uint64_t clocks, uint64_t stall)
{
    span = again ? prev->taken : b.clocks;
    base = clocks - span;
    block_first = b.first_insn;
    block_count = b.insn_count;
    next = 0;
    started = -1;
    if (again) {
        next = 1;
        started = 0;
        insn_time = time_at(0, stall);
    } else if (jumped && cpu == Cpu::I386) {
        bus.flush(time_at(0, stall), off, insn_at(0).size);
    }
}

ClockCounter::ClockCounter(const ClockConfig& c, const TimeTick& tick)
    : impl_(new Impl(c.cpu, c)),
      mhz_(c.mhz ? c.mhz : cpu_info(c.cpu).mhz),
      follows_bus_(c.cpu != Cpu::None),
      cached_below_(bus_kind(c.cpu).fetch ? 0u : (uint32_t)DEVICE_SPACE),
      reads_cached_(bus_kind(c.cpu).reads_cached),
      writes_cached_(!bus_kind(c.cpu).writes_through),
      tick_(tick)
{
    if (tick_.fn && !tick_.every_ns) tick_.fn = nullptr;
    if (tick_.fn) {
        next_tick_ns_ = tick_.every_ns;
        next_tick_clock_ = (next_tick_ns_ * mhz_ + 999) / 1000;
    }
}

ClockCounter::~ClockCounter() { delete impl_; }

bool ClockCounter::price(uint16_t off, uint32_t size, const uint8_t* code)
{
    Impl& im = *impl_;
    // The block, found where the one before went on to last (a loop's few
    // blocks), else by its offset.
    BlockCost* prev = im.prev ? &im.costs[im.prev - 1] : nullptr;
    uint32_t at = 0;
    if (prev)
        at = off == prev->fallthrough ? prev->next_after
             : off == prev->jumped_to ? prev->next_jumped
                                      : 0;
    if (!at) {
        uint32_t& found = im.block_at[off];
        if (!found) {
            im.costs.emplace_back();
            found = (uint32_t)im.costs.size();
            prev = im.prev ? &im.costs[im.prev - 1] : nullptr;  // the blocks may have moved
        }
        at = found;
        if (prev && off == prev->fallthrough) {
            prev->next_after = at;
        } else if (prev) {
            prev->jumped_to = off;
            prev->next_jumped = at;
        }
    }
    BlockCost& b = im.costs[at - 1];
    if (b.size != size && !im.cost(off, size, code, b, error_)) return false;
    if (im.cpu == Cpu::I386) finish();  // the block that ran, to its end

    // What the block that ran before left open is settled by where the run went.
    bool again = false;     // the same rep, one more iteration
    bool refilled = false;  // the Pentium refetched after a misprediction
    if (prev) im.settle(*prev, b, off, clocks_, again, refilled);
    // A jump, call or return is taken even to the next instruction.
    const bool jumped =
        prev && !again &&
        (prev->end == Flow::Jump || prev->end == Flow::Return || off != prev->fallthrough);
    block_start_ = clocks();
    if (!again) {
        // An address formed from a register written just before the block,
        // unless a misprediction's refill has passed the time.
        if (prev && !refilled && (prev->last_writes & b.first_address)) clocks_++;
        clocks_ += b.clocks;
    }
    if (im.cpu != Cpu::None) im.follow(b, prev, again, jumped, off, clocks_, stall_);
    im.prev = at;
    return true;
}

void ClockCounter::finish()
{
    Impl& im = *impl_;
    if (im.cpu == Cpu::I386)
        while (im.next < im.block_count) im.begin(im.next++, stall_);
}

void ClockCounter::bus_access(uint16_t ip, uint32_t address, unsigned size, bool write)
{
    Impl& im = *impl_;
    if (!im.block_count) return;
    int k = im.started;
    if (k < 0 || im.insn_at(k).offset != ip) {
        for (int j = im.next; j < im.block_count; j++)
            if (im.insn_at(j).offset == ip) {
                k = j;
                break;
            }
        if (k < 0) k = 0;
    }
    if (im.cpu == Cpu::I386) {
        while (im.next <= k) im.begin(im.next++, stall_);  // each fetches its bytes
    } else if (im.next <= k) {
        im.next = (uint16_t)(k + 1);  // the instructions before it start and end unseen
        im.begin(k, stall_);
    }
    uint64_t t = im.time_at(im.start_of(k), stall_);
    if (im.insn_time > t) t = im.insn_time;
    const Bus::Outcome o = im.bus.access(t, address, size, write);
    stall_ += o.wait;
    const uint64_t end = im.time_at(im.end_of(k), stall_);
    if (o.done > end) stall_ += o.done - end;
    im.insn_time = o.done > t + o.wait ? o.done : t + o.wait;
}

uint64_t ClockCounter::at_instruction(unsigned k) const
{
    const Impl& im = *impl_;
    if (im.cpu == Cpu::None) return block_start_ + k;  // a clock an instruction
    if (k >= im.block_count) return clocks();
    return im.base + im.start_of((int)k) + bus_wait_clocks();
}

void ClockCounter::idle(uint64_t clocks)
{
    clocks_ += clocks;
    block_start_ = this->clocks();
    if (tick_.fn && this->clocks() >= next_tick_clock_) fire_ticks();
}

void ClockCounter::interrupt()
{
    const ClockEntry* e = find_clock_entry("int", "i");
    const Cpu cpu = impl_->cpu;
    idle(cpu == Cpu::None ? 1 : timing(*e, cpu).c);  // None: a clock an instruction
}

void ClockCounter::fire_ticks()
{
    while (clocks() >= next_tick_clock_) {
        const uint64_t at = next_tick_ns_;
        next_tick_ns_ += tick_.every_ns;
        next_tick_clock_ = (next_tick_ns_ * mhz_ + 999) / 1000;
        tick_.fn(tick_.ctx, at);
    }
}

}  // namespace pc98
