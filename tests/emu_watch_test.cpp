// Watching DEMO.COM under the CPU emulator, as tools/demo runs it: the
// recording against the clock model's emulated time, and the window paced to
// a processor's speed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "demo/phase_names.h"
#include "sim/machine/machine.h"
#include "sim/front/png.h"
#include "sim/watch/record.h"
#include "images.h"
#include "watch_support.h"

namespace {

std::string png_texts(const std::string& path) { return pc98test::read_png(path).texts; }

std::string number_after(const std::string& text, const std::string& key)
{
    const size_t at = text.find("\"" + key + "\": ");
    return at == std::string::npos ? "" : text.substr(at + key.size() + 4);
}

class EmuWatch : public pc98test::XvfbTest {};

// The real binary's marks, read from its ELF: the emulator alone cuts the
// host build's segments and makes the host build's sheet.
TEST(EmuSheet, TheRealBinarysMarksGiveTheHostBuildsSegmentsAndSheet)
{
    const pc98test::ScratchDir dir;
    const std::string host = pc98test::shell(
        "cd '" + dir.path() + "' && '" PC98RUN_PATH "' --digest --no-png --quiet --sheet host.png");
    const std::string emu = pc98test::shell(
        "cd '" + dir.path() +
        "' && '" PC98EMU_PATH
        "' --digest --no-png --quiet --vram v.bin --sheet emu.png '" DEMO_COM_PATH "' 2>err.txt");
    ASSERT_NE(host.find("segment 6 end"), std::string::npos) << host;
    EXPECT_EQ(emu, host) << dir.read("err.txt");
    EXPECT_EQ(dir.read("err.txt"), "");
    int hw = 0, hh = 0, ew = 0, eh = 0;
    const std::vector<uint8_t> host_sheet = pc98test::read_png_indices(dir.at("host.png"), hw, hh);
    const std::vector<uint8_t> emu_sheet = pc98test::read_png_indices(dir.at("emu.png"), ew, eh);
    EXPECT_EQ(hh, 3 * 240);
    EXPECT_EQ(eh, hh);
    ASSERT_EQ(emu_sheet.size(), 640u * 3 * 240);
    EXPECT_TRUE(emu_sheet == host_sheet);
    std::string names;  // each picture named by the phase it ends
    for (int i = 0; i < 6; i++)
        names += "Picture " + std::to_string(i + 1) + "=" + DEMO_SEGMENT_NAMES[i] + "\n";
    EXPECT_EQ(png_texts(dir.at("emu.png")), names);
    EXPECT_EQ(png_texts(dir.at("host.png")), names);
    // Apart from the sheet's code: the two pages are clear at the end of the
    // first two phases, and the last is the key-wait screen (video memory as
    // the run leaves it), every other pixel of every other row.
    const std::vector<uint8_t> vram = pc98test::read_file(dir.at("v.bin"));
    ASSERT_EQ(vram.size(), pc98::VRAM_SIZE);
    int start_up = 0, clear = 0, last = 0;  // pixels unlike those
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            start_up += emu_sheet[y * 640 + x] != 0;
            clear += emu_sheet[y * 640 + 320 + x] != 0;
            last += emu_sheet[(2 * 240 + y) * 640 + 320 + x] != vram[2 * y * 640 + 2 * x];
        }
    EXPECT_EQ(start_up, 0);
    EXPECT_EQ(clear, 0);
    EXPECT_EQ(last, 0);

    // Without its ELF the program runs unmarked, and the runner says so.
    ASSERT_EQ(dir.shell("cp '" DEMO_COM_PATH "' DEMO.COM && '" PC98EMU_PATH
                        "' --digest --no-png --quiet DEMO.COM >alone.txt 2>err.txt"),
              0);
    EXPECT_NE(dir.read("err.txt").find("no DEMO.elf beside DEMO.COM"), std::string::npos)
        << dir.read("err.txt");
    EXPECT_EQ(dir.read("alone.txt").find("segment 1 "), std::string::npos) << dir.read("alone.txt");
    EXPECT_EQ(dir.read("alone.txt").substr(0, 40), host.substr(0, 40)) << "the same whole digest";
    // One that is not an ELF: named, and the run goes on unmarked.
    ASSERT_EQ(dir.shell("echo junk >DEMO.elf && '" PC98EMU_PATH
                        "' --digest --no-png --quiet DEMO.COM >alone.txt 2>err.txt"),
              0);
    EXPECT_NE(dir.read("err.txt").find("DEMO.elf"), std::string::npos) << dir.read("err.txt");
    EXPECT_NE(dir.read("err.txt").find("the run is not marked"), std::string::npos)
        << dir.read("err.txt");
    EXPECT_EQ(dir.read("alone.txt").find("segment 1 "), std::string::npos) << dir.read("alone.txt");
}

