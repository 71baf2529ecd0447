// The profile by function: a program of known calls (tests/profile/calls.S)
// whose calls, instructions and clocks are counted by hand, in-process and
// through the runner's --profile and --profile-json.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "emu_support.h"
#include "scratch.h"
#include "sim/emu/call.h"
#include "sim/emu/profile.h"

namespace {

// Counted from calls.S and crt0.S. Instructions: _start 9 before main (its
// rep stosb over an empty .bss once) and 2 after; main 8; outer 1 + 3 x 4
// + jmp; leaf 1 + 4 x 2 + ret; tail 2; rec 3 at each of its depths and two
// more returns; the code under no symbol 2.
//
// i486 core clocks: _start andw 1, movzwl 3+1 (prefix), cld 2, four moves and
// subtractions 1 each, rep stosb of none 5, calll 3+1, then mov 1 and int
// 30; main five calll 4, mov 1, xor 1, retl 5+1; outer mov 1, three rounds
// of push 1, calll 4, pop 1, loop taken 7 twice and not taken 6, jmp 3;
// leaf mov 1, four dec 1, jnz taken 3 three times and not taken 1, retl 6;
// tail inc 1, retl 6; rec twice dec 1, jz not taken 1, calll 4, then dec 1,
// jz taken 3, and three retl 6; the unnamed inc 1, retl 6.
//
// Bus wait at 0 wait states: the stack is in the cache, but a return
// address across a 4-byte boundary costs 3 clocks, pushed or popped. From
// SP = FFFCh (crt0 aligns DOS's FFFEh): _start's call pushes at FFF8h, main's
// calls at FFF4h and its return pops FFF8h, all aligned; outer's push of CX
// makes its calls push at FFEEh (across), so leaf's return to outer is
// across and to main not; tail returns for outer (FFF4h); rec's calls push
// at FFF0h and FFECh, aligned, as its three returns pop them.
//
// A recursive function's total counts its outermost call only; code under
// no symbol reached by a call counts as its caller's callee, never as a call.
struct Expected {
    const char* name;
    uint64_t calls;
    uint64_t self_instructions, total_instructions;
    uint64_t self_core, total_core;  // i486, no wait states
    uint64_t self_wait, total_wait;
};

const Expected EXPECTED[] = {
    {"_start", 1, 11, 134, 1 + 4 + 2 + 4 + 5 + 4 + 1 + 30, 365, 0, 36},
    {"main", 1, 8, 123, 5 * 4 + 1 + 1 + 6, 28 + 224 + 21 + 34 + 7, 0, 36},
    {"outer", 2, 2 * 14, 2 * 14 + 6 * 10 + 2 * 2, 2 * (1 + 3 * 6 + 7 + 7 + 6 + 3),
     84 + 6 * 21 + 2 * 7, 2 * 3 * 3, 2 * 3 * 3 + 6 * 3},
    {"leaf", 7, 7 * 10, 7 * 10, 7 * (1 + 4 + 3 * 3 + 1 + 6), 7 * 21, 6 * 3, 6 * 3},
    {"tail", 2, 2 * 2, 2 * 2, 2 * 7, 2 * 7, 0, 0},
    {"rec", 3, 3 * 3 + 2, 3 * 3 + 2, 2 * 6 + 4 + 3 * 6, 34, 0, 0},
    {"(no symbol)", 0, 2, 2, 1 + 6, 7, 0, 0},
};

const pc98::ProfileRow* row(const std::vector<pc98::ProfileRow>& rows, const char* name)
{
    for (const pc98::ProfileRow& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

TEST(EmuProfileTest, CallsInstructionsAndClocksByFunctionAreTheCountedOnes)
{
    pc98::ElfFile elf;
    std::string error;
    ASSERT_TRUE(pc98::read_elf(PROFILED_ELF_PATH, elf, error)) << error;
    const std::vector<uint8_t> image = pc98test::read_file(PROFILED_COM_PATH);
    for (pc98::Cpu cpu : {pc98::Cpu::I486, pc98::Cpu::None}) {
        pc98::Profiler p(elf);
        pc98::EmuOptions o;
        o.clock.cpu = cpu;
        o.profile = &p;
        auto m = pc98test::new_machine();
        const pc98::EmuResult r = pc98::run_com(*m, image.data(), image.size(), o);
        ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
        const bool clocked = cpu != pc98::Cpu::None;
        const std::vector<pc98::ProfileRow> rows = p.rows();
        EXPECT_EQ(rows.size(), std::size(EXPECTED));
        for (const Expected& e : EXPECTED) {
            const pc98::ProfileRow* f = row(rows, e.name);
            ASSERT_NE(f, nullptr) << e.name;
            EXPECT_EQ(f->calls, e.calls) << e.name;
            EXPECT_EQ(f->self.instructions, e.self_instructions) << e.name;
            EXPECT_EQ(f->total.instructions, e.total_instructions) << e.name;
            if (!clocked) continue;
            EXPECT_EQ(f->self.core(), e.self_core) << e.name;
            EXPECT_EQ(f->total.core(), e.total_core) << e.name;
            EXPECT_EQ(f->self.bus_wait, e.self_wait) << e.name;
            EXPECT_EQ(f->total.bus_wait, e.total_wait) << e.name;
        }
        // The run's whole is the runner's own count.
        EXPECT_EQ(p.whole().instructions, r.instructions);
        EXPECT_EQ(p.whole().instructions, 134u);
        if (clocked) {
            EXPECT_EQ(p.whole().clocks, r.clocks);
            EXPECT_EQ(r.clocks, 365u + 36);
            EXPECT_EQ(r.bus_wait_clocks, 36u);
        }
        // By self clocks (or instructions unclocked), most first; _start and
        // rec have 11 instructions each, and _start the larger total.
        const char* by_clocks[] = {"leaf", "outer", "_start", "rec", "main", "tail", "(no symbol)"};
        const char* by_instructions[] = {"leaf", "outer", "_start",     "rec",
                                         "main", "tail",  "(no symbol)"};
        for (size_t i = 0; i < rows.size() && i < std::size(by_clocks); i++)
            EXPECT_EQ(rows[i].name, clocked ? by_clocks[i] : by_instructions[i]) << i;
    }
}

TEST(EmuProfileTest, WaitClocksGoToTheFunctionsThatAccessVideoMemory)
{
    // HELLO.COM's video-memory stores are all in the library's routines:
    // their bus wait is theirs, and the functions' own add up to the run.
    pc98::ElfFile elf;
    std::string error;
    ASSERT_TRUE(pc98::read_elf(HELLO_ELF_PATH, elf, error)) << error;
    const std::vector<uint8_t> image = pc98test::read_file(HELLO_COM_PATH);
    uint64_t clear_wait[2] = {};
    for (unsigned wait : {0u, 3u}) {
        pc98::Profiler p(elf);
        pc98::EmuOptions o;
        o.clock.cpu = pc98::Cpu::I486;
        o.clock.vram_wait = wait;
        o.profile = &p;
        pc98::MachineConfig config;
        config.add_key(0x0D);
        auto m = pc98test::new_machine(config);
        const pc98::EmuResult res = pc98::run_com(*m, image.data(), image.size(), o);
        ASSERT_EQ(m->run(), pc98::Machine::Run::Exited) << m->error();
        const std::vector<pc98::ProfileRow> rows = p.rows();
        uint64_t wait_sum = 0, clock_sum = 0, insn_sum = 0;
        for (const pc98::ProfileRow& r : rows) {
            wait_sum += r.self.bus_wait;
            clock_sum += r.self.clocks;
            insn_sum += r.self.instructions;
            EXPECT_LE(r.self.clocks, r.total.clocks) << r.name;
            EXPECT_LE(r.self.bus_wait, r.total.bus_wait) << r.name;
        }
        EXPECT_EQ(wait_sum, p.whole().bus_wait);
        EXPECT_EQ(clock_sum, res.clocks);
        EXPECT_EQ(insn_sum, res.instructions);
        const pc98::ProfileRow* clear = row(rows, "clear_pages_work");
        const pc98::ProfileRow* start = row(rows, "_start");
        ASSERT_NE(clear, nullptr);
        ASSERT_NE(start, nullptr);
        clear_wait[wait ? 1 : 0] = clear->self.bus_wait;
        // The page clear makes nearly all the stores: at 3 wait states the
        // most wait is its own.
        if (wait) {
            for (const pc98::ProfileRow& r : rows)
                EXPECT_LE(r.self.bus_wait, clear->self.bus_wait) << r.name;
        }
        EXPECT_EQ(start->total.bus_wait, p.whole().bus_wait);
        EXPECT_EQ(start->total.clocks, res.clocks);
    }
    EXPECT_GT(clear_wait[1], clear_wait[0]);
}

int emu(const pc98test::ScratchDir& dir, const std::string& args)
{
    return dir.shell("'" PC98EMU_PATH "' --no-png " + args + " >stdout.txt 2>stderr.txt");
}

// The table's line of a function, as words.
std::vector<std::string> words_of(const std::string& table, const std::string& name)
{
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size() + 1, name + " ")) continue;
        std::istringstream w(line);
        std::vector<std::string> out;
        for (std::string s; w >> s;)
            if (s != "|") out.push_back(s);
        return out;
    }
    return {};
}

