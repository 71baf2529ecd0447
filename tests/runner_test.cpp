// The host runner as a user starts it: exit codes, the PNG, refused options.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pc98run-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Runs pc98run in the test's directory; returns its exit code.
    int run(const std::string& args)
    {
        const std::string cmd = "cd '" + dir_ + "' && '" PC98RUN_PATH "' " + args +
                                " >stdout.txt 2>stderr.txt";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string file(const std::string& name) const
    {
        std::ifstream f(dir_ + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return access((dir_ + "/" + name).c_str(), F_OK) == 0; }

    std::string dir_;
};

bool png_size(const std::string& path, png_uint_32& w, png_uint_32& h)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);  // every row decodes
        w = png_get_image_width(png, info);
        h = png_get_image_height(png, info);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

TEST_F(RunnerTest, DemonstrationRunsToExitZeroAndWritesTheScreen)
{
    ASSERT_EQ(run("--png screen.png --vram vram.bin"), 0) << file("stderr.txt");
    png_uint_32 w = 0, h = 0;
    ASSERT_TRUE(png_size(dir_ + "/screen.png", w, h));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);  // the key wait is in the 480-line mode
    EXPECT_EQ(file("vram.bin").size(), 524288u);
    EXPECT_NE(file("stderr.txt").find("exit 0; text screen on, 400-line mode, graphics screen on"),
              std::string::npos)
        << file("stderr.txt");
    EXPECT_EQ(file("stdout.txt"), "");
}

TEST_F(RunnerTest, TwoRunsDrawTheSamePictureStoreForStore)
{
    ASSERT_EQ(run("--no-png --digest --vram a.bin"), 0);
    const std::string first = file("stdout.txt");
    ASSERT_EQ(run("--no-png --digest --vram b.bin"), 0);
    EXPECT_EQ(file("stdout.txt"), first);
    EXPECT_NE(first.find("digest "), std::string::npos);
    const std::string a = file("a.bin");
    ASSERT_EQ(a.size(), 524288u);
    EXPECT_TRUE(a == file("b.bin"));
    // Not a blank screen: the pixel field covers every pixel with its colours.
    EXPECT_NE(a.find_first_not_of('\0'), std::string::npos);
}

TEST_F(RunnerTest, ExitCodesAndConsoleBytesOfTheFailures)
{
    EXPECT_EQ(run("--raw --no-extended-graphics"), 1);
    EXPECT_EQ(file("stdout.txt").size(), 46u);
    EXPECT_FALSE(exists("pc98-screen.png"));  // no key wait, no picture
    EXPECT_EQ(run("--raw --fail-480 3001"), 2);
    EXPECT_EQ(file("stdout.txt").substr(0, 13), "480line mode ");
    EXPECT_EQ(run("--raw --fail-400 0x0001 --no-png"), 3);
    EXPECT_EQ(file("stdout.txt").size(), 34u);
    EXPECT_EQ(run("--break --no-png"), 130);
    EXPECT_NE(file("stderr.txt").find("480-line mode"), std::string::npos);
}

TEST_F(RunnerTest, BadUsageIsRefusedWithCode64AndWritesNothing)
{
    const char* bad[] = {"--frobnicate", "--fail-480", "--fail-480 12345", "--fail-400 xyz",
                         "--key", "--key toolong", "--palette purple", "stray",
                         "--trace"};
    for (const char* args : bad) {
        EXPECT_EQ(run(std::string(args) + " --png out.png --trace t.txt --vram v.bin"), 64) << args;
        EXPECT_NE(file("stderr.txt").find("pc98run:"), std::string::npos) << args;
        EXPECT_FALSE(exists("out.png") || exists("t.txt") || exists("v.bin")) << args;
    }
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(file("stdout.txt").find("Usage: pc98run"), std::string::npos);
}

TEST_F(RunnerTest, UnwritablePngIsAnOutputError)
{
    EXPECT_EQ(run("--png no-such-dir/x.png"), 73);
    EXPECT_NE(file("stderr.txt").find("cannot write"), std::string::npos);
}

}  // namespace
