// The display's timing as real programs see it under the emulator: the
// retrace status at each mode's rate by the run's clock, the retrace
// interrupt against the controller's mask and IF, and hlt waiting for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "images.h"
#include "scratch.h"

namespace {

// The run's seconds, from --clocks-json.
double seconds_of(const std::string& json)
{
    const size_t at = json.find("\"seconds\": ");
    return at == std::string::npos ? -1 : std::atof(json.c_str() + at + 11);
}

// 60 retraces waited take 60 frames, one more or less: the first wait ends
// at the first retrace, a frame's shown lines after the start.
TEST(EmuRetrace, WaitedRetracesTakeTheirFramesAtTheModesRate)
{
    const struct {
        const char* name;
        const char* com;
        const char* cpu;
        double frame_s;
    } cases[] = {
        {"400-line mode by the status port, 486", RETRACE_COM_PATH, "--cpu 486", 440 / 24830.0},
        {"480-line mode by the status port, 486", RETRACE480_COM_PATH, "--cpu 486", 525 / 31470.0},
        {"400-line mode by the status port, a clock an instruction", RETRACE_COM_PATH, "",
         440 / 24830.0},
        {"400-line mode by the interrupt and hlt, 386", RETRACEHLT_COM_PATH, "--cpu 386",
         440 / 24830.0},
        {"400-line mode by the interrupt and hlt, Pentium", RETRACEHLT_COM_PATH, "--cpu pentium",
         440 / 24830.0},
    };
    for (const auto& c : cases) {
        pc98test::ScratchDir dir;
        const pc98test::ToolRun r = dir.run(
            PC98EMU_PATH, std::string(c.cpu) + " --no-png --clocks-json c.json '" + c.com + "'");
        ASSERT_TRUE(r.exited) << c.name;
        EXPECT_EQ(r.code, 60) << c.name << ": " << dir.read("stderr.txt");
        const double frames = seconds_of(dir.read("c.json")) / c.frame_s;
        EXPECT_NEAR(frames, 60, 1) << c.name;
    }
}

// The program's own checks, in turn (irq.S): the exit code names the first
// that failed.
TEST(EmuRetrace, TheInterruptComesOncePerArmUnmaskedWithIfSet)
{
    for (const char* cpu : {"", "--cpu 486"}) {
        pc98test::ScratchDir dir;
        const pc98test::ToolRun r =
            dir.run(PC98EMU_PATH, std::string(cpu) + " --no-png '" IRQ_COM_PATH "'");
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.code, 0) << cpu << ": " << dir.read("stderr.txt");
    }
}

// A handler that counts the retraces, arms the next and chains to the vector
// it replaced, as handlers of hardware interrupts do: the BIOS's handler
// there ends each interrupt, so ten come, each ended once.
TEST(EmuRetrace, AHandlerThatChainsToTheOldVectorReachesTheBiossHandler)
{
    // jmp start; count dw 0; old dd 0;
    // handler: inc word [cs:count]; out 64h, al; jmp far [cs:old]
    // start: int 21h AH=35h, AL=0Ah into old; AH=25h to handler; IRQ2 unmasked;
    // out 64h, al; sti; .l: hlt; cmp word [count], 10; jb .l; exit with the count
    const std::vector<uint8_t> code = {
        0xEB, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2E, 0xFF, 0x06, 0x02, 0x01,
        0xE6, 0x64, 0x2E, 0xFF, 0x2E, 0x04, 0x01, 0xB8, 0x0A, 0x35, 0xCD, 0x21, 0x89,
        0x1E, 0x04, 0x01, 0x8C, 0x06, 0x06, 0x01, 0xB8, 0x0A, 0x25, 0xBA, 0x08, 0x01,
        0xCD, 0x21, 0xE4, 0x02, 0x24, 0xFB, 0xE6, 0x02, 0xE6, 0x64, 0xFB, 0xF4, 0x83,
        0x3E, 0x02, 0x01, 0x0A, 0x72, 0xF8, 0xA1, 0x02, 0x01, 0xB4, 0x4C, 0xCD, 0x21};
    pc98test::ScratchDir dir;
    dir.write("CHAIN.COM", code);
    const pc98test::ToolRun r = dir.run(PC98EMU_PATH, "--no-png --cpu 486 --trace t.txt CHAIN.COM");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 10) << dir.read("stderr.txt");
    const std::string trace = dir.read("t.txt");
    int irqs = 0, ends = 0;
    for (size_t at = 0; (at = trace.find("irq int 0Ah\n", at)) != std::string::npos; at++) irqs++;
    for (size_t at = 0; (at = trace.find("out 00h 20\n", at)) != std::string::npos; at++) ends++;
    EXPECT_EQ(irqs, 10);
    EXPECT_EQ(ends, 10) << "the BIOS's handler ends each";
}

