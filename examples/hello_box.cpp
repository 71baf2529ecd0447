// A short program of a user of the library: the 480-line graphics screen, one
// filled box with an outline round it, a key, and back to the text screen.
// Build: g++ -m16 -march=i386 ... -DPC98_DOS, linked with libpc98gfx.a.
#include "graphics/graphics.h"
#include "platform/platform.h"

static void dos_call(uint8_t ah, uint8_t dl)
{
    biosregs r{};
    r.ah = ah;
    r.dl = dl;
    intcall<0x21>(r, r);
}

int main()
{
    if (!has_extended_graphics()) return 1;
    if (set_480_line_mode() != 0) return 2;
    graphics_display_on();
    clear_pages(0, 0);
    fill_box(100, 100, 299, 199, 0x2A, 0);
    draw_box(90, 90, 309, 209, 0xFF, 0);
    dos_call(0x08, 0);  // wait for a key, without echo
    set_400_line_mode();
    return 0;
}
