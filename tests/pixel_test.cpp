// Addressing, the bank steps, and single pixels.
#include "recorder.h"
#include "routines.h"
#include "stores.h"

#include "graphics/banks.h"

using pc98::Ev;
using pc98test::bank_traffic;
using pc98test::MachineTest;

namespace {

class PixelTest : public pc98test::Routines {};

struct Place {
    uint16_t x, y, page;
    uint32_t vram_offset;
    uint16_t bank, window_offset;
};

const Place places[] = {
    {0, 0, 0, 0, 0, 0x0000},
    {127, 51, 0, 32767, 0, 0x7FFF},
    {128, 51, 0, 32768, 1, 0x0000},
    {639, 399, 0, 255999, 7, 0x67FF},
    {383, 409, 0, 262143, 7, 0x7FFF},
    {384, 409, 0, 262144, 8, 0x0000},
    {639, 479, 0, 307199, 9, 0x2FFF},
    {0, 0, 1, 262144, 8, 0x0000},
    {383, 409, 1, 524287, 15, 0x7FFF},
    // Past the limits the rule still holds: y * 640 + x in 32 bits, the bank
    // its bits from 15 up plus 8 * page in 16 bits. Row 13107 is the first
    // where 5y + (x >> 7) passes 16 bits, row 16384 the first where 4y does;
    // 65535 is what a caller passing -1 gives.
    {639, 13107, 0, 511, 0x0100, 0x01FF},
    {0, 16384, 0, 0, 0x0140, 0x0000},
    {65535, 0, 0, 65535, 0x0001, 0x7FFF},
    {0, 65535, 0, 523648, 0x04FF, 0x7D80},
    {65535, 65535, 0, 64895, 0x0501, 0x7D7F},
    {65535, 65535, 0xFFFF, 327039, 0x04F9, 0x7D7F},
};

TEST_P(PixelTest, PutPixelWritesBankRegisterAThenOneByteInWindowA)
{
    for (const auto& p : places) {
        rec.events.clear();
        m().bank[1] = 0x5A5A;  // B is not the pixel routines' business
        put_pixel(p.x, p.y, 0x01AB, p.page);
        const std::string at = "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") page " +
                               std::to_string(p.page);
        ASSERT_EQ(rec.events.size(), 2u) << at;
        const auto& bank = rec.events[0];
        EXPECT_EQ(bank.kind, Ev::BankWrite) << at;
        EXPECT_EQ(bank.width, 2) << at;
        EXPECT_EQ(bank.pos, BANK_A) << at;
        EXPECT_EQ(bank.value, p.bank) << at;
        const auto& store = rec.events[1];
        EXPECT_EQ(store.kind, Ev::VramWrite) << at;
        EXPECT_EQ(store.width, 1) << at;
        EXPECT_EQ(store.pos, p.window_offset) << at;
        EXPECT_EQ(store.linear, p.vram_offset) << at;
        EXPECT_EQ(store.value, 0xABu) << at;  // the colour's low byte alone
        EXPECT_EQ(m().bank[0], p.bank) << at;
        EXPECT_EQ(m().bank[1], 0x5A5A) << at;
    }
}

TEST_P(PixelTest, GetPixelReadsWhatPutPixelStoredWithHighByteZero)
{
    fill_vram(0xEE);
    for (const auto& p : places) {
        put_pixel(p.x, p.y, (uint16_t)(0x7700 + p.window_offset % 251), p.page);
        rec.events.clear();
        m().bank[0] = 0x000F;
        m().bank[1] = 0x5A5A;
        EXPECT_EQ(get_pixel(p.x, p.y, p.page), p.window_offset % 251) << p.x << "," << p.y;
        char want[64];
        std::snprintf(want, sizeof want, "bank-write w2 E000:0004 %04X", p.bank);
        ASSERT_EQ(rec.events.size(), 2u);
        EXPECT_EQ(rec.lines()[0], want);
        EXPECT_EQ(rec.events[1].kind, Ev::VramRead);
        EXPECT_EQ(rec.events[1].linear, p.vram_offset);
        EXPECT_EQ(m().bank[1], 0x5A5A);
    }
    EXPECT_EQ(get_pixel(1, 0, 0), 0xEE);  // untouched
}

