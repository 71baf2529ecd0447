// A screen (screen.h's render_screen) as a PNG through the palette: 640 x
// 480 or 400 indices.
#pragma once

#include <stdint.h>

#include "../machine/screen.h"

namespace pc98 {

class OutputFile;

// pixels: `rows` rows of SCREEN_WIDTH indices. Encodes into `out`; false when
// the encoder failed or a write did (out.failed() says).
bool write_png(OutputFile& out, const uint8_t* pixels, int rows, Palette p);

}  // namespace pc98
