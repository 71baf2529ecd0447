// Programs that attack the emulator runner: each must end in a fault with
// exit 70 and its reason, in bounded time and memory, having changed nothing
// on the machine; and accesses the emulator would split reach the machine as
// the host backend makes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "emu_support.h"
#include "recorder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A .COM of the most bytes DOS loads, that jumps to `code` placed at `ip`.
Bytes at_offset(uint16_t ip, const Bytes& code)
{
    Bytes b(65280, 0x90);
    const uint16_t rel = (uint16_t)(ip - 0x103);
    b[0] = 0xE9;
    b[1] = (uint8_t)rel;
    b[2] = (uint8_t)(rel >> 8);
    for (size_t i = 0; i < code.size(); i++) b[ip - 0x100 + i] = code[i];
    return b;
}

TEST(EmuHostileTest, EachProgramFaultsWithItsReasonAndChangesNothing)
{
    const struct {
        const char* name;
        Bytes code;
        const char* says;
        // The refused access as the machine's trace shows it, the one store
        // allowed there (it changes nothing); null: none.
        const char* refused = nullptr;
    } cases[] = {
        // mov si, 0103h; add [si], al; nop x3; jmp back: a store into its own block
        {"stores into its running block",
         {0xBE, 0x03, 0x01, 0x00, 0x04, 0x90, 0x90, 0x90, 0xEB, 0xF9},
         "into code that has run"},
        // jmp 0038h: the PSP's zero bytes, add [bx+si], al, store into the jump
        {"jumps into the PSP", {0xE9, 0x35, 0xFF}, "into code that has run"},
        // mov al, 1; jmp 0104h (the block 0100h-0103h); mov byte [0103h], 0: its last byte
        {"stores into the last byte of a block that has run",
         {0xB0, 0x01, 0xEB, 0x00, 0xC6, 0x06, 0x03, 0x01, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
         "write of 1 bytes at 1000:0103, into code that has run"},
        // mov ebx, 98000h; mov byte [ebx], 5Ah: DS:[EBX] is linear A8000h
        {"stores through a 32-bit offset into video memory",
         {0x66, 0xBB, 0x00, 0x80, 0x09, 0x00, 0x67, 0xC6, 0x03, 0x5A, 0xB8, 0x07, 0x4C, 0xCD, 0x21},
         "past the 64 KB of the segment the instruction at 1000:0106 uses (#GP"},
        // mov ebx, D0004h; mov byte [ebx], 5: bank register A
        {"stores through a 32-bit offset into a bank register",
         {0x66, 0xBB, 0x04, 0x00, 0x0D, 0x00, 0x67, 0xC6, 0x03, 0x05},
         "past the 64 KB"},
        // mov ebx, FFFF045Ch; mov al, [ebx]: the 4 GB wrap onto the work area
        {"reads the work area through the 4 GB wrap",
         {0x66, 0xBB, 0x5C, 0x04, 0xFF, 0xFF, 0x67, 0x8A, 0x03},
         "past the 64 KB"},
        // mov esp, 10000h; mov ax, [esp]
        {"reads the stack past its segment",
         {0x66, 0xBC, 0x00, 0x00, 0x01, 0x00, 0x67, 0x8B, 0x04, 0x24},
         "(#SS on a 386)"},
        // mov ax, A800h; mov ds, ax; mov word [FFFFh], 1234h
        {"stores a word at A800:FFFF",
         {0xB8, 0x00, 0xA8, 0x8E, 0xD8, 0xC7, 0x06, 0xFF, 0xFF, 0x34, 0x12},
         "past the 64 KB"},
        // mov ax, B000h; mov ds, ax; mov word [7FFFh], 1234h: past the end of window B
        {"stores a word past the windows",
         {0xB8, 0x00, 0xB0, 0x8E, 0xD8, 0xC7, 0x06, 0xFF, 0x7F, 0x34, 0x12},
         "video-memory write of 2 bytes at A800:FFFF"},
        // mov ax, E000h; mov ds, ax; mov word [5], 1234h: misaligned, as the machine refuses
        {"stores a word at E000:0005",
         {0xB8, 0x00, 0xE0, 0x8E, 0xD8, 0xC7, 0x06, 0x05, 0x00, 0x34, 0x12},
         "bank register write outside"},
        // mov ax, A400h; mov ds, ax; mov byte [0], 1: past the text memory, before the windows
        {"writes between the text memory and the windows",
         {0xB8, 0x00, 0xA4, 0x8E, 0xD8, 0xC6, 0x06, 0x00, 0x00, 0x01},
         "write of 1 bytes at linear A4000, outside the program's segment and the machine's "
         "devices"},
        // mov ax, A400h; mov ds, ax; mov ax, [3FFEh]: the last word before the windows
        {"reads between the text memory and the windows",
         {0xB8, 0x00, 0xA4, 0x8E, 0xD8, 0xA1, 0xFE, 0x3F},
         "read of 2 bytes at linear A7FFE, outside the program's segment"},
        // xor ax, ax; mov ds, ax; mov word [054Bh], 8080h
        {"stores a word over the work-area byte",
         {0x31, 0xC0, 0x8E, 0xD8, 0xC7, 0x06, 0x4B, 0x05, 0x80, 0x80},
         "work-area write of 2 bytes at 0000:054B"},
        {"runs past IP FFFFh", at_offset(0xFFFD, {0x90, 0x90, 0x90}), "FFFFh"},
        {"runs syscall",
         {0x0F, 0x05, 0xB8, 0x09, 0x4C, 0xCD, 0x21},
         "syscall at 1000:0100: not an"},
        {"reads the time stamp counter", {0x0F, 0x31}, "rdtsc at 1000:0100: not an instruction"},
        {"runs cmov", {0x0F, 0x44, 0xC3}, "not an instruction of the 386"},
        {"asks cpuid", {0x0F, 0xA2}, "not an instruction of the 386"},
        {"swaps bytes (486)", {0x66, 0x0F, 0xC8}, "bswap eax at 1000:0100: not an instruction"},
        {"exchanges and adds (486)", {0x0F, 0xC1, 0xC8}, "not an instruction of the 386"},
        {"compares and exchanges (486)", {0x0F, 0xB1, 0xC8}, "not an instruction of the 386"},
        {"runs a long nop", {0x0F, 0x1F, 0x00}, "not an instruction of the 386"},
        // mov eax, cr0; or al, 1; mov cr0, eax
        {"sets PE in CR0",
         {0x0F, 0x20, 0xC0, 0x0C, 0x01, 0x0F, 0x22, 0xC0},
         "control or debug register"},
        {"loads the GDT", {0x0F, 0x01, 0x16, 0x00, 0x00}, "toward protected mode"},
        {"uses the coprocessor", {0xD9, 0xE8}, "the machine has no 387"},
        {"reads a port by string", {0x6C}, "string input from a port"},
        // Code the emulator cannot translate is refused before it is: call and jmp far
        // through a register, a lock prefix on what takes none (after an instruction of
        // the same block, which runs).
        {"calls far through a register", {0xFF, 0xD8}, "FF D8 at 1000:0100: not an instruction"},
        {"jumps far through a register", {0x66, 0xFF, 0xE8}, "66 FF at 1000:0100: not an"},
        {"locks a string compare", {0x90, 0xF0, 0xA6}, "F0 A6 at 1000:0101: not an instruction"},
        {"locks a compare", {0xF0, 0x38, 0x06, 0x00, 0x02}, "F0 38 at 1000:0100: not an"},
        {"locks a bit test of a register", {0xF0, 0x0F, 0xA3, 0xC0}, "F0 0F at 1000:0100"},
        {"locks a move", {0xF0, 0x89, 0x06, 0x00, 0x02}, "F0 89 at 1000:0100: not an"},
        {"locks an add into a register",
         {0xF0, 0x02, 0x06, 0x00, 0x02},
         "a lock prefix where none is taken (#UD on a 386)"},
        // A far transfer out of the program's segment, named where it lands.
        {"jumps far past the segment",
         {0xEA, 0x00, 0x00, 0x00, 0x20},
         "execution at 2000:0000 (linear 20000), in the memory above the program's segment"},
        {"jumps far into video memory",
         {0xEA, 0x00, 0x00, 0x00, 0xA8},
         "execution at A800:0000 (linear A8000), in video memory"},
        {"jumps far into text memory",
         {0xEA, 0x10, 0x00, 0x00, 0xA0},
         "execution at A000:0010 (linear A0010), in text video memory"},
        {"returns far into the work area",
         {0x6A, 0x00, 0x68, 0x00, 0x04, 0xCB},
         "execution at 0000:0400 (linear 00400), in the BIOS work area"},
        // mov byte [0108h], 90h; nop x3; int3: a store 5 bytes ahead, which the 386
        // has fetched already
        {"stores into code it has fetched",
         {0xC6, 0x06, 0x08, 0x01, 0x90, 0x90, 0x90, 0x90, 0xCC},
         "into the 16 bytes past the instruction at 1000:0100 that the 386 has fetched"},
        // What the machine does not allow a program.
        {"runs away", {0xEB, 0xFE}, "did not end within 100000 instructions"},
        // mov ax, 0800h; mov ds, ax; mov byte [0], 1: below the PSP, DOS's own
        {"writes below its memory",
         {0xB8, 0x00, 0x08, 0x8E, 0xD8, 0xC6, 0x06, 0x00, 0x00, 0x01},
         "write of 1 bytes at linear 08000"},
        // mov ax, C000h; mov ds, ax; mov byte [0], 1: past the top of memory, no device
        {"writes past the top of its memory",
         {0xB8, 0x00, 0xC0, 0x8E, 0xD8, 0xC6, 0x06, 0x00, 0x00, 0x01},
         "write of 1 bytes at linear C0000"},
        // mov edi, 10000h; mov byte [edi], 1: an offset beyond 64 KB
        {"writes beyond 64 KB",
         {0x66, 0xBF, 0x00, 0x00, 0x01, 0x00, 0x67, 0xC6, 0x07, 0x01},
         "write of 1 bytes at linear 20000"},
        // xor ax, ax; mov ds, ax; mov byte [045Ch], 0
        {"writes the read-only work-area byte",
         {0x31, 0xC0, 0x8E, 0xD8, 0xC6, 0x06, 0x5C, 0x04, 0x00},
         "work-area write outside",
         "work-write 0000:045C 00\n"},
        // mov ax, E000h; mov ds, ax; mov word [0], 1
        {"writes E000:0000",
         {0xB8, 0x00, 0xE0, 0x8E, 0xD8, 0xC7, 0x06, 0x00, 0x00, 0x01, 0x00},
         "bank register write outside"},
        {"calls int 10h", {0xCD, 0x10}, "int 10h at 1000:0100: not served"},
        {"calls DOS function 4Bh (exec)",
         {0xB4, 0x4B, 0xCD, 0x21},
         "int 21h with AH=4Bh, which the machine does not serve"},
        {"writes port A0h", {0xB0, 0x0D, 0xE6, 0xA0}, "port A0h) is not modelled"},
        {"reads a port the machine does not have", {0xE4, 0x41}, "input from port 41h"},
        {"divides by zero", {0x31, 0xC9, 0xF7, 0xF1}, "CPU exception 0"},
        {"executes an invalid opcode", {0x0F, 0xFF}, "not an instruction of the 386"},
        {"halts with nothing to wake it",
         {0xF4},
         "hlt at 1000:0100 waits for an interrupt, and no interrupt can come"},
        {"halts with IF clear",
         {0xFA, 0xF4},
         "hlt at 1000:0101 waits for an interrupt, and interrupts are disabled"},
        // Services handed what a careless program hands them.
        // mov byte [FFFEh], 10; mov dx, FFFEh; mov ah, 0Ah; int 21h: the line would wrap
        {"reads a line into a buffer past its segment",
         {0xC6, 0x06, 0xFE, 0xFF, 0x0A, 0xBA, 0xFE, 0xFF, 0xB4, 0x0A, 0xCD, 0x21},
         "int 21h AH=0Ah: the buffer at 1000:FFFE (12 bytes) runs past the end of its segment"},
        // mov dx, 010Dh; mov ax, 2560h; int 21h; int 60h; jmp $; nop; h: int 60h; iret:
        // the frames pushed down into the handler's own code
        {"recurses in a handler until its stack reaches its code",
         {0xBA, 0x0D, 0x01, 0xB8, 0x60, 0x25, 0xCD, 0x21, 0xCD, 0x60, 0xEB, 0xFE, 0x90, 0xCD, 0x60,
          0xCF},
         "write of 2 bytes at 1000:010E, into code that has run"},
    };
    pc98test::ScratchDir dir;
    for (const auto& c : cases) {
        dir.write("P.COM", c.code);
        const pc98test::ToolRun r = dir.run(
            PC98EMU_PATH, "--no-png --max-instructions 100000 --vram v.bin --trace t.txt P.COM");
        EXPECT_TRUE(r.exited) << c.name << ": signal " << r.code;
        EXPECT_EQ(r.code, 70) << c.name << ": " << dir.read("stderr.txt");
        EXPECT_NE(dir.read("stderr.txt").find(c.says), std::string::npos)
            << c.name << ": " << dir.read("stderr.txt");
        // In the runner's own words alone: nothing of the emulator's.
        std::istringstream lines(dir.read("stderr.txt"));
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("pc98emu: ", 0), 0u) << c.name << ": " << line;
        EXPECT_LT(r.max_rss_kb, 160 * 1024) << c.name;
        std::string trace = dir.read("t.txt");
        if (c.refused) {
            const size_t at = trace.find(c.refused);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << trace;
            if (at != std::string::npos) trace.erase(at, std::strlen(c.refused));
        }
        for (const char* store : {"vram-write", "bank-write", "work-write"})
            EXPECT_EQ(trace.find(store), std::string::npos) << c.name << ": " << trace;
        EXPECT_EQ(dir.read("v.bin"), std::string(pc98::VRAM_SIZE, '\0')) << c.name;
    }
}

