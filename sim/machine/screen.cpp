#include "screen.h"

namespace pc98 {

Rgb palette_colour(Palette p, uint8_t i)
{
    if (p == Palette::Grey) return Rgb{i, i, i};
    // Index = hue * 32 + level: the hue's three bits say which of green, red
    // and blue are lit (the PC-98's digital colour order), the level how much.
    // Hue 0 is a grey ramp; level 31 of hue 7 is white.
    const unsigned hue = i >> 5, level = i & 31;
    const uint8_t v = (uint8_t)(level * 255 / 31);
    const uint8_t dim = (uint8_t)(level * 255 / 31 / 4);
    if (hue == 0) return Rgb{dim, dim, dim};
    return Rgb{(uint8_t)((hue & 2) ? v : dim), (uint8_t)((hue & 4) ? v : dim),
               (uint8_t)((hue & 1) ? v : dim)};
}

int render_screen(const uint8_t* vram, const Display& d, uint8_t* out)
{
    const int rows = d.lines == 480 ? 480 : 400;
    const uint32_t shown = (uint32_t)rows * SCREEN_WIDTH;
    for (uint32_t i = 0; i < shown; i++) out[i] = d.graphics_on ? vram[i] : 0;
    for (uint32_t i = shown; i < (uint32_t)SCREEN_WIDTH * SCREEN_ROWS; i++) out[i] = 0;
    return rows;
}

}  // namespace pc98