TEST(EmuProfileTest, RunnerWritesTheTableAndJsonFromTheElfBesideTheProgram)
{
    const pc98test::ScratchDir dir;
    ASSERT_EQ(dir.shell("cp '" PROFILED_COM_PATH "' P.COM && cp '" PROFILED_ELF_PATH "' P.elf"), 0);
    ASSERT_EQ(emu(dir, "--cpu 486 --profile p.txt --profile-json p.json P.COM"), 0)
        << dir.read("stderr.txt");
    const std::string table = dir.read("p.txt");
    // name, calls, clocks a call (with its callees), self: instructions, core
    // clocks, bus wait, share; total: the same.
    const std::vector<std::string> leaf = words_of(table, "leaf");
    ASSERT_EQ(leaf.size(), 11u) << table;
    EXPECT_EQ(leaf[1], "7") << table;
    EXPECT_EQ(leaf[2], "23.6") << table;  // 147 + 18 over 7 calls
    EXPECT_EQ(leaf[3], "70") << table;
    EXPECT_EQ(leaf[4], "147") << table;
    EXPECT_EQ(leaf[5], "18") << table;
    EXPECT_EQ(leaf[6], "41.1%") << table;  // 147 + 18 of 365 + 36
    EXPECT_EQ(leaf[10], "41.1%") << table;
    // A function with callees: its total share is its callees' too, not its own.
    const std::vector<std::string> main = words_of(table, "main");
    ASSERT_EQ(main.size(), 11u) << table;
    EXPECT_EQ(main[2], "350.0") << table;  // 314 + 36, once
    EXPECT_EQ(main[6], "7.0%") << table;   // 28 of 401
    EXPECT_EQ(main[7], "123") << table;
    EXPECT_EQ(main[8], "314") << table;
    EXPECT_EQ(main[9], "36") << table;
    EXPECT_EQ(main[10], "87.3%") << table;  // 314 + 36 of 401
    EXPECT_EQ(words_of(table, "(no")[3], "-") << "never called: no figure a call";
    EXPECT_NE(table.find("401 clocks (0.000 s), 36 of them bus wait; 134 instructions"),
              std::string::npos)
        << table;
    // Sorted by self clocks: leaf, outer, _start, rec, main, tail.
    EXPECT_LT(table.find("\nleaf "), table.find("\nouter ")) << table;
    EXPECT_LT(table.find("\nouter "), table.find("\n_start ")) << table;
    EXPECT_LT(table.find("\n_start "), table.find("\nrec ")) << table;
    EXPECT_LT(table.find("\nmain "), table.find("\ntail ")) << table;

    const std::string json = dir.read("p.json");
    EXPECT_EQ(json.find("{\"program\": \"P.COM\", \"cpu\": \"486\", \"mhz\": 66, \"vram_wait\": 0, "
                        "\"ram_wait\": 0, "
                        "\"instructions\": 134, \"clocks\": 401, \"bus_wait_clocks\": 36, "),
              0u)
        << json;
    EXPECT_NE(json.find("{\"name\": \"leaf\", \"symbol\": \"leaf\", \"address\": "),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"calls\": 7, \"clocks_a_call\": 23.6, \"self\": {\"instructions\": 70, "
                        "\"clocks\": 165, "
                        "\"core_clocks\": 147, \"bus_wait_clocks\": 18, \"share\": 0.411471}"),
              std::string::npos)
        << json;

    // Without a processor: calls and instructions.
    ASSERT_EQ(emu(dir, "--profile p.txt P.COM"), 0) << dir.read("stderr.txt");
    const std::vector<std::string> plain = words_of(dir.read("p.txt"), "outer");
    ASSERT_EQ(plain.size(), 7u) << dir.read("p.txt");
    EXPECT_EQ(plain[1], "2");
    EXPECT_EQ(plain[2], "46.0");  // instructions a call, with its callees
    EXPECT_EQ(plain[3], "28");
    EXPECT_EQ(plain[4], "20.9%");
    EXPECT_EQ(plain[5], "92");
    EXPECT_EQ(plain[6], "68.7%");

    // Without the ELF beside it: refused before the run, the file named.
    ASSERT_EQ(dir.shell("rm P.elf p.txt"), 0);
    EXPECT_EQ(emu(dir, "--profile p.txt P.COM"), 64);
    EXPECT_NE(dir.read("stderr.txt").find("P.elf"), std::string::npos) << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("stdout.txt"), "");
    EXPECT_FALSE(dir.exists("p.txt"));
    EXPECT_EQ(emu(dir, "--profile-json x.json P.COM"), 64);
    EXPECT_EQ(emu(dir, "--profile"), 64);
}

}  // namespace