// Run by hand, without the tests' environment, a fault still ends with the
// runner's own code and words: in a sanitized build, what the libraries
// below it keep is not reported over them.
TEST(EmuHostileTest, AFaultRunByHandEndsWithTheRunnersOwnCode)
{
    pc98test::ScratchDir dir;
    dir.write("P.COM", {0xFF, 0xD8});  // call far ax
    const pc98test::ToolRun r =
        dir.run("env", "-u LSAN_OPTIONS -u ASAN_OPTIONS '" PC98EMU_PATH "' --no-png P.COM");
    EXPECT_TRUE(r.exited) << "signal " << r.code;
    EXPECT_EQ(r.code, 70) << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("stderr.txt").find("Sanitizer"), std::string::npos)
        << dir.read("stderr.txt");
}

TEST(EmuHostileTest, RunawayEndsAtTheWallClockLimit)
{
    pc98test::ScratchDir dir;
    dir.write("P.COM", {0xEB, 0xFE});
    const pc98test::ToolRun r =
        dir.run(PC98EMU_PATH, "--no-png --max-instructions 1000000000000 --max-seconds 1 P.COM");
    EXPECT_EQ(r.code, 70);
    EXPECT_NE(dir.read("stderr.txt").find("did not end within 1 second\n"), std::string::npos)
        << dir.read("stderr.txt");
}

