// Every output of either runner written to a full device: exit 73 whatever
// the run gave, and the summary line, written after every output, says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct OutputCase {
    const char* runner;   // the binary
    const char* args;     // with one output on /dev/full
    const char* stdout_;  // where stdout goes
    const char* ended;    // how the summary line says the run ended
};

class OutputFailureTest : public ::testing::TestWithParam<OutputCase> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pc98-outputs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // mov ax,4C64h; int 21h: the program's own code of 100
        std::ofstream(dir_ + "/E100.COM", std::ios::binary) << std::string("\xB8\x64\x4C\xCD\x21");
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string dir_;
};

TEST_P(OutputFailureTest, IsExit73AndTheSummarySaysSo)
{
    const OutputCase& c = GetParam();
    const std::string cmd = "cd '" + dir_ + "' && '" + c.runner + "' " + c.args + " >" +
                            c.stdout_ + " 2>stderr.txt";
    const int status = std::system(cmd.c_str());
    std::ifstream f(dir_ + "/stderr.txt");
    std::stringstream err;
    err << f.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), 73) << c.args << ": " << err.str();
    // The summary is the last line; nothing is written after it.
    std::string last, line;
    for (std::istringstream lines(err.str()); std::getline(lines, line);) last = line;
    const std::string tool = std::string(c.runner).substr(std::string(c.runner).rfind('/') + 1);
    EXPECT_EQ(last.rfind(tool + ": " + c.ended + ";", 0), 0u) << c.args << ": " << err.str();
    const std::string tail = "; an output failed: exit 73";
    EXPECT_TRUE(last.size() > tail.size() &&
                last.compare(last.size() - tail.size(), tail.size(), tail) == 0)
        << c.args << ": " << err.str();
}

const OutputCase HOST_CASES[] = {
    {PC98RUN_PATH, "--png /dev/full", "/dev/null", "exit 0"},
    {PC98RUN_PATH, "--no-png --vram /dev/full", "/dev/null", "exit 0"},
    {PC98RUN_PATH, "--no-png --trace /dev/full", "/dev/null", "exit 0"},
    {PC98RUN_PATH, "--no-png --record /dev/full", "/dev/null", "exit 0"},
    {PC98RUN_PATH, "--no-png --sheet /dev/full", "/dev/null", "exit 0"},
    {PC98RUN_PATH, "--no-png --digest", "/dev/full", "exit 0"},
    {PC98RUN_PATH, "--no-png --break --vram /dev/full", "/dev/null", "break at the key wait 130"},
};
INSTANTIATE_TEST_SUITE_P(Host, OutputFailureTest, ::testing::ValuesIn(HOST_CASES));

#if defined(PC98EMU_PATH)
#define EMU PC98EMU_PATH, "--max-seconds 100000 "
const OutputCase EMU_CASES[] = {
    {EMU "--png /dev/full '" HELLO_COM_PATH "'", "/dev/null", "exit 0"},
    {EMU "--no-png --vram /dev/full '" HELLO_COM_PATH "'", "/dev/null", "exit 0"},
    {EMU "--no-png --trace /dev/full '" HELLO_COM_PATH "'", "/dev/null", "exit 0"},
    {EMU "--no-png --record /dev/full '" HELLO_COM_PATH "'", "/dev/null", "exit 0"},
    {EMU "--no-png --sheet /dev/full '" HELLO_COM_PATH "'", "/dev/null", "exit 0"},
    {EMU "--no-png --clocks-json /dev/full '" HELLO_COM_PATH "'", "/dev/null", "exit 0"},
    {EMU "--no-png --count '" HELLO_COM_PATH "'", "/dev/full", "exit 0"},
    {EMU "--clocks-json /dev/full E100.COM", "/dev/null", "exit 100"},
    {EMU "--cpu 486 --split-at 1 --no-png E100.COM", "/dev/full", "exit 100"},
    {EMU "--no-png --break --clocks-json /dev/full '" HELLO_COM_PATH "'", "/dev/null",
     "break at the key wait 130"},
};
#undef EMU
INSTANTIATE_TEST_SUITE_P(Emulator, OutputFailureTest, ::testing::ValuesIn(EMU_CASES));
#endif

}  // namespace
