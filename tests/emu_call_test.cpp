// Calls into the real binary: arguments and results under the library's
// convention, the trace of a call, and the calls that must be stopped.
#include <gtest/gtest.h>

#include <string>

#include "emu_support.h"
#include "sim/emu/call.h"

namespace {

class CountingSink final : public pc98::TraceSink {
public:
    void event(const pc98::Event& e) override
    {
        if (e.kind == pc98::Ev::VramWrite) writes++;
        last = e;
    }
    int writes = 0;
    pc98::Event last{};
};

class EmuCallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lib_ = new pc98::DosLibrary;
        char msg[256];
        ASSERT_TRUE(lib_->load(GFXCALL_COM_PATH, GFXCALL_ELF_PATH, msg, sizeof msg)) << msg;
    }
    static void TearDownTestSuite()
    {
        delete lib_;
        lib_ = nullptr;
    }
    static pc98::DosLibrary* lib_;
};

pc98::DosLibrary* EmuCallTest::lib_ = nullptr;

TEST_F(EmuCallTest, FindsRoutinesByTheirPlainNames)
{
    EXPECT_TRUE(lib_->has("fill_box"));
    EXPECT_TRUE(lib_->has("probe_sum"));
    EXPECT_FALSE(lib_->has("fill"));
    EXPECT_FALSE(lib_->has("_Z8fill_boxtttttt"));
}

TEST_F(EmuCallTest, PassesArgumentsInRegistersThenStackSlotsAndReturnsAx)
{
    auto m = pc98test::new_machine();
    const pc98::CallResult r = lib_->call(*m, "probe_sum", {1, 20, 300, 4000, 50000});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.ax, 54321);
    EXPECT_EQ(r.instructions, 5u);
}

TEST_F(EmuCallTest, SetsTheFlagsBeforeTheCallAndHandsThemBack)
{
    auto m = pc98test::new_machine();
    for (uint32_t flags : {0x0002u, 0x0CD7u, 0x0403u}) {
        const pc98::CallResult r = lib_->call(*m, "probe_flags", {}, flags);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.ax, flags);
        EXPECT_EQ(r.eflags, flags);
    }
}

TEST_F(EmuCallTest, RunsTheLibrarysRoutinesOnTheMachineWithTheObserverSeeingThem)
{
    auto m = pc98test::new_machine();
    CountingSink sink;
    pc98::Observer observer(pc98test::tracing(sink));
    m->attach(&observer);
    const pc98::CallResult put = lib_->call(*m, "put_pixel", {639, 479, 0x1A5, 0});
    ASSERT_TRUE(put.ok) << put.error;
    EXPECT_EQ(m->vram[479 * 640 + 639], 0xA5);
    EXPECT_EQ(sink.writes, 1);
    EXPECT_EQ(sink.last.linear, 479u * 640 + 639);
    const pc98::CallResult get = lib_->call(*m, "get_pixel", {639, 479, 0});
    ASSERT_TRUE(get.ok) << get.error;
    EXPECT_EQ(get.ax, 0xA5);
    EXPECT_GT(get.instructions, 0u);

    const pc98::CallResult box = lib_->call(*m, "fill_box", {10, 20, 17, 21, 7, 0});
    ASSERT_TRUE(box.ok) << box.error;
    EXPECT_EQ(sink.writes, 1 + 2 * 5);  // a row: two lead bytes, one aligned dword, two tail bytes
    EXPECT_EQ(lib_->call(*m, "has_extended_graphics", {}).ax, 0x40);
}

TEST_F(EmuCallTest, StopsCallsThatBreakTheConventionNamingTheCall)
{
    const struct {
        const char* routine;
        std::initializer_list<uint16_t> args;
        const char* says;
    } cases[] = {
        {"probe_spin", {}, "probe_spin(): the run did not end within 10000 instructions"},
        {"probe_poke", {}, "write of 1 bytes at 1000:"},
        {"probe_skew", {1, 2, 3, 4}, "probe_skew(1, 2, 3, 4): returned with ESP = 0000FFEC"},
        {"probe_clobber", {}, "returned with EBX"},
        {"probe_fs", {}, "read of 1 bytes at linear F0000"},
        {"no_such", {7}, "no_such(7): no such routine"},
    };
    for (const auto& c : cases) {
        auto m = pc98test::new_machine();
        const pc98::CallResult r = lib_->call(*m, c.routine, c.args, 0x0002, 10000);
        EXPECT_FALSE(r.ok) << c.routine;
        EXPECT_NE(std::string(r.error).find(c.says), std::string::npos)
            << c.routine << ": " << r.error;
        if (lib_->has(c.routine)) {
            EXPECT_EQ(m->run(), pc98::Machine::Run::Failed) << c.routine;
            const pc98::CallResult again = lib_->call(*m, "probe_sum", {1, 2, 3, 4, 5});
            EXPECT_FALSE(again.ok) << c.routine << ": a stopped machine runs nothing";
        }
    }
    // Each register the convention keeps, changed alone.
    const char* const kept[] = {"EBX", "ESI", "EDI", "EBP", "DS", "ES"};
    for (uint16_t n = 0; n < 6; n++) {
        auto m = pc98test::new_machine();
        const pc98::CallResult r = lib_->call(*m, "probe_change", {n});
        EXPECT_FALSE(r.ok) << kept[n];
        EXPECT_NE(std::string(r.error).find(std::string("returned with ") + kept[n] + " = "),
                  std::string::npos)
            << kept[n] << ": " << r.error;
    }
    // The image is untouched and the engine still serves calls.
    auto m = pc98test::new_machine();
    const pc98::CallResult r = lib_->call(*m, "probe_sum", {1, 2, 3, 4, 5});
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.ax, 15);
}

}  // namespace