// The limit is of the run's own time: a wait for a person at the key wait
// (the window) and a tick that holds the run to a processor's pace are left
// out. The run reads a clock of the test's own, which stands still but for
// the 1.5 s that the key wait or one tick takes, so the rule is tested
// without waiting and whatever the machine's load. The program waits for
// its key, then loops long enough for the limit to be looked at (every 4096
// blocks), and ends; a run that counted the wait would fault.
TEST(EmuHostileTest, WallClockLimitLeavesOutTheKeyWaitAndThePace)
{
    const Bytes program = {0xB4, 0x08, 0xCD, 0x21,  // mov ah, 08h; int 21h
                           0xB9, 0xFF, 0xFF,        // mov cx, FFFFh
                           0xE2, 0xFE,              // loop $
                           0xB8, 0x00, 0x4C, 0xCD, 0x21};
    static uint64_t now_ns = 0;
    struct Slow {
        static uint64_t now(void*) { return now_ns; }
        static void key_wait(void*, const pc98::Machine&) { now_ns += 1500000000u; }
        static void tick(void*, uint64_t ns)
        {
            if (ns == 1000000) now_ns += 1500000000u;  // once, at 1 ms
        }
    };
    for (const bool at_key : {true, false}) {
        pc98::MachineConfig c;
        c.add_key('x');
        if (at_key) c.add_key_wait({&Slow::key_wait, nullptr});
        auto m = pc98test::new_machine(c);
        pc98::EmuOptions o;
        o.max_seconds = 1;
        o.wall_clock = {&Slow::now, nullptr};
        if (!at_key) {
            o.clock.cpu = pc98::Cpu::I486;
            o.tick = {&Slow::tick, nullptr, 1000000};
        }
        const pc98::EmuResult r = pc98::run_com(*m, program.data(), program.size(), o);
        ASSERT_EQ(r.status, pc98::EmuStatus::Ran);
        EXPECT_EQ(m->run(), pc98::Machine::Run::Exited)
            << (at_key ? "key: " : "tick: ") << m->error();
    }
    // Moved on inside a call that takes no key (a large folder listed; here a
    // console byte): the call's time is the run's, and the limit ends the
    // run at once after it, however few blocks ran.
    {
        struct InCall {
            static void console(void*, uint8_t) { now_ns += 1500000000u; }
        };
        pc98::MachineConfig c;
        c.add_console({&InCall::console, nullptr});
        auto m = pc98test::new_machine(c);
        pc98::EmuOptions o;
        o.max_seconds = 1;
        o.wall_clock = {&Slow::now, nullptr};
        const Bytes write = {0xB2, 0x41, 0xB4, 0x02, 0xCD,
                             0x21,  // mov dl, 'A'; mov ah, 02h; int 21h
                             0xB8, 0x00, 0x4C, 0xCD, 0x21};
        pc98::run_com(*m, write.data(), write.size(), o);
        EXPECT_NE(std::string(m->error()).find("did not end within 1 second"), std::string::npos)
            << m->error();
    }
    // The same clock, moved on by the program's own time: the limit ends it.
    struct Running {
        static uint64_t now(void*) { return now_ns += 100000000u; }  // 0.1 s a look
    };
    auto m = pc98test::new_machine();
    pc98::EmuOptions o;
    o.max_seconds = 1;
    o.wall_clock = {&Running::now, nullptr};
    const Bytes runaway = {0xEB, 0xFE};
    pc98::run_com(*m, runaway.data(), runaway.size(), o);
    EXPECT_NE(std::string(m->error()).find("did not end within 1 second"), std::string::npos)
        << m->error();
}

