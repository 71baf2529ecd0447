// Filled boxes: the row rule's stores, rows across a bank boundary, the bank
// registers at return and the caller's flags.
#include "routines.h"
#include "stores.h"

using pc98::Ev;
using pc98test::cases_of;
using pc98test::groups;
using pc98test::ImplCaseName;
using pc98test::positions;
using pc98test::row;
using pc98test::rows;
using pc98test::operator+;
using pc98test::stores;
using Stores = std::vector<std::string>;

namespace {

// "(4-7,0)" stores as a 32-bit store, anything else as a byte.
void expect_widths_and_values(const pc98test::Recorder& rec, uint8_t colour)
{
    for (const auto& e : rec.of(Ev::VramWrite)) {
        if (e.width == 4) {
            EXPECT_EQ(e.pos % 4, 0) << "misaligned group at " << e.pos;
            EXPECT_EQ(e.value, colour * 0x01010101u);
        } else {
            EXPECT_EQ(e.width, 1);
            EXPECT_EQ(e.value, colour);
        }
    }
}

struct BoxCase {
    const char* name;
    uint16_t x1, y1, x2, y2, page;
    Stores want;
    uint16_t a_after, b_after;
};

class FillBoxTest : public pc98test::RoutineCases<BoxCase> {};

TEST_P(FillBoxTest, StoresEveryRowByTheRowRule)
{
    const BoxCase c = param();
    m().bank[0] = m().bank[1] = 0x3C3C;  // nothing an earlier call left counts
    fill_box(c.x1, c.y1, c.x2, c.y2, 0x02C9, c.page);
    EXPECT_EQ(stores(rec, c.page), c.want);
    expect_widths_and_values(rec, 0xC9);
    EXPECT_EQ(m().bank[0], c.a_after);
    EXPECT_EQ(m().bank[1], c.b_after);
}

const BoxCase box_cases[] = {
    BoxCase{"one_pixel", 5, 7, 5, 7, 0, row(7, "5"), 0, 1},
    BoxCase{"narrow_two_rows", 1, 0, 2, 1, 0, row(0, "1 2") + row(1, "1 2"), 0, 1},
    // One aligned group wide is narrow: four bytes, no 32-bit store.
    BoxCase{"one_group_at_4", 4, 0, 7, 0, 0, row(0, "4 5 6 7"), 0, 1},
    BoxCase{"one_group_at_0", 0, 0, 3, 0, 0, row(0, "0 1 2 3"), 0, 1},
    // Four pixels across a group boundary are wide, but hold no group.
    BoxCase{"four_from_1", 1, 0, 4, 0, 0, row(0, "1 2 3 4"), 0, 1},
    BoxCase{"four_from_2", 2, 0, 5, 0, 0, row(0, "2 3 4 5"), 0, 1},
    BoxCase{"four_from_3", 3, 0, 6, 0, 0, row(0, "3 4 5 6"), 0, 1},
    BoxCase{"group_and_tail", 0, 0, 4, 0, 0, row(0, "0-3 4"), 0, 1},
    BoxCase{"two_groups", 0, 0, 7, 0, 0, row(0, "0-3 4-7"), 0, 1},
    BoxCase{"lead_group_tail", 1, 0, 8, 0, 0, row(0, "1 2 3 4-7 8"), 0, 1},
    BoxCase{"lead_two_groups_tail", 3, 0, 12, 0, 0, row(0, "3 4-7 8-11 12"), 0, 1},
    BoxCase{"wide_two_rows", 2, 10, 17, 11, 0, rows(10, 11, "2 3 4-7 8-11 12-15 16 17"), 0, 1},
    BoxCase{"whole_row", 0, 0, 639, 0, 0, row(0, groups(0, 639)), 0, 1},
    BoxCase{"across_bank_boundary", 100, 51, 160, 52, 0, rows(51, 52, groups(100, 159) + "160"), 1,
            2},
    BoxCase{"across_bank_boundary_page_1", 100, 51, 160, 52, 1,
            rows(51, 52, groups(100, 159) + "160"), 9, 10},
    BoxCase{"reversed_corners", 160, 52, 100, 51, 0, rows(51, 52, groups(100, 159) + "160"), 1, 2},
    BoxCase{"reversed_rows", 160, 51, 100, 52, 0, rows(51, 52, groups(100, 159) + "160"), 1, 2},
    BoxCase{"demo_first_box", 41, 99, 72, 130, 0,
            rows(99, 130, "41 42 43 " + groups(44, 71) + "72"), 2, 3}};

INSTANTIATE_TEST_SUITE_P(Boxes, FillBoxTest, cases_of(box_cases), ImplCaseName());

class FillBoxBanksTest : public pc98test::Routines {};

// Row 51 runs from window A into window B with no bank change; the step to
// row 52 is the only bank step.
TEST_P(FillBoxBanksTest, RowRunsOnIntoWindowBAndStepsBanksBetweenRows)
{
    fill_box(100, 51, 160, 52, 1, 0);
    const auto at = positions(rec);
    ASSERT_EQ(at.size(), 32u);
    EXPECT_EQ(at[0], "7FE4/0000");   // group 100-103
    EXPECT_EQ(at[6], "7FFC/0000");   // group 124-127
    EXPECT_EQ(at[7], "8000/0000");   // group 128-131, through window B
    EXPECT_EQ(at[14], "801C/0000");  // group 156-159
    EXPECT_EQ(at[15], "8020/0000");  // byte 160
    EXPECT_EQ(at[16], "0264/0001");  // row 52, after bank_up
    const std::vector<std::string> banks = {
        "bank-write w2 E000:0004 0000", "bank-write w2 E000:0006 0001",
        "bank-read w1 E000:0004 00",    "bank-write w1 E000:0004 01",
        "bank-read w1 E000:0006 01",    "bank-write w1 E000:0006 02",
    };
    EXPECT_EQ(pc98test::bank_traffic(rec), banks);
}

TEST_P(FillBoxBanksTest, RowsEndingAtTheEndOfWindowAStepAfterTheLastRow)
{
    struct {
        uint16_t x1, x2;
        std::vector<std::string> at;
    } cases[] = {
        {126, 129, {"7FFE/0000", "7FFF/0000", "8000/0000", "8001/0000"}},  // wide, no group
        {120, 127, {"7FF8/0000", "7FFC/0000"}},
    };
    for (const auto& c : cases) {
        rec.events.clear();
        fill_box(c.x1, 51, c.x2, 51, 1, 0);
        EXPECT_EQ(positions(rec), c.at) << c.x1;
        EXPECT_EQ(m().bank[0], 1) << c.x1;
        EXPECT_EQ(m().bank[1], 2) << c.x1;
    }
}

// Corners past the screen take the same rule (a caller's -1 is 65535): the
// first pixel on either side of row 12800, and a page past 1, whose bank
// wraps in 16 bits.
TEST_P(FillBoxBanksTest, CornersPastTheScreenTakeTheAddressingRule)
{
    struct {
        uint16_t x1, y1, x2, y2, page;
        std::vector<std::string> at;
        uint16_t a_after;
    } cases[] = {
        {639, 12799, 639, 12800, 0, {"7FFF/00F9", "027F/00FA"}, 0x00FA},
        {0, 12800, 1, 12800, 0, {"0000/00FA", "0001/00FA"}, 0x00FA},
        {65535, 65535, 65534, 65535, 0xFFFF, {"7D7E/04F9", "7D7F/04F9"}, 0x04F9},
    };
    for (const auto& c : cases) {
        rec.events.clear();
        fill_box(c.x1, c.y1, c.x2, c.y2, 1, c.page);
        EXPECT_EQ(positions(rec), c.at) << c.y1;
        EXPECT_EQ(m().bank[0], c.a_after) << c.y1;
        EXPECT_EQ(m().bank[1], (uint16_t)(c.a_after + 1)) << c.y1;
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, FillBoxBanksTest, PC98_IMPLEMENTATIONS, pc98test::impl_test_name);

}  // namespace
