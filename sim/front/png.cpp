#include "png.h"

#include <png.h>

#include "output.h"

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

namespace {

void write_bytes(png_structp png, png_bytep data, png_size_t n)
{
    if (!static_cast<OutputFile*>(png_get_io_ptr(png))->write(data, n)) png_error(png, "write");
}

void flush_nothing(png_structp) {}  // the output file flushes when it is committed

}  // namespace

bool write_png(OutputFile& out, const uint8_t* vram, int rows, Palette p)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, write_bytes, flush_nothing);
    png_set_IHDR(png, info, 640, (png_uint_32)rows, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; i++) {
        Rgb c = palette_colour(p, (uint8_t)i);
        colours[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < rows; y++) png_write_row(png, vram + (size_t)y * 640);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace pc98
