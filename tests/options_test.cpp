// The runners' command line parsed (sim/front/options.h): numbers strictly,
// "--" ending the options, the run's default bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/front/options.h"

namespace {

// parse_run_options of `args` after the program's own name; `shown` gets
// them quoted, for a failure's message.
int parse(const std::vector<const char*>& args, bool emulator, pc98::RunOptions& o,
          std::string& shown)
{
    std::vector<char*> argv{(char*)"runner"};
    for (const char* a : args) {
        argv.push_back((char*)a);
        shown += std::string(" '") + a + "'";
    }
    return pc98::parse_run_options((int)argv.size(), argv.data(), emulator, o);
}

// Every numeric option takes digits and nothing else, in range; anything
// else is bad usage, with nothing run.
TEST(RunOptions, NumbersAreParsedStrictly)
{
    const struct {
        bool emulator;
        std::vector<const char*> args;
    } bad[] = {
        {false, {"--fail-480", "-1"}},
        {false, {"--fail-480", " 12"}},
        {false, {"--fail-480", "+1"}},
        {false, {"--fail-480", "0x0x1"}},
        {false, {"--fail-480", "12345"}},
        {false, {"--fail-480", "0x"}},
        {false, {"--fail-480", ""}},
        {false, {"--fail-400", "12 "}},
        {false, {"--fail-400", "1g"}},
        {false, {"--key", "0x-1"}},
        {false, {"--key", "0x100"}},
        {false, {"--key", "0x0x1"}},
        {false, {"--key", "0x"}},
        {false, {"--key", ""}},
        {false, {"--key", "ab"}},
        {true, {"--max-instructions", " -5", "P"}},
        {true, {"--max-instructions", "-5", "P"}},
        {true, {"--max-instructions", "+5", "P"}},
        {true, {"--max-instructions", "0", "P"}},
        {true, {"--max-instructions", "18446744073709551616", "P"}},
        {true, {"--max-instructions", "18446744073709551617", "P"}},  // 2^64 + 1
        {true, {"--max-instructions", "99999999999999999999", "P"}},
        {true, {"--max-instructions", "0x10", "P"}},
        {true, {"--max-instructions", "5 ", "P"}},
        {true, {"--split-at", ",,,", "P"}},
        {true, {"--split-at", "5,3", "P"}},
        {true, {"--split-at", "5,5", "P"}},
        {true, {"--split-at", "1,", "P"}},
        {true, {"--split-at", ",1", "P"}},
        {true, {"--split-at", "1,,2", "P"}},
        {true, {"--split-at", "0", "P"}},
        {true, {"--split-at", "", "P"}},
        {true, {"--split-at", "1, 2", "P"}},
        {true, {"--split-at", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "P"}},
        {true, {"--mhz", "0", "P"}},
        {true, {"--mhz", "1001", "P"}},
        {true, {"--mhz", "-66", "P"}},
        {true, {"--vram-wait", "1001", "P"}},
        {true, {"--vram-wait", "+1", "P"}},
        {true, {"--ram-wait", "1001", "P"}},
    };
    for (const auto& c : bad) {
        std::string shown;
        pc98::RunOptions o;
        EXPECT_EQ(parse(c.args, c.emulator, o, shown), 64) << shown;
    }

    const char* good[] = {"runner",
                          "--fail-480",
                          "0X0a",
                          "--fail-400",
                          "FFFF",
                          "--key",
                          "0xff",
                          "--max-instructions",
                          "18446744073709551615",
                          "--split-at",
                          "1,5,90",
                          "--mhz",
                          "1000",
                          "--vram-wait",
                          "0",
                          "P"};
    pc98::RunOptions o;
    ASSERT_EQ(pc98::parse_run_options(16, (char**)good, true, o), -1);
    EXPECT_EQ(o.fail_480_ax, 0x000A);
    EXPECT_EQ(o.fail_400_ax, 0xFFFF);
    EXPECT_EQ(o.keys, std::vector<uint16_t>{0xFF});
    EXPECT_EQ(o.max_instructions, 18446744073709551615ull);
    ASSERT_EQ(o.split_count, 3);
    EXPECT_EQ(o.split_at[2], 90u);
    EXPECT_EQ(o.clock.mhz, 1000u);
    const char* key[] = {"runner", "--key", "-"};  // one character, a dash included
    ASSERT_EQ(pc98::parse_run_options(3, (char**)key, false, o), -1);
    EXPECT_EQ(o.keys.back(), '-');
}

// What a program gets of the command line: keys in the order given, a tail
// DOS could make, a date DOS can hold; anything else is bad usage.
TEST(RunOptions, KeysArgumentsAndDatesAreCheckedBeforeAnythingRuns)
{
    const std::string long_tail(126, 'x');
    const struct {
        std::vector<const char*> args;
        bool ok;
    } cases[] = {
        {{"--args", long_tail.c_str() + 1, "P"}, true},  // 125 bytes and the space: 126
        {{"--args", long_tail.c_str(), "P"}, false},
        {{"--args", "a\rb", "P"}, false},
        {{"--keys", "ok\r\x03", "P"}, true},
        {{"--keys", "caf\xc3\xa9", "P"}, false},
        {{"--key", "0x3A0B", "P"}, true},  // a key given whole: up
        {{"--key", "0x3A0", "P"}, false},
        {{"--date", "2024-02-29", "P"}, true},
        {{"--date", "2023-02-29", "P"}, false},
        {{"--date", "1979-12-31", "P"}, false},
        {{"--date", "2024-01-01 24:00:00", "P"}, false},
        {{"--date", "2024-01-01T23:59:59", "P"}, true},
        {{"--date", "2024-1-1", "P"}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        pc98::RunOptions o;
        EXPECT_EQ(parse(c.args, true, o, shown), c.ok ? -1 : 64) << shown;
    }
    const char* order[] = {"runner", "--key", "a", "--keys", "bc", "--break", "--key", "0x0D", "P"};
    pc98::RunOptions o;
    ASSERT_EQ(pc98::parse_run_options(9, (char**)order, true, o), -1);
    EXPECT_EQ(o.keys, (std::vector<uint16_t>{'a', 'b', 'c', pc98::KEY_BREAK, 0x0D}));
}

// "--" ends the options: what follows is the program, whatever its name.
TEST(RunOptions, ADoubleDashEndsTheOptions)
{
    const struct {
        bool emulator;
        std::vector<const char*> args;
        int code;             // -1: parsed, run
        const char* program;  // when parsed
    } cases[] = {
        {true, {"--no-png", "--", "-x.COM"}, -1, "-x.COM"},
        {true, {"--", "--help"}, -1, "--help"},
        {true, {"--"}, 64, nullptr},
        {true, {"--", "A.COM", "B.COM"}, 64, nullptr},
        {true, {"A.COM", "--", "B.COM"}, 64, nullptr},
        {false, {"--no-png", "--"}, -1, nullptr},
        {false, {"--", "--no-png"}, 64, nullptr},
    };
    for (const auto& c : cases) {
        std::string shown;
        pc98::RunOptions o;
        ASSERT_EQ(parse(c.args, c.emulator, o, shown), c.code) << shown;
        if (c.code == -1) {
            EXPECT_STREQ(o.program ? o.program : "", c.program ? c.program : "") << shown;
        }
    }
}

// The same program gets the same result on any machine: the run is bounded
// by its instructions unless a wall-clock limit is asked for.
TEST(RunOptions, DefaultBoundIsTheInstructionCountAndTheWallClockOnlyWhenAsked)
{
    const char* plain[] = {"runner", "P"};
    pc98::RunOptions o;
    ASSERT_EQ(pc98::parse_run_options(2, (char**)plain, true, o), -1);
    EXPECT_EQ(o.max_instructions, 2000000000u);
    EXPECT_EQ(o.max_seconds, 0u) << "a wall-clock limit nobody asked for";
    const char* asked[] = {"runner", "--max-seconds", "5", "P"};
    pc98::RunOptions a;
    ASSERT_EQ(pc98::parse_run_options(4, (char**)asked, true, a), -1);
    EXPECT_EQ(a.max_seconds, 5u);
}

}  // namespace
