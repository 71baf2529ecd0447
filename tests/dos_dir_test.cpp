// The program's drive on the host (--dir): DOS names onto the folder's
// files, and no path out of it, whatever links the folder holds or gets.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scratch.h"
#include "sim/front/dos_dir.h"

namespace {

using pc98::DosAccess;

class DosDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(dir_.shell("mkdir -p d/sub out && printf 'inside' > d/in.txt && "
                             "printf 'secret' > out/SECRET.TXT && printf 'ro' > d/RO.TXT && "
                             "chmod a-w d/RO.TXT && printf 'deep' > d/sub/DEEP.TXT"),
                  0);
        std::string error;
        ASSERT_TRUE(drive_.open(dir_.at("d"), error)) << error;
    }
    void link(const std::string& target, const std::string& name)
    {
        ASSERT_EQ(symlink(target.c_str(), dir_.at("d/" + name).c_str()), 0) << name;
    }
    // The whole of a file of the drive, or the DOS error as "error N".
    std::string read(const char* path)
    {
        int32_t f;
        if (const uint16_t e = drive_.open(path, DosAccess::Read, f))
            return "error " + std::to_string(e);
        uint8_t buf[64];
        uint16_t got = 0;
        EXPECT_EQ(drive_.read(f, 0, buf, sizeof buf, got), pc98::DOS_OK);
        drive_.close(f, nullptr);
        return std::string((const char*)buf, got);
    }
    uint16_t create(const char* path, const char* bytes)
    {
        int32_t f;
        if (const uint16_t e = drive_.create(path, 0, f)) return e;
        uint16_t wrote;
        EXPECT_EQ(drive_.write(f, 0, (const uint8_t*)bytes, (uint16_t)strlen(bytes), wrote),
                  pc98::DOS_OK);
        drive_.close(f, nullptr);
        return pc98::DOS_OK;
    }
    // The names of a folder's entries, in order.
    std::string names(const char* folder)
    {
        std::string out;
        pc98::DosEntry e;
        uint16_t got;
        for (uint16_t i = 0; (got = drive_.entry(folder, i, e)) == pc98::DOS_OK; i++)
            out += std::string(e.name) + " ";
        return got == pc98::DOS_NO_MORE_FILES ? out : out + "error " + std::to_string(got);
    }
    // Nothing outside the folder changed.
    void outside_untouched()
    {
        EXPECT_EQ(dir_.read("out/SECRET.TXT"), "secret");
        EXPECT_EQ(dir_.shell("test \"$(ls out)\" = SECRET.TXT"), 0) << "a file made outside";
    }

    pc98test::ScratchDir dir_;
    pc98::DosDir drive_;
};

TEST_F(DosDirTest, DosNamesFindTheFolderFilesOfAnyCase)
{
    ASSERT_EQ(dir_.shell("touch 'd/long name.txt' d/a.b.c d/toolongname.txt d/caf$(printf "
                         "'\\303\\251').txt d/.hidden"),
              0);
    EXPECT_EQ(read("IN.TXT"), "inside");
    EXPECT_EQ(read("SUB\\DEEP.TXT"), "deep");
    EXPECT_EQ(names(""), "IN.TXT RO.TXT SUB ") << "names DOS cannot give are not seen";
    EXPECT_EQ(names("SUB"), ". .. DEEP.TXT ");
    EXPECT_EQ(create("NEW.TXT", "made"), pc98::DOS_OK);
    EXPECT_EQ(dir_.read("d/NEW.TXT"), "made") << "a new file takes its DOS name";
    EXPECT_EQ(create("IN.TXT", "over"), pc98::DOS_OK);
    EXPECT_EQ(dir_.read("d/in.txt"), "over") << "the existing file, not a second one";
    EXPECT_EQ(read("MISSING.TXT"), "error 2");
    EXPECT_EQ(read("NOSUCH\\X.TXT"), "error 3");
    EXPECT_EQ(read("SUB"), "error 5") << "a folder is no file";
    EXPECT_EQ(names("IN.TXT"), "error 3");
}

