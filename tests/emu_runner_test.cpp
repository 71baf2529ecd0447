// pc98emu as a user starts it: the programs it refuses before running them,
// the ways a run is stopped, and its outputs against the host runner's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scratch.h"

namespace {

class EmuRunnerTest : public ::testing::Test {
protected:
    int run(const std::string& tool, const std::string& args)
    {
        const pc98test::ToolRun r = dir_.run(tool, "--no-png " + args);
        return r.exited ? r.code : -1;
    }
    int emu(const std::string& args) { return run(PC98EMU_PATH, args); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        dir_.write(name, bytes);
    }
    std::string file(const std::string& name) const { return dir_.read(name); }

    pc98test::ScratchDir dir_;
};

// mov ax, 4C00h + code; int 21h
std::vector<uint8_t> exits_with(uint8_t code) { return {0xB8, code, 0x4C, 0xCD, 0x21}; }

TEST_F(EmuRunnerTest, RefusesProgramsDosWouldNotLoadBeforeRunningThem)
{
    write("EMPTY.COM", {});
    std::vector<uint8_t> big = exits_with(7);
    big.resize(65281);
    write("BIG.COM", big);
    big.resize(65280);
    write("LIMIT.COM", big);
    const struct {
        const char* args;
        int code;
        const char* says;
    } cases[] = {
        {"MISSING.COM", 66, "cannot open MISSING.COM"},
        {".", 66, "cannot read ."},
        {"EMPTY.COM", 65, "EMPTY.COM is empty"},
        {"BIG.COM", 65, "larger than 65280 bytes"},
        {"LIMIT.COM", 7, "exit 7"},
        {"--trace t.txt BIG.COM", 65, "larger than 65280 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(emu(c.args), c.code) << c.args;
        EXPECT_NE(file("stderr.txt").find(c.says), std::string::npos)
            << c.args << ": " << file("stderr.txt");
    }
    EXPECT_EQ(file("t.txt"), "") << "a refused program runs nothing";
}

TEST_F(EmuRunnerTest, CountPrintsTheInstructionsExecuted)
{
    write("P.COM", exits_with(42));
    EXPECT_EQ(emu("--count P.COM"), 42);
    EXPECT_EQ(file("stdout.txt"), "instructions 2\n");
    // mov cx, 5; loop $: one block a turn, the loop instruction counted each time.
    write("L.COM", {0xB9, 0x05, 0x00, 0xE2, 0xFE, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
    EXPECT_EQ(emu("--count L.COM"), 0);
    EXPECT_EQ(file("stdout.txt"), "instructions 8\n");
}

// A run stopped by its limit has run exactly that many instructions, each
// store among them made and none after, and its clocks are theirs alone.
TEST_F(EmuRunnerTest, InstructionLimitStopsExactlyAndCountsOnlyWhatRan)
{
    // mov ax, A800h; mov es, ax; mov byte es:[0..3], 1..4; mov ax, 4C00h; int 21h: one block
    write("S.COM", {0xB8, 0x00, 0xA8, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x00, 0x00, 0x01, 0x26,
                    0xC6, 0x06, 0x01, 0x00, 0x02, 0x26, 0xC6, 0x06, 0x02, 0x00, 0x03, 0x26,
                    0xC6, 0x06, 0x03, 0x00, 0x04, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
    for (unsigned limit = 1; limit <= 9; limit++) {
        const std::string args =
            "--count --trace t.txt --max-instructions " + std::to_string(limit) + " S.COM";
        EXPECT_EQ(emu(args), limit >= 8 ? 0 : 70) << args;
        EXPECT_EQ(file("stdout.txt"), "instructions " + std::to_string(std::min(limit, 8u)) + "\n")
            << args;
        const std::string trace = file("t.txt");
        size_t stores = 0;
        for (size_t at = trace.find("vram-write"); at != std::string::npos;
             at = trace.find("vram-write", at + 1))
            stores++;
        EXPECT_EQ(stores, limit < 3 ? 0u : std::min(limit - 2, 4u)) << args << ": " << trace;
    }
    // nop x 4; mov ax, 4C00h; int 21h: the 386 takes 3 clocks a nop.
    write("N.COM", {0x90, 0x90, 0x90, 0x90, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
    for (unsigned limit = 1; limit <= 4; limit++) {
        const std::string args = "--cpu 386 --max-instructions " + std::to_string(limit) + " N.COM";
        EXPECT_EQ(emu(args), 70) << args;
        EXPECT_NE(file("stderr.txt").find(": " + std::to_string(3 * limit) + " clocks"),
                  std::string::npos)
            << args << ": " << file("stderr.txt");
    }
}

TEST_F(EmuRunnerTest, DemonstrationsDigestsEqualTheHostRunnersSegmentBySegment)
{
    ASSERT_EQ(run(PC98RUN_PATH, "--digest --quiet"), 0) << file("stderr.txt");
    const std::string host = file("stdout.txt");
    std::istringstream in(host);
    std::string line, ends;
    int segments = 0;
    while (std::getline(in, line)) {
        unsigned long long end;
        if (std::sscanf(line.c_str(), "segment %*d end %llu", &end) == 1) {
            segments++;
            if (in.peek() == 's') ends += (ends.empty() ? "" : ",") + std::to_string(end);
        }
    }
    ASSERT_EQ(segments, 7) << host;  // start-up, page clear, four phases, end
    // No wall-clock limit to reach on a slow or loaded machine, under the sanitizers.
    EXPECT_EQ(emu("--quiet --max-seconds 100000 --split-at " + ends + " '" DEMO_COM_PATH "'"), 0)
        << file("stderr.txt");
    EXPECT_EQ(file("stdout.txt"), host);
}

// The program's ELF, beside it or named by --elf: its marks cut the run, a
// wrong one is refused when asked for and said where the marks matter, and
// a plain run of a program without one says nothing of it.
TEST_F(EmuRunnerTest, TheElfIsBesideOrNamedAndAMissingOneSaidOnlyWhereMarksMatter)
{
    ASSERT_EQ(dir_.shell("cp '" NAMED_COM_PATH "' P.COM"), 0);
    const std::string named = "'" NAMED_ELF_PATH "'";
    const struct {
        std::string args;
        int code;
        const char* err;  // in stderr ("": stderr has no word of the ELF)
        const char* out;  // in stdout, when not null
    } cases[] = {
        {"P.COM", 0, "", nullptr},
        {"--cpu 486 P.COM", 0, "", nullptr},
        {"--digest P.COM", 0, "pc98emu: no P.elf beside P.COM: the run is not marked\n", nullptr},
        {"--sheet s.png P.COM", 0, "no P.elf beside P.COM: the run is not marked", nullptr},
        {"--elf " + named + " --digest P.COM", 0, "", "segment 2 end"},
        {"--elf " + named + " --cpu 486 --profile p.txt P.COM", 0, "", nullptr},
        {"--elf '" HELLO_ELF_PATH "' P.COM", 64, ": not the ELF that image was made from\n", ""},
        {"--elf missing.elf P.COM", 64, "pc98emu: --elf: cannot read missing.elf", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(emu("--quiet " + c.args), c.code) << c.args << ": " << file("stderr.txt");
        const std::string err = file("stderr.txt");
        if (*c.err)
            EXPECT_NE(err.find(c.err), std::string::npos) << c.args << ": " << err;
        else
            EXPECT_EQ(err, "") << c.args;
        if (c.out) {
            if (*c.out)
                EXPECT_NE(file("stdout.txt").find(c.out), std::string::npos) << c.args;
            else
                EXPECT_EQ(file("stdout.txt"), "") << c.args;
        }
    }
    EXPECT_NE(file("p.txt").find("\nmain "), std::string::npos) << file("p.txt");

    // An ELF beside the program that is not its own: its marks are not
    // taken, and where they matter the run says so.
    ASSERT_EQ(dir_.shell("cp '" HELLO_ELF_PATH "' P.elf"), 0);
    EXPECT_EQ(emu("--quiet --digest P.COM"), 0);
    EXPECT_NE(
        file("stderr.txt").find("not the ELF that image was made from: the run is not marked"),
        std::string::npos)
        << file("stderr.txt");
    EXPECT_EQ(file("stdout.txt").find("segment 1 "), std::string::npos) << file("stdout.txt");
    EXPECT_EQ(emu("--quiet --profile p.txt P.COM"), 64);
    EXPECT_NE(file("stderr.txt").find("--profile needs the program's symbols, in P.elf"),
              std::string::npos)
        << file("stderr.txt");
}

// --clocks-json gives each segment's figures without --digest, and prints
// nothing more for it.
TEST_F(EmuRunnerTest, ClocksJsonHasTheSegmentsWithoutTheDigest)
{
    ASSERT_EQ(dir_.shell("cp '" NAMED_COM_PATH "' P.COM && cp '" NAMED_ELF_PATH "' P.elf"), 0);
    ASSERT_EQ(emu("--quiet --cpu 486 --clocks-json c.json P.COM"), 0) << file("stderr.txt");
    const std::string json = file("c.json");
    int segments = 0;
    for (size_t at = json.find("{\"instructions\""); at != std::string::npos;
         at = json.find("{\"instructions\"", at + 1))
        segments++;
    EXPECT_EQ(segments, 3) << json;
    EXPECT_EQ(file("stdout.txt"), "");
}

}  // namespace
