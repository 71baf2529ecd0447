// Users' own programs on the simulated PC-9821: small programs of the kinds
// users write (NASM .COMs, C++ through pc98_add_com; tests/dos/), each run
// as a user runs it, with the console bytes, exit code and files it must
// leave. A C++ program runs on the host build too, where its calls are the
// platform contract's (registers only), with the same result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch.h"
#include "sim/front/options.h"
#include "sim/host/host_run.h"
#include "sim/machine/machine.h"

extern int exitcode_main();
extern int flags_main();
extern int hello02_main();
extern int keys_main();
extern int poll_main();
extern int system_main();

namespace {

// The drive the file programs get: files of both cases, a read-only one, a
// folder, and links out of it to a folder beside it ("out") that no
// program may reach.
const char* const DRIVE =
    "mkdir -p d/sub out && printf 'input file\\r\\n' > d/in.txt && echo x > d/DEL.TXT && "
    "echo ro > d/RO.TXT && chmod a-w d/RO.TXT && printf aaaa > d/A.TXT && echo b > d/b.txt && "
    "echo c > d/C.DAT && echo dd > d/sub/D.TXT && printf secret > out/SECRET.TXT && "
    "ln -s ../out/SECRET.TXT d/LINK.TXT && ln -s ../out d/LINKDIR && "
    "ln -s ../out/NEW.TXT d/DANGLE.TXT";

struct File {
    const char* path;   // in the scratch folder
    const char* bytes;  // null: must not exist
};

struct Case {
    const char* name;
    const char* program;  // tests/dos/NAME.asm
    int (*host)();        // its C++ twin's entry (tests/dos/cxx/NAME.cpp), or null
    std::string keys;     // --keys
    const char* args;     // --args (null: none; "@OUT": the outside file's host path)
    const char* date;     // --date (null: the default)
    bool drive;           // --dir d, set up as DRIVE
    std::string console;  // exact bytes
    int exit_code;
    std::vector<File> files;
};

const std::string NO_KEYS;

const Case CASES[] = {
    // Hello, and each way of ending.
    {"hello_09h_ret", "hello09", nullptr, NO_KEYS, nullptr, nullptr, false, "Hello, world\r\n", 0},
    {"hello_02h_int20h", "hello02", hello02_main, NO_KEYS, nullptr, nullptr, false,
     "Hello, world\r\n", 0},
    {"hello_40h_function00h", "hello40", nullptr, NO_KEYS, nullptr, nullptr, false,
     "Hello, world\r\n0707", 0},
    {"child_code_then_4ch", "exitcode", exitcode_main, NO_KEYS, nullptr, nullptr, false, "0000",
     42},
    // Keys: each read, the status and sense calls with and without a key,
    // a line, a break nobody handles and two handlers of the program's.
    {"keys_each_read", "keys", keys_main, "abcQd", nullptr, nullptr, false, "a[a][b][c]1051[d]00",
     0},
    {"keys_break_unhandled", "keys", keys_main, "\x03", nullptr, nullptr, false, "", 130},
    {"keys_run_out", "keys", keys_main, "ab", nullptr, nullptr, false, "a[a][b]", 70},
    {"poll_with_and_without", "poll", poll_main, "xy", nullptr, nullptr, false,
     "FF 01:2A78 01:2A78 y Z 00 00 00 ", 0},
    {"flags_returned", "flags", flags_main, "x", nullptr, nullptr, false,
     "C0008/0000 C0006 N80D3 x Z ", 0},
    {"line_input", "line", nullptr, "ab\bcdefg\rhi\r", nullptr, nullptr, false,
     "ab\b \bcde\a\a\r\n04:acdehi\r\n04:hi\r\n", 0},
    {"ctrl_c_handler_goes_on", "ctrlc", nullptr, "\x03x", nullptr, nullptr, false, "^x", 0},
    {"ctrl_c_handler_ends", "ctrlc_end", nullptr, "\x03x", nullptr, nullptr, false, "!", 130},
    {"ctrl_c_handler_chains_to_dos", "ctrlc_chain", nullptr, "\x03x", nullptr, nullptr, false, ">",
     130},
    // The command tail.
    {"tail", "tail", nullptr, NO_KEYS, "one two", nullptr, false, "08[ one two]CR", 0},
    {"tail_empty", "tail", nullptr, NO_KEYS, nullptr, nullptr, false, "00[]CR", 0},
    // Files.
    {"files_read_written_deleted",
     "files",
     nullptr,
     NO_KEYS,
     nullptr,
     nullptr,
     true,
     "05input file\r\n000C0040 tten0020"
     "80D3010000",
     0,
     {{"d/OUT.TXT", "written\r\nmore\r\n"},
      {"d/EMPTY.TXT", ""},
      {"d/DEL.TXT", nullptr},
      {"d/in.txt", "input file\r\n"}}},
    {"errors",
     "errors",
     nullptr,
     NO_KEYS,
     nullptr,
     nullptr,
     true,
     "02 03 04 05 05 05 06 06 06 0C 12 01 0F 09 ",
     0,
     {{"d/RO.TXT", "ro\n"}}},
    {"escapes_refused",
     "escape",
     nullptr,
     NO_KEYS,
     "@OUT",
     nullptr,
     true,
     "03 03 03 03 05 05 03 03 05 03 05 05 03 ",
     0,
     {{"out/NEW.TXT", nullptr}, {"NEW.TXT", nullptr}, {"d/LINK.TXT", "secret"}}},
    {"find_first_and_next", "find", nullptr, NO_KEYS, nullptr, nullptr, true,
     "0004 A.TXT B.TXT DEL.TXT IN.TXT RO.TXT 12 A.TXT B.TXT C.DAT DEL.TXT IN.TXT RO.TXT SUB 12 "
     ". .. D.TXT 12 ",
     0},
    {"stamps_of_the_runs_clock",
     "stamps",
     nullptr,
     NO_KEYS,
     nullptr,
     "2001-02-03 04:05:06",
     true,
     "2A4320A3 2A4320A3 ",
     0,
     {{"d/OPEN.TXT", "OPEN"}}},
    {"find_on_an_empty_drive", "find", nullptr, NO_KEYS, nullptr, nullptr, false, "0000 12 12 03 ",
     0},
    // Memory, vectors, the system.
    {"memory", "memory", nullptr, NO_KEYS, nullptr, nullptr, false,
     "1000 A000 0008/0000 ok 1801 5A ok 0008/85FE ok 0008/87FF ", 0},
    {"vectors_set_called_restored", "vectors", nullptr, NO_KEYS, nullptr, nullptr, false,
     "F000:0180 hbF000:0180 h=xx05", 0},
    {"handlers_at_the_edges", "handlers", nullptr, NO_KEYS, nullptr, nullptr, false, "DSWL", 0},
    {"system_at_a_date", "system", system_main, NO_KEYS, nullptr, "2024-02-29 12:34:56", false,
     "0005 07E8021D 04 0C2238 0001", 0},
    {"system_default_date", "system", system_main, NO_KEYS, nullptr, nullptr, false,
     "0005 07CB0101 00 000000 0001", 0},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class DosServices : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (GetParam().drive) {
            ASSERT_EQ(dir_.shell(DRIVE), 0);
        }
    }
    // What must hold after any run: the files the case names, and nothing
    // outside the drive touched.
    void check_files()
    {
        for (const File& f : GetParam().files) {
            if (f.bytes)
                EXPECT_EQ(dir_.read(f.path), f.bytes) << f.path;
            else
                EXPECT_FALSE(dir_.exists(f.path)) << f.path;
        }
        if (GetParam().drive) {
            EXPECT_EQ(dir_.read("out/SECRET.TXT"), "secret");
        }
    }
    pc98test::ScratchDir dir_;
};

