// fill_box's wide rows take another loop on the 386 (string stores) than on
// the 486 and the Pentium (a run of movl), chosen on the routine's first wide
// box: each processor's loops store what the host build stores, event for
// event, for every lead and tail, every entry into a turn of rows and a bank
// step after each of its rows.
#include "emu_support.h"
#include "routines.h"

#include <string>
#include <vector>

namespace {

using pc98::Cpu;

struct Box {
    uint16_t x1, y1, x2, y2;
};

// x1 0-3 (every lead), widths 2-40 (every tail, 0-9 groups), and rows that
// take a turn of four rows at each of its entries, 50-52, 50-53, 51-54 and
// 51-55, each with the bank step (after row 51) after another row of the
// turn; the widest reach past 7FFFh on row 51.
std::vector<Box> boxes()
{
    static const Box spans[] = {{0, 50, 0, 52}, {0, 50, 0, 53}, {0, 51, 0, 54}, {0, 51, 0, 55}};
    std::vector<Box> r;
    for (const Box& s : spans)
        for (uint16_t x1 = 0; x1 < 4; x1++)
            for (uint16_t w = 2; w <= 40; w++)
                r.push_back({x1, s.y1, (uint16_t)(x1 + w - 1), s.y2});
    r.push_back({0, 50, 639, 53});
    r.push_back({126, 51, 131, 51});  // a row across the windows' seam
    return r;
}

std::vector<pc98::Event> host_events(const Box& b)
{
    auto m = pc98test::new_machine();
    pc98test::Recorder rec;
    pc98::Observer observer(pc98test::tracing(rec));
    m->attach(&observer);
    pc98test::implementation(pc98test::Impl::Host)
        .call(*m, pc98test::Routine::FillBox, {b.x1, b.y1, b.x2, b.y2, 0xA7, 0}, 0x0002);
    return rec.events;
}

class FillBoxRowsTest : public ::testing::TestWithParam<Cpu> {};

TEST_P(FillBoxRowsTest, StoresAsTheHostBuildOnEachProcessor)
{
    pc98::DosLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.load(GFXCALL_COM_PATH, GFXCALL_ELF_PATH, error)) << error;
    pc98::CallOptions o;
    o.clock.cpu = GetParam();
    for (const Box& b : boxes()) {
        auto m = pc98test::new_machine();
        pc98test::Recorder rec;
        pc98::Observer observer(pc98test::tracing(rec));
        m->attach(&observer);
        const pc98::CallResult r = lib.call(*m, "fill_box", {b.x1, b.y1, b.x2, b.y2, 0xA7, 0}, o);
        ASSERT_TRUE(r.ok) << r.error;
        const std::vector<pc98::Event> want = host_events(b);
        const std::string box = std::to_string(b.x1) + "," + std::to_string(b.y1) + "-" +
                                std::to_string(b.x2) + "," + std::to_string(b.y2);
        ASSERT_EQ(rec.events.size(), want.size()) << box;
        for (size_t i = 0; i < want.size(); i++)
            ASSERT_TRUE(pc98test::same_event(rec.events[i], want[i]))
                << box << ", event " << i << ": " << pc98test::event_line(rec.events[i])
                << ", the host's " << pc98test::event_line(want[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, FillBoxRowsTest,
                         ::testing::Values(Cpu::None, Cpu::I386, Cpu::I486, Cpu::Pentium),
                         [](const ::testing::TestParamInfo<Cpu>& i) {
                             return std::string(pc98::cpu_info(i.param).name);
                         });

// Which loop ran: the processors that share a loop run the same
// instructions for a box, the two loops not (the first wide box chooses, and
// is left out).
TEST(FillBoxRows, The386TakesOneLoopThe486AndThePentiumTheOther)
{
    const auto instructions = [](Cpu cpu) {
        pc98::DosLibrary lib;
        std::string error;
        EXPECT_TRUE(lib.load(GFXCALL_COM_PATH, GFXCALL_ELF_PATH, error)) << error;
        auto m = pc98test::new_machine();
        pc98::CallOptions o;
        o.clock.cpu = cpu;
        const std::initializer_list<pc98::Arg> box = {41, 99, 72, 130, 5, 0};
        lib.call(*m, "fill_box", box, o);
        const pc98::CallResult r = lib.call(*m, "fill_box", box, o);
        EXPECT_TRUE(r.ok) << r.error;
        return r.instructions;
    };
    const uint64_t i386 = instructions(Cpu::I386), i486 = instructions(Cpu::I486);
    EXPECT_EQ(instructions(Cpu::None), i386);
    EXPECT_EQ(instructions(Cpu::Pentium), i486);
    EXPECT_NE(i386, i486);
}

}  // namespace
