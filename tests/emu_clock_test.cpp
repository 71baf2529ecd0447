// The clock model: emulated time and its ticks, a price for every form the
// runner accepts, the manuals' figures for a list of forms, and small
// programs against hand-counted clocks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "emu_support.h"
#include "scratch.h"
#include "sim/emu/clock.h"
#include "sim/emu/clock_form.h"
#include "sim/emu/decoder.h"
#include "sim/emu/i386.h"

namespace {

using pc98test::new_machine;

// mov cx,1000; L: dec cx; jnz L; mov ax,4C00h; int 21h
const std::vector<uint8_t> COUNT_DOWN = {0xB9, 0xE8, 0x03, 0x49, 0x75, 0xFD,
                                         0xB8, 0x00, 0x4C, 0xCD, 0x21};

// The clock model's disassembler, for single instructions.
struct Decoder : pc98::Decoder16 {
    bool decode(const uint8_t* bytes, size_t n)
    {
        uint64_t pc = 0x100;
        return ok() && next(&bytes, &n, &pc);
    }
};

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

// An interrupt taken between instructions is priced as `int n` in real
// mode, each processor's own figure: 37 clocks on the 386, 30 on the 486, 16
// on the Pentium; with no processor, a clock as for any instruction.
TEST(EmuClockTest, AnInterruptTakenCostsTheProcessorsIntN)
{
    const struct {
        pc98::Cpu cpu;
        uint64_t clocks;
    } cases[] = {{pc98::Cpu::None, 1},
                 {pc98::Cpu::I386, 37},
                 {pc98::Cpu::I486, 30},
                 {pc98::Cpu::Pentium, 16}};
    for (const auto& c : cases) {
        pc98::ClockConfig config;
        config.cpu = c.cpu;
        pc98::ClockCounter counter(config, pc98::TimeTick{});
        counter.interrupt();
        EXPECT_EQ(counter.clocks(), c.clocks) << pc98::cpu_info(c.cpu).label;
    }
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
    // taken 3, mov 2, int 37. i486: 1 + 1000 + 999 x 3 + 1 + 1 + 30.
    // Pentium: mov alone (dec reads CX), dec and jnz paired 1 clock each
    // round; the first jnz is not in the branch buffer and the last leaves
    // it: two mispredictions in the V pipe, 4 each; mov 1, int 16.
    {"dec/jnz loop", COUNT_DOWN, 2 + 2000 + 999 * 8 + 3 + 2 + 37, 1 + 1000 + 999 * 3 + 1 + 1 + 30,
     1 + 1 + 999 + 4 + 4 + 1 + 16},
    // mov cx,5; mov di,200h; xor ax,ax; rep stosb; mov cx,0; rep stosb;
    // mov ax,4C00h; int 21h. 386: 2+2+2 + (5+5x5) + 2 + 5 + 2 + 37.
    // i486: 1+1+1 + (7+4x5) + 1 + 5 + 1 + 30. Pentium: the movs paired 1,
    // xor 1, 9+5, mov 1, 6, mov 1, int 16.
    {"rep stosb of 5 and of 0",
     {0xB9, 0x05, 0x00, 0xBF, 0x00, 0x02, 0x31, 0xC0, 0xF3, 0xAA,
      0xB9, 0x00, 0x00, 0xF3, 0xAA, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     6 + 30 + 2 + 5 + 2 + 37,
     3 + 27 + 1 + 5 + 1 + 30,
     1 + 1 + 14 + 1 + 6 + 1 + 16},
    // mov bx,300h; add [bx+si],ax; imul eax,eax,280h; mov ax,4C00h; int 21h.
    // 386: 2, 7+1 (two registers), 6+10 (640 has 10 significant bits), 2, 37.
    // i486: 1, 3+1+1 (interlock on BX), 10+10+1 (prefix), 1, 30.
    // Pentium: add cannot pair with the mov it depends on, and waits a clock
    // for BX; imul 10 + 1 (prefix); mov 1, int 16.
    {"memory forms, prefix, early-out multiply",
     {0xBB, 0x00, 0x03, 0x01, 0x00, 0x66, 0x69, 0xC0, 0x80, 0x02, 0x00, 0x00, 0xB8, 0x00, 0x4C,
      0xCD, 0x21},
     2 + 8 + 16 + 2 + 37,
     1 + 5 + 21 + 1 + 30,
     1 + 4 + 11 + 1 + 16},
    // mov si,3; L: movzx ax,byte [si]; dec si; jnz L; mov ax,4C00h; int 21h.
    // 386: 2, three rounds of 6 + 2, two taken jnz of 7+3 (movzx has three
    // components), one not taken 3, 2, 37. i486: 1, 3+1 (SI just written),
    // 1, taken 3; twice 3+1 and 3 or 1 (across the jump no interlock), 1, 30.
    // Pentium: mov 1, movzx 3+1, dec and jnz paired 1; the first jnz
    // mispredicted (4), the second predicted, so that its SI interlocks the
    // next movzx (1); the last mispredicted (4); mov 1, int 16.
    {"interlocks across blocks",
     {0xBE, 0x03, 0x00, 0x0F, 0xB6, 0x04, 0x4E, 0x75, 0xFA, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     2 + 3 * 8 + 2 * 10 + 3 + 2 + 37,
     1 + 4 + 1 + 3 + 2 * 4 + 3 + 1 + 1 + 30,
     6 + 4 + 4 + 1 + 4 + 4 + 17},
    // mov cx,5; L: inc ax; loop L; mov ax,4C00h; int 21h. 386: 2, five inc 2,
    // four loops taken 11+m (m of inc ax: 1), one not taken 11, 2, 37.
    // i486: 1, 5 x 1, four taken 7, one not taken 6, 1, 30. Pentium: mov cx
    // and inc ax paired 1; inc alone 1 four times (loop does not pair);
    // four taken 5, one not taken 6 (loop is never predicted); mov 1, int 16.
    {"loop taken and not taken",
     {0xB9, 0x05, 0x00, 0x40, 0xE2, 0xFD, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     2 + 10 + 4 * 12 + 11 + 2 + 37,
     1 + 5 + 4 * 7 + 6 + 1 + 30,
     1 + 4 + 4 * 5 + 6 + 1 + 16},
    // mov ax,bx; mov ecx,edx (66h); mov si,1; mov di,2; mov ax,4C00h; int 21h.
    // Pentium: the prefixed mov cannot go to the V pipe, so mov ax,bx issues
    // alone (1); the prefixed one pairs in the U pipe with mov si (its prefix
    // a clock of its own: 2); mov di and mov ax paired 1; int 16. 386: five
    // moves of 2, int 37. i486: five moves of 1, the prefix 1, int 30.
    {"a prefixed instruction pairs only in the U pipe",
     {0x89, 0xD8, 0x66, 0x89, 0xD1, 0xBE, 0x01, 0x00, 0xBF, 0x02, 0x00, 0xB8, 0x00, 0x4C, 0xCD,
      0x21},
     5 * 2 + 37,
     5 * 1 + 1 + 30,
     1 + 2 + 1 + 16},
    // mov di,200h; mov cx,4; mov al,1; repne scasb (over zeros, to the end
    // of its count); mov ax,4C00h; int 21h. 386: 2+2+2, 5 + 8 x 4, 2, 37.
    // i486: 1+1+1, 7 + 5 x 4, 1, 30. Pentium: mov di and mov cx paired 1,
    // mov al 1, 8 + 4 x 4, mov 1, int 16.
    {"repne scasb of 4",
     {0xBF, 0x00, 0x02, 0xB9, 0x04, 0x00, 0xB0, 0x01, 0xF2, 0xAE, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     6 + 37 + 2 + 37,
     3 + 27 + 1 + 30,
     1 + 1 + 24 + 1 + 16},
    // mov ax,1; push ax; mov bx,[esp]; mov ax,4C00h; int 21h. 386: 2, 2,
    // 4, 2, 37. i486: 1, 1, 1+1 (prefix)+1 (SP just written), 1, 30.
    // Pentium: mov alone (push reads AX), push alone (the prefixed mov
    // cannot go to the V pipe), the load 1+1 with no interlock (the push's
    // step of SP is predicted) paired with mov ax, int 16.
    {"a push then a load through ESP",
     {0xB8, 0x01, 0x00, 0x50, 0x67, 0x8B, 0x1C, 0x24, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     2 + 2 + 4 + 2 + 37,
     1 + 1 + 3 + 1 + 30,
     1 + 1 + 2 + 16},
    // mov ax,1; add sp,-2; push ax; mov ax,4C00h; int 21h. 386: 2, 2, 2, 2,
    // 37. i486: 1 each, 30. Pentium: mov and add paired 1; push waits a
    // clock for the SP that add wrote, then pairs with mov ax 1; int 16.
    {"SP written, then a push",
     {0xB8, 0x01, 0x00, 0x83, 0xC4, 0xFE, 0x50, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     4 * 2 + 37,
     4 * 1 + 30,
     1 + 1 + 1 + 16},
    // wait (no coprocessor: nothing to wait for); mov ax,4C00h; int 21h.
    {"wait", {0x9B, 0xB8, 0x00, 0x4C, 0xCD, 0x21}, 6 + 2 + 37, 1 + 1 + 30, 1 + 1 + 16},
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

// mov cx,6; L: test cl,MASK; jz S; nop; S: dec cx; jnz L; exit. The jz is
// taken when CL & MASK is 0, as CX counts down from 6 to 1.
std::vector<uint8_t> branch_pattern(uint8_t mask)
{
    return {0xB9, 0x06, 0x00, 0xF6, 0xC1, mask, 0x74, 0x01, 0x90,
            0x49, 0x75, 0xF7, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
}

// The Pentium predicts a branch by a two-bit history in its branch-target
// buffer: a taken branch enters it strongly taken (3), each outcome moves the
// history a step, and 2 and 3 predict taken. Two runs of the same
// instructions, three jz taken and three not, in two orders: NTTNNT (MASK 2)
// is mispredicted at its 2nd, 4th, 5th and 6th jz (the history 0, 3, 2, 1,
// 2, 1 before them), NNNTTT (MASK 4) only at its 4th; a history threshold of
// 1 or 3 would make the difference two mispredictions, not three. Each costs
// the same 3 or 4 clocks in both runs, and nothing else differs: on the 386
// and the i486, which predict nothing, the two take the same time.
TEST(EmuClockTest, PentiumPredictsABranchByItsTwoBitHistory)
{
    uint64_t clocks[2][3];
    const pc98::Cpu cpus[] = {pc98::Cpu::I386, pc98::Cpu::I486, pc98::Cpu::Pentium};
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 3; c++) {
            auto m = new_machine();
            clocks[k][c] = run_on(*m, branch_pattern(k ? 4 : 2), cpus[c]).clocks;
            ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
        }
    EXPECT_EQ(clocks[0][0], clocks[1][0]) << "the 386 predicts nothing";
    EXPECT_EQ(clocks[0][1], clocks[1][1]) << "the i486 predicts nothing";
    const uint64_t more = clocks[0][2] - clocks[1][2];
    EXPECT_TRUE(more == 3 * 3 || more == 3 * 4)
        << "NTTNNT takes " << more << " clocks more than NNNTTT: not three mispredictions";
}

// The Pentium predicts a return to the target it went to last: a return to
// another caller is mispredicted as a return not yet in the buffer is. So a
// routine called from two places costs what two routines called once each
// do; the processors without a prediction agree.
TEST(EmuClockTest, AReturnToAnotherCallerIsMispredicted)
{
    // call f; call f; mov ax,4C00h; int 21h; f: ret
    const std::vector<uint8_t> one = {0xE8, 0x08, 0x00, 0xE8, 0x05, 0x00,
                                      0xB8, 0x00, 0x4C, 0xCD, 0x21, 0xC3};
    // call f; call g; mov ax,4C00h; int 21h; f: ret; g: ret
    const std::vector<uint8_t> two = {0xE8, 0x08, 0x00, 0xE8, 0x06, 0x00, 0xB8,
                                      0x00, 0x4C, 0xCD, 0x21, 0xC3, 0xC3};
    for (pc98::Cpu cpu : {pc98::Cpu::I386, pc98::Cpu::I486, pc98::Cpu::Pentium}) {
        auto m1 = new_machine(), m2 = new_machine();
        const uint64_t c1 = run_on(*m1, one, cpu).clocks, c2 = run_on(*m2, two, cpu).clocks;
        ASSERT_EQ(m1->run(), pc98::Machine::Run::Exited) << m1->error();
        ASSERT_EQ(m2->run(), pc98::Machine::Run::Exited) << m2->error();
        EXPECT_EQ(c1, c2) << pc98::cpu_info(cpu).label;
    }
}

TEST(EmuClockTest, AFormWithoutATableEntryIsRefusedNamingIt)
{
    // bswap eax: a 486's, which the runner refuses before pricing; the model
    // has no row for it either, and says which form it lacks.
    Decoder d;
    const uint8_t bswap[] = {0x66, 0x0F, 0xC8};
    ASSERT_TRUE(d.decode(bswap, sizeof bswap));
    pc98::Form f;
    std::string err;
    EXPECT_FALSE(pc98::describe(d.cs, *d.insn, pc98::Cpu::I486, f, err));
    EXPECT_NE(err.find("'bswap'"), std::string::npos) << err;

    // Without a processor every instruction is one clock.
    // mov bx,300h; xlat; mov ax,4C00h; int 21h
    const std::vector<uint8_t> program = {0xBB, 0x00, 0x03, 0xD7, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    auto plain = new_machine();
    const pc98::EmuResult r = run_on(*plain, program, pc98::Cpu::None);
    EXPECT_EQ(plain->run(), pc98::Machine::Run::Exited) << plain->error();
    EXPECT_EQ(r.clocks, 4u);
}

}  // namespace

namespace {

// The manuals' real-mode figures for single instructions, as
// {fixed or not taken, taken or a rep's iteration, a rep of none}, written
// from the 80386 and i486 Programmer's Reference Manuals and the Pentium
// Family Developer's Manual: each form decoded and priced as a run would
// (the operand size of a divide or bit scan, an enter's level, a
// multiplier's size), no prefix but a rep, one register in an address.
struct Manual {
    const char* what;
    std::vector<uint8_t> bytes;
    pc98::Timing i386, i486, pentium;
};

const Manual MANUALS[] = {
    {"mov ax,bx", {0x89, 0xD8}, {2}, {1}, {1}},
    {"mov ax,[bx]", {0x8B, 0x07}, {4}, {1}, {1}},
    {"mov [bx],ax", {0x89, 0x07}, {2}, {1}, {1}},
    {"mov ax,1234h", {0xB8, 0x34, 0x12}, {2}, {1}, {1}},
    {"mov word [bx],5", {0xC7, 0x07, 0x05, 0x00}, {2}, {1}, {1}},
    {"mov es,ax", {0x8E, 0xC0}, {2}, {3}, {2}},
    {"mov es,[bx]", {0x8E, 0x07}, {5}, {3}, {3}},
    {"mov ax,es", {0x8C, 0xC0}, {2}, {3}, {1}},
    {"movzx ax,bl", {0x0F, 0xB6, 0xC3}, {3}, {3}, {3}},
    {"movzx ax,byte [bx]", {0x0F, 0xB6, 0x07}, {6}, {3}, {3}},
    {"lea ax,[bx+4]", {0x8D, 0x47, 0x04}, {2}, {1}, {1}},
    {"xchg ax,[bx]", {0x87, 0x07}, {5}, {5}, {3}},
    {"les ax,[bx]", {0xC4, 0x07}, {7}, {6}, {4}},
    {"lfs ax,[bx]", {0x0F, 0xB4, 0x07}, {7}, {6}, {4}},
    {"add ax,bx", {0x01, 0xD8}, {2}, {1}, {1}},
    {"add ax,[bx]", {0x03, 0x07}, {6}, {2}, {2}},
    {"add [bx],ax", {0x01, 0x07}, {7}, {3}, {3}},
    {"add ax,5", {0x83, 0xC0, 0x05}, {2}, {1}, {1}},
    {"sbb word [bx],5", {0x83, 0x1F, 0x05}, {7}, {3}, {3}},
    {"cmp [bx],ax", {0x39, 0x07}, {5}, {2}, {2}},
    {"test ax,bx", {0x85, 0xD8}, {2}, {1}, {1}},
    {"inc word [bx]", {0xFF, 0x07}, {6}, {3}, {3}},
    {"dec cx", {0x49}, {2}, {1}, {1}},
    {"neg ax", {0xF7, 0xD8}, {2}, {1}, {1}},
    {"cwd", {0x99}, {2}, {3}, {2}},
    {"shl ax,4", {0xC1, 0xE0, 0x04}, {3}, {2}, {1}},
    {"shl ax,1", {0xD1, 0xE0}, {3}, {3}, {1}},
    {"shr ax,cl", {0xD3, 0xE8}, {3}, {3}, {4}},
    {"shl word [bx],1", {0xD1, 0x27}, {7}, {4}, {3}},
    {"shld ax,bx,4", {0x0F, 0xA4, 0xD8, 0x04}, {3}, {2}, {4}},
    {"shld [bx],ax,cl", {0x0F, 0xA5, 0x07}, {7}, {4}, {5}},
    {"shrd [bx],ax,cl", {0x0F, 0xAD, 0x07}, {7}, {4}, {5}},
    {"rcl ax,1", {0xD1, 0xD0}, {9}, {3}, {1}},
    {"rcr word [bx],1", {0xD1, 0x1F}, {10}, {4}, {3}},
    {"rcr ax,cl", {0xD3, 0xD8}, {9}, {30}, {24}},
    {"rcl word [bx],cl", {0xD3, 0x17}, {10}, {31}, {26}},
    {"rcl ax,3", {0xC1, 0xD0, 0x03}, {9}, {30}, {25}},
    {"rcr word [bx],3", {0xC1, 0x1F, 0x03}, {10}, {31}, {27}},
    // Early-out multiplies: 386 9-22 and i486 13-26 for 16 bits, by the
    // multiplier's significant bits (at least 3); Pentium 11 for 16 bits.
    {"mul cx", {0xF7, 0xE1}, {22}, {26}, {11}},
    {"mul word [bx]", {0xF7, 0x27}, {25}, {26}, {11}},
    {"imul ax,bx,10", {0x6B, 0xC3, 0x0A}, {10}, {14}, {11}},
    {"div bl", {0xF6, 0xF3}, {14}, {16}, {17}},
    {"div cx", {0xF7, 0xF1}, {22}, {24}, {25}},
    {"div word [bx]", {0xF7, 0x37}, {25}, {24}, {25}},
    {"idiv cx", {0xF7, 0xF9}, {27}, {27}, {30}},
    {"idiv byte [bx]", {0xF6, 0x3F}, {22}, {20}, {22}},
    {"push ax", {0x50}, {2}, {1}, {1}},
    {"push 5", {0x6A, 0x05}, {2}, {1}, {1}},
    {"push word [bx]", {0xFF, 0x37}, {5}, {4}, {2}},
    {"push es", {0x06}, {2}, {3}, {1}},
    {"pop ax", {0x58}, {4}, {1}, {1}},
    {"pop word [bx]", {0x8F, 0x07}, {5}, {6}, {3}},
    {"pop es", {0x07}, {7}, {3}, {3}},
    {"pushf", {0x9C}, {4}, {4}, {4}},
    {"popf", {0x9D}, {5}, {9}, {6}},
    {"pusha", {0x60}, {18}, {11}, {5}},
    {"popa", {0x61}, {24}, {9}, {5}},
    {"leave", {0xC9}, {4}, {5}, {3}},
    {"enter 8,0", {0xC8, 0x08, 0x00, 0x00}, {10}, {14}, {11}},
    {"enter 8,1", {0xC8, 0x08, 0x00, 0x01}, {12}, {17}, {15}},
    {"enter 8,3", {0xC8, 0x08, 0x00, 0x03}, {15 + 4 * 2}, {17 + 3 * 3}, {15 + 2 * 3}},
    {"bound ax,[bx]", {0x62, 0x07}, {10}, {7}, {8}},
    {"cld", {0xFC}, {2}, {2}, {2}},
    {"cmc", {0xF5}, {2}, {2}, {2}},
    {"cli", {0xFA}, {3}, {5}, {7}},
    {"nop", {0x90}, {3}, {1}, {1}},
    {"wait", {0x9B}, {6}, {1}, {1}},
    {"hlt", {0xF4}, {5}, {4}, {12}},
    {"xlat", {0xD7}, {5}, {4}, {4}},
    {"lahf", {0x9F}, {2}, {3}, {2}},
    {"sahf", {0x9E}, {3}, {2}, {2}},
    {"daa", {0x27}, {4}, {2}, {3}},
    {"das", {0x2F}, {4}, {2}, {3}},
    {"aaa", {0x37}, {4}, {3}, {3}},
    {"aas", {0x3F}, {4}, {3}, {3}},
    {"aam", {0xD4, 0x0A}, {17}, {15}, {18}},
    {"aad", {0xD5, 0x0A}, {19}, {14}, {10}},
    {"aam 16", {0xD4, 0x10}, {17}, {15}, {18}},
    {"bt ax,bx", {0x0F, 0xA3, 0xD8}, {3}, {3}, {4}},
    {"bt ax,3", {0x0F, 0xBA, 0xE0, 0x03}, {3}, {3}, {4}},
    {"bt [bx],ax", {0x0F, 0xA3, 0x07}, {12}, {8}, {9}},
    {"bt word [bx],3", {0x0F, 0xBA, 0x27, 0x03}, {6}, {3}, {4}},
    {"bts ax,bx", {0x0F, 0xAB, 0xD8}, {6}, {6}, {7}},
    {"btr ax,3", {0x0F, 0xBA, 0xF0, 0x03}, {6}, {6}, {7}},
    {"btr [bx],ax", {0x0F, 0xB3, 0x07}, {13}, {13}, {13}},
    {"btc word [bx],3", {0x0F, 0xBA, 0x3F, 0x03}, {8}, {8}, {8}},
    // Bit scans at the most the operand allows: the 386's 10 + 3n with n
    // up to 15 for 16 bits; the i486's and the Pentium's ranges' upper ends.
    {"bsf ax,bx", {0x0F, 0xBC, 0xC3}, {10 + 3 * 15}, {42}, {34}},
    {"bsf ax,[bx]", {0x0F, 0xBC, 0x07}, {10 + 3 * 15}, {43}, {35}},
    {"bsr ax,bx", {0x0F, 0xBD, 0xC3}, {10 + 3 * 15}, {103}, {39}},
    {"bsr ax,[bx]", {0x0F, 0xBD, 0x07}, {10 + 3 * 15}, {104}, {40}},
    {"sete al", {0x0F, 0x94, 0xC0}, {4}, {4}, {1}},
    {"setg byte [bx]", {0x0F, 0x9F, 0x07}, {5}, {4}, {2}},
    {"int 21h", {0xCD, 0x21}, {37}, {30}, {16}},
    {"int3", {0xCC}, {33}, {26}, {13}},
    {"into", {0xCE}, {3}, {3}, {4}},
    {"in al,dx", {0xEC}, {13}, {14}, {7}},
    {"in al,60h", {0xE4, 0x60}, {12}, {14}, {7}},
    {"out dx,al", {0xEE}, {11}, {16}, {12}},
    {"out 0A2h,al", {0xE6, 0xA2}, {10}, {16}, {12}},
    {"jmp near", {0xE9, 0x00, 0x00}, {7}, {3}, {1}},
    {"call near", {0xE8, 0x00, 0x00}, {7}, {3}, {1}},
    {"jmp bx", {0xFF, 0xE3}, {7}, {5}, {2}},
    {"call [bx]", {0xFF, 0x17}, {10}, {5}, {2}},
    {"ret", {0xC3}, {10}, {5}, {2}},
    {"ret 4", {0xC2, 0x04, 0x00}, {10}, {5}, {3}},
    {"jmp 1000h:0200h", {0xEA, 0x00, 0x02, 0x00, 0x10}, {12}, {17}, {3}},
    {"call 1000h:0200h", {0x9A, 0x00, 0x02, 0x00, 0x10}, {17}, {18}, {4}},
    {"jmp far [bx]", {0xFF, 0x2F}, {43}, {13}, {4}},
    {"call far [bx]", {0xFF, 0x1F}, {22}, {17}, {5}},
    {"retf", {0xCB}, {18}, {13}, {4}},
    {"retf 4", {0xCA, 0x04, 0x00}, {18}, {14}, {4}},
    {"iret", {0xCF}, {22}, {15}, {7}},
    {"jne", {0x75, 0x00}, {3, 7}, {1, 3}, {1, 1}},
    {"jae near", {0x0F, 0x83, 0x00, 0x00}, {3, 7}, {1, 3}, {1, 1}},
    {"loop", {0xE2, 0x00}, {11, 11}, {6, 7}, {6, 5}},
    {"loope", {0xE1, 0x00}, {11, 11}, {6, 9}, {8, 7}},
    {"loopne", {0xE0, 0x00}, {11, 11}, {6, 9}, {8, 7}},
    {"jcxz", {0xE3, 0x00}, {5, 9}, {5, 8}, {6, 5}},
    {"stosb", {0xAA}, {4}, {5}, {3}},
    {"movsw", {0xA5}, {7}, {7}, {4}},
    {"lodsb", {0xAC}, {5}, {5}, {2}},
    {"cmpsb", {0xA6}, {10}, {8}, {5}},
    {"scasw", {0xAF}, {7}, {6}, {4}},
    {"rep stosb", {0xF3, 0xAA}, {5, 5, 5}, {7, 4, 5}, {9, 1, 6}},
    {"repne stosw", {0xF2, 0xAB}, {5, 5, 5}, {7, 4, 5}, {9, 1, 6}},
    {"rep movsw", {0xF3, 0xA5}, {5, 4, 5}, {12, 3, 5}, {13, 1, 6}},
    {"repne movsb", {0xF2, 0xA4}, {5, 4, 5}, {12, 3, 5}, {13, 1, 6}},
    {"rep lodsb", {0xF3, 0xAC}, {5, 5, 5}, {7, 4, 5}, {7, 3, 7}},
    {"repe cmpsb", {0xF3, 0xA6}, {5, 9, 5}, {7, 7, 5}, {8, 4, 7}},
    {"repne cmpsw", {0xF2, 0xA7}, {5, 9, 5}, {7, 7, 5}, {8, 4, 7}},
    {"repe scasw", {0xF3, 0xAF}, {5, 8, 5}, {7, 5, 5}, {8, 4, 7}},
    {"repne scasb", {0xF2, 0xAE}, {5, 8, 5}, {7, 5, 5}, {8, 4, 7}},
};

// A form's price as the Timing the manuals write.
pc98::Timing priced(const pc98::Form& f)
{
    switch (f.flow) {
    case pc98::Flow::Cond:
    case pc98::Flow::Loop:
        return {(uint16_t)(f.clocks + f.not_taken), (uint16_t)(f.clocks + f.taken), 0};
    case pc98::Flow::Rep: return {f.clocks, f.taken, (uint16_t)(f.clocks + f.rep_none)};
    default: return {f.clocks, 0, 0};
    }
}

std::string text(const pc98::Timing& t)
{
    return std::to_string(t.c) + "/" + std::to_string(t.t) + "/" + std::to_string(t.z);
}

TEST(EmuClockTest, EachFormCostsTheManualsFigure)
{
    Decoder d;
    ASSERT_NE(d.insn, nullptr);
    for (const Manual& m : MANUALS) {
        ASSERT_TRUE(d.decode(m.bytes.data(), m.bytes.size())) << m.what;
        ASSERT_EQ(d.insn->size, m.bytes.size()) << m.what;
        ASSERT_EQ(pc98::i386_refuses(*d.insn), nullptr) << m.what;
        const struct {
            pc98::Cpu cpu;
            pc98::Timing want;
        } cpus[] = {
            {pc98::Cpu::I386, m.i386}, {pc98::Cpu::I486, m.i486}, {pc98::Cpu::Pentium, m.pentium}};
        for (const auto& c : cpus) {
            pc98::Form f;
            std::string err;
            ASSERT_TRUE(pc98::describe(d.cs, *d.insn, c.cpu, f, err)) << err;
            EXPECT_EQ(text(priced(f)), text(c.want))
                << m.what << " on the " << pc98::cpu_info(c.cpu).label;
        }
    }
}

// Every instruction the runner's own 386 check lets run, walked by its
// encoding (each one- and two-byte opcode, each ModRM register field with a
// register and with a memory operand, behind no prefix or one that changes
// the form: operand size, address size, rep, repne, a segment; the bytes
// after it two ways, as an immediate of 10 is a form of its own for aam and
// aad), has a price on each processor.
TEST(EmuClockTest, EveryFormTheRunnerAcceptsHasAPrice)
{
    Decoder d;
    ASSERT_NE(d.insn, nullptr);
    const int prefixes[] = {-1, 0x66, 0x67, 0xF3, 0xF2, 0x64};
    std::set<std::string> missing;
    unsigned accepted = 0;
    for (int prefix : prefixes)
        for (int tail = 0; tail < 2; tail++)
            for (int two = 0; two < 2; two++)
                for (int op = 0; op < 256; op++)
                    for (int modrm = 0; modrm < 16; modrm++) {
                        uint8_t b[16];
                        size_t n = 0;
                        if (prefix >= 0) b[n++] = (uint8_t)prefix;
                        if (two) b[n++] = 0x0F;
                        b[n++] = (uint8_t)op;
                        // [bx+si] or CX, by the register field.
                        b[n++] = (uint8_t)((modrm < 8 ? 0x00 : 0xC1) | (modrm & 7) << 3);
                        for (; n < sizeof b; n++)
                            b[n] = (uint8_t)(tail ? 0x0A : n & 1 ? 0x01 : 0x02);
                        if (!d.decode(b, sizeof b) || pc98::i386_refuses(*d.insn)) continue;
                        accepted++;
                        for (pc98::Cpu cpu :
                             {pc98::Cpu::I386, pc98::Cpu::I486, pc98::Cpu::Pentium}) {
                            pc98::Form f;
                            std::string err;
                            if (!pc98::describe(d.cs, *d.insn, cpu, f, err)) {
                                // The form, without where it was met.
                                missing.insert(err.substr(0, err.find(" (")));
                            }
                        }
                    }
    EXPECT_GT(accepted, 10000u);  // the walk reached the instruction set
    for (const std::string& m : missing) ADD_FAILURE() << m;
}

class EmuClockProgramTest : public ::testing::TestWithParam<pc98::Cpu> {};

// Every form the real programs execute is priced: a missing one would fault.
TEST_P(EmuClockProgramTest, DemonstrationAndExampleRunToTheirEndPriced)
{
    for (const char* path : {HELLO_COM_PATH, DEMO_COM_PATH}) {
        const std::vector<uint8_t> image = pc98test::read_file(path);
        pc98::MachineConfig config;
        config.add_key(0x0D);
        auto m = new_machine(config);
        run_on(*m, image, GetParam());
        ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << path << ": " << m->error();
        EXPECT_EQ(m->exit_code(), 0) << path;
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
    // mov al 1, out 16, then the count-down's 4030.
    EXPECT_NE(dir.read("stderr.txt").find("486DX2-33, 2 wait states: 4047 clocks, 0.000 s"),
              std::string::npos)
        << dir.read("stderr.txt");
    const std::string json = dir.read("c.json");
    EXPECT_EQ(json.find("{\"cpu\": \"486\", \"mhz\": 33, \"vram_wait\": 2, \"ram_wait\": 0, "
                        "\"instructions\": 2005, "
                        "\"clocks\": 4047, "),
              0u)
        << json;
    // Two segments whose clocks add up to the whole, each counted at its own
    // end: the first holds the out and little else, the second the loop.
    std::vector<uint64_t> clocks;
    for (size_t at = json.find("{\"instructions\""); at != std::string::npos;
         at = json.find("{\"instructions\"", at + 1))
        clocks.push_back(
            std::strtoull(json.c_str() + json.find("\"clocks\": ", at) + 10, nullptr, 10));
    ASSERT_EQ(clocks.size(), 2u) << json;
    EXPECT_EQ(clocks[0] + clocks[1], 4047u) << json;
    EXPECT_GT(clocks[0], 0u) << json;
    EXPECT_LT(clocks[0], 100u) << json;

    // Main memory's wait states are told beside video memory's, once set.
    ASSERT_EQ(emu(dir, "--cpu 486 --mhz 33 --vram-wait 2 --ram-wait 1 --clocks-json c.json P.COM"),
              0);
    EXPECT_NE(dir.read("stderr.txt").find("486DX2-33, 2 wait states, 1 on main memory: "),
              std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_NE(dir.read("c.json").find("\"vram_wait\": 2, \"ram_wait\": 1, "), std::string::npos)
        << dir.read("c.json");

    for (const char* bad : {"--cpu 8086", "--cpu", "--mhz 0", "--vram-wait x", "--clocks-json"})
        EXPECT_EQ(emu(dir, std::string(bad) + " P.COM"), 64) << bad;
}

}  // namespace
