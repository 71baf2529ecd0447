// Far control transfers run as on a 386 under the hooks the runner sets: each
// form lands at its target with the stack as the 386 leaves it. The target
// stores SP, CS, IP, FLAGS and the two words at SS:SP into video memory
// (ES = A800h), where the test reads them.
#include <gtest/gtest.h>

#include <vector>

#include "emu_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// mov es:[0], sp; mov es:[2], cs; call $+3; pop word es:[4] (so IP is the
// code's start + 0Dh); pushf; pop word es:[6]; mov bp, sp; mov ax, [bp];
// mov es:[8], ax; mov ax, [bp+2]; mov es:[10], ax; mov ax, 4C00h; int 21h
const Bytes RECORD = {0x26, 0x89, 0x26, 0x00, 0x00, 0x26, 0x8C, 0x0E, 0x02, 0x00, 0xE8, 0x00,
                      0x00, 0x26, 0x8F, 0x06, 0x04, 0x00, 0x9C, 0x26, 0x8F, 0x06, 0x06, 0x00,
                      0x89, 0xE5, 0x8B, 0x46, 0x00, 0x26, 0xA3, 0x08, 0x00, 0x8B, 0x46, 0x02,
                      0x26, 0xA3, 0x0A, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

// mov ax, A800h; mov es, ax; the transfer; RECORD after it (where a far call
// returns); int3 up to 0160h, which holds retf; at 0170h the far pointer
// 1000:0180; at 0180h RECORD, the target.
Bytes program(const Bytes& transfer)
{
    Bytes b = {0xB8, 0x00, 0xA8, 0x8E, 0xC0};
    b.insert(b.end(), transfer.begin(), transfer.end());
    b.insert(b.end(), RECORD.begin(), RECORD.end());
    b.resize(0x80, 0xCC);
    b[0x60] = 0xCB;
    const Bytes far_pointer = {0x80, 0x01, 0x00, 0x10};
    for (size_t i = 0; i < far_pointer.size(); i++) b[0x70 + i] = far_pointer[i];
    b.insert(b.end(), RECORD.begin(), RECORD.end());
    return b;
}

TEST(EmuTransferTest, FarTransfersLandAtTheirTargetWithTheStackAsThe386LeavesIt)
{
    const int ANY = -1;
    struct After {
        uint16_t sp, cs, ip, flags;
        int top, next;  // the words at SS:SP and SS:SP+2 (ANY: not looked at)
    };
    const struct {
        const char* name;
        Bytes transfer;
        After after;
    } cases[] = {
        // push cs; push 0180h; retf
        {"retf", {0x0E, 0x68, 0x80, 0x01, 0xCB}, {0xFFFE, 0x1000, 0x018D, 0x0202, ANY, ANY}},
        // push 1; push 2; push cs; push 0180h; retf 4
        {"retf 4",
         {0x6A, 0x01, 0x6A, 0x02, 0x0E, 0x68, 0x80, 0x01, 0xCA, 0x04, 0x00},
         {0xFFFE, 0x1000, 0x018D, 0x0202, ANY, ANY}},
        // push 0FF0h; push 0280h; retf: the same code through another segment
        {"retf to another segment",
         {0x68, 0xF0, 0x0F, 0x68, 0x80, 0x02, 0xCB},
         {0xFFFE, 0x0FF0, 0x028D, 0x0202, ANY, ANY}},
        // nop; nop; push 0FF0h; push 0280h; retf: the emulator alone goes on at
        // 0FF0:010D, linear 1000Dh, where the PSP's bytes start with a lock
        // prefix (F0h 8Ch) that is refused where it runs, and only there
        {"retf whose lost target names a lock prefix",
         {0x90, 0x90, 0x68, 0xF0, 0x0F, 0x68, 0x80, 0x02, 0xCB},
         {0xFFFE, 0x0FF0, 0x028D, 0x0202, ANY, ANY}},
        // push 0100h; push F180h; retf: where the emulator alone would go on
        // (0100:0109 + 10000h) lies in the program's memory
        {"retf to a low segment",
         {0x68, 0x00, 0x01, 0x68, 0x80, 0xF1, 0xCB},
         {0xFFFE, 0x0100, 0xF18D, 0x0202, ANY, ANY}},
        // push dword 1000h; push dword 0180h; retfd
        {"32-bit retf",
         {0x66, 0x68, 0x00, 0x10, 0x00, 0x00, 0x66, 0x68, 0x80, 0x01, 0x00, 0x00, 0x66, 0xCB},
         {0xFFFE, 0x1000, 0x018D, 0x0202, ANY, ANY}},
        // call 1000:0180
        {"call far",
         {0x9A, 0x80, 0x01, 0x00, 0x10},
         {0xFFFA, 0x1000, 0x018D, 0x0202, 0x010A, 0x1000}},
        // call far [0170h]
        {"call far through memory",
         {0xFF, 0x1E, 0x70, 0x01},
         {0xFFFA, 0x1000, 0x018D, 0x0202, 0x0109, 0x1000}},
        // jmp 1000:0180
        {"jmp far", {0xEA, 0x80, 0x01, 0x00, 0x10}, {0xFFFE, 0x1000, 0x018D, 0x0202, ANY, ANY}},
        // jmp far [0170h]
        {"jmp far through memory",
         {0xFF, 0x2E, 0x70, 0x01},
         {0xFFFE, 0x1000, 0x018D, 0x0202, ANY, ANY}},
        // push 08D7h (OF SF ZF AF PF CF); push cs; push 0180h; iret
        {"iret",
         {0x68, 0xD7, 0x08, 0x0E, 0x68, 0x80, 0x01, 0xCF},
         {0xFFFE, 0x1000, 0x018D, 0x08D7, ANY, ANY}},
        // call 1000:0160, where retf returns to the code after the call
        {"call far and retf back",
         {0x9A, 0x60, 0x01, 0x00, 0x10},
         {0xFFFE, 0x1000, 0x0117, 0x0202, ANY, ANY}},
    };
    // Under each processor's clock model too, which follows every access.
    for (const pc98::CpuInfo& cpu : pc98::CPUS)
        for (const auto& c : cases) {
            pc98test::Recorder trace;
            pc98::Observer ob(pc98test::tracing(trace));
            auto m = pc98test::new_machine();
            m->attach(&ob);
            pc98::EmuOptions o;
            o.max_instructions = 1000;
            o.clock.cpu = cpu.cpu;
            const Bytes image = program(c.transfer);
            const pc98::EmuResult r = pc98::run_com(*m, image.data(), image.size(), o);
            ASSERT_EQ(r.status, pc98::EmuStatus::Ran) << c.name;
            EXPECT_EQ(m->run(), pc98::Machine::Run::Exited)
                << c.name << " (" << cpu.name << "): " << m->error();
            const auto word = [&](int i) {
                return (int)(m->vram[2 * i] | m->vram[2 * i + 1] << 8);
            };
            const After& a = c.after;
            EXPECT_EQ(word(0), a.sp) << c.name << ": SP";
            EXPECT_EQ(word(1), a.cs) << c.name << ": CS";
            EXPECT_EQ(word(2), a.ip) << c.name << ": IP";
            EXPECT_EQ(word(3), a.flags) << c.name << ": FLAGS";
            if (a.top != ANY) {
                EXPECT_EQ(word(4), a.top) << c.name << ": the word at SS:SP";
                EXPECT_EQ(word(5), a.next) << c.name << ": the word at SS:SP+2";
            }
        }
}

}  // namespace
