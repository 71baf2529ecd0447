// The clock model: emulated time and its ticks, the tables' figures for the
// forms the library uses, and small loops against hand-counted clocks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu_support.h"
#include "scratch.h"
#include "sim/emu/clock_table.h"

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

namespace {

pc98::EmuResult run_on(pc98::Machine& m, const std::vector<uint8_t>& program, pc98::Cpu cpu,
                       unsigned vram_wait = 0)
{
    pc98::EmuOptions o;
    o.clock.cpu = cpu;
    o.clock.vram_wait = vram_wait;
    return pc98::run_com(m, program.data(), program.size(), o);
}

// Small programs and their clocks counted by hand from the manuals' tables.
struct HandCounted {
    const char* what;
    std::vector<uint8_t> program;
    uint64_t i386, i486, pentium;
};

const HandCounted HAND_COUNTED[] = {
    // 386: mov 2, 1000 dec 2, 999 jnz taken 7+m (m of dec cx: 1), one not
    // taken 3, mov 2, int 37. i486: 1 + 1000 + 999 x 3 + 1 + 1 + 26.
    // Pentium: mov alone (dec reads CX), dec and jnz paired 1 clock each
    // round; the first jnz is not in the branch buffer and the last leaves
    // it: two mispredictions in the V pipe, 4 each; mov 1, int 16.
    {"dec/jnz loop", COUNT_DOWN, 2 + 2000 + 999 * 8 + 3 + 2 + 37, 1 + 1000 + 999 * 3 + 1 + 1 + 26,
     1 + 1 + 999 + 4 + 4 + 1 + 16},
    // mov cx,5; mov di,200h; xor ax,ax; rep stosb; mov cx,0; rep stosb;
    // mov ax,4C00h; int 21h. 386: 2+2+2 + (5+5x5) + 2 + 5 + 2 + 37.
    // i486: 1+1+1 + (7+4x5) + 1 + 5 + 1 + 26. Pentium: the movs paired 1,
    // xor 1, 9+5, mov 1, 6, mov 1, int 16.
    {"rep stosb of 5 and of 0",
     {0xB9, 0x05, 0x00, 0xBF, 0x00, 0x02, 0x31, 0xC0, 0xF3, 0xAA,
      0xB9, 0x00, 0x00, 0xF3, 0xAA, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     6 + 30 + 2 + 5 + 2 + 37,
     3 + 27 + 1 + 5 + 1 + 26,
     1 + 1 + 14 + 1 + 6 + 1 + 16},
    // mov bx,300h; add [bx+si],ax; imul eax,eax,280h; mov ax,4C00h; int 21h.
    // 386: 2, 7+1 (two registers), 6+10 (640 has 10 significant bits), 2, 37.
    // i486: 1, 3+1+1 (interlock on BX), 10+10+1 (prefix), 1, 26.
    // Pentium: add cannot pair with the mov it depends on, and waits a clock
    // for BX; imul 10 + 1 (prefix); mov 1, int 16.
    {"memory forms, prefix, early-out multiply",
     {0xBB, 0x00, 0x03, 0x01, 0x00, 0x66, 0x69, 0xC0, 0x80, 0x02, 0x00, 0x00, 0xB8, 0x00, 0x4C,
      0xCD, 0x21},
     2 + 8 + 16 + 2 + 37,
     1 + 5 + 21 + 1 + 26,
     1 + 4 + 11 + 1 + 16},
    // mov si,3; L: movzx ax,byte [si]; dec si; jnz L; mov ax,4C00h; int 21h.
    // 386: 2, three rounds of 6 + 2, two taken jnz of 7+3 (movzx has three
    // components), one not taken 3, 2, 37. i486: 1, 3+1 (SI just written),
    // 1, taken 3; twice 3+1 and 3 or 1 (across the jump no interlock), 1, 26.
    // Pentium: mov 1, movzx 3+1, dec and jnz paired 1; the first jnz
    // mispredicted (4), the second predicted, so that its SI interlocks the
    // next movzx (1); the last mispredicted (4); mov 1, int 16.
    {"interlocks across blocks",
     {0xBE, 0x03, 0x00, 0x0F, 0xB6, 0x04, 0x4E, 0x75, 0xFA, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     2 + 3 * 8 + 2 * 10 + 3 + 2 + 37,
     1 + 4 + 1 + 3 + 2 * 4 + 3 + 1 + 1 + 26,
     6 + 4 + 4 + 1 + 4 + 4 + 17},
};

TEST(EmuClockTest, SmallProgramsTakeTheClocksCountedByHand)
{
    for (const HandCounted& h : HAND_COUNTED) {
        const struct {
            pc98::Cpu cpu;
            uint64_t clocks;
        } runs[] = {
            {pc98::Cpu::I386, h.i386}, {pc98::Cpu::I486, h.i486}, {pc98::Cpu::Pentium, h.pentium}};
        for (const auto& run : runs) {
            auto m = new_machine();
            const pc98::EmuResult r = run_on(*m, h.program, run.cpu);
            ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << h.what << ": " << m->error();
            EXPECT_EQ(r.clocks, run.clocks) << h.what << " on " << pc98::cpu_info(run.cpu).label;
        }
    }
}

TEST(EmuClockTest, AFormWithoutATableEntryIsAFaultNamingIt)
{
    // mov bx,300h; xlat; mov ax,4C00h; int 21h
    const std::vector<uint8_t> program = {0xBB, 0x00, 0x03, 0xD7, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    auto m = new_machine();
    run_on(*m, program, pc98::Cpu::I486);
    EXPECT_EQ(m->run(), pc98::Machine::Run::Failed);
    EXPECT_NE(std::string(m->error()).find("'xlatb'"), std::string::npos) << m->error();
    // Without a processor every instruction is one clock, and nothing is missing.
    auto plain = new_machine();
    const pc98::EmuResult r = run_on(*plain, program, pc98::Cpu::None);
    EXPECT_EQ(plain->run(), pc98::Machine::Run::Exited) << plain->error();
    EXPECT_EQ(r.clocks, 4u);
}

}  // namespace

namespace {

// The manuals' figures for the forms the library's code executes, as
// {not taken or fixed, taken or a rep's iteration, a rep of none}.
struct Figures {
    const char* name;
    const char* shape;
    pc98::Timing i386, i486, pentium;
};

const Figures MANUALS[] = {
    {"mov", "rr", {2}, {1}, {1}},
    {"mov", "rm", {4}, {1}, {1}},
    {"mov", "mr", {2}, {1}, {1}},
    {"mov", "ri", {2}, {1}, {1}},
    {"mov", "mi", {2}, {1}, {1}},
    {"movzx", "rr", {3}, {3}, {3}},
    {"movzx", "rm", {6}, {3}, {3}},
    {"lea", "rm", {2}, {1}, {1}},
    {"les", "rm", {7}, {6}, {4}},
    {"lfs", "rm", {7}, {6}, {4}},
    {"lgs", "rm", {7}, {6}, {4}},
    {"add", "rr", {2}, {1}, {1}},
    {"add", "ri", {2}, {1}, {1}},
    {"add", "mi", {7}, {3}, {3}},
    {"sub", "rr", {2}, {1}, {1}},
    {"sub", "ri", {2}, {1}, {1}},
    {"sub", "mi", {7}, {3}, {3}},
    {"and", "ri", {2}, {1}, {1}},
    {"or", "ri", {2}, {1}, {1}},
    {"xor", "rr", {2}, {1}, {1}},
    {"cmp", "rr", {2}, {1}, {1}},
    {"cmp", "ri", {2}, {1}, {1}},
    {"test", "rr", {2}, {1}, {1}},
    {"test", "ri", {2}, {1}, {1}},
    {"inc", "m", {6}, {3}, {3}},
    {"dec", "r", {2}, {1}, {1}},
    {"dec", "m", {6}, {3}, {3}},
    {"neg", "r", {2}, {1}, {1}},
    {"not", "r", {2}, {1}, {1}},
    {"shl", "ri", {3}, {2}, {1}},
    {"shr", "ri", {3}, {2}, {1}},
    {"push", "r", {2}, {1}, {1}},
    {"push", "i", {2}, {1}, {1}},
    {"push", "m", {5}, {4}, {2}},
    {"push", "s", {2}, {3}, {1}},
    {"pop", "r", {4}, {1}, {1}},
    {"pop", "m", {5}, {6}, {3}},
    {"pop", "s", {7}, {3}, {3}},
    {"pushfd", "", {4}, {4}, {4}},
    {"popfd", "", {5}, {9}, {6}},
    {"cld", "", {2}, {2}, {2}},
    {"nop", "", {3}, {1}, {1}},
    {"int", "i", {37}, {26}, {16}},
    {"out", "ir", {10}, {16}, {12}},
    {"stosb", "", {4}, {5}, {3}},
    {"call", "i", {7}, {3}, {1}},
    {"jmp", "i", {7}, {3}, {1}},
    {"ret", "", {10}, {5}, {2}},
    {"ret", "i", {10}, {5}, {3}},
    {"jne", "i", {3, 7}, {1, 3}, {1, 1}},
    {"je", "i", {3, 7}, {1, 3}, {1, 1}},
    {"js", "i", {3, 7}, {1, 3}, {1, 1}},
    {"jns", "i", {3, 7}, {1, 3}, {1, 1}},
    {"jae", "i", {3, 7}, {1, 3}, {1, 1}},
    {"loop", "i", {11, 11}, {6, 7}, {6, 5}},
    {"jcxz", "i", {5, 9}, {5, 8}, {6, 5}},
    {"rep stosb", "", {5, 5, 5}, {7, 4, 5}, {9, 1, 6}},
    {"rep stosd", "", {5, 5, 5}, {7, 4, 5}, {9, 1, 6}},
};

bool same(const pc98::Timing& a, const pc98::Timing& b)
{
    return a.c == b.c && a.t == b.t && a.z == b.z;
}

TEST(EmuClockTest, TableEntriesAreTheManualsFigures)
{
    for (const Figures& f : MANUALS) {
        const pc98::ClockEntry* e = pc98::find_clock_entry(f.name, f.shape);
        ASSERT_NE(e, nullptr) << f.name << " " << f.shape;
        EXPECT_TRUE(same(e->t386, f.i386)) << f.name << " " << f.shape << " on the 386";
        EXPECT_TRUE(same(e->t486, f.i486)) << f.name << " " << f.shape << " on the i486";
        EXPECT_TRUE(same(e->t586, f.pentium)) << f.name << " " << f.shape << " on the Pentium";
    }
    // Early-out multiplies: the 386's 9-38 and the i486's 13-42 for 32 bits.
    const pc98::ClockEntry* imul = pc98::find_clock_entry("imul", "rri");
    ASSERT_NE(imul, nullptr);
    EXPECT_EQ(imul->t386.c + 3, 9);
    EXPECT_EQ(imul->t386.c + 32, 38);
    EXPECT_EQ(imul->t486.c + 3, 13);
    EXPECT_EQ(imul->t486.c + 32, 42);
}

class EmuClockProgramTest : public ::testing::TestWithParam<pc98::Cpu> {};

// Every form the real programs execute is priced: a missing one would fault.
TEST_P(EmuClockProgramTest, DemonstrationAndExampleRunToTheirEndPriced)
{
    for (const char* path : {HELLO_COM_PATH, DEMO_COM_PATH}) {
        const std::vector<uint8_t> image = pc98test::read_bytes(path);
        pc98::MachineConfig config;
        config.add_key(0x0D);
        auto m = new_machine(config);
        const pc98::EmuResult r = run_on(*m, image, GetParam());
        ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << path << ": " << m->error();
        EXPECT_EQ(m->exit_code(), 0) << path;
        EXPECT_GT(r.clocks, r.instructions)
            << path;  // no instruction of theirs takes under a clock
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, EmuClockProgramTest,
                         ::testing::Values(pc98::Cpu::I386, pc98::Cpu::I486, pc98::Cpu::Pentium),
                         [](const auto& info) {
                             return std::string(pc98::cpu_info(info.param).label);
                         });

}  // namespace

namespace {

int emu(const pc98test::ScratchDir& dir, const std::string& args)
{
    return dir.shell("'" PC98EMU_PATH "' --no-png " + args + " >stdout.txt 2>stderr.txt");
}

TEST(EmuClockTest, RunnerPrintsTheEstimateAndWritesItAsJson)
{
    const pc98test::ScratchDir dir;
    // out A2h,0Dh (an event that ends the first segment), then the count-down.
    std::vector<uint8_t> program = {0xB0, 0x0D, 0xE6, 0xA2};
    program.insert(program.end(), COUNT_DOWN.begin(), COUNT_DOWN.end());
    dir.write("P.COM", program);
    ASSERT_EQ(emu(dir, "--cpu 486 --mhz 33 --vram-wait 2 --clocks-json c.json --split-at 1 P.COM"),
              0);
    // mov al 1, out 16, then the count-down's 4026.
    EXPECT_NE(dir.read("stderr.txt").find("486DX2-33, 2 wait states: 4043 clocks, 0.000 s"),
              std::string::npos)
        << dir.read("stderr.txt");
    const std::string json = dir.read("c.json");
    EXPECT_EQ(json.find("{\"cpu\": \"486\", \"mhz\": 33, \"vram_wait\": 2, \"instructions\": 2005, "
                        "\"clocks\": 4043, "),
              0u)
        << json;
    // Two segments whose clocks add up to the whole.
    uint64_t sum = 0;
    int segments = 0;
    for (size_t at = json.find("{\"instructions\""); at != std::string::npos;
         at = json.find("{\"instructions\"", at + 1)) {
        sum += std::strtoull(json.c_str() + json.find("\"clocks\": ", at) + 10, nullptr, 10);
        segments++;
    }
    EXPECT_EQ(segments, 2) << json;
    EXPECT_EQ(sum, 4043u) << json;

    for (const char* bad : {"--cpu 8086", "--cpu", "--mhz 0", "--vram-wait x", "--clocks-json"})
        EXPECT_EQ(emu(dir, std::string(bad) + " P.COM"), 64) << bad;
}

}  // namespace
