// Images and sprites between main memory and the screen: the row rule's
// stores (or reads) for each shape, the buffer's bytes in order, rows across
// the seam of the windows and the bank boundaries, the transparent colour at
// a row's ends and inside its groups, and a buffer past its segment's end.
#include "routines.h"
#include "stores.h"

using pc98test::cases_of;
using pc98test::groups;
using pc98test::ImplCaseName;
using pc98test::Routine;
using pc98test::row;
using pc98test::rows;
using pc98test::stores;
using pc98test::operator+;
using Bytes = std::vector<uint8_t>;
using Stores = std::vector<std::string>;

namespace {

// Bytes no drawing stores by chance: each its own value, none 0.
Bytes pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = (uint8_t)((i * 37 + seed) % 251 + 1);
    return b;
}

uint32_t at(int page, int x, int y) { return (uint32_t)(page * 262144 + y * 640 + x); }

struct ImageCase {
    const char* name;
    uint16_t x, y, width, height, page;
    Stores want;  // the accesses in order, as stores(): "(x,y)", "(x-x+3,y)"
    uint16_t a_after;
};

class ImageTest : public pc98test::RoutineCases<ImageCase> {
protected:
    // The image's bytes at their places on the screen.
    void expect_picture(const ImageCase& c, const Bytes& img)
    {
        for (int r = 0; r < c.height; r++)
            for (int i = 0; i < c.width; i++)
                ASSERT_EQ(m().vram[at(c.page, c.x + i, c.y + r)], img[r * c.width + i])
                    << "pixel (" << c.x + i << ", " << c.y + r << ")";
    }
};

TEST_P(ImageTest, PutStoresEachRowByTheRowRule)
{
    const ImageCase& c = param();
    const Bytes img = pattern((size_t)c.width * c.height, 3);
    bytes = img;
    m().bank[0] = 0x3C3C;
    m().bank[1] = 0x3C3D;
    call(Routine::PutImage, {c.x, c.y, c.width, c.height, 0, c.page});
    EXPECT_EQ(stores(rec, c.page), c.want);
    expect_picture(c, img);
    // Each store holds the image's bytes of its pixels.
    for (const auto& e : rec.of(pc98::Ev::VramWrite)) {
        const uint32_t off = e.linear - at(c.page, c.x, c.y);
        const uint32_t r = off / 640, i = off % 640;
        uint32_t want = 0;
        for (int k = e.width - 1; k >= 0; k--) want = want << 8 | img[r * c.width + i + k];
        EXPECT_EQ(e.value, want) << "store at " << e.pos;
    }
    EXPECT_EQ(bytes, img) << "put_image changed its buffer";
    EXPECT_EQ(m().bank[0], c.a_after);
    EXPECT_EQ(m().bank[1], (uint16_t)(c.a_after + 1));
}

TEST_P(ImageTest, GetReadsEachRowByTheRowRuleIntoTheBuffer)
{
    const ImageCase& c = param();
    const Bytes screen = pattern(pc98::VRAM_SIZE, 11);
    std::copy(screen.begin(), screen.end(), m().vram);
    const size_t n = (size_t)c.width * c.height;
    bytes = Bytes(n + 4, 0xEE);
    m().bank[0] = 0x3C3C;
    m().bank[1] = 0x3C3D;
    call(Routine::GetImage, {c.x, c.y, c.width, c.height, 0, c.page});
    EXPECT_EQ(pc98test::reads(rec, c.page), c.want);
    EXPECT_TRUE(rec.of(pc98::Ev::VramWrite).empty());
    Bytes want;
    for (int r = 0; r < c.height; r++)
        for (int i = 0; i < c.width; i++) want.push_back(screen[at(c.page, c.x + i, c.y + r)]);
    want.insert(want.end(), 4, 0xEE);  // nothing past the image's bytes
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(m().bank[0], c.a_after);
    EXPECT_EQ(m().bank[1], (uint16_t)(c.a_after + 1));
}

