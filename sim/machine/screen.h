// The screen as the display shows it, written once for every picture made of
// it (the PNG, the window, the contact sheet, the recording): its size, the
// palettes it is seen through, and page 0 as each mode shows it.
//
// No heap and no standard library, like the machine.
#pragma once

#include <stdint.h>

#include "machine.h"

namespace pc98 {

enum : int {
    SCREEN_WIDTH = 640,
    SCREEN_ROWS = 480,  // the most the display shows; a 400-line screen leaves rows black
};

// With no palette loaded, PC-98 emulators differ: a grey ramp (i, i, i), or
// 8 hues of 32 brightness levels each.
enum class Palette { Grey, Hues };

struct Rgb {
    uint8_t r, g, b;
};
Rgb palette_colour(Palette p, uint8_t index);

// Page 0 as the display shows it, into `out` (SCREEN_WIDTH x SCREEN_ROWS
// indices): the mode's rows of video memory while the graphics screen is on;
// index 0 (black in both palettes) while it is off and below the mode's rows.
// The text screen holds nothing the machine models, so it covers nothing.
// Returns the mode's rows.
int render_screen(const uint8_t* vram, const Display& d, uint8_t* out);

}  // namespace pc98