// A hlt that no request can end names each step the program left out, and
// only those: the mask, the end of the last interrupt, the arming write.
TEST(EmuRetrace, AHltNoRequestCanEndNamesWhatHoldsItBack)
{
    const char* const masked = "IRQ2 is masked";
    const char* const in_service = "IRQ2 is in service";
    const char* const unarmed = "none is armed";
    const struct {
        const char* name;
        std::vector<uint8_t> code;
        std::vector<const char*> says;
    } cases[] = {
        {"nothing set up", {0xF4}, {masked, unarmed}},
        // out 64h, al; hlt
        {"armed but masked", {0xE6, 0x64, 0xF4}, {masked}},
        // mov al, FBh; out 02h, al; hlt
        {"unmasked but not armed", {0xB0, 0xFB, 0xE6, 0x02, 0xF4}, {unarmed}},
        // int 0Ah's handler at 0112h an iret alone; unmask, arm, hlt; arm, hlt
        {"a handler that ends no interrupt",
         {0xB8, 0x0A, 0x25, 0xBA, 0x12, 0x01, 0xCD, 0x21, 0xB0, 0xFB, 0xE6, 0x02, 0xE6, 0x64, 0xF4,
          0xE6, 0x64, 0xF4, 0xCF},
         {in_service}},
    };
    for (const auto& c : cases) {
        pc98test::ScratchDir dir;
        dir.write("P.COM", c.code);
        const pc98test::ToolRun r = dir.run(PC98EMU_PATH, "--no-png --cpu 486 P.COM");
        ASSERT_TRUE(r.exited) << c.name;
        EXPECT_EQ(r.code, 70) << c.name;
        const std::string err = dir.read("stderr.txt");
        EXPECT_NE(err.find("waits for an interrupt, and no interrupt can come: "),
                  std::string::npos)
            << c.name << ": " << err;
        for (const char* reason : {masked, in_service, unarmed}) {
            const bool named = err.find(reason) != std::string::npos;
            const bool expected = std::find(c.says.begin(), c.says.end(), reason) != c.says.end();
            EXPECT_EQ(named, expected) << c.name << ": " << reason << " in " << err;
        }
    }
}

// The picture draws video memory as packed pixels in any mode; one that shows
// the graphics outside the 256-colour mode says so, as a real machine would
// show its 16-colour planes there. Graphics off, or the mode entered: nothing.
TEST(EmuPages, APictureOfGraphicsOutsideThe256ColourModeSaysSo)
{
    const char* const note = "its graphics shown outside the 256-colour mode";
    const struct {
        const char* name;
        std::vector<uint8_t> code;
        bool noted;
    } cases[] = {
        // mov ah, 40h; int 18h (graphics on); ret
        {"graphics on, 16 colours", {0xB4, 0x40, 0xCD, 0x18, 0xC3}, true},
        // mov al, 07h; out 6Ah, al; mov al, 21h; out 6Ah, al; then as above
        {"graphics on, 256 colours",
         {0xB0, 0x07, 0xE6, 0x6A, 0xB0, 0x21, 0xE6, 0x6A, 0xB4, 0x40, 0xCD, 0x18, 0xC3},
         false},
        // mov al, 21h; out 6Ah, al (not allowed first: refused); graphics on
        {"256 colours asked for without 07h",
         {0xB0, 0x21, 0xE6, 0x6A, 0xB4, 0x40, 0xCD, 0x18, 0xC3},
         true},
        {"graphics off", {0xC3}, false},
    };
    for (const auto& c : cases) {
        pc98test::ScratchDir dir;
        dir.write("P.COM", c.code);
        const pc98test::ToolRun r = dir.run(PC98EMU_PATH, "--png p.png P.COM");
        ASSERT_TRUE(r.exited) << c.name;
        EXPECT_EQ(r.code, 0) << c.name << ": " << dir.read("stderr.txt");
        EXPECT_EQ(dir.read("stderr.txt").find(note) != std::string::npos, c.noted)
            << c.name << ": " << dir.read("stderr.txt");
    }
}