// The options of a case's run under the emulator, its keys and date; the
// NASM program's own tail and drive come on top.
std::string emulator_options(const Case& c)
{
    std::string args = "--raw --no-png --max-instructions 1000000";
    if (!c.keys.empty()) args += " --keys " + quoted(c.keys);
    if (c.date) args += " --date " + quoted(c.date);
    return args;
}

TEST_P(DosServices, OnTheEmulator)
{
    const Case& c = GetParam();
    std::string args = emulator_options(c);
    if (c.args)
        args +=
            " --args " + quoted(std::string(c.args) == "@OUT" ? dir_.at("out/SECRET.TXT") : c.args);
    if (c.drive) args += " --dir d";
    const pc98test::ToolRun r =
        dir_.run(PC98EMU_PATH, args + " " + DOS_PROGRAMS_DIR "/" + c.program + ".COM");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, c.exit_code) << dir_.read("stderr.txt");
    EXPECT_EQ(dir_.read("stdout.txt"), c.console) << dir_.read("stderr.txt");
    check_files();
}

// The cases that have a C++ twin, run as the NASM program is.
class DosServiceTwins : public DosServices {};

std::vector<Case> with_twins()
{
    std::vector<Case> twins;
    for (const Case& c : CASES)
        if (c.host) twins.push_back(c);
    return twins;
}

