// The bus knows which instruction makes an access by counting each
// instruction's calls of its hook in order (sim/emu/bus_calls.h) where it is
// sure of them: the segment check, the clock model's timing and the user's
// access hook take that instruction. Checked here against the emulator's own
// IP at every counted access: the forms whose counts the table gives, each
// followed in its block by a store that a wrong count would give to it;
// random streams of every accepted form; the demonstration whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu_support.h"
#include "instruction_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Checked {
    pc98::EmuResult result;
    std::string error;
    bool exited = false;
};

Checked run_checked(const Bytes& program, pc98::Cpu cpu = pc98::Cpu::None)
{
    auto m = pc98test::new_machine();
    pc98::EmuOptions o;
    o.max_instructions = 1000000;
    o.clock.cpu = cpu;
    o.check_access_counting = true;
    Checked c;
    c.result = pc98::run_com(*m, program.data(), program.size(), o);
    c.error = m->error();
    c.exited = m->run() == pc98::Machine::Run::Exited;
    return c;
}

const char* const MISCOUNTED = "the bus counted";

TEST(EmuCountingTest, EachSureFormIsCountedAsTheEmulatorSeesIt)
{
    // Each form runs with DS = ES = SS = 1000h, BX = 8000h (a word 0003h,
    // a far pointer 1000:0000 at 8004h), SI = 8100h, DI = 8200h, CX = 2, at
    // 011Bh, and is followed by mov [8010h], ax: a count too high or too low
    // gives that store to the wrong instruction.
    const struct {
        const char* name;
        Bytes code;
        unsigned counted;  // the program's accesses counted: the set-up's 3 and the store's too
    } forms[] = {
        {"pusha, popa", {0x60, 0x61}, 19},
        {"pushad, popad", {0x66, 0x60, 0x66, 0x61}, 19},
        {"pushf, popf, push es, pop es", {0x9C, 0x9D, 0x06, 0x07}, 8},
        {"enter 4, 0; leave", {0xC8, 0x04, 0x00, 0x00, 0xC9}, 6},
        // les, lds, lfs, lgs si, [bx+4]
        {"les, lds, lfs, lgs",
         {0xC4, 0x77, 0x04, 0xC5, 0x77, 0x04, 0x0F, 0xB4, 0x77, 0x04, 0x0F, 0xB5, 0x77, 0x04},
         12},
        {"push [bx]; pop [bx+2]", {0xFF, 0x37, 0x8F, 0x47, 0x02}, 8},
        {"add [bx], ax; add ax, [bx]; cmp [bx], ax; test [bx], ax",
         {0x01, 0x07, 0x03, 0x07, 0x39, 0x07, 0x85, 0x07},
         9},
        {"inc, not, neg of a word", {0xFF, 0x07, 0xF7, 0x17, 0xF7, 0x1F}, 10},
        {"shl [bx], cl with CL 0; rol byte [bx], 0; rcr [bx], 1",
         {0x32, 0xC9, 0xD3, 0x27, 0xC0, 0x07, 0x00, 0xD1, 0x1F},
         10},
        {"shld [bx], ax, 3", {0x0F, 0xA4, 0x07, 0x03}, 6},
        {"bt, bts [bx], 3", {0x0F, 0xBA, 0x27, 0x03, 0x0F, 0xBA, 0x2F, 0x03}, 7},
        {"setne [bx]; movzx eax, byte [bx]; imul ax, [bx], 3",
         {0x0F, 0x95, 0x07, 0x66, 0x0F, 0xB6, 0x07, 0x6B, 0x07, 0x03},
         7},
        {"div word [bx]", {0x31, 0xD2, 0xF7, 0x37}, 5},
        {"xlat", {0xD7}, 5},
        {"movsb, cmpsw, lodsd, scasb, stosw", {0xA4, 0xA7, 0x66, 0xAD, 0xAE, 0xAB}, 11},
        {"rep movsb, 2 times", {0xF3, 0xA4}, 8},
        {"rep stosw, none", {0x31, 0xC9, 0xF3, 0xAB}, 4},
        // mov word [bx+4], 012Bh; call [bx+4] (the ret at 012Bh); mov word [bx+4], 012Ch;
        // jmp [bx+4] (past the ret)
        {"call near [mem] to a ret; jmp near [mem] on",
         {0xC7, 0x47, 0x04, 0x2B, 0x01, 0xFF, 0x57, 0x04, 0xC7, 0x47, 0x04, 0x2C, 0x01, 0xFF, 0x67,
          0x04, 0xC3},
         10},
        // push cs; push 0120h; retf: on at the next instruction
        {"retf", {0x0E, 0x68, 0x20, 0x01, 0xCB}, 8},
        // mov ax, A800h; mov es, ax; mov ax, [es:1]; mov ax, ds; mov es, ax: the
        // emulator reads the two aligned words around it too
        {"a misaligned read of video memory",
         {0xB8, 0x00, 0xA8, 0x8E, 0xC0, 0x26, 0xA1, 0x01, 0x00, 0x8C, 0xD8, 0x8E, 0xC0},
         5},
        // mov ax, [bx]; mov ax, [0FFFh]: across a page of the segment, and its parts
        {"a read across a page", {0x8B, 0x07, 0xA1, 0xFF, 0x0F}, 6},
        // Asked of the emulator, not counted: the block's other accesses neither.
        {"xchg [bx], ax", {0x87, 0x07}, 0},
    };
    for (const auto& f : forms) {
        // mov bx, 8000h; mov word [bx], 3; mov word [bx+4], 0; mov word [bx+6], 1000h;
        // mov si, 8100h; mov di, 8200h; mov cx, 2; cld
        Bytes p = {0xBB, 0x00, 0x80, 0xC7, 0x07, 0x03, 0x00, 0xC7, 0x47,
                   0x04, 0x00, 0x00, 0xC7, 0x47, 0x06, 0x00, 0x10, 0xBE,
                   0x00, 0x81, 0xBF, 0x00, 0x82, 0xB9, 0x02, 0x00, 0xFC};
        ASSERT_EQ(p.size(), 27u);  // the forms' own offsets start at 011Bh
        p.insert(p.end(), f.code.begin(), f.code.end());
        // mov [8010h], ax; mov ax, 4C00h; int 21h
        p.insert(p.end(), {0xA3, 0x10, 0x80, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
        const Checked c = run_checked(p);
        EXPECT_TRUE(c.exited) << f.name << ": " << c.error;
        EXPECT_EQ(c.error.find(MISCOUNTED), std::string::npos) << f.name << ": " << c.error;
        EXPECT_EQ(c.result.counts_checked, f.counted) << f.name;
    }
}

// Random streams of every accepted form, each at least once as a block's
// first, middle and last instruction: no count differs from the emulator's.
TEST(EmuCountingTest, RandomStreamsAreCountedAsTheEmulatorSeesThem)
{
    pc98test::StreamMaker streams;
    uint64_t checked = 0;
    for (int n = 0; n < 300; n++) {
        pc98test::Rng rng(0xC0DE0000u + n);
        const Checked c = run_checked(streams.make(rng), n % 2 ? pc98::Cpu::I486 : pc98::Cpu::None);
        EXPECT_EQ(c.error.find(MISCOUNTED), std::string::npos) << "stream " << n << ": " << c.error;
        checked += c.result.counts_checked;
    }
    EXPECT_GT(checked, 3000u);
}

TEST(EmuCountingTest, TheDemonstrationIsCountedAsTheEmulatorSeesIt)
{
    const Bytes demo = pc98test::demo_com();
    pc98::MachineConfig config;
    config.add_key(0x0D);  // the key it waits for
    auto m = pc98test::new_machine(config);
    pc98::EmuOptions o;
    o.clock.cpu = pc98::Cpu::Pentium;
    o.check_access_counting = true;
    const pc98::EmuResult r = pc98::run_com(*m, demo.data(), demo.size(), o);
    EXPECT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
    EXPECT_EQ(m->exit_code(), 0);
    // Nearly every one of its accesses is counted.
    EXPECT_GT(r.counts_checked, 20000000u);
}

}  // namespace