namespace {

TEST(EmuProfileTest, ACallsProfileIsItsRoutineAndWhatItCalls)
{
    pc98::DosLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.load(GFXCALL_COM_PATH, GFXCALL_ELF_PATH, error)) << error;
    for (pc98::Cpu cpu : {pc98::Cpu::I486, pc98::Cpu::None}) {
        pc98::CallOptions o;
        o.clock.cpu = cpu;
        auto plain = pc98test::new_machine();
        const pc98::CallResult bare = lib.call(*plain, "clear_pages", {7, 0}, o);
        ASSERT_TRUE(bare.ok) << bare.error;
        EXPECT_TRUE(bare.profile.empty());
        o.profile = true;
        for (int twice = 0; twice < 2; twice++) {
            auto m = pc98test::new_machine();
            const pc98::CallResult r = lib.call(*m, "clear_pages", {7, 0}, o);
            ASSERT_TRUE(r.ok) << r.error;
            // Profiled or not, the call is the same; each call's profile its own.
            EXPECT_EQ(r.instructions, bare.instructions);
            EXPECT_EQ(r.clocks, bare.clocks);
            uint64_t instructions = 0, clocks = 0;
            for (const pc98::ProfileRow& f : r.profile) {
                instructions += f.self.instructions;
                clocks += f.self.clocks;
            }
            EXPECT_EQ(instructions, r.instructions);
            if (cpu != pc98::Cpu::None) {
                EXPECT_EQ(clocks, r.clocks);
            }
            const pc98::ProfileRow* caller = row(r.profile, "(no symbol)");
            const pc98::ProfileRow* box = row(r.profile, "clear_pages");
            const pc98::ProfileRow* work = row(r.profile, "clear_pages_work");
            ASSERT_NE(caller, nullptr);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(work, nullptr);
            EXPECT_EQ(r.profile.size(), 3u);
            EXPECT_EQ(box->calls, 1u);
            EXPECT_EQ(work->calls, 1u);
            EXPECT_EQ(caller->total.instructions, r.instructions);
            EXPECT_EQ(box->total.instructions, box->self.instructions + work->total.instructions);
            EXPECT_EQ(box->total.instructions + caller->self.instructions, r.instructions);
            // The routine's frame is a few instructions round its work.
            EXPECT_LT(box->self.instructions, 10u);
            // A page's 400 rows by rep stosl, which counts each store.
            EXPECT_GT(work->self.instructions, 3u * 0x4000);

            // Printed as the runner's table: the routine's row, its share
            // with its work the whole call less the caller's sequence.
            char* text = nullptr;
            size_t size = 0;
            std::FILE* f = open_memstream(&text, &size);
            ASSERT_NE(f, nullptr);
            pc98::write_profile_table(f, r.profile, cpu != pc98::Cpu::None);
            std::fclose(f);
            const std::string table(text, size);
            std::free(text);
            const std::vector<std::string> words = words_of(table, "clear_pages");
            const uint64_t whole = cpu != pc98::Cpu::None ? r.clocks : r.instructions;
            const uint64_t total =
                cpu != pc98::Cpu::None ? box->total.clocks : box->total.instructions;
            char share[16];
            std::snprintf(share, sizeof share, "%.1f%%", 100.0 * total / whole);
            ASSERT_FALSE(words.empty()) << table;
            EXPECT_EQ(words[1], "1") << table;
            EXPECT_EQ(std::stoull(words[2].substr(0, words[2].find('.'))), total) << table;
            EXPECT_EQ(words.back(), share) << table;
        }
    }
}

}  // namespace