// The C++ twin, built by pc98_add_com, under the emulator.
TEST_P(DosServiceTwins, CxxOnTheEmulator)
{
    const Case& c = GetParam();
    const pc98test::ToolRun r = dir_.run(
        PC98EMU_PATH, emulator_options(c) + " " + CXX_PROGRAMS_DIR "/CXX_" + c.program + ".COM");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, c.exit_code) << dir_.read("stderr.txt");
    EXPECT_EQ(dir_.read("stdout.txt"), c.console) << dir_.read("stderr.txt");
}

// The C++ twin on the host build: the same machine, driven directly.
TEST_P(DosServiceTwins, CxxOnTheHostBuild)
{
    const Case& c = GetParam();
    pc98::MachineConfig config;
    for (char k : c.keys) config.add_key((uint8_t)k);
    if (c.date) {
        ASSERT_TRUE(pc98::parse_date(c.date, config.start));
    }
    std::unique_ptr<pc98::Machine> m(new pc98::Machine(config));
    const pc98::Machine::Run run = pc98::host_run(*m, c.host);
    const int code = run == pc98::Machine::Run::Exited   ? m->exit_code()
                     : run == pc98::Machine::Run::Broken ? 130
                                                         : 70;
    EXPECT_EQ(code, c.exit_code) << m->error();
    EXPECT_EQ(std::string((const char*)m->console(), m->console_kept()), c.console);
}

// A --dir that is no folder stops the run before anything runs.
TEST(DosServicesDrive, AFolderThatIsNoneIsBadUsage)
{
    pc98test::ScratchDir dir;
    dir.write("plain", "x");
    const pc98test::ToolRun r =
        dir.run(PC98EMU_PATH, std::string("--no-png --dir plain ") + DOS_PROGRAMS_DIR "/find.COM");
    EXPECT_EQ(r.code, 64);
    EXPECT_NE(dir.read("stderr.txt").find("--dir plain: Not a directory"), std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("stdout.txt"), "");
}

// A key loop that polls (int 18h AH=01h) until ESC, run with too few keys,
// polls on to the instruction limit: the fault says how often it found none
// since its last key, where a loop without key calls is told nothing of keys.
TEST(DosServicesKeys, ALoopPollingPastItsKeysIsToldSoAtTheLimit)
{
    // top: mov ah, 01h; int 18h; test bh, bh; jz top; mov ah, 00h; int 18h;
    // cmp al, 1Bh; jne top; ret
    const std::vector<uint8_t> poll = {0xB4, 0x01, 0xCD, 0x18, 0x84, 0xFF, 0x74, 0xF8, 0xB4,
                                       0x00, 0xCD, 0x18, 0x3C, 0x1B, 0x75, 0xF0, 0xC3};
    const struct {
        const char* name;
        std::vector<uint8_t> code;
        const char* options;
        int exit_code;
        const char* says;  // null: no word of keys
    } cases[] = {
        {"ended by its ESC", poll, "--keys ab --key 0x1B", 0, nullptr},
        // 100000 instructions: 8 for each key read, then 4 a poll
        {"keys run out", poll, "--keys ab", 70,
         "the run did not end within 100000 instructions; since the last key it read it asked "
         "for one 24996 times and found none"},
        {"no key calls", {0xEB, 0xFE}, "--keys ab", 70, nullptr},
    };
    for (const auto& c : cases) {
        pc98test::ScratchDir dir;
        dir.write("P.COM", c.code);
        const pc98test::ToolRun r =
            dir.run(PC98EMU_PATH,
                    std::string("--no-png --max-instructions 100000 ") + c.options + " P.COM");
        ASSERT_TRUE(r.exited) << c.name;
        EXPECT_EQ(r.code, c.exit_code) << c.name << ": " << dir.read("stderr.txt");
        const std::string err = dir.read("stderr.txt");
        if (c.says)
            EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        else
            EXPECT_EQ(err.find("asked for one"), std::string::npos) << c.name << ": " << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, DosServices, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Programs, DosServiceTwins, ::testing::ValuesIn(with_twins()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