const ImageCase image_cases[] = {
    {"one_pixel", 5, 7, 1, 1, 0, row(7, "5"), 0},
    {"three_odd", 1, 0, 3, 2, 0, rows(0, 1, "1 2 3"), 0},
    {"one_group_is_narrow", 4, 0, 4, 1, 0, row(0, "4 5 6 7"), 0},
    {"four_across_a_group", 3, 0, 4, 1, 0, row(0, "3 4 5 6"), 0},
    {"lead_groups_tail", 2, 10, 16, 2, 0, rows(10, 11, "2 3 4-7 8-11 12-15 16 17"), 0},
    {"even_unaligned", 6, 3, 9, 1, 0, row(3, "6 7 8-11 12 13 14"), 0},
    {"whole_rows", 0, 100, 640, 3, 0, rows(100, 102, groups(0, 639)), 1},
    // Row 51 runs from 7FE4h into window B; row 52 starts at 8264h, a
    // bank_up away.
    {"across_the_seam", 100, 51, 61, 2, 0, rows(51, 52, groups(100, 159) + "160"), 1},
    {"across_the_seam_page_1", 100, 51, 61, 2, 1, rows(51, 52, groups(100, 159) + "160"), 9},
    // Banks 1 to 2 between rows 102 and 103, each row 11 accesses.
    {"demo_box", 41, 99, 32, 32, 0, rows(99, 130, "41 42 43 " + groups(44, 71) + "72"), 2},
    {"last_pixels", 636, 479, 4, 1, 0, row(479, "636 637 638 639"), 9},
    {"zero_width", 10, 10, 0, 5, 0, {}, 0x3C3C},
    {"zero_height", 10, 10, 5, 0, 0, {}, 0x3C3C},
};

INSTANTIATE_TEST_SUITE_P(Images, ImageTest, cases_of(image_cases), ImplCaseName());

class ImageBanksTest : public pc98test::Routines {};

// Nothing at all for an empty image: no bank register is written.
TEST_P(ImageBanksTest, EmptyImagesTouchNothing)
{
    for (Routine r : {Routine::PutImage, Routine::GetImage}) {
        call(r, {10, 10, 0, 7, 0, 0});
        call(r, {10, 10, 7, 0, 0, 0});
    }
    call(Routine::PutSprite, {10, 10, 0, 7, 0, 0, 0});
    EXPECT_EQ(rec.lines(), Stores{});
}

// Row 51 from x = 126 crosses into window B within the row; the next row
// starts at 8000h + 254h, which needs the step before it is stored.
TEST_P(ImageBanksTest, RowsAcrossTheSeamStepBeforeTheNextRow)
{
    bytes = pattern(8, 1);
    call(Routine::PutImage, {126, 51, 4, 2, 0, 0});
    EXPECT_EQ(pc98test::positions(rec),
              (Stores{"7FFE/0000", "7FFF/0000", "8000/0000", "8001/0000", "027E/0001", "027F/0001",
                      "0280/0001", "0281/0001"}));
}

struct SpriteCase {
    const char* name;
    uint16_t x, width;
    const char* transparent_at;  // 't' where the sprite's pixel is transparent
    Stores want;                 // on row 0
};

class SpriteTest : public pc98test::RoutineCases<SpriteCase> {};

// The transparent colour is the low byte of its argument, A5h; the
// other pixels are the pattern's, which holds no A5h.
TEST_P(SpriteTest, StoresWholeGroupsAndTheOtherPixelsOneByOne)
{
    const SpriteCase& c = param();
    Bytes img = pattern(c.width, 5);
    for (size_t i = 0; i < img.size(); i++) {
        ASSERT_NE(img[i], 0xA5);
        if (c.transparent_at[i] == 't') img[i] = 0xA5;
    }
    bytes = img;
    for (auto& b : m().vram) b = 0x11;
    call(Routine::PutSprite, {c.x, 0, c.width, 1, 0, 0x01A5, 0});
    EXPECT_EQ(stores(rec), c.want);
    for (int i = 0; i < c.width; i++)
        EXPECT_EQ(m().vram[c.x + i], c.transparent_at[i] == 't' ? 0x11 : img[i]) << "pixel " << i;
}