// A program that reads keys one after another: the PNG and the recording's
// last frame are the screen at the wait for the last key given, where a
// person would look, not at the first; given more keys than it reads, at
// its end.
TEST(EmuPictures, ThePictureIsTheScreenAtTheWaitForTheLastKey)
{
    // A, a key, B, a key: mov dl, 'A'; mov ah, 02h; int 21h; mov ah, 08h; int 21h; then 'B'
    pc98test::ScratchDir dir;
    dir.write("AB.COM", {0xB2, 0x41, 0xB4, 0x02, 0xCD, 0x21, 0xB4, 0x08, 0xCD, 0x21, 0xB2,
                         0x42, 0xB4, 0x02, 0xCD, 0x21, 0xB4, 0x08, 0xCD, 0x21, 0xC3});
    const struct {
        const char* keys;
        const char* when;
    } cases[] = {{"xy", "at the key wait"}, {"xyz", "at the end"}};
    for (const auto& c : cases) {
        const pc98test::ToolRun r = dir.run(
            PC98EMU_PATH, std::string("--png p.png --record p.gif --keys ") + c.keys + " AB.COM");
        ASSERT_TRUE(r.exited) << c.keys;
        ASSERT_EQ(r.code, 0) << c.keys << ": " << dir.read("stderr.txt");
        EXPECT_NE(dir.read("stderr.txt").find(c.when), std::string::npos)
            << c.keys << ": " << dir.read("stderr.txt");
        const std::vector<pc98::Rgb> png = pc98test::read_png_rgb(dir.at("p.png"));
        ASSERT_EQ(png.size(), 640u * 400) << c.keys;
        EXPECT_GT(pc98test::lit_in_cell(png, 0, 0), 10) << c.keys << ": the A";
        EXPECT_GT(pc98test::lit_in_cell(png, 1, 0), 10)
            << c.keys << ": the B, written after the first key";
        const pc98test::Gif g = pc98test::read_gif(dir.at("p.gif"));
        ASSERT_EQ(g.error, "") << c.keys;
        ASSERT_FALSE(g.frames.empty()) << c.keys;
        std::vector<pc98::Rgb> last;
        for (uint8_t i : g.frames.back().picture) last.push_back(g.colours[i]);
        ASSERT_EQ(last.size(), 640u * 400) << c.keys;
        EXPECT_GT(pc98test::lit_in_cell(last, 1, 0), 10)
            << c.keys << ": the recording's last frame";
    }
}

// A program that fills page 0 and page 1 with different indices, loads
// their colours and shows page 1: the PNG is page 1 through that palette.
TEST(EmuPages, ThePngShowsThePageChosenThroughTheLoadedPalette)
{
    pc98test::ScratchDir dir;
    const pc98test::ToolRun r = dir.run(PC98EMU_PATH, "--png p.png '" TWOPAGES_COM_PATH "'");
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.code, 0) << dir.read("stderr.txt");
    const std::vector<pc98::Rgb> png = pc98test::read_png_rgb(dir.at("p.png"));
    ASSERT_EQ(png.size(), 640u * 400);
    int blue = 0, other = 0;
    for (size_t i = 0; i < 65536; i++) {  // the bytes both pages filled
        const pc98::Rgb c = png[i];
        (c.r == 0 && c.g == 0 && c.b == 255 ? blue : other)++;
    }
    EXPECT_EQ(blue, 65536);
    EXPECT_EQ(other, 0) << "page 0's red, or the machine's own palette";
}

// The example program as a user runs it: it ends 0 at its key, its PNG is
// the last frame shown through its own palette with its caption over it,
// and its recording moves from frame to frame.
TEST(EmuPagesExample, ShowsItsFramesThroughItsPaletteWithItsCaption)
{
    pc98test::ScratchDir dir;
    const pc98test::ToolRun r =
        dir.run(PC98EMU_PATH, "--png p.png --record p.gif '" PAGES_COM_PATH "'");
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.code, 0) << dir.read("stderr.txt");
    const std::vector<pc98::Rgb> png = pc98test::read_png_rgb(dir.at("p.png"));
    ASSERT_EQ(png.size(), 640u * 400);
    // The sky's band at a column no box or line reaches (x = 639, below the
    // caption): band b is (10 + 9b, 20 + 5b, 120 - 4b).
    for (int b = 1; b < 24; b++) {
        const pc98::Rgb c = png[(size_t)(b * 16 + 8) * 640 + 639];
        EXPECT_EQ(c.r, 10 + 9 * b) << "band " << b;
        EXPECT_EQ(c.g, 20 + 5 * b) << "band " << b;
        EXPECT_EQ(c.b, 120 - 4 * b) << "band " << b;
    }
    // The caption, reversed white: the top left dot of 'p' (its glyph row 0
    // is empty) lit white, and "Press a key" in yellow on the last row.
    const pc98::Rgb corner = png[16];
    EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
    int yellow = 0;
    for (int y = 384; y < 400; y++)
        for (int x = 16; x < 16 + 11 * 8; x++) {
            const pc98::Rgb c = png[(size_t)y * 640 + x];
            yellow += c.r == 255 && c.g == 255 && c.b == 0;
        }
    EXPECT_GT(yellow, 50) << "the prompt's dots";

    const pc98test::Gif g = pc98test::read_gif(dir.at("p.gif"));
    ASSERT_EQ(g.error, "");
    ASSERT_GE(g.frames.size(), 30u) << "a frame each 40 ms of 150 retraces";
    int moved = 0;
    for (size_t i = 2; i < g.frames.size(); i++)
        moved += g.frames[i].picture != g.frames[i - 1].picture;
    EXPECT_GE(moved, (int)g.frames.size() - 4) << "the boxes move from frame to frame";
}

}  // namespace
