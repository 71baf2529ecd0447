// The bus in the clock model: small programs whose time on each processor is
// counted by hand from the manuals' bus timing, and the demonstration at many
// wait states against the floor its stores set.
//
// The rules the counts follow (bus.h): a bus clock is 1 core clock on the
// 386DX, 2 on the i486 DX2, 1.5 on the Pentium-90; a memory cycle is 2 bus
// clocks and the wait states (video memory and the bank registers: N; main
// memory: 0); the 386's core goes on past a write until it next needs the
// bus, a read's instruction waits for its data. The tables' price of each
// instruction is its floor; the programs' floors below are the tables'
// figures, as emu_clock_test counts them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "emu_support.h"

namespace {

using pc98::Cpu;

struct Timed {
    uint64_t clocks, waits;
};

Timed run_on(const std::vector<uint8_t>& program, Cpu cpu, unsigned vram_wait,
             unsigned ram_wait = 0)
{
    auto m = pc98test::new_machine();
    pc98::EmuOptions o;
    o.clock.cpu = cpu;
    o.clock.vram_wait = vram_wait;
    o.clock.ram_wait = ram_wait;
    const pc98::EmuResult r = pc98::run_com(*m, program.data(), program.size(), o);
    EXPECT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
    return {r.clocks, r.bus_wait_clocks};
}

struct HandCounted {
    const char* what;
    const std::vector<uint8_t>* program;
    Cpu cpu;
    unsigned vram_wait;
    uint64_t floor, waits;  // the tables' price, and the clocks waited on the bus
    unsigned ram_wait = 0;
};

// push A800h; pop es; xor di,di; xor eax,eax; mov cx,16; rep stosd; exit.
const std::vector<uint8_t> VIDEO_RUN = {0x68, 0x00, 0xA8, 0x07, 0x31, 0xFF, 0x66, 0x31, 0xC0, 0xB9,
                                        0x10, 0x00, 0x66, 0xF3, 0xAB, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// push A800h; pop ds; xor di,di; jmp $+2; mov [di],al; mov [di+1..5],al; exit.
const std::vector<uint8_t> BURST = {0x68, 0x00, 0xA8, 0x1F, 0x31, 0xFF, 0xEB, 0x00, 0x88, 0x05,
                                    0x88, 0x45, 0x01, 0x88, 0x45, 0x02, 0x88, 0x45, 0x03, 0x88,
                                    0x45, 0x04, 0x88, 0x45, 0x05, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// As BURST with four stores, then mov al,[di+4]; exit.
const std::vector<uint8_t> READ_AFTER = {0x68, 0x00, 0xA8, 0x1F, 0x31, 0xFF, 0xEB, 0x00, 0x88,
                                         0x05, 0x88, 0x45, 0x01, 0x88, 0x45, 0x02, 0x88, 0x45,
                                         0x03, 0x8A, 0x45, 0x04, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// push A800h; pop ds; xor di,di; mov cx,3; L: mov [di],al; mov [di+1..3],al;
// dec cx; jnz L; exit.
const std::vector<uint8_t> LOOP = {0x68, 0x00, 0xA8, 0x1F, 0x31, 0xFF, 0xB9, 0x03, 0x00, 0x88,
                                   0x05, 0x88, 0x45, 0x01, 0x88, 0x45, 0x02, 0x88, 0x45, 0x03,
                                   0x49, 0x75, 0xF2, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// push A800h; pop ds; xor di,di; jmp $+2; mov [di],al; mul al; mov [di+1],al; exit.
const std::vector<uint8_t> STORE_THEN_WORK = {0x68, 0x00, 0xA8, 0x1F, 0x31, 0xFF, 0xEB,
                                              0x00, 0x88, 0x05, 0xF6, 0xE0, 0x88, 0x45,
                                              0x01, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// push A800h; pop ds; xor di,di; jmp $+2; mul al; mov [di],al; mov [di+1],al;
// then mul al (TWO_STORES_THEN_WORK) or mov al,[di+2] (TWO_STORES_THEN_READ); exit.
const std::vector<uint8_t> TWO_STORES_THEN_WORK = {0x68, 0x00, 0xA8, 0x1F, 0x31, 0xFF, 0xEB, 0x00,
                                                   0xF6, 0xE0, 0x88, 0x05, 0x88, 0x45, 0x01, 0xF6,
                                                   0xE0, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
const std::vector<uint8_t> TWO_STORES_THEN_READ = {0x68, 0x00, 0xA8, 0x1F, 0x31, 0xFF, 0xEB, 0x00,
                                                   0xF6, 0xE0, 0x88, 0x05, 0x88, 0x45, 0x01, 0x8A,
                                                   0x45, 0x02, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// push eax (SP = FFFEh: the dword at FFFAh crosses a 4-byte boundary);
// push ax (FFF8h, aligned); exit.
const std::vector<uint8_t> PUSHES = {0x66, 0x50, 0x50, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

// push A800h; pop fs; mov fs:[0],al; mov fs:[8001h],al; push E000h; pop gs;
// inc byte gs:[4] (a read and a write of bank register A); exit.
const std::vector<uint8_t> BANK_STEP = {0x68, 0x00, 0xA8, 0x0F, 0xA1, 0x64, 0xA2, 0x00, 0x00, 0x64,
                                        0xA2, 0x01, 0x80, 0x68, 0x00, 0xE0, 0x0F, 0xA9, 0x65, 0xFE,
                                        0x06, 0x04, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

// push A800h; pop ds; xor di,di; jmp $+2; six times inc di, mov [di],al;
// jmp $+2; exit.
const std::vector<uint8_t> INTERLOCKED = {0x68, 0x00, 0xA8, 0x1F, 0x31, 0xFF, 0xEB, 0x00, 0x47,
                                          0x88, 0x05, 0x47, 0x88, 0x05, 0x47, 0x88, 0x05, 0x47,
                                          0x88, 0x05, 0x47, 0x88, 0x05, 0x47, 0x88, 0x05, 0xEB,
                                          0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

const HandCounted HAND_COUNTED[] = {
    // rep stosd of 16 dwords to video memory. Floors: 386 2+7+2+2+2 + 5+5x16
    // + 2+37; i486 1+3+1+2+1 + 8+4x16 (a clock for the 66h prefix) + 1+30;
    // Pentium push 1, pop es 3, xor di 1, xor eax and mov cx paired 1 and a
    // prefix clock, rep 10+16, mov 1, int 16.
    //
    // 386, N = 0: a write cycle of 2 clocks inside each iteration's 5.
    {"video run", &VIDEO_RUN, Cpu::I386, 0, 139, 0},
    // 386, N = 4: 6 clocks a cycle against 5 an iteration. The bus unit
    // takes each store as the cycle before it ends, and the core goes on; an
    // iteration cannot end before its store is taken. The first store finds
    // the prefetcher's cycle under way (1 clock left), so store k (from 0),
    // issued 5k clocks after the first, is taken at 1 + 6k: k - 4 clocks
    // after its iteration's end from the sixth on, 1 clock each of the 11.
    {"video run", &VIDEO_RUN, Cpu::I386, 4, 139, 11},
    // i486, N = 0: a cycle of 2 bus clocks is 4 core clocks, a store every 4:
    // the buffer never holds more than one.
    {"video run", &VIDEO_RUN, Cpu::I486, 0, 111, 0},
    // i486, N = 4: a cycle is 6 bus clocks, 12 core clocks. The first store
    // goes at the rep's start (s), the second 8 clocks on (its setup), then
    // one every 4; the bus is busy from s on, store k's cycle ending at
    // s + 12k. Store k >= 7 finds four posted and waits for store k - 4,
    // entering at s + 12(k - 4) where it would have gone at s + 4k + 8 - 8:
    // the 16th enters at s + 144 instead of s + 64 (4 x 14 + 8): 80 clocks.
    {"video run", &VIDEO_RUN, Cpu::I486, 4, 111, 80},
    // Pentium, N = 0: a cycle is 3 core clocks, 2 buffers. Store 1 at s
    // (s..s+3), store 2 after the setup, s + 10 (..s+13), then one a clock:
    // from store 4 on each waits for the one two before, store k entering
    // at the end of store k - 2, s + 10 + 3(k - 3): the 16th at s + 49
    // instead of s + 24.
    {"video run", &VIDEO_RUN, Cpu::Pentium, 0, 50, 25},
    // Pentium, N = 4: 9 clocks a cycle; the 16th enters at s + 10 + 9 x 13.
    {"video run", &VIDEO_RUN, Cpu::Pentium, 4, 50, 10 + 117 - 24},

    // Six byte stores a clock apart (i486: 1 each; floor 1+3+1+3 + 6 + 1+30).
    // N = 0, 4 clocks a cycle: stores at t..t+5 end their cycles at t+4,
    // t+8, t+12, t+16; the fifth (t+4) finds the first gone; the sixth
    // (t+5) finds four and waits for t+8: 3 clocks.
    {"burst", &BURST, Cpu::I486, 0, 45, 3},
    // N = 4, 12 clocks a cycle, ends t+12, 24, 36, 48: the fifth waits from
    // t+4 to t+12 (8), the sixth from t+13 to t+24 (11).
    {"burst", &BURST, Cpu::I486, 4, 45, 8 + 11},
    // Pentium: the stores pair, at t, t, t+1, t+1, t+2, t+2; 3 clocks a
    // cycle, 2 buffers: the third waits from t+1 to t+3 (2), the fourth from
    // t+3 to t+6 (3), the fifth from t+7 to t+9 (2), the sixth from t+9 to
    // t+12 (3). Floor 1+3+1+1 + 3 + 1+16.
    {"burst", &BURST, Cpu::Pentium, 0, 29, 10},

    // Within a block each instruction starts at its share of the block's
    // price. i486, N = 4, 12 clocks a cycle: the stores' block is 6 x (1 + 1)
    // and its jmp's 3, 15 clocks, priced 21 with the six interlocks (each
    // store's address from the inc before it), so the stores start at
    // (2k + 1) x 21/15 clocks, rounded down: s+1, 4, 7, 9, 12, 15. Their
    // cycles end s+13, 25, 37, 49; the fifth waits from s+12 to s+13 (1),
    // the sixth, a clock late, from s+16 to s+25 (9). Floor 1+3+1+3 + 21 +
    // 1+30.
    {"interlocked stores", &INTERLOCKED, Cpu::I486, 4, 60, 1 + 9},

    // Four stores, then a read of video memory, which waits for all four
    // and then takes its own cycle. i486, N = 0: the fourth's cycle ends at
    // t+16, the read's at t+20, where the read would have ended at t+5: 15.
    // Floor 1+3+1+3 + 4 + 1 + 1+30.
    {"read after writes", &READ_AFTER, Cpu::I486, 0, 44, 15},
    // N = 4: the fourth ends at t+48, the read at t+60: 55.
    {"read after writes", &READ_AFTER, Cpu::I486, 4, 44, 55},
    // Pentium, N = 0: stores paired at t and t+1; the third waits 2, the
    // fourth 3 (as in the burst), the last ending at t+12; the read, due at
    // t+2 and shifted to t+7, takes t+12..t+15 where it would have ended at
    // t+8: 7 more. Floor 1+3+1+1 + 2 + 1 + 1+16.
    {"read after writes", &READ_AFTER, Cpu::Pentium, 0, 29, 2 + 3 + 7},

    // 386, N = 0: a loop of four stores taken three times. Floor 2+7+2+2 +
    // 3 x (4 x 2 + 2) + 2 x (7+2) + 3 + 2+37. Before the loop the queue is
    // full: the first store's cycle starts after the fetch cycle under way,
    // within its own 2 clocks. Each taken jnz empties the queue, its 7+m
    // having fetched the first store's 2 bytes (to the dword at 10Ch): the
    // stores keep the bus busy, so the second store (to 10Eh), the third (to
    // 111h) and dec cx (114h) each wait for a fetch cycle of their own, 2
    // clocks each, twice.
    {"taken jump empties the prefetch queue", &LOOP, Cpu::I386, 0, 103, 2 * 6},

    // The 386's write: the core goes on while the cycle runs, until it next
    // needs the bus. All at N = 4, 6 clocks a cycle; each program's start
    // (push 2, pop ds 7, xor 2, jmp 7+m with m = 2) waits for nothing, and
    // its jump leaves the queue holding the next instruction's dword; mul al
    // is priced at its most, 14. The store at t (t..t+6) in STORE_THEN_WORK
    // needs the bus no more: mul runs t+2..t+16 as the prefetcher fills the
    // queue after the cycle, and the second store finds the bus idle. Floor
    // 20 + 2 + 14 + 2 + 2+37.
    {"a store, then work", &STORE_THEN_WORK, Cpu::I386, 4, 77, 0},
    // After mul (the queue filled meanwhile) the first store takes the bus
    // at t (t..t+6); the second, due at t+2, is taken only at t+6: 2 clocks
    // past its own 2. Then mul runs on. Floor 20 + 14 + 2 + 2 + 14 + 2+37.
    {"two stores, then work", &TWO_STORES_THEN_WORK, Cpu::I386, 4, 91, 2},
    // As above, then a read due at t+6: the second store holds the bus
    // t+6..t+12, the read's cycle runs t+12..t+18 and its data end the
    // instruction there, where its 4 clocks would have ended at t+10: 8.
    // Floor 20 + 14 + 2 + 2 + 4 + 2+37.
    {"two stores, then a read", &TWO_STORES_THEN_READ, Cpu::I386, 4, 81, 2 + 8},

    // i486: the bank register's read waits for the posted writes, stack
    // writes included (write-through). Floor 1+3 + 2+2 (a prefix clock each)
    // + 1+3 + 4 + 1+30. N = 0: push 0..4, the stores at 4 and 6 go 4..8 and
    // 8..12, push E000h at 8 goes 12..16; the inc at 12 reads 16..20, where
    // it would have ended at 16: 4.
    {"bank register read after writes", &BANK_STEP, Cpu::I486, 0, 47, 4},
    // N = 4: the stores go 4..16 and 16..28, the push 28..32, the read
    // 32..44: 28.
    {"bank register read after writes", &BANK_STEP, Cpu::I486, 4, 47, 28},

    // A dword push at SP = FFFEh crosses a 4-byte boundary; the word push
    // after it does not. 386: two write cycles of 2 clocks, 0..4, inside
    // push's 2 (floor 2+2+2+37); push ax's cycle 4..6; mov ax, whose bytes
    // run past the dword the run's start fetched (100h..103h), finds the bus
    // taken till then and waits for a fetch cycle 6..8. i486 and Pentium: the
    // stack is in the cache, the misaligned access costs 3 clocks (floors
    // 1+1+1+30 with a prefix clock, 2 + 1 + 16).
    {"misaligned push", &PUSHES, Cpu::I386, 0, 43, 2 + 2},
    {"misaligned push", &PUSHES, Cpu::I486, 0, 34, 3},
    {"misaligned push", &PUSHES, Cpu::Pentium, 0, 19, 3},
    // 386 with a wait state on main memory, 3 clocks a cycle: push eax's two
    // take 0..6 (4 over its 2), push ax's 6..9 (1 over), and mov ax, whose
    // bytes run past the dword the run's start fetched, waits for a fetch
    // cycle 9..12 (3).
    {"misaligned push, main memory at 1 wait state", &PUSHES, Cpu::I386, 0, 43, 4 + 1 + 3, 1},
};

TEST(EmuBusTest, SmallProgramsTakeTheTimeCountedByHand)
{
    for (const HandCounted& h : HAND_COUNTED) {
        const Timed t = run_on(*h.program, h.cpu, h.vram_wait, h.ram_wait);
        EXPECT_EQ(t.waits, h.waits) << h.what << " on the " << pc98::cpu_info(h.cpu).label << " at "
                                    << h.vram_wait << " wait states";
        EXPECT_EQ(t.clocks, h.floor + h.waits)
            << h.what << " on the " << pc98::cpu_info(h.cpu).label << " at " << h.vram_wait
            << " wait states";
    }
}

// Counts the video-memory stores and the bank-register writes of a run.
struct StoreCount final : pc98::TraceSink {
    uint64_t stores = 0, banks = 0;
    void event(const pc98::Event& e) override
    {
        stores += e.kind == pc98::Ev::VramWrite;
        banks += e.kind == pc98::Ev::BankWrite;
    }
};

class EmuBusFloorTest : public ::testing::TestWithParam<Cpu> {};

// Every video-memory store and bank-register write is at least one write
// cycle of 2 + N bus clocks, one after another on the bus: at many wait
// states, where the write buffers let the core compute while they drain,
// that is nearly all of the run. The 386 has none: its core goes on past a
// write only until it next needs the bus, and its code comes over the same
// bus, so much of its own work comes on top.
TEST_P(EmuBusFloorTest, DemonstrationAtManyWaitStatesApproachesTheBusFloor)
{
    const unsigned N = 40;
    const std::vector<uint8_t> image = pc98test::demo_com();
    pc98::MachineConfig config;
    config.add_key(0x0D);
    auto m = pc98test::new_machine(config);
    StoreCount count;
    pc98::ObserverConfig oc;
    oc.sink = &count;
    pc98::Observer ob(oc);
    m->attach(&ob);
    pc98::EmuOptions o;
    o.clock.cpu = GetParam();
    o.clock.vram_wait = N;
    const pc98::EmuResult r = pc98::run_com(*m, image.data(), image.size(), o);
    ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
    ASSERT_GT(count.stores, 20000000u);
    ASSERT_GT(count.banks, 800000u);
    // Bus clocks in half core clocks: 386 2, i486 4, Pentium 3.
    const uint64_t half = GetParam() == Cpu::I386 ? 2 : GetParam() == Cpu::I486 ? 4 : 3;
    const uint64_t floor = (count.stores + count.banks) * (2 + N) * half / 2;
    EXPECT_GE(r.clocks, floor);
    if (GetParam() != Cpu::I386) {
        EXPECT_LE(r.clocks, floor + floor / 20) << "more than 1.05 x the floor " << floor;
    }
}

INSTANTIATE_TEST_SUITE_P(Processors, EmuBusFloorTest,
                         ::testing::Values(Cpu::I386, Cpu::I486, Cpu::Pentium),
                         [](const auto& info) {
                             return std::string(pc98::cpu_info(info.param).label);
                         });

// rep stosd of 64 dwords through ES:DI: into video memory (push A800h; pop
// es; xor di,di) or into main memory, the program's own segment at 8000h
// (push cs; pop es; mov di,8000h); then exit.
std::vector<uint8_t> store_run(bool video)
{
    std::vector<uint8_t> p = video ? std::vector<uint8_t>{0x68, 0x00, 0xA8, 0x07, 0x31, 0xFF}
                                   : std::vector<uint8_t>{0x0E, 0x07, 0xBF, 0x00, 0x80};
    const std::vector<uint8_t> rest = {0x66, 0x31, 0xC0, 0xB9, 0x40, 0x00, 0x66,
                                       0xF3, 0xAB, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

// Each memory's wait states are its own: main memory's leave a run of
// video-memory stores as it was (but for the few main-memory cycles round
// it: the push, the code fetched), and video memory's leave a run of
// main-memory stores so; each slows the stores into its own memory, 64 of
// them, where they reach the bus (the Pentium keeps them in its cache).
TEST(EmuBusTest, EachMemorysWaitStatesSlowOnlyItsOwnCycles)
{
    const std::vector<uint8_t> video = store_run(true), main = store_run(false);
    for (Cpu cpu : {Cpu::I386, Cpu::I486, Cpu::Pentium}) {
        const char* label = pc98::cpu_info(cpu).label;
        const uint64_t video_base = run_on(video, cpu, 0).clocks;
        const uint64_t main_base = run_on(main, cpu, 0).clocks;
        EXPECT_LT(run_on(video, cpu, 0, 4).clocks - video_base, 32u) << label;
        EXPECT_EQ(run_on(main, cpu, 4).clocks, main_base) << label;
        EXPECT_GT(run_on(video, cpu, 4).clocks - video_base, 32u) << label;
        if (cpu != Cpu::Pentium) {
            EXPECT_GT(run_on(main, cpu, 0, 4).clocks - main_base, 32u) << label;
        }
    }
}

}  // namespace