// The routines that store more than one byte form their first pixel's place
// by the same rule: A gets its bank, B the next, and the first store lands
// at its window offset.
TEST_P(PixelTest, EveryRoutinesFirstPixelFollowsTheSameRule)
{
    using pc98test::Routine;
    for (Routine r : {Routine::DrawLine, Routine::FillBox, Routine::DrawBox}) {
        for (const auto& p : places) {
            rec.events.clear();
            call(r, {p.x, p.y, p.x, p.y, 0x01AB, p.page});
            const std::string at = std::string(pc98test::routine_name(r)) + " (" +
                                   std::to_string(p.x) + "," + std::to_string(p.y) + ") page " +
                                   std::to_string(p.page);
            const auto banks = rec.of(Ev::BankWrite);
            const auto stores = rec.of(Ev::VramWrite);
            ASSERT_GE(banks.size(), 2u) << at;
            ASSERT_GE(stores.size(), 1u) << at;
            EXPECT_EQ(banks[0].pos, BANK_A) << at;
            EXPECT_EQ(banks[0].value, p.bank) << at;
            EXPECT_EQ(banks[1].pos, BANK_B) << at;
            EXPECT_EQ(banks[1].value, (uint16_t)(p.bank + 1)) << at;
            EXPECT_EQ(stores[0].pos, p.window_offset) << at;
            EXPECT_EQ(stores[0].linear, p.vram_offset) << at;
        }
    }
}

TEST_P(PixelTest, PageOneStartIsPageZeroRow409Column384)
{
    put_pixel(384, 409, 0x21, 0);
    EXPECT_EQ(get_pixel(0, 0, 1), 0x21);
    put_pixel(0, 0, 0x42, 1);
    EXPECT_EQ(get_pixel(384, 409, 0), 0x42);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PixelTest, PC98_IMPLEMENTATIONS, pc98test::impl_test_name);

// The bank steps of banks.h, run directly on the host: each is a byte read
// and write of A's low byte, then of B's, and the position loses bit 15. The
// DOS build has them inside its loops, seen through the routines' tests.
struct Step {
    const char* name;
    bool up;
    uint16_t a, b, pos;
    uint16_t a_after, b_after, pos_after;
};

class BankStepTest : public MachineTest, public ::testing::WithParamInterface<Step> {};

TEST_P(BankStepTest, StepsLowBytesThenClearsBit15)
{
    const Step s = GetParam();
    m().bank[0] = s.a;
    m().bank[1] = s.b;
    const uint16_t pos = s.up ? bank_up(s.pos) : bank_down(s.pos);
    EXPECT_EQ(pos, s.pos_after);
    EXPECT_EQ(m().bank[0], s.a_after);
    EXPECT_EQ(m().bank[1], s.b_after);
    char want[4][64];
    std::snprintf(want[0], 64, "bank-read w1 E000:0004 %02X", s.a & 0xFF);
    std::snprintf(want[1], 64, "bank-write w1 E000:0004 %02X", s.a_after & 0xFF);
    std::snprintf(want[2], 64, "bank-read w1 E000:0006 %02X", s.b & 0xFF);
    std::snprintf(want[3], 64, "bank-write w1 E000:0006 %02X", s.b_after & 0xFF);
    EXPECT_EQ(rec.lines(), std::vector<std::string>(want, want + 4));
}

INSTANTIATE_TEST_SUITE_P(
    Banks, BankStepTest,
    ::testing::Values(Step{"up_after_run_past_window_a", true, 3, 4, 0x8002, 4, 5, 0x0002},
                      Step{"down_from_ffff", false, 1, 2, 0xFFFF, 0, 1, 0x7FFF},
                      Step{"down_from_bank_0_keeps_high_byte", false, 0x1200, 0x3401, 0xFFFF,
                           0x12FF, 0x3400, 0x7FFF},
                      Step{"up_from_ff_wraps_without_carry", true, 0x12FF, 0x3400, 0x8000, 0x1200,
                           0x3401, 0x0000}),
    [](const auto& info) { return std::string(info.param.name); });