// A user's program is named by its own ELF, not as the demonstration is:
// by the names it gives (and "segment N", the summary's numbering, past
// them), or by number alone when it gives none.
TEST(EmuSheet, AProgramsSegmentsAreNamedByItsOwnElf)
{
    const pc98test::ScratchDir dir;
    const struct {
        const char *com, *elf;
        const char* names;
    } cases[] = {
        {NAMED_COM_PATH, NAMED_ELF_PATH, "Picture 1=before the box\nPicture 2=the \"box\"\n"},
        {MARKED_COM_PATH, MARKED_ELF_PATH, "Picture 1=segment 0\nPicture 2=segment 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com);
        ASSERT_EQ(dir.shell("cp '" + std::string(c.com) + "' P.COM && cp '" + c.elf +
                            "' P.elf && '" PC98EMU_PATH
                            "' --digest --no-png --quiet --sheet s.png P.COM >out.txt 2>err.txt"),
                  0)
            << dir.read("err.txt");
        EXPECT_EQ(dir.read("err.txt"), "");
        EXPECT_NE(dir.read("out.txt").find("segment 2 end"), std::string::npos)
            << dir.read("out.txt");
        EXPECT_EQ(png_texts(dir.at("s.png")), c.names);
    }
}

// One frame each 40 ms of emulated time (the clock model's, here a
// 486DX2-66), the key-wait screen last; the delays add up to the emulated
// time of the run, which ends a few instructions after its key wait.
TEST(EmuRecord, FramesFollowTheClockModelsTimeToTheKeyWaitScreen)
{
    const pc98test::ScratchDir dir;
    ASSERT_EQ(dir.shell("'" PC98EMU_PATH "' --cpu 486 --record d.gif --vram v.bin --no-png "
                        "--clocks-json c.json '" DEMO_COM_PATH "' 2>err.txt"),
              0)
        << dir.read("err.txt");
    const std::string json = dir.read("c.json");
    const std::string clocks = number_after(json, "clocks"), mhz = number_after(json, "mhz");
    ASSERT_FALSE(clocks.empty() || mhz.empty()) << json;
    const double run_ms = std::stod(clocks) / std::stod(mhz) / 1000.0;

    const pc98test::Gif g = pc98test::read_gif(dir.at("d.gif"));
    ASSERT_EQ(g.error, "");
    ASSERT_EQ(g.height, 480);
    ASSERT_GE(g.frames.size(), 3u);
    const std::vector<uint8_t> vram = pc98test::read_file(dir.at("v.bin"));
    ASSERT_EQ(vram.size(), pc98::VRAM_SIZE);
    EXPECT_TRUE(
        std::equal(g.frames.back().picture.begin(), g.frames.back().picture.end(), vram.begin()));
    EXPECT_EQ(g.frames.back().delay_cs, (int)pc98::Recorder::HOLD_CS);
    int shown_cs = 0;
    for (size_t i = 0; i + 1 < g.frames.size(); i++) {
        if (i + 2 < g.frames.size()) {
            EXPECT_EQ(g.frames[i].delay_cs, 4) << "frame " << i;  // the screen changes all along
        }
        shown_cs += g.frames[i].delay_cs;
    }
    // The key wait is within a tick (1 ms) of the end; delays round to 10 ms.
    EXPECT_NEAR(shown_cs * 10.0, run_ms, 7.0);
    EXPECT_NEAR((double)g.frames.size(), run_ms / 40 + 2, 1.0);
}

TEST_F(EmuWatch, PacedWindowShowsTheKeyWaitScreenAndEndsOnAKey)
{
    start("'" PC98EMU_PATH "' --window --pace 486dx2-66 --vram v.bin --no-png '" DEMO_COM_PATH "'");
    const std::string id = window_titled("pc98emu", "waiting for a key", pc98test::PATIENCE_S);
    ASSERT_FALSE(id.empty()) << text("stderr.txt");
    const std::string title = x("xprop -id " + id + " -notype _NET_WM_NAME");
    EXPECT_NE(title.find("486DX2 at 66 MHz (paced)"), std::string::npos) << title;
    const pc98test::Shot shot = shoot_and_type(id, "space");
    ASSERT_EQ(exit_code(pc98test::PATIENCE_S), 0) << text("stderr.txt");
    const std::vector<uint8_t> vram = pc98test::read_file(dir_.at("v.bin"));
    ASSERT_EQ(vram.size(), pc98::VRAM_SIZE);
    EXPECT_EQ(pc98test::unlike_screen(shot, vram, pc98::Palette::Grey), "");
}

// Closed while a slow processor's pace holds the drawing back: the rest of
// the run goes on at full speed, unseen, to the key wait, where the break
// that the close typed ends it (a 386DX-25 would take some 17 s).
TEST_F(EmuWatch, ClosingThePacedWindowWhileItDrawsBreaksAtTheKeyWait)
{
    start("'" PC98EMU_PATH "' --window --pace 386dx-25 --no-png '" DEMO_COM_PATH "'");
    const std::string id = window_titled("pc98emu", "phase 1: boxes", pc98test::PATIENCE_S);
    ASSERT_FALSE(id.empty()) << text("stderr.txt");
    ASSERT_TRUE(ask_to_close(id));
    EXPECT_EQ(exit_code(pc98test::PATIENCE_S), 130) << text("stderr.txt");
    EXPECT_NE(text("stderr.txt").find("break at the key wait 130; text screen off, 480-line mode"),
              std::string::npos)
        << text("stderr.txt");
}

// Twenty keys typed while it draws fill the machine's queue; the close
// after them still breaks the run at the key wait.
TEST_F(EmuWatch, TwentyKeysAndThenACloseStillBreakAtTheKeyWait)
{
    start("'" PC98EMU_PATH "' --window --pace 386dx-25 --no-png '" DEMO_COM_PATH "'");
    const std::string id = window_titled("pc98emu", "phase 1: boxes", pc98test::PATIENCE_S);
    ASSERT_FALSE(id.empty()) << text("stderr.txt");
    std::string keys;
    for (int i = 0; i < 20; i++) keys += " " + std::string(1, (char)('a' + i));
    x("xdotool windowfocus --sync " + id + " key --delay 20" + keys);
    ASSERT_TRUE(ask_to_close(id));
    EXPECT_EQ(exit_code(pc98test::PATIENCE_S), 130) << text("stderr.txt");
    EXPECT_NE(text("stderr.txt").find("break at the key wait 130"), std::string::npos)
        << text("stderr.txt");
}

// The keys that type no text, at the key wait of a program that ends with
// what it read: by DOS (the byte after an ESC with bit 7 set), PC-98 DOS's
// codes; by the keyboard BIOS, the key's scan code.
TEST_F(EmuWatch, CursorAndFunctionKeysTypeWhatDosGivesForThem)
{
    // mov ah, 08h; int 21h; cmp al, 1Bh; jne done; mov ah, 08h; int 21h; or al, 80h;
    // done: mov ah, 4Ch; int 21h
    dir_.write("DOS.COM", {0xB4, 0x08, 0xCD, 0x21, 0x3C, 0x1B, 0x75, 0x06, 0xB4, 0x08, 0xCD, 0x21,
                           0x0C, 0x80, 0xB4, 0x4C, 0xCD, 0x21});
    // mov ah, 00h; int 18h; mov al, ah; mov ah, 4Ch; int 21h
    dir_.write("BIOS.COM", {0xB4, 0x00, 0xCD, 0x18, 0x88, 0xE0, 0xB4, 0x4C, 0xCD, 0x21});
    const struct {
        const char* program;
        const char* key;
        int code;
    } cases[] = {
        {"DOS.COM", "Up", 0x0B},    {"DOS.COM", "Down", 0x0A},     {"DOS.COM", "Left", 0x08},
        {"DOS.COM", "Right", 0x0C}, {"DOS.COM", "F1", 0x80 | 'S'}, {"DOS.COM", "F10", 0x80 | 'Z'},
        {"BIOS.COM", "Up", 0x3A},   {"BIOS.COM", "Down", 0x3D},
    };
    for (const auto& c : cases) {
        start("'" PC98EMU_PATH "' --window --no-png " + std::string(c.program));
        const std::string id = window_titled("pc98emu", "waiting for a key", pc98test::PATIENCE_S);
        ASSERT_FALSE(id.empty()) << text("stderr.txt");
        x("xdotool windowfocus --sync " + id + " key " + c.key);
        EXPECT_EQ(exit_code(pc98test::PATIENCE_S), c.code)
            << c.program << " " << c.key << ": " << text("stderr.txt");
    }
}

// Keys given with the window are typed first, each as the program reads
// it, then the window's: a key loop reads two of --keys and the window's
// ESC ends it. The PNG is the screen where the window's keys are read, both
// keys given echoed.
TEST_F(EmuWatch, KeysGivenWithTheWindowComeBeforeItsOwn)
{
    // top: mov ah, 00h; int 18h; mov dl, al; mov ah, 02h; int 21h; cmp dl, 1Bh; jne top;
    // mov ax, 4C00h; int 21h
    dir_.write("ECHO.COM", {0xB4, 0x00, 0xCD, 0x18, 0x88, 0xC2, 0xB4, 0x02, 0xCD, 0x21,
                            0x80, 0xFA, 0x1B, 0x75, 0xF1, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
    start("'" PC98EMU_PATH "' --window --png p.png --raw --keys ab ECHO.COM");
    const std::string id = window_titled("pc98emu", "waiting for a key", pc98test::PATIENCE_S);
    ASSERT_FALSE(id.empty()) << text("stderr.txt");
    x("xdotool windowfocus --sync " + id + " key Escape");
    ASSERT_EQ(exit_code(pc98test::PATIENCE_S), 0) << text("stderr.txt");
    EXPECT_EQ(text("stdout.txt"), "ab\x1b");
    const std::vector<pc98::Rgb> png = pc98test::read_png_rgb(dir_.at("p.png"));
    ASSERT_EQ(png.size(), 640u * 400);
    EXPECT_GT(pc98test::lit_in_cell(png, 1, 0), 10) << "the b";
}

// The display gone while the window shows the run (its X server killed, or
// the window's connection cut as xkill does): the run ends at once as a stop
// from outside does, exit 69, its temporary files removed, the summary in the
// runner's own words.
class LostDisplay : public pc98test::XvfbTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LostDisplay, EndsTheRunAsAStopDoes)
{
    start("'" PC98EMU_PATH "' --window --pace 386dx-25 --trace xt.txt --no-png '" DEMO_COM_PATH
          "'");
    const std::string id = window_titled("pc98emu", "phase 1: boxes", pc98test::PATIENCE_S);
    ASSERT_FALSE(id.empty()) << text("stderr.txt");
    ASSERT_FALSE(pc98test::shell("ls -a '" + dir_.path() + "' | grep '^.xt.txt.'").empty())
        << "the trace is being written";
    if (std::string(GetParam()) == "server") {
        kill(xvfb_, SIGKILL);
        waitpid(xvfb_, nullptr, 0);
        xvfb_ = 0;
    } else {
        x("xdotool windowkill " + id);
    }
    EXPECT_EQ(exit_code(pc98test::PATIENCE_S), 69) << text("stderr.txt");
    const std::string err = text("stderr.txt");
    EXPECT_NE(err.find("pc98emu: --window: the display is gone"), std::string::npos) << err;
    EXPECT_NE(err.find("\npc98emu: display lost 69; text screen off, 480-line mode"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("XIO"), std::string::npos) << err;
    EXPECT_EQ(pc98test::shell("ls -a '" + dir_.path() + "' | grep xt.txt"), "")
        << "no trace, and no temporary file left";
}
INSTANTIATE_TEST_SUITE_P(Gone, LostDisplay, ::testing::Values("server", "connection"));

}  // namespace
