// Display control and page clear.
#include "routines.h"
#include "stores.h"

using pc98::Ev;

namespace {

class DisplayTest : public pc98test::Routines {};

TEST_P(DisplayTest, PresenceFlagKeepsOnlyBit6)
{
    const struct {
        uint8_t work;
        uint16_t flag;
    } cases[] = {{0xFF, 0x40}, {0xBF, 0x00}, {0x40, 0x40}, {0x00, 0x00}};
    for (const auto& c : cases) {
        m().work_egc_flags = c.work;
        EXPECT_EQ(has_extended_graphics(), c.flag) << "work-area byte " << int(c.work);
        EXPECT_EQ(m().work_egc_flags, c.work);
    }
    for (const auto& e : rec.events) EXPECT_EQ(e.kind, Ev::WorkRead);
}

TEST_P(DisplayTest, GraphicsSwitchWritesPortThenWorkAreaBit)
{
    m().work_gdc_flags = 0x12;
    graphics_display_on();
    EXPECT_EQ(m().work_gdc_flags, 0x92);
    EXPECT_TRUE(m().display.graphics_on);
    graphics_display_on();
    EXPECT_EQ(m().work_gdc_flags, 0x92);
    graphics_display_off();
    EXPECT_EQ(m().work_gdc_flags, 0x12);
    EXPECT_FALSE(m().display.graphics_on);
    const std::vector<std::string> want = {
        "out A2h 0D", "work-read 0000:054C 12", "work-write 0000:054C 92",
        "out A2h 0D", "work-read 0000:054C 92", "work-write 0000:054C 92",
        "out A2h 0C", "work-read 0000:054C 92", "work-write 0000:054C 12",
    };
    EXPECT_EQ(rec.lines(), want);
}

TEST_P(DisplayTest, ModeSwitchStatusIsAxWithAhLessFive)
{
    const struct {
        uint16_t ax;
        uint16_t status;
    } cases[] = {{0x0500, 0x0000}, {0x0501, 0x0001}, {0x0600, 0x0100}, {0x0000, 0xFB00}};
    for (const auto& c : cases) {
        pc98::MachineConfig config;
        config.fail_480 = config.fail_400 = {c.ax != 0x0500, c.ax};
        configure(config);
        EXPECT_EQ(set_480_line_mode(), c.status) << std::hex << c.ax;
        EXPECT_EQ(set_400_line_mode(), c.status) << std::hex << c.ax;
    }
    auto calls = rec.of(Ev::Int);
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].a, 0x300C);  // AH = 30h, AL = 0Ch
    EXPECT_EQ(calls[0].b, 0x3100);  // BH = 31h
    EXPECT_EQ(calls[1].a, 0x3008);
    EXPECT_EQ(calls[1].b, 0x2100);
}

TEST_P(DisplayTest, ModeSwitchSetsTheDisplayOnlyOnSuccess)
{
    pc98::MachineConfig config;
    config.fail_400 = {true, 0x3001};
    configure(config);
    EXPECT_EQ(set_480_line_mode(), 0);
    EXPECT_EQ(m().display.lines, 480);
    EXPECT_NE(set_400_line_mode(), 0);
    EXPECT_EQ(m().display.lines, 480);
}

// Which offsets a clear must fill, and the bank registers after it.
struct ClearCase {
    const char* name;
    uint16_t which;
    bool page0, page1;
    uint16_t bank_a, bank_b;
};

class ClearPagesTest : public pc98test::RoutineCases<ClearCase> {};

TEST_P(ClearPagesTest, FillsFourHundredRowsOfEachPageChosen)
{
    const ClearCase c = param();
    fill_vram(0xEE);
    m().bank[0] = 0x0005;  // the start banks go into the low bytes alone
    m().bank[1] = 0x000C;
    clear_pages(0x1234, c.which);  // stores the low byte, 34h
    auto in_clear = [&](uint32_t off) {
        return (c.page0 && off < 256000) || (c.page1 && off >= 262144 && off < 262144 + 256000);
    };
    uint32_t wrong = 0, first_wrong = 0;
    for (uint32_t off = 0; off < pc98::VRAM_SIZE; off++) {
        const uint8_t want = in_clear(off) ? 0x34 : 0xEE;
        if (m().vram[off] != want && wrong++ == 0) first_wrong = off;
    }
    EXPECT_EQ(wrong, 0u) << "first wrong offset " << first_wrong;
    EXPECT_EQ(m().bank[0], c.bank_a);
    EXPECT_EQ(m().bank[1], c.bank_b);
    EXPECT_EQ(m().misaligned_32(), 0u);

    // Per page: two byte writes of the start banks, then four runs of 32-bit
    // stores with both registers stepped by 2 (a word read and write each).
    const size_t pages = c.page0 + c.page1;
    EXPECT_EQ(rec.of(Ev::VramWrite).size(), pages * 64000);
    for (const auto& e : rec.of(Ev::VramWrite)) ASSERT_EQ(e.width, 4);
    const std::vector<std::string> banks = pc98test::bank_traffic(rec);
    std::vector<std::string> want;
    for (uint16_t start : {uint16_t(0), uint16_t(8)}) {
        if ((start == 0 && !c.page0) || (start == 8 && !c.page1)) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "bank-write w1 E000:0004 %02X", start);
        want.push_back(buf);
        std::snprintf(buf, sizeof buf, "bank-write w1 E000:0006 %02X", start + 1);
        want.push_back(buf);
        for (int step = 0; step < 3; step++)
            for (uint16_t reg : {uint16_t(4), uint16_t(6)}) {
                const int v = start + (reg == 6) + 2 * step;
                std::snprintf(buf, sizeof buf, "bank-read w2 E000:%04X %04X", reg, v);
                want.push_back(buf);
                std::snprintf(buf, sizeof buf, "bank-write w2 E000:%04X %04X", reg, v + 2);
                want.push_back(buf);
            }
    }
    EXPECT_EQ(banks, want);
}

const ClearCase clear_cases[] = {
    {"which_0", 0, true, false, 6, 7},
    {"which_1", 1, false, true, 14, 15},
    {"which_2", 2, true, true, 14, 15},
    {"which_3", 3, false, false, 0x0005, 0x000C},
    {"which_FFFF", 0xFFFF, false, false, 0x0005, 0x000C},
};

INSTANTIATE_TEST_SUITE_P(Which, ClearPagesTest, pc98test::cases_of(clear_cases),
                         pc98test::ImplCaseName());

TEST_P(DisplayTest, ClearPagesWithWhichTwoClearsPageZeroFirst)
{
    clear_pages(7, 2);
    auto stores = rec.of(Ev::VramWrite);
    ASSERT_EQ(stores.size(), 128000u);
    EXPECT_EQ(stores.front().linear, 0u);
    EXPECT_EQ(stores[64000].linear, 262144u);
    EXPECT_EQ(stores.back().linear, 262144u + 256000 - 4);
}

INSTANTIATE_TEST_SUITE_P(Display, DisplayTest, PC98_IMPLEMENTATIONS, pc98test::impl_test_name);

}  // namespace