// The same steps inside the routines that walk video memory, where a page
// past the limits gives the paired banks a high byte (page 3Fh: 1F8h + the
// bank, page 20h: 100h + the bank; the windows show their low four bits): a
// step is of the low bytes alone, FFh becoming 00h and 00h FFh, the high
// bytes kept.
struct StepInRoutine {
    const char* name;
    pc98test::Routine routine;
    std::vector<uint16_t> args;
    uint16_t a_after, b_after;
};

const StepInRoutine steps_in_routines[] = {
    // (383, 409) to (384, 409) crosses from bank 7 into bank 8.
    {"line_right", pc98test::Routine::DrawLine, {380, 409, 387, 409, 1, 0x3F}, 0x0100, 0x0201},
    {"line_down", pc98test::Routine::DrawLine, {384, 400, 384, 420, 1, 0x3F}, 0x0100, 0x0201},
    // Its one diagonal move, from (386, 408) to (387, 409), crosses.
    {"line_diagonal", pc98test::Routine::DrawLine, {380, 408, 392, 409, 1, 0x3F}, 0x0100, 0x0201},
    {"line_left_below_bank_0", pc98test::Routine::DrawLine, {0, 0, 0, 0, 1, 0x20}, 0x01FF, 0x0100},
    {"fill_box_rows", pc98test::Routine::FillBox, {380, 408, 387, 409, 1, 0x3F}, 0x0100, 0x0201},
    {"fill_box_wide_rows", pc98test::Routine::FillBox, {0, 408, 639, 409, 1, 0x3F}, 0x0100, 0x0201},
    // Interior rows from 401 and from 402: the crossing after row 409 falls
    // on an even and on an odd store of each column.
    {"draw_box_columns", pc98test::Routine::DrawBox, {0, 400, 3, 420, 1, 0x3F}, 0x0100, 0x0201},
    {"draw_box_columns_odd", pc98test::Routine::DrawBox, {0, 401, 3, 420, 1, 0x3F}, 0x0100, 0x0201},
    // The steps from the top edge to the right one and from the start to
    // the left one.
    {"draw_box_edges", pc98test::Routine::DrawBox, {300, 409, 390, 411, 1, 0x3F}, 0x0100, 0x0201},
};

class StepInRoutineTest : public pc98test::RoutineCases<StepInRoutine> {};

TEST_P(StepInRoutineTest, StepsTheLowBytesAndKeepsTheHighBytes)
{
    const StepInRoutine& c = param();
    call(c.routine, c.args);
    EXPECT_EQ(m().bank[0], c.a_after);
    EXPECT_EQ(m().bank[1], c.b_after);
}

INSTANTIATE_TEST_SUITE_P(Banks, StepInRoutineTest, pc98test::cases_of(steps_in_routines),
                         pc98test::ImplCaseName());

class BankHelperTest : public MachineTest {};

// Bank pairing, then four bytes from 7FFEh run on from window A into B: two
// at the end of bank b, two at the start of bank b + 1.
TEST_F(BankHelperTest, PairedBanksLetARunPassTheEndOfWindowA)
{
    const uint16_t start = pair_banks(510, 204, 0);  // VRAM offset 3 * 32768 + 7FFEh
    ASSERT_EQ(start, 0x7FFE);
    const uint16_t b = 3;
    EXPECT_EQ(bank_traffic(rec), (std::vector<std::string>{"bank-write w2 E000:0004 0003",
                                                           "bank-write w2 E000:0006 0004"}));
    uint16_t pos = start;
    for (int i = 0; i < 4; i++) vram_wr8(pos++, 0x11);
    EXPECT_EQ(pos, 0x8002);
    uint32_t at[4];
    int n = 0;
    for (const auto& e : rec.of(Ev::VramWrite)) at[n++] = e.linear;
    ASSERT_EQ(n, 4);
    EXPECT_EQ(at[0], b * 32768u + 0x7FFE);
    EXPECT_EQ(at[1], b * 32768u + 0x7FFF);
    EXPECT_EQ(at[2], (b + 1) * 32768u);
    EXPECT_EQ(at[3], (b + 1) * 32768u + 1);
    EXPECT_EQ(bank_up(pos), 0x0002);
    EXPECT_EQ(m().bank[0], b + 1);
    EXPECT_EQ(m().bank[1], b + 2);
}

}  // namespace
