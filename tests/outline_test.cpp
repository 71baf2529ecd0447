// Box outlines: edge order, short and thin boxes, bank boundaries, the bank
// registers at return and the caller's flags.
#include "routines.h"
#include "stores.h"

using pc98::Ev;
using pc98test::cases_of;
using pc98test::column;
using pc98test::ImplCaseName;
using pc98test::operator+;
using pc98test::pixels;
using pc98test::positions;
using pc98test::row;
using pc98test::stores;
using Stores = std::vector<std::string>;

namespace {

struct OutlineCase {
    const char* name;
    uint16_t x1, y1, x2, y2;
    Stores want;  // top, right, left, bottom
    uint16_t a_after, b_after;
};

class DrawBoxTest : public pc98test::RoutineCases<OutlineCase> {};

TEST_P(DrawBoxTest, StoresTopRightLeftBottom)
{
    const OutlineCase c = param();
    m().bank[0] = m().bank[1] = 0x3C3C;
    draw_box(c.x1, c.y1, c.x2, c.y2, 0x01E7, 0);
    EXPECT_EQ(stores(rec), c.want);
    for (const auto& e : rec.of(Ev::VramWrite))
        EXPECT_EQ(e.value, e.width == 4 ? 0xE7E7E7E7u : 0xE7u);
    EXPECT_EQ(m().misaligned_32(), 0u);
    EXPECT_EQ(m().bank[0], c.a_after);
    EXPECT_EQ(m().bank[1], c.b_after);
}

std::string wide_100_160()
{
    std::string r;
    for (unsigned x = 100; x < 160; x += 4)
        r += std::to_string(x) + "-" + std::to_string(x + 3) + " ";
    return r + "160";
}

const char* const demo_edge =
    "439 440-443 444-447 448-451 452-455 456-459 460-463 464-467 468 469 470";

const OutlineCase outline_cases[] = {
    OutlineCase{
        "three_rows", 10, 20, 17, 22,
        row(20, "10 11 12-15 16 17") + pixels("(17,21) (10,21)") + row(22, "10 11 12-15 16 17"), 0,
        1},
    OutlineCase{"two_rows", 10, 20, 17, 21,
                row(20, "10 11 12-15 16 17") + row(21, "10 11 12-15 16 17"), 0, 1},
    OutlineCase{"one_row_twice", 10, 20, 17, 20,
                row(20, "10 11 12-15 16 17") + row(20, "10 11 12-15 16 17"), 0, 1},
    OutlineCase{"one_pixel_twice", 5, 7, 5, 7, pixels("(5,7) (5,7)"), 0, 1},
    OutlineCase{"one_column", 5, 0, 5, 4,
                pixels("(5,0)") + column(5, 1, 3) + column(5, 1, 3) + pixels("(5,4)"), 0, 1},
    OutlineCase{
        "reversed_corners", 17, 22, 10, 20,
        row(20, "10 11 12-15 16 17") + pixels("(17,21) (10,21)") + row(22, "10 11 12-15 16 17"), 0,
        1},
    OutlineCase{"across_bank_boundary", 100, 51, 160, 53,
                row(51, wide_100_160()) + pixels("(160,52) (100,52)") + row(53, wide_100_160()), 1,
                2},
    OutlineCase{"across_bank_boundary_reversed", 160, 53, 100, 51,
                row(51, wide_100_160()) + pixels("(160,52) (100,52)") + row(53, wide_100_160()), 1,
                2},
    OutlineCase{"narrow_edges_tall", 0, 40, 3, 60,
                row(40, "0 1 2 3") + column(3, 41, 59) + column(0, 41, 59) + row(60, "0 1 2 3"), 1,
                2},
    OutlineCase{
        "demo_first_outline", 439, 98, 470, 129,
        row(98, demo_edge) + column(470, 99, 128) + column(439, 99, 128) + row(129, demo_edge), 2,
        3}};

INSTANTIATE_TEST_SUITE_P(Outlines, DrawBoxTest, cases_of(outline_cases), ImplCaseName());

class DrawBoxBanksTest : public pc98test::Routines {};

// The top edge runs into window B; the right edge is reached from its end,
// the left edge from the saved start and bank registers, B put back first.
TEST_P(DrawBoxBanksTest, EdgesAcrossTheBankBoundary)
{
    draw_box(100, 51, 160, 53, 1, 0);
    const auto at = positions(rec);
    ASSERT_EQ(at.size(), 34u);
    EXPECT_EQ(at[0], "7FE4/0000");
    EXPECT_EQ(at[7], "8000/0000");
    EXPECT_EQ(at[15], "8020/0000");  // byte 160 of the top edge
    EXPECT_EQ(at[16], "02A0/0001");  // (160, 52)
    EXPECT_EQ(at[17], "0264/0001");  // (100, 52)
    EXPECT_EQ(at[18], "04E4/0001");  // bottom edge, wholly in bank 1
    const std::vector<std::string> banks = {
        "bank-write w2 E000:0004 0000", "bank-write w2 E000:0006 0001",
        "bank-read w2 E000:0004 0000",  "bank-read w2 E000:0006 0001",
        "bank-read w1 E000:0004 00",    "bank-write w1 E000:0004 01",  // to (160, 52)
        "bank-read w1 E000:0006 01",    "bank-write w1 E000:0006 02",
        "bank-write w2 E000:0006 0001", "bank-write w2 E000:0004 0000",  // back to the start
        "bank-read w1 E000:0004 00",    "bank-write w1 E000:0004 01",    // to (100, 52)
        "bank-read w1 E000:0006 01",    "bank-write w1 E000:0006 02",
    };
    EXPECT_EQ(pc98test::bank_traffic(rec), banks);
}

TEST_P(DrawBoxBanksTest, VerticalEdgesStepBanksBetweenRows)
{
    draw_box(0, 40, 3, 60, 1, 0);
    const auto at = positions(rec);
    ASSERT_EQ(at.size(), 46u);
    EXPECT_EQ(at[4 + 10], "7F83/0000");       // (3, 51)
    EXPECT_EQ(at[4 + 11], "0203/0001");       // (3, 52)
    EXPECT_EQ(at[4 + 19], "6680/0000");       // (0, 41), bank 0 again
    EXPECT_EQ(at[4 + 19 + 11], "0200/0001");  // (0, 52)
}

INSTANTIATE_TEST_SUITE_P(Outlines, DrawBoxBanksTest, PC98_IMPLEMENTATIONS,
                         pc98test::impl_test_name);

}  // namespace
