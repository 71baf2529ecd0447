// What the screen shows, as a PNG: 640 x 480 (or 400) from page 0 through the
// machine's palette.
#pragma once

#include <stdint.h>

namespace pc98 {

// With no palette loaded, PC-98 emulators differ: a grey ramp (i, i, i), or
// 8 hues of 32 brightness levels each.
enum class Palette { Grey, Hues };

struct Rgb {
    uint8_t r, g, b;
};
Rgb palette_colour(Palette p, uint8_t index);

class OutputFile;

// vram: the 524288 bytes of video memory; rows: 480 or 400. Encodes into
// `out`; false when the encoder failed or a write did (out.failed() says).
bool write_png(OutputFile& out, const uint8_t* vram, int rows, Palette p);

}  // namespace pc98
