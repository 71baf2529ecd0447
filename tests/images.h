// The images the runners write, read back as a viewer would: a GIF decoded
// into the pictures a viewer shows, a palette PNG's indices, a window's
// screenshot (xwd) decoded into colours.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "scratch.h"
#include "sim/front/png.h"

namespace pc98test {

// What a viewer shows after each frame of a GIF, with the frame's delay and
// the rectangle it stored.
struct GifFrame {
    std::vector<uint8_t> picture;  // width x height indices
    int delay_cs;
    int left, top, width, height;
};
struct Gif {
    int width = 0, height = 0;
    std::vector<pc98::Rgb> colours;
    std::vector<GifFrame> frames;
    bool loops = false;  // a NETSCAPE2.0 extension
    std::string error;
};

inline Gif read_gif(const std::string& path)
{
    Gif g;
    int err = 0;
    GifFileType* f = DGifOpenFileName(path.c_str(), &err);
    if (!f) {
        g.error = GifErrorString(err);
        return g;
    }
    if (DGifSlurp(f) != GIF_OK) {
        g.error = GifErrorString(f->Error);
        DGifCloseFile(f, &err);
        return g;
    }
    g.width = f->SWidth;
    g.height = f->SHeight;
    if (f->SColorMap)
        for (int i = 0; i < f->SColorMap->ColorCount; i++) {
            const GifColorType& c = f->SColorMap->Colors[i];
            g.colours.push_back(pc98::Rgb{c.Red, c.Green, c.Blue});
        }
    std::vector<uint8_t> canvas((size_t)g.width * g.height, 0);
    for (int i = 0; i < f->ImageCount; i++) {
        const SavedImage& s = f->SavedImages[i];
        for (int e = 0; e < s.ExtensionBlockCount; e++)
            if (s.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE) g.loops = true;
        GraphicsControlBlock gcb{};
        gcb.DelayTime = -1;
        DGifSavedExtensionToGCB(f, i, &gcb);
        const GifImageDesc& d = s.ImageDesc;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++)
                if (d.Top + y < g.height && d.Left + x < g.width)
                    canvas[(size_t)(d.Top + y) * g.width + d.Left + x] =
                        s.RasterBits[(size_t)y * d.Width + x];
        g.frames.push_back(GifFrame{canvas, gcb.DelayTime, d.Left, d.Top, d.Width, d.Height});
    }
    DGifCloseFile(f, &err);
    return g;
}

// A palette PNG as read back: its size, its indices row by row (empty when
// it is not 8-bit palette) and its texts, "key=text" a line each.
struct PngRead {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::string texts;
};

