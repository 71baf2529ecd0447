// The runners stopped from outside: a signal, a reader that goes away, a
// file-size limit. Each leaves the old files as they were and no temporary
// file, ends with its code and says on stderr how the run ended.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "scratch.h"
#include "sim/front/stop_signals.h"

namespace {

// The names in `dir` that begin with `prefix`.
std::vector<std::string> names_from(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

struct Stop {
    const char* name;
    int signal;
    int code;
};
const Stop STOPS[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};

// A runner that is writing its trace when the signal comes: the host build
// held on a video-memory dump into a pipe nobody reads (its run is over, the
// trace not yet in place), the emulator in a loop that does not end.
struct Runner {
    const char* name;
    std::string command;
};

std::vector<Runner> runners()
{
    std::vector<Runner> r = {
        {"pc98run", "mkfifo fifo && exec '" PC98RUN_PATH "' --no-png --trace t.txt --vram fifo"}};
#if defined(PC98EMU_PATH)
    r.push_back({"pc98emu", "printf '\\353\\376' >P.COM && exec '" PC98EMU_PATH
                            "' --no-png --trace t.txt --max-instructions 1000000000000 P.COM"});
#endif
    return r;
}

TEST(RunnerSignal, RemovesItsTemporaryFilesSaysHowTheRunEndedAndExitsWithTheSignalsCode)
{
    for (const Runner& runner : runners())
        for (const Stop& stop : STOPS) {
            const std::string what = std::string(runner.name) + ", " + stop.name;
            const pc98test::ScratchDir dir;
            dir.write("t.txt", "old\n");
            const pid_t pid = fork();
            if (pid == 0) {
                const std::string cmd = "cd '" + dir.path() + "' && " + runner.command +
                                        " </dev/null >stdout.txt 2>stderr.txt";
                execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
                _exit(127);
            }
            ASSERT_GT(pid, 0);
            // Once its trace is being written; the bound only ends a runner
            // that never starts one.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
            while (names_from(dir.path(), ".t.txt.").empty() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_FALSE(names_from(dir.path(), ".t.txt.").empty()) << what;
            kill(pid, stop.signal);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status))
                << what << ": ended by signal " << WTERMSIG(status) << "\n"
                << dir.read("stderr.txt");
            EXPECT_EQ(WEXITSTATUS(status), stop.code) << what << ": " << dir.read("stderr.txt");
            EXPECT_NE(dir.read("stderr.txt")
                          .find(std::string(runner.name) + ": " + stop.name + " " +
                                std::to_string(stop.code) + "; text screen "),
                      std::string::npos)
                << what << ": " << dir.read("stderr.txt");
            EXPECT_EQ(dir.read("t.txt"), "old\n") << what;
            EXPECT_EQ(names_from(dir.path(), ".").size(), 2u)  // "." and ".."
                << what << ": a temporary file left behind";
        }
}

#if defined(PC98EMU_PATH)
// mov cx, 50000; L: mov dl, 'A'; mov ah, 06h; int 21h; loop L; mov ax, 4C00h; int 21h:
// 50 000 bytes on the console, more than a pipe holds.
const std::string CONSOLE_50000("\xB9\x50\xC3\xB2\x41\xB4\x06\xCD\x21\xE2\xFA\xB8\x00\x4C\xCD\x21",
                                16);

// A reader that stops reading is an output that failed: 73, with the summary.
TEST(RunnerSignal, AClosedPipeIsAnOutputFailure)
{
    const pc98test::ScratchDir dir;
    dir.write("P.COM", CONSOLE_50000);
    dir.write("t.txt", "old\n");
    ASSERT_EQ(dir.shell("{ '" PC98EMU_PATH "' --raw --no-png --trace t.txt P.COM 2>stderr.txt; "
                        "echo $? >code.txt; } | head -c 10 >head.txt"),
              0);
    EXPECT_EQ(dir.read("head.txt"), "AAAAAAAAAA");
    EXPECT_EQ(dir.read("code.txt"), "73\n") << dir.read("stderr.txt");
    EXPECT_NE(dir.read("stderr.txt").find("cannot write standard output"), std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_NE(dir.read("stderr.txt").find("an output failed: exit 73"), std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_TRUE(names_from(dir.path(), ".t.txt.").empty()) << "a temporary file left behind";
}

// A program that writes on and on to a reader that went away ends at once
// (the timeout only ends one that does not, far above what stopping takes).
TEST(RunnerSignal, AClosedPipeEndsAProgramThatWritesOnAtOnce)
{
    const pc98test::ScratchDir dir;
    dir.write("P.COM", {0xB2, 0x41, 0xB4, 0x06, 0xCD, 0x21, 0xEB, 0xFA});  // L: ...; jmp L
    dir.write("t.txt", "old\n");
    ASSERT_EQ(dir.shell("{ timeout -k 5 600 '" PC98EMU_PATH "' --raw --no-png --trace t.txt "
                        "--max-instructions 1000000000000 P.COM 2>stderr.txt; echo $? >code.txt; "
                        "} | head -c 10 >head.txt"),
              0);
    EXPECT_EQ(dir.read("head.txt"), "AAAAAAAAAA");
    EXPECT_EQ(dir.read("code.txt"), "73\n") << dir.read("stderr.txt");
    EXPECT_NE(dir.read("stderr.txt").find("pc98emu: standard output closed 73; text screen on"),
              std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_NE(dir.read("stderr.txt").find("an output failed: exit 73"), std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("t.txt"), "old\n");
    EXPECT_TRUE(names_from(dir.path(), ".t.txt.").empty()) << "a temporary file left behind";
}

// A file-size limit (ulimit -f) is a write that fails: 73, the old file kept.
TEST(RunnerSignal, AFileSizeLimitIsAnOutputFailure)
{
    const struct {
        const char* name;
        std::string args;
    } cases[] = {
        {"the trace", "--trace t.txt '" HELLO_COM_PATH "' >stdout.txt"},
        {"standard output", "--raw P.COM >t.txt"},
    };
    for (const auto& c : cases) {
        const pc98test::ScratchDir dir;
        dir.write("P.COM", CONSOLE_50000);
        dir.write("t.txt", "old\n");
        EXPECT_EQ(
            dir.shell("ulimit -f 20 && '" PC98EMU_PATH "' --no-png " + c.args + " 2>stderr.txt"),
            73)
            << c.name << ": " << dir.read("stderr.txt");
        EXPECT_NE(dir.read("stderr.txt").find("File too large"), std::string::npos)
            << c.name << ": " << dir.read("stderr.txt");
        EXPECT_NE(dir.read("stderr.txt").find("an output failed: exit 73"), std::string::npos)
            << c.name << ": " << dir.read("stderr.txt");
        EXPECT_TRUE(names_from(dir.path(), ".t.txt.").empty())
            << c.name << ": a temporary file left behind";
        if (c.args.find("--trace") != std::string::npos) {
            EXPECT_EQ(dir.read("t.txt"), "old\n") << c.name;
        }
    }
}
#endif

// A stop that comes while a guard holds it (a temporary file being made)
// waits for the last guard to go, and then ends the run with its code; it is
// never dropped. In a child of the test's own, as the stop ends the process.
TEST(StopGuardDeathTest, AStopHeldByAGuardEndsTheRunWhenTheLastGuardGoes)
{
    for (const Stop& s : STOPS) {
        EXPECT_EXIT(
            {
                pc98::catch_stop_signals("guarded", nullptr, true);
                {
                    pc98::StopGuard outer;
                    {
                        pc98::StopGuard inner;
                        raise(s.signal);
                        std::fputs("held,", stderr);
                    }
                    std::fputs("still held,", stderr);
                }
                std::fputs("dropped", stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(s.code), "^held,still held,$")
            << s.name;
    }
}

// The summary line is made in a fixed buffer (a signal handler may not
// allocate): one longer than the buffer is written whole all the same.
TEST(StopGuardDeathTest, TheSummaryLineIsWrittenWholeHoweverLong)
{
    const std::string tool(700, 't');
    EXPECT_EXIT(
        {
            pc98::catch_stop_signals(tool.c_str(), nullptr, false);
            raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(143),
        "^\n" + tool +
            ": SIGTERM 143; the run stopped, its outputs not written \\(the old files as they "
            "were\\)\n$");
}

}  // namespace