const SpriteCase sprite_cases[] = {
    {"opaque", 1, 12, "............", row(0, "1 2 3 4-7 8-11 12")},
    {"ends_transparent", 1, 12, "t..........t", row(0, "2 3 4-7 8-11")},
    {"in_the_lead_and_a_group", 1, 12, "..t..t......", row(0, "1 2 4 5 7 8-11 12")},
    {"a_group_transparent", 1, 12, "...tttt.....", row(0, "1 2 3 8-11 12")},
    {"group_edges", 4, 8, "t..tt..t", row(0, "5 6 9 10")},
    {"narrow", 5, 3, ".t.", row(0, "5 7")},
    {"all_transparent", 0, 8, "tttttttt", {}},
};

INSTANTIATE_TEST_SUITE_P(Sprites, SpriteTest, cases_of(sprite_cases), ImplCaseName());

// A sprite over more rows, across the bank boundary: its picture, with the
// screen left where the sprite is transparent.
TEST_P(ImageBanksTest, SpriteLeavesTheScreenWhereItIsTransparent)
{
    Bytes img = pattern(40 * 6, 9);
    for (size_t i = 0; i < img.size(); i += 3) img[i] = 0;  // colour 0 transparent
    bytes = img;
    for (auto& b : m().vram) b = 0x22;
    call(Routine::PutSprite, {101, 49, 40, 6, 0, 0, 0});
    for (int r = 0; r < 6; r++)
        for (int i = 0; i < 40; i++)
            ASSERT_EQ(m().vram[at(0, 101 + i, 49 + r)], img[r * 40 + i] ? img[r * 40 + i] : 0x22)
                << "pixel " << i << ", row " << r;
    EXPECT_EQ(m().bank[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageBanksTest, PC98_IMPLEMENTATIONS, pc98test::impl_test_name);

#if defined(GFXCALL_COM_PATH)
// On DOS a buffer may pass the end of its pointer's segment: rows from
// offset FF00h on lie in the next 64 KB, which the pointer reaches only
// when the routine moves its segment on.
class FarBufferTest : public pc98test::RoutineTest {
protected:
    pc98test::Impl impl() const override { return pc98test::Impl::Dos; }
    pc98test::DosImplementation& dos()
    {
        return static_cast<pc98test::DosImplementation&>(
            pc98test::implementation(pc98test::Impl::Dos));
    }
    void TearDown() override { dos().far_offset = 0; }
};

TEST_F(FarBufferTest, RowsPastTheSegmentsEndComeFromTheNextSegment)
{
    const Bytes img = pattern(640 * 4, 7);
    bytes = img;
    dos().far_offset = 0xFE00;  // the first row runs past FFFFh, the others lie beyond
    call(Routine::PutImage, {0, 0, 640, 4, 0, 0});
    for (size_t i = 0; i < img.size(); i++) ASSERT_EQ(m().vram[i], img[i]) << "byte " << i;
    rec.events.clear();
    bytes = Bytes(img.size(), 0);
    call(Routine::GetImage, {0, 0, 640, 4, 0, 0});
    EXPECT_EQ(bytes, img);
    // The sprite's rows likewise, with colour 0 transparent.
    for (auto& b : m().vram) b = 0;
    bytes = img;
    call(Routine::PutSprite, {0, 0, 640, 4, 0, 0, 0});
    for (size_t i = 0; i < img.size(); i++) ASSERT_EQ(m().vram[i], img[i]) << "byte " << i;
}
#endif

}  // namespace
