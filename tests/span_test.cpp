// Horizontal and vertical spans: the row rule along a row, a byte a row down
// a column, the bank steps between rows and none after the last pixel.
#include "routines.h"
#include "stores.h"

using pc98test::cases_of;
using pc98test::column;
using pc98test::groups;
using pc98test::ImplCaseName;
using pc98test::pixels;
using pc98test::positions;
using pc98test::row;
using pc98test::stores;
using Stores = std::vector<std::string>;

namespace {

struct SpanCase {
    const char* name;
    bool vertical;
    uint16_t a, b, c, page;  // x1, x2, y or x, y1, y2
    Stores want;
    uint16_t a_after;  // bank register A; B is one more
};

class SpanTest : public pc98test::RoutineCases<SpanCase> {};

TEST_P(SpanTest, StoresTheSpanAndLeavesTheBanksOfItsLastRow)
{
    const SpanCase& c = param();
    m().bank[0] = m().bank[1] = 0x3C3C;
    if (c.vertical)
        draw_vline(c.a, c.b, c.c, 0x02C9, c.page);
    else
        draw_hline(c.a, c.b, c.c, 0x02C9, c.page);
    EXPECT_EQ(stores(rec, c.page), c.want);
    for (const auto& e : rec.of(pc98::Ev::VramWrite)) {
        EXPECT_EQ(e.value, e.width == 4 ? 0xC9C9C9C9u : 0xC9u) << e.pos;
        // A column steps its banks at each row that leaves window A: every
        // store goes through window A.
        if (c.vertical) {
            EXPECT_LT(e.pos, 0x8000) << "a store through window B";
        }
    }
    EXPECT_EQ(m().bank[0], c.a_after);
    EXPECT_EQ(m().bank[1], (uint16_t)(c.a_after + 1));
}

const SpanCase span_cases[] = {
    {"hline_one_pixel", false, 5, 5, 7, 0, row(7, "5"), 0},
    {"hline_reversed", false, 17, 10, 20, 0, row(20, "10 11 12-15 16 17"), 0},
    {"hline_one_group_is_narrow", false, 4, 7, 0, 0, row(0, "4 5 6 7"), 0},
    {"hline_four_across_a_group", false, 1, 4, 0, 0, row(0, "1 2 3 4"), 0},
    {"hline_whole_row", false, 0, 639, 479, 0, row(479, groups(0, 639)), 9},
    // Through window B with no step: the bank is the first pixel's.
    {"hline_across_the_seam", false, 100, 160, 51, 0, row(51, groups(100, 159) + "160"), 0},
    {"hline_ends_at_the_window_end", false, 120, 127, 51, 0, row(51, groups(120, 127)), 0},
    {"hline_page_1", false, 126, 129, 51, 1, row(51, "126 127 128 129"), 8},
    {"vline_one_pixel", true, 5, 7, 7, 0, pixels("(5,7)"), 0},
    {"vline_reversed", true, 5, 4, 0, 0, column(5, 0, 4), 0},
    {"vline_across_a_bank", true, 128, 48, 54, 0, column(128, 48, 54), 1},
    // From row 49 the crossing is the second of a pair of moves (50 to 51).
    {"vline_across_a_bank_second_move", true, 128, 49, 53, 0, column(128, 49, 53), 1},
    // (127, 51) is the last byte of bank 0: no move after it, no step.
    {"vline_ends_at_the_bank_end", true, 127, 49, 51, 0, column(127, 49, 51), 0},
    {"vline_whole_column", true, 639, 479, 0, 0, column(639, 0, 479), 9},
    {"vline_page_1", true, 3, 40, 60, 1, column(3, 40, 60), 9},
};

INSTANTIATE_TEST_SUITE_P(Spans, SpanTest, cases_of(span_cases), ImplCaseName());

class SpanBanksTest : public pc98test::Routines {};

// The row crosses into window B at 8000h and takes no bank step.
TEST_P(SpanBanksTest, HlineRunsOnIntoWindowB)
{
    draw_hline(126, 129, 51, 1, 0);
    EXPECT_EQ(positions(rec), (Stores{"7FFE/0000", "7FFF/0000", "8000/0000", "8001/0000"}));
    EXPECT_EQ(pc98test::bank_traffic(rec),
              (Stores{"bank-write w2 E000:0004 0000", "bank-write w2 E000:0006 0001"}));
}

// The step down from (128, 50) at 7D80h reaches 8000h: bank_up, then bank 1
// from 0000h.
TEST_P(SpanBanksTest, VlineStepsBothBanksWhenARowLeavesWindowA)
{
    draw_vline(128, 49, 52, 1, 0);
    EXPECT_EQ(positions(rec), (Stores{"7B00/0000", "7D80/0000", "0000/0001", "0280/0001"}));
    EXPECT_EQ(pc98test::bank_traffic(rec),
              (Stores{"bank-write w2 E000:0004 0000", "bank-write w2 E000:0006 0001",
                      "bank-read w1 E000:0004 00", "bank-write w1 E000:0004 01",
                      "bank-read w1 E000:0006 01", "bank-write w1 E000:0006 02"}));
}

INSTANTIATE_TEST_SUITE_P(Spans, SpanBanksTest, PC98_IMPLEMENTATIONS, pc98test::impl_test_name);

}  // namespace
