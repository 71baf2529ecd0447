#include "clock.h"

#include <capstone/capstone.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "clock_table.h"
#include "clock_form.h"

namespace pc98 {

namespace {

const uint32_t SEGMENT_SIZE = 0x10000;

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
    csh cs = 0;
    cs_insn* insn = nullptr;
    std::unique_ptr<BlockCost[]> blocks{new BlockCost[SEGMENT_SIZE]()};
    std::unique_ptr<Btb[]> btb{new Btb[SEGMENT_SIZE]()};
    BlockCost* prev = nullptr;  // the block that ran last
    uint32_t rep_iterations = 0;

    explicit Impl(Cpu c) : cpu(c)
    {
        if (cs_open(CS_ARCH_X86, CS_MODE_16, &cs) != CS_ERR_OK) return;
        cs_option(cs, CS_OPT_DETAIL, CS_OPT_ON);
        insn = cs_malloc(cs);
    }
    ~Impl()
    {
        if (insn) cs_free(insn, 1);
        if (cs) cs_close(&cs);
    }

    bool cost(uint16_t off, uint32_t size, const uint8_t* code, BlockCost& b, char* err, size_t n);
};

bool ClockCounter::Impl::cost(uint16_t off, uint32_t size, const uint8_t* code, BlockCost& b,
                              char* err, size_t n)
{
    if (!insn) {
        std::snprintf(err, n, "clock model: the disassembler cannot be opened");
        return false;
    }
    const uint8_t* p = code;
    size_t left = size;
    uint64_t pc = off;
    Form forms[MAX_BLOCK_FORMS];
    int count = 0;
    while (left && count < MAX_BLOCK_FORMS && cs_disasm_iter(cs, &p, &left, &pc, insn)) {
        Form& f = forms[count++];
        if (cpu == Cpu::None) {
            f = Form{};
            f.offset = (uint16_t)insn->address;
            f.clocks = 1;
        } else if (!describe(cs, *insn, cpu, f, err, n)) {
            return false;
        }
    }
    if (!count || left) {
        std::snprintf(err, n, "clock model: cannot decode the block at %04X (%u bytes)", off, size);
        return false;
    }
    BlockPrice price = price_block(cpu, forms, count);
    const Form& last = forms[count - 1];
    b = BlockCost{};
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

ClockCounter::ClockCounter(const ClockConfig& c, const EmuTick& tick)
    : impl_(new Impl(c.cpu)),
      mhz_(c.mhz ? c.mhz : cpu_info(c.cpu).mhz),
      wait_(c.vram_wait),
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
    BlockCost& b = im.blocks[off];
    if (b.size != size && !im.cost(off, size, code, b, error_, sizeof error_)) return false;

    // What the block that ran before left open is settled by where the run went.
    bool again = false;     // the same rep, one more iteration
    bool refilled = false;  // the Pentium refetched after a misprediction
    if (BlockCost* p = im.prev) {
        const bool taken = off != p->fallthrough;
        switch (p->end) {
        case Flow::Plain: break;
        case Flow::Cond:
        case Flow::Loop:
            clocks_ += taken ? p->taken : p->not_taken;
            if (taken && p->plus_m) clocks_ += b.first_m;
            if (p->end == Flow::Cond && im.cpu == Cpu::Pentium) {
                // A branch not in the buffer is predicted not taken; a taken
                // one enters it strongly taken.
                Btb& h = im.btb[p->last];
                refilled = (h.history >= 2) != taken;
                if (refilled) clocks_ += p->mispredict;
                if (taken)
                    h.history = (uint8_t)(h.history ? (h.history < 3 ? h.history + 1 : 3) : 3);
                else if (h.history)
                    h.history--;
            }
            break;
        case Flow::Jump:
        case Flow::Return:
            if (p->plus_m) clocks_ += b.first_m;
            if (im.cpu == Cpu::Pentium) {
                // Predicted once in the buffer, to the target it went to last.
                Btb& h = im.btb[p->last];
                refilled = !h.history || (p->end == Flow::Return && h.target != off);
                if (refilled) clocks_ += p->mispredict;
                h.history = 3;
                h.target = off;
            }
            break;
        case Flow::Rep:
            // Each iteration ends by going back to the instruction itself.
            if (off == p->last) {
                clocks_ += p->taken;
                im.rep_iterations++;
                again = true;
            } else {
                if (!im.rep_iterations) clocks_ += (uint64_t)(int64_t)p->rep_none;
                im.rep_iterations = 0;
            }
            break;
        }
    }
    block_start_ = clocks_;
    if (!again) {
        clocks_ += b.clocks;
        // An address formed from a register written just before the block,
        // unless a misprediction's refill has passed the time.
        if (im.prev && !refilled && (im.prev->last_writes & b.first_address)) clocks_++;
    }
    im.prev = &b;
    return true;
}

void ClockCounter::fire_ticks()
{
    while (clocks_ >= next_tick_clock_) {
        const uint64_t at = next_tick_ns_;
        next_tick_ns_ += tick_.every_ns;
        next_tick_clock_ = (next_tick_ns_ * mhz_ + 999) / 1000;
        tick_.fn(tick_.ctx, at);
    }
}

}  // namespace pc98