TEST_F(DosDirTest, ReadOnlyFilesAreNotWrittenWhoeverRunsTheProgram)
{
    int32_t f;
    EXPECT_EQ(drive_.open("RO.TXT", DosAccess::Write, f), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(create("RO.TXT", "x"), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(drive_.remove("RO.TXT"), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(dir_.read("d/RO.TXT"), "ro");
    uint8_t attr = 0;
    EXPECT_EQ(drive_.attributes("RO.TXT", attr), pc98::DOS_OK);
    EXPECT_EQ(attr, pc98::ATTR_READ_ONLY | pc98::ATTR_ARCHIVE);
    EXPECT_EQ(drive_.set_attributes("RO.TXT", 0), pc98::DOS_OK);
    EXPECT_EQ(drive_.remove("RO.TXT"), pc98::DOS_OK);
    EXPECT_FALSE(dir_.exists("d/RO.TXT"));
}

// What DOS's paths cannot say, the links of the folder can: each one out,
// absolute or relative, present at the start or made later, is refused.
TEST_F(DosDirTest, NoPathLeadsOutOfTheFolder)
{
    link("../out/SECRET.TXT", "LINK.TXT");
    link(dir_.at("out/SECRET.TXT"), "ABS.TXT");
    link("../out", "LINKDIR");
    link("../out/NEW.TXT", "DANGLE.TXT");
    link("in.txt", "INNER.TXT");
    link("../in.txt", "sub/UP.TXT");
    const struct {
        const char* path;
        std::string got;
    } reads[] = {
        {"..\\OUT\\SECRET.TXT", "error 3"},  // a ".." the machine would never send
        {"LINK.TXT", "error 5"},
        {"ABS.TXT", "error 5"},
        {"LINKDIR\\SECRET.TXT", "error 3"},
        {"INNER.TXT", "inside"},  // a link inside the folder is followed
        {"SUB\\UP.TXT", "inside"},
    };
    for (const auto& r : reads) EXPECT_EQ(read(r.path), r.got) << r.path;
    EXPECT_EQ(create("DANGLE.TXT", "x"), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(create("LINK.TXT", "x"), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(create("LINKDIR\\NEW.TXT", "x"), pc98::DOS_PATH_NOT_FOUND);
    uint8_t attr;
    EXPECT_EQ(drive_.attributes("LINK.TXT", attr), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(drive_.set_attributes("LINK.TXT", pc98::ATTR_READ_ONLY), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(names("LINKDIR"), "error 3");
    EXPECT_EQ(names(""), "IN.TXT INNER.TXT RO.TXT SUB ") << "a link out is not listed";
    // A link deleted is the link alone, and only where DOS sees a file there.
    link(".", "SELF");
    EXPECT_EQ(drive_.remove("LINK.TXT"), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(drive_.remove("LINKDIR"), pc98::DOS_ACCESS_DENIED);
    EXPECT_EQ(drive_.remove("SELF"), pc98::DOS_ACCESS_DENIED) << "a folder";
    EXPECT_EQ(drive_.remove("INNER.TXT"), pc98::DOS_OK);
    EXPECT_EQ(read("IN.TXT"), "inside");

    // A file swapped for a link out while the program runs.
    ASSERT_EQ(dir_.shell("rm d/in.txt && ln -s ../out/SECRET.TXT d/in.txt"), 0);
    EXPECT_EQ(read("IN.TXT"), "error 5");
    EXPECT_EQ(create("IN.TXT", "x"), pc98::DOS_ACCESS_DENIED);
    outside_untouched();
}

// A pipe, a device or a folder under a DOS name is refused without being
// opened: an open may act (a pipe's writer met, a device's own), so the
// folder's entries are looked at first (as inotify sees: no open).
TEST_F(DosDirTest, WhatIsNoPlainFileIsNeverOpened)
{
    ASSERT_EQ(dir_.shell("mkfifo d/PIPE"), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir_.at("d/PIPE").c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(watch, dir_.at("d/sub").c_str(), IN_OPEN | IN_ONLYDIR), 0);
    int32_t f;
    for (const char* name : {"PIPE", "SUB"}) {
        EXPECT_EQ(drive_.open(name, DosAccess::Read, f), pc98::DOS_ACCESS_DENIED) << name;
        EXPECT_EQ(drive_.open(name, DosAccess::ReadWrite, f), pc98::DOS_ACCESS_DENIED) << name;
        EXPECT_EQ(drive_.create(name, 0, f), pc98::DOS_ACCESS_DENIED) << name;
        EXPECT_EQ(drive_.set_attributes(name, pc98::ATTR_READ_ONLY), pc98::DOS_ACCESS_DENIED)
            << name;
    }
    char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "opened";
    ::close(watch);
}

// Two searches going on side by side in two folders each find their folder
// as it was when they started, whatever the other did between their steps
// and whatever was deleted meanwhile (DOS's delete-as-you-find loop).
TEST_F(DosDirTest, SearchesSideBySideEachKeepTheirFolder)
{
    ASSERT_EQ(dir_.shell("touch d/T1.TMP d/T2.TMP d/T3.TMP d/sub/S1.TXT"), 0);
    std::string root, sub;
    pc98::DosEntry e;
    for (uint16_t i = 0; drive_.entry("", i, e) == pc98::DOS_OK; i++) {
        root += std::string(e.name) + " ";
        if (std::string(e.name).find(".TMP") != std::string::npos) {
            EXPECT_EQ(drive_.remove(e.name), pc98::DOS_OK) << e.name;
        }
        if (drive_.entry("SUB", i, e) == pc98::DOS_OK) sub += std::string(e.name) + " ";
    }
    EXPECT_EQ(root, "IN.TXT RO.TXT SUB T1.TMP T2.TMP T3.TMP ");
    EXPECT_EQ(sub, ". .. DEEP.TXT S1.TXT ");
}

TEST_F(DosDirTest, AFileWrittenTakesTheStampDosGivesIt)
{
    int32_t f;
    ASSERT_EQ(drive_.create("STAMP.TXT", 0, f), pc98::DOS_OK);
    const pc98::DosStamp s{(2024 - 1980) << 9 | 2 << 5 | 29, 12 << 11 | 34 << 5 | 56 / 2};
    drive_.close(f, &s);
    struct stat st {};
    ASSERT_EQ(stat(dir_.at("d/STAMP.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1709210096) << "2024-02-29 12:34:56 UTC";
    pc98::DosEntry e;
    uint16_t i = 0;
    while (drive_.entry("", i, e) == pc98::DOS_OK && std::string(e.name) != "STAMP.TXT") i++;
    EXPECT_EQ(e.stamp.date, s.date);
    EXPECT_EQ(e.stamp.time, s.time);
}

TEST(DosDir, AFolderThatIsNoneIsRefused)
{
    pc98::DosDir d;
    std::string error;
    EXPECT_FALSE(d.open("/nonexistent-pc98-folder", error));
    EXPECT_NE(error.find("--dir /nonexistent-pc98-folder"), std::string::npos) << error;
}

}  // namespace