inline PngRead read_png(const std::string& path)
{
    PngRead out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        out.width = (int)png_get_image_width(png, info);
        out.height = (int)png_get_image_height(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_bit_depth(png, info) == 8) {
            png_bytepp rows = png_get_rows(png, info);
            for (int y = 0; y < out.height; y++)
                out.indices.insert(out.indices.end(), rows[y], rows[y] + out.width);
        }
        png_textp text = nullptr;
        const int n = png_get_text(png, info, &text, nullptr);
        for (int i = 0; i < n; i++)
            out.texts += std::string(text[i].key) + "=" + text[i].text + "\n";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// Any PNG's colours, row by row, as a viewer shows them; empty when it
// cannot be read.
inline std::vector<pc98::Rgb> read_png_rgb(const std::string& path)
{
    std::vector<pc98::Rgb> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_png(png, info,
                     PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA,
                     nullptr);
        const int w = (int)png_get_image_width(png, info), h = (int)png_get_image_height(png, info);
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                out.push_back(pc98::Rgb{rows[y][x * 3], rows[y][x * 3 + 1], rows[y][x * 3 + 2]});
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// A palette PNG's indices, row by row; empty when it cannot be read.
inline std::vector<uint8_t> read_png_indices(const std::string& path, int& width, int& height)
{
    PngRead r = read_png(path);
    width = r.width;
    height = r.height;
    return std::move(r.indices);
}

// A window's screenshot as xwd writes it (a 24- or 32-bit TrueColor
// ZPixmap): its colours, row by row.
// Lit dots in the text cell at (column, row) of a picture 640 pixels wide.
inline int lit_in_cell(const std::vector<pc98::Rgb>& px, int column, int row)
{
    int lit = 0;
    for (int y = row * 16; y < row * 16 + 16; y++)
        for (int x = column * 8; x < column * 8 + 8; x++) {
            const pc98::Rgb c = px[(size_t)y * 640 + x];
            lit += c.r + c.g + c.b > 0;
        }
    return lit;
}

struct Shot {
    int width = 0, height = 0;
    std::vector<pc98::Rgb> pixels;
    std::string error;
};

inline Shot read_xwd(const std::string& path)
{
    Shot s;
    const std::vector<uint8_t> b = read_file(path);
    auto u32 = [&](size_t at) {
        return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 |
               b[at + 3];
    };
    if (b.size() < 100 || u32(4) != 7) {
        s.error = "not an XWD file";
        return s;
    }
    const uint32_t header = u32(0), format = u32(8), byte_order = u32(28), bpp = u32(44),
                   line = u32(48), red = u32(56), green = u32(60), blue = u32(64),
                   ncolours = u32(76);
    s.width = (int)u32(16);
    s.height = (int)u32(20);
    const size_t data = header + (size_t)ncolours * 12;
    if (format != 2 || (bpp != 32 && bpp != 24) || b.size() < data + (size_t)line * s.height) {
        s.error = "an XWD image of a kind these tests do not read";
        return s;
    }
    auto channel = [](uint32_t v, uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            shift++;
        }
        return (uint8_t)((v >> shift) & mask);
    };
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            const uint8_t* p = &b[data + (size_t)y * line + (size_t)x * (bpp / 8)];
            const uint32_t v =
                byte_order == 0
                    ? (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (bpp == 32 ? p[3] << 24 : 0)
                    : (bpp == 32 ? (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                 : (uint32_t)p[0] << 16 | p[1] << 8 | p[2]);
            s.pixels.push_back(pc98::Rgb{channel(v, red), channel(v, green), channel(v, blue)});
        }
    return s;
}

// Colours of the palette of hues as README gives it, worked out by hand:
// index = hue * 32 + level, the hue's bits lighting blue (1), red (2) and
// green (4) at level * 255 / 31, the others at a quarter of it; hue 0 grey.
struct Colour {
    uint8_t index;
    pc98::Rgb rgb;
};
inline const Colour HUES_COLOURS[] = {
    {0x00, {0, 0, 0}},     {0x1F, {63, 63, 63}},    {0x25, {10, 10, 41}},   {0x3F, {63, 63, 255}},
    {0x4A, {82, 20, 20}},  {0x50, {131, 32, 32}},   {0x5F, {255, 63, 63}},  {0x6F, {123, 30, 123}},
    {0x94, {41, 164, 41}}, {0x9F, {63, 255, 63}},   {0xB9, {51, 205, 205}}, {0xDE, {246, 246, 61}},
    {0xE0, {0, 0, 0}},     {0xFF, {255, 255, 255}},
};

// Where a screenshot does not show the 640 x 480 pixels of video memory
// (the key-wait screen) through the palette: "" when it shows them all. The
// grey palette shows index i as (i, i, i); of the hues, the indices above
// show their colours, and every index one colour wherever it is.
inline std::string unlike_screen(const Shot& s, const std::vector<uint8_t>& vram, pc98::Palette p)
{
    if (!s.error.empty()) return s.error;
    if (s.width != 640 || s.height != 480 || vram.size() < 640 * 480)
        return "a " + std::to_string(s.width) + " x " + std::to_string(s.height) + " window";
    pc98::Rgb shown[256];
    bool known[256] = {};
    for (int i = 0; i < 256; i++) {
        shown[i] = pc98::Rgb{(uint8_t)i, (uint8_t)i, (uint8_t)i};
        known[i] = p == pc98::Palette::Grey;
    }
    if (p == pc98::Palette::Hues)
        for (const Colour& c : HUES_COLOURS) {
            shown[c.index] = c.rgb;
            known[c.index] = true;
        }
    int wrong = 0;
    std::string first;
    for (int i = 0; i < 640 * 480; i++) {
        const pc98::Rgb got = s.pixels[i];
        if (!known[vram[i]]) {  // the first pixel of that index says its colour
            shown[vram[i]] = got;
            known[vram[i]] = true;
        }
        const pc98::Rgb want = shown[vram[i]];
        if (got.r == want.r && got.g == want.g && got.b == want.b) continue;
        if (!wrong++)
            first = "pixel (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) +
                    "): index " + std::to_string(vram[i]) + " shows " + std::to_string(got.r) +
                    "," + std::to_string(got.g) + "," + std::to_string(got.b);
    }
    return wrong ? std::to_string(wrong) + " pixels wrong, the first " + first : "";
}

}  // namespace pc98test
