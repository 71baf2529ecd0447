// The caller's processor flags across every routine. Those that make string
// stores (page clear, filled box, outline) save the flags, clear the
// direction and restore them; the line, the spans, the images, the copy and
// every clipped form but the pixel's save and restore them; the others
// leave the direction alone. Each call is made with the flags set and clear
// in turn, and must store the same as with them clear: the string stores
// ascend whatever the caller's direction.
#include "routines.h"

using pc98test::Routine;

namespace {

struct FlagsCase {
    const char* name;
    Routine routine;
    std::vector<uint16_t> args;
    uint32_t kept;  // flags that come back as the caller had them
};

const uint32_t ALL = pc98test::FLAGS_KEPT;
const uint32_t DF = pc98test::DF;

const FlagsCase flags_cases[] = {
    {"clear_pages_page_0", Routine::ClearPages, {0x12, 0}, ALL},
    {"clear_pages_nothing", Routine::ClearPages, {0x12, 3}, ALL},
    {"fill_box_narrow", Routine::FillBox, {5, 7, 6, 9, 1, 0}, ALL},
    {"fill_box_wide", Routine::FillBox, {1, 0, 13, 1, 1, 0}, ALL},
    {"fill_box_across_banks", Routine::FillBox, {160, 52, 100, 51, 1, 1}, ALL},
    {"draw_box_one_row", Routine::DrawBox, {10, 20, 17, 20, 1, 0}, ALL},
    {"draw_box_tall", Routine::DrawBox, {0, 40, 3, 60, 1, 0}, ALL},
    {"draw_box_across_banks", Routine::DrawBox, {100, 51, 160, 53, 1, 0}, ALL},
    {"draw_line_single_point", Routine::DrawLine, {0, 0, 0, 0, 1, 0}, ALL},
    {"draw_line_leftward", Routine::DrawLine, {131, 51, 125, 51, 1, 0}, ALL},
    {"draw_line_rightward", Routine::DrawLine, {125, 51, 131, 51, 1, 0}, ALL},
    {"draw_line_steep_leftward", Routine::DrawLine, {2, 0, 0, 5, 1, 0}, ALL},
    {"draw_line_steep_rightward", Routine::DrawLine, {128, 48, 129, 54, 1, 0}, ALL},
    {"draw_line_bottom_first", Routine::DrawLine, {0, 5, 2, 0, 1, 0}, ALL},
    {"draw_hline", Routine::DrawHline, {160, 100, 51, 1, 0}, ALL},
    {"draw_vline", Routine::DrawVline, {128, 54, 48, 1, 0}, ALL},
    {"put_image", Routine::PutImage, {126, 51, 9, 2, 0, 0}, ALL},
    {"get_image", Routine::GetImage, {126, 51, 9, 2, 0, 0}, ALL},
    {"put_sprite", Routine::PutSprite, {126, 51, 9, 2, 0, 7, 0}, ALL},
    {"copy_rect_forward", Routine::CopyRect, {120, 52, 135, 53, 121, 51, 0, 0}, ALL},
    {"copy_rect_back", Routine::CopyRect, {120, 51, 135, 52, 124, 52, 0, 0}, ALL},
    {"draw_line_clipped", Routine::DrawLineClipped, {0xFFF0, 3, 20, 40, 1, 0}, ALL},
    {"fill_box_clipped", Routine::FillBoxClipped, {0xFFF0, 3, 20, 40, 1, 0}, ALL},
    {"draw_box_clipped", Routine::DrawBoxClipped, {0xFFF0, 3, 20, 40, 1, 0}, ALL},
    {"draw_hline_clipped", Routine::DrawHlineClipped, {0xFFF0, 20, 40, 1, 0}, ALL},
    {"draw_vline_clipped", Routine::DrawVlineClipped, {20, 0xFFF0, 40, 1, 0}, ALL},
    {"put_image_clipped", Routine::PutImageClipped, {0xFFFE, 51, 9, 2, 0, 0}, ALL},
    {"get_image_clipped", Routine::GetImageClipped, {0xFFFE, 51, 9, 2, 0, 0}, ALL},
    {"put_sprite_clipped", Routine::PutSpriteClipped, {0xFFFE, 51, 9, 2, 0, 7, 0}, ALL},
    {"copy_rect_clipped", Routine::CopyRectClipped, {0, 0, 9, 9, 0xFFFE, 3, 0, 0}, ALL},
    {"put_pixel_clipped", Routine::PutPixelClipped, {128, 51, 1, 0}, DF},
    {"set_clip", Routine::SetClip, {0, 0, 639, 479}, DF},
    {"put_pixel", Routine::PutPixel, {128, 51, 1, 0}, DF},
    {"get_pixel", Routine::GetPixel, {128, 51, 0}, DF},
    {"has_extended_graphics", Routine::HasExtendedGraphics, {}, DF},
    {"graphics_display_on", Routine::GraphicsDisplayOn, {}, DF},
    {"graphics_display_off", Routine::GraphicsDisplayOff, {}, DF},
    {"set_480_line_mode", Routine::Set480LineMode, {}, DF},
    {"set_400_line_mode", Routine::Set400LineMode, {}, DF},
    {"clear_screen", Routine::ClearScreen, {0x12, 1}, ALL},
    {"enter_256_colour_mode", Routine::Enter256ColourMode, {}, DF},
    {"leave_256_colour_mode", Routine::Leave256ColourMode, {}, DF},
    {"set_palette", Routine::SetPalette, {5, 2, 0}, DF},
    {"show_page", Routine::ShowPage, {1}, DF},
    {"get_palette", Routine::GetPalette, {5, 2, 0}, DF},
    {"wait_vertical_retrace", Routine::WaitVerticalRetrace, {}, DF},
    {"text_put", Routine::TextPut, {3, 4, 0, 0xE1}, DF},
};

class FlagsTest : public pc98test::RoutineCases<FlagsCase> {
protected:
    // The call with `flags` before it, from the same machine state each time.
    void call_with(uint32_t flags)
    {
        const FlagsCase& c = param();
        m().bank[0] = 0x0003;
        m().bank[1] = 0x0004;
        m().work_gdc_flags = 0x12;
        m().video.frame_origin_ns = m().time_ns();  // the scan at a frame's start each time
        rec.events.clear();
        bytes = {'A', 'b', 0, 4, 5, 6};  // text, or two palette entries
        bytes.resize(18, 7);             // or an image of 9 x 2
        caller_flags = flags;
        call(c.routine, c.args);
    }
};

TEST_P(FlagsTest, CallersFlagsComeBackAndStoresAreTheSame)
{
    using namespace pc98test;
    const FlagsCase& c = param();
    call_with(RESERVED_ONE);
    const std::vector<std::string> plain = rec.lines();
    // Each flag set and clear, the direction both ways with the others.
    const uint32_t patterns[] = {
        RESERVED_ONE | ARITHMETIC | DF | IF, RESERVED_ONE | ARITHMETIC | IF,   RESERVED_ONE | DF,
        RESERVED_ONE | CF | ZF | OF | DF,    RESERVED_ONE | PF | AF | SF | IF,
    };
    for (uint32_t before : patterns) {
        call_with(before);
        EXPECT_EQ(last.eflags & c.kept, before & c.kept)
            << std::hex << "flags before " << before << ", after " << last.eflags;
        EXPECT_EQ(rec.lines(), plain) << std::hex << "flags before " << before;
    }
}

INSTANTIATE_TEST_SUITE_P(Routines, FlagsTest, pc98test::cases_of(flags_cases),
                         pc98test::ImplCaseName());

}  // namespace
