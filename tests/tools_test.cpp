// The commands in tools/ as a user first tries them: --help at once, with
// nothing set up or built, and bad usage refused with 64.
#include <gtest/gtest.h>

#include <string>

#include "scratch.h"

namespace {

std::string tools_dir()
{
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../tools";
}

// cmake, apt-get and dpkg-query stand-ins that note being run: --help must
// reach none of them.
void stand_ins(const pc98test::ScratchDir& dir)
{
    ASSERT_EQ(dir.shell("mkdir bin && for t in cmake apt-get dpkg-query sudo; do "
                        "printf '#!/bin/sh\\necho $0 >>\"%s/ran.txt\"\\nexit 1\\n' \"$PWD\" "
                        ">bin/$t && chmod +x bin/$t; done"),
              0);
}

TEST(Tools, HelpAtOnceWithoutBuildingAndBadUsageIs64)
{
    const pc98test::ScratchDir dir;
    stand_ins(dir);
    const std::string path = "PATH='" + dir.at("bin") + "':/usr/bin:/bin ";
    const struct {
        const char* tool;
        const char* says;
    } cases[] = {
        {"demo", "Usage: tools/demo [PROGRAM.COM]"},
        {"test", "Usage: tools/test [--quick]"},
        {"bench", "Prints the figures"},
        {"disk", "Usage: tools/disk"},
        {"setup", "Installs what the build"},
        {"install", "Usage: tools/install PREFIX"},
    };
    for (const auto& c : cases) {
        const std::string tool = "'" + tools_dir() + "/" + c.tool + "'";
        EXPECT_EQ(dir.shell(path + tool + " --help >stdout.txt 2>stderr.txt"), 0) << c.tool;
        EXPECT_NE(dir.read("stdout.txt").find(c.says), std::string::npos)
            << c.tool << ": " << dir.read("stdout.txt");
        EXPECT_EQ(dir.read("ran.txt"), "") << c.tool << " --help set up or built";
    }
    // tools/demo passes its options to the runner, which refuses them itself;
    // a program of one's own given to the host build is its own refusal.
    EXPECT_EQ(dir.shell(path + "'" + tools_dir() + "/demo' X.COM --host 2>stderr.txt"), 64)
        << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("ran.txt"), "") << "demo X.COM --host";
    for (const char* tool : {"test", "bench", "disk", "install"}) {
        EXPECT_EQ(dir.shell(path + "'" + tools_dir() + "/" + tool + "' --bogus 2>stderr.txt"), 64)
            << tool << ": " << dir.read("stderr.txt");
        EXPECT_EQ(dir.read("ran.txt"), "") << tool;
    }
}

}  // namespace