// A 386 allows an access that ends on its segment's last byte: through a
// 32-bit offset (which the emulator does not bound itself), each lands there.
TEST(EmuHostileTest, AccessesEndingOnTheSegmentsLastByteRun)
{
    const struct {
        const char* name;
        Bytes code;
        uint16_t pos;  // in the windows
        uint32_t value;
        int width;
    } cases[] = {
        // mov ebx, FFFEh; mov word [ebx], 1234h
        {"word",
         {0x66, 0xBB, 0xFE, 0xFF, 0x00, 0x00, 0x67, 0xC7, 0x03, 0x34, 0x12},
         0xFFFE,
         0x1234,
         2},
        // mov ebx, FFFCh; mov dword [ebx], 12345678h
        {"dword",
         {0x66, 0xBB, 0xFC, 0xFF, 0x00, 0x00, 0x66, 0x67, 0xC7, 0x03, 0x78, 0x56, 0x34, 0x12},
         0xFFFC,
         0x12345678,
         4},
        // mov ebx, FFFFh; mov byte [ebx], 5Ah
        {"byte", {0x66, 0xBB, 0xFF, 0xFF, 0x00, 0x00, 0x67, 0xC6, 0x03, 0x5A}, 0xFFFF, 0x5A, 1},
        // mov esi, FFFEh; mov ax, [esi] (the program's own segment: 0); mov [FFFCh], ax
        {"read of a word",
         {0x66, 0xBE, 0xFE, 0xFF, 0x00, 0x00, 0x1E, 0x0E, 0x1F, 0x67, 0x8B, 0x06, 0x1F, 0xA3, 0xFC,
          0xFF},
         0xFFFC,
         0x0000,
         2},
    };
    for (const auto& c : cases) {
        // mov ax, A800h; mov ds, ax; the access; mov ax, 4C00h; int 21h
        Bytes program = {0xB8, 0x00, 0xA8, 0x8E, 0xD8};
        program.insert(program.end(), c.code.begin(), c.code.end());
        program.insert(program.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
        auto m = pc98test::new_machine();
        for (size_t i = 0; i < pc98::VRAM_SIZE; i++) m->vram[i] = 0xEE;
        pc98test::emulate(*m, program);
        EXPECT_EQ(m->run(), pc98::Machine::Run::Exited) << c.name << ": " << m->error();
        uint32_t v = 0;
        for (int i = 0; i < c.width; i++)
            v |= (uint32_t)m->vram[m->linear((uint16_t)(c.pos + i))] << (8 * i);
        EXPECT_EQ(v, c.value) << c.name;
    }
}

// Code copied into a page that has taken many stores (and so is one the bus
// stores into itself) runs as copied, and a store ahead into it, past the
// prefetch queue, takes effect as in any other page.
TEST(EmuHostileTest, CodeCopiedIntoAPageOfDataRunsAsCopied)
{
    // mov di, 8000h; mov cx, 1000; fill: mov [di], ax; loop fill; mov si, 011Dh;
    // mov di, 8000h; mov cx, 48; cld; rep movsb; call 8000h; mov ah, 4Ch; int 21h
    Bytes code = {0xBF, 0x00, 0x80, 0xB9, 0xE8, 0x03, 0x89, 0x05, 0xE2, 0xFC,
                  0xBE, 0x1D, 0x01, 0xBF, 0x00, 0x80, 0xB9, 0x30, 0x00, 0xFC,
                  0xF3, 0xA4, 0xE8, 0xE7, 0x7E, 0xB4, 0x4C, 0xCD, 0x21};
    // At 011Dh, copied to 8000h: mov byte [802Eh], 09h (the operand of the
    // mov al, 05h 41 bytes on); nop x40; mov al, 05h; ret
    const Bytes routine_head = {0xC6, 0x06, 0x2E, 0x80, 0x09};
    code.insert(code.end(), routine_head.begin(), routine_head.end());
    code.insert(code.end(), 40, 0x90);
    code.insert(code.end(), {0xB0, 0x05, 0xC3});
    ASSERT_EQ(code.size(), 0x1D + 48u);
    auto m = pc98test::new_machine();
    pc98test::emulate(*m, code);
    EXPECT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
    EXPECT_EQ(m->exit_code(), 9);
}

// Accesses the emulator splits into bytes (misaligned, across the seam of
// the windows) reach the machine whole, as the host backend makes them; a
// misaligned read within a page is one read, and the aligned word after it
// a read of its own.
TEST(EmuHostileTest, AccessesReachTheMachineAsTheHostBackendMakesThem)
{
    // mov ax, A800h; mov ds, ax; mov dword [1], 11223344h; mov word [7FFFh], 6655h;
    // mov ax, [7FFFh]; mov ax, [3]; mov bx, [2]; mov [100h], bx; mov ax, 4C00h; int 21h
    const Bytes code = {0xB8, 0x00, 0xA8, 0x8E, 0xD8, 0x66, 0xC7, 0x06, 0x01, 0x00,
                        0x44, 0x33, 0x22, 0x11, 0xC7, 0x06, 0xFF, 0x7F, 0x55, 0x66,
                        0xA1, 0xFF, 0x7F, 0xA1, 0x03, 0x00, 0x8B, 0x1E, 0x02, 0x00,
                        0x89, 0x1E, 0x00, 0x01, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    pc98test::Recorder emulated, direct;
    {
        pc98::Observer ob(pc98test::tracing(emulated));
        auto m = pc98test::new_machine();
        m->attach(&ob);
        pc98test::emulate(*m, code);
        EXPECT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
    }
    {
        pc98::Observer ob(pc98test::tracing(direct));
        auto m = pc98test::new_machine();
        m->attach(&ob);
        m->vram_write(0x0001, 4, 0x11223344);
        m->vram_write(0x7FFF, 2, 0x6655);
        m->vram_read(0x7FFF, 2);
        m->vram_read(0x0003, 2);
        m->vram_read(0x0002, 2);
        m->vram_write(0x0100, 2, 0x2233);
        pc98::Regs regs{0x4C00, 0, 0, 0};
        m->interrupt(0x21, regs);
    }
    EXPECT_EQ(emulated.lines(), direct.lines());
}

}  // namespace
