// The clock model: emulated time and its ticks, the tables' figures for the
// forms the library uses, and small loops against hand-counted clocks.
#include <gtest/gtest.h>

#include <vector>

#include "emu_support.h"

namespace {

using pc98test::new_machine;

// mov cx,1000; L: dec cx; jnz L; mov ax,4C00h; int 21h
const std::vector<uint8_t> COUNT_DOWN = {0xB9, 0xE8, 0x03, 0x49, 0x75, 0xFD,
                                         0xB8, 0x00, 0x4C, 0xCD, 0x21};

struct Ticks {
    pc98::Machine* m = nullptr;
    std::vector<uint64_t> at;
    size_t stop_after = 0;  // 0: never
    static void fn(void* ctx, uint64_t ns)
    {
        Ticks& t = *static_cast<Ticks*>(ctx);
        t.at.push_back(ns);
        if (t.at.size() == t.stop_after) t.m->fail("stopped by the tick");
    }
};

pc98::EmuResult run_ticked(pc98::Machine& m, Ticks& t, uint64_t every_ns)
{
    t.m = &m;
    pc98::EmuOptions o;
    o.clock.mhz = 1;  // a clock a microsecond: one instruction each without a processor
    o.tick.fn = &Ticks::fn;
    o.tick.ctx = &t;
    o.tick.every_ns = every_ns;
    return pc98::run_com(m, COUNT_DOWN.data(), COUNT_DOWN.size(), o);
}

TEST(EmuClockTest, TicksAtEachMultipleOfTheirPeriodInOrder)
{
    auto m = new_machine();
    Ticks t;
    const pc98::EmuResult r = run_ticked(*m, t, 100000);
    ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
    EXPECT_EQ(r.instructions, 2003u);
    EXPECT_EQ(r.clocks, 2003u);
    ASSERT_EQ(t.at.size(), 20u);
    for (size_t i = 0; i < t.at.size(); i++) EXPECT_EQ(t.at[i], (i + 1) * 100000) << i;
}

TEST(EmuClockTest, ATickStopsTheRunThroughTheMachine)
{
    auto m = new_machine();
    Ticks t;
    t.stop_after = 5;
    const pc98::EmuResult r = run_ticked(*m, t, 100000);
    EXPECT_EQ(m->run(), pc98::Machine::Run::Failed);
    EXPECT_STREQ(m->error(), "stopped by the tick");
    EXPECT_EQ(t.at.size(), 5u);
    EXPECT_GE(r.instructions, 500u);
    EXPECT_LT(r.instructions, 510u);
}

}  // namespace
