#include "clock.h"

#include <capstone/capstone.h>

#include <cstdio>
#include <memory>

namespace pc98 {

namespace {

const uint32_t SEGMENT_SIZE = 0x10000;

struct BlockCost {
    uint32_t size;    // 0: not priced yet
    uint32_t clocks;  // the fixed part
};

}  // namespace

struct ClockCounter::Impl {
    Cpu cpu;
    csh cs = 0;
    cs_insn* insn = nullptr;
    std::unique_ptr<BlockCost[]> blocks{new BlockCost[SEGMENT_SIZE]()};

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

    bool cost(uint16_t off, uint32_t size, const uint8_t* code, BlockCost& b, char* err, size_t n)
    {
        if (!insn) {
            std::snprintf(err, n, "clock model: the disassembler cannot be opened");
            return false;
        }
        size_t left = size;
        uint64_t pc = off;
        uint32_t clocks = 0;
        while (left && cs_disasm_iter(cs, &code, &left, &pc, insn)) clocks++;
        b.size = size;
        b.clocks = clocks ? clocks : 1;
        return true;
    }
};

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
    BlockCost& b = impl_->blocks[off];
    if (b.size != size && !impl_->cost(off, size, code, b, error_, sizeof error_)) return false;
    clocks_ += b.clocks;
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
