// Lines: which pixels, in which order, and the bank steps on the way.
#include "routines.h"
#include "stores.h"

#include "platform/platform.h"

using pc98::Ev;
using pc98test::cases_of;
using pc98test::ImplCaseName;
using pc98test::pixels;
using pc98test::positions;
using pc98test::stores;

namespace {

struct LineCase {
    const char* name;
    uint16_t x1, y1, x2, y2;
    const char* drawn;  // pixels in the order stored
};

class LinePixelsTest : public pc98test::RoutineCases<LineCase> {};

TEST_P(LinePixelsTest, StoresThePixelsInOrder)
{
    const LineCase c = param();
    for (uint16_t page : {uint16_t(0), uint16_t(1)}) {
        rec.events.clear();
        draw_line(c.x1, c.y1, c.x2, c.y2, 0x0155, page);
        EXPECT_EQ(stores(rec, page), pixels(c.drawn)) << "page " << page;
        for (const auto& e : rec.of(Ev::VramWrite)) {
            EXPECT_EQ(e.value, 0x55u);
            EXPECT_LT(e.pos, 0x8000) << "a line stores through window A only";
        }
    }
}

const LineCase line_cases[] = {
    LineCase{"single_point", 5, 5, 5, 5, "(5,5)"},
    LineCase{"horizontal_rightward", 2, 10, 6, 10, "(2,10) (3,10) (4,10) (5,10) (6,10)"},
    LineCase{"horizontal_leftward", 6, 10, 2, 10, "(6,10) (5,10) (4,10) (3,10) (2,10)"},
    LineCase{"vertical_top_first", 4, 2, 4, 6, "(4,2) (4,3) (4,4) (4,5) (4,6)"},
    LineCase{"vertical_bottom_first", 4, 6, 4, 2, "(4,2) (4,3) (4,4) (4,5) (4,6)"},
    // 45 degrees: the first move is straight, the lower endpoint missed.
    LineCase{"diagonal_rightward", 0, 0, 3, 3, "(0,0) (1,0) (2,1) (3,2)"},
    LineCase{"diagonal_leftward", 3, 0, 0, 3, "(3,0) (2,0) (1,1) (0,2)"},
    LineCase{"diagonal_shortest", 0, 0, 1, 1, "(0,0) (1,0)"},
    LineCase{"diagonal_bottom_first_rightward", 3, 3, 0, 0, "(0,0) (1,0) (2,1) (3,2)"},
    LineCase{"diagonal_bottom_first_leftward", 0, 3, 3, 0, "(3,0) (2,0) (1,1) (0,2)"},
    LineCase{"shallow_rightward", 0, 0, 5, 2, "(0,0) (1,0) (2,0) (3,1) (4,1) (5,2)"},
    LineCase{"shallow_leftward", 5, 0, 0, 2, "(5,0) (4,0) (3,0) (2,1) (1,1) (0,2)"},
    LineCase{"steep_rightward", 0, 0, 2, 5, "(0,0) (0,1) (0,2) (1,3) (1,4) (2,5)"},
    LineCase{"steep_leftward", 2, 0, 0, 5, "(2,0) (2,1) (2,2) (1,3) (1,4) (0,5)"},
    LineCase{"shallow_bottom_first", 5, 2, 0, 0, "(0,0) (1,0) (2,0) (3,1) (4,1) (5,2)"},
    LineCase{"steep_bottom_first", 0, 5, 2, 0, "(2,0) (2,1) (2,2) (1,3) (1,4) (0,5)"}};

INSTANTIATE_TEST_SUITE_P(Lines, LinePixelsTest, cases_of(line_cases), ImplCaseName());

// Bank boundaries around VRAM offset 32768, pixel (128, 51). Each store is
// "write position/bank register A"; drawn on page 1 everything is 8 banks on.
struct CrossCase {
    const char* name;
    uint16_t x1, y1, x2, y2;
    std::vector<std::string> at;
    uint16_t a_after, b_after;
};

class LineBanksTest : public pc98test::RoutineCases<CrossCase> {};

std::vector<std::string> on_page(std::vector<std::string> at, uint16_t page)
{
    for (auto& s : at) {
        const unsigned bank = std::stoul(s.substr(5), nullptr, 16) + 8u * page;
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", bank);
        s = s.substr(0, 5) + buf;
    }
    return at;
}

TEST_P(LineBanksTest, StepsTheBanksAfterEveryMoveThatLeavesWindowA)
{
    const CrossCase c = param();
    for (uint16_t page : {uint16_t(0), uint16_t(1)}) {
        rec.events.clear();
        draw_line(c.x1, c.y1, c.x2, c.y2, 7, page);
        EXPECT_EQ(positions(rec), on_page(c.at, page)) << "page " << page;
        EXPECT_EQ(m().bank[0], c.a_after + 8 * page) << "page " << page;
        EXPECT_EQ(m().bank[1], c.b_after + 8 * page) << "page " << page;
    }
}

const CrossCase cross_cases[] = {
    CrossCase{
        "rightward_bank_up",
        125,
        51,
        131,
        51,
        {"7FFD/0000", "7FFE/0000", "7FFF/0000", "0000/0001", "0001/0001", "0002/0001", "0003/0001"},
        1,
        2},
    CrossCase{
        "leftward_bank_down",
        131,
        51,
        125,
        51,
        {"0003/0001", "0002/0001", "0001/0001", "0000/0001", "7FFF/0000", "7FFE/0000", "7FFD/0000"},
        0,
        1},
    CrossCase{
        "vertical_bank_up",
        128,
        48,
        128,
        54,
        {"7880/0000", "7B00/0000", "7D80/0000", "0000/0001", "0280/0001", "0500/0001", "0780/0001"},
        1,
        2},
    // Diagonal up, leftward down, diagonal up again.
    CrossCase{
        "three_crossings",
        140,
        50,
        120,
        52,
        {"7D8C/0000", "7D8B/0000", "7D8A/0000", "7D89/0000", "7D88/0000", "7D87/0000", "7D86/0000",
         "7D85/0000", "0004/0001", "0003/0001", "0002/0001", "0001/0001", "0000/0001", "7FFF/0000",
         "7FFE/0000", "027D/0001", "027C/0001", "027B/0001", "027A/0001", "0279/0001", "0278/0001"},
        1,
        2},
    CrossCase{"last_move_crosses",
              120,
              51,
              127,
              51,
              {"7FF8/0000", "7FF9/0000", "7FFA/0000", "7FFB/0000", "7FFC/0000", "7FFD/0000",
               "7FFE/0000", "7FFF/0000"},
              1,
              2},
    CrossCase{"single_point_steps_down", 128, 51, 128, 51, {"0000/0001"}, 0, 1}};

INSTANTIATE_TEST_SUITE_P(Lines, LineBanksTest, cases_of(cross_cases), ImplCaseName());

class LineTest : public pc98test::Routines {};

TEST_P(LineTest, SinglePointAtOriginStepsBelowBankZero)
{
    draw_line(0, 0, 0, 0, 0x12, 0);
    const std::vector<std::string> want = {
        "bank-write w2 E000:0004 0000",
        "bank-write w2 E000:0006 0001",
        "vram-write w1 pos=0000 A=0000 B=0001 at=00000 12",
        "bank-read w1 E000:0004 00",
        "bank-write w1 E000:0004 FF",  // high byte kept: A reads 00FFh
        "bank-read w1 E000:0006 01",
        "bank-write w1 E000:0006 00",
    };
    EXPECT_EQ(rec.lines(), want);
    EXPECT_EQ(m().bank[0], 0x00FF);
    EXPECT_EQ(m().bank[1], 0x0000);
    draw_line(0, 0, 0, 0, 0x12, 1);
    EXPECT_EQ(m().bank[0], 7);
    EXPECT_EQ(m().bank[1], 8);
}

TEST_P(LineTest, ScreenDiagonalCrossesNineBanks)
{
    draw_line(0, 0, 639, 479, 3, 0);
    const auto drawn = stores(rec);
    ASSERT_EQ(drawn.size(), 640u);
    EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 6),
              pixels("(0,0) (1,0) (2,1) (3,2) (4,2) (5,3)"));
    EXPECT_EQ(drawn.back(), "(639,479)");
    EXPECT_EQ(positions(rec).back(), "2FFF/0009");
    // The first step: the diagonal move from (69, 51) to (70, 52).
    EXPECT_EQ(drawn[69], "(69,51)");
    EXPECT_EQ(positions(rec)[69].substr(5), "0000");
    EXPECT_EQ(positions(rec)[70].substr(5), "0001");
    int steps = 0;
    for (const auto& e : rec.of(Ev::BankWrite)) steps += e.width == 1 && e.pos == BANK_A;
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(m().bank[0], 9);
    EXPECT_EQ(m().bank[1], 10);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineTest, PC98_IMPLEMENTATIONS, pc98test::impl_test_name);

}  // namespace
