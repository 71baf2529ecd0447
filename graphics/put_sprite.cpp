// Sprites: images with one colour left out. A group of four without it is
// one 32-bit store, as in put_image; every other pixel that is not it is a
// byte store.
#include "graphics.h"

#include "image_parts.h"
#include "rows.h"

namespace {

struct SpriteRow {
    uint8_t transparent;
    far_ptr buffer;  // the row's (image_rows)
    void byte(uint16_t pos, uint16_t i)
    {
        const uint8_t v = far_rd8(buffer, i);
        if (v != transparent) vram_wr8(pos, v);
    }
    void group(uint16_t pos, uint16_t i)
    {
        const uint32_t v = far_rd32(buffer, i);
        bool whole = true;
        for (int k = 0; k < 4; k++) whole = whole && (uint8_t)(v >> (8 * k)) != transparent;
        if (whole) {
            vram_wr32(pos, v);
            return;
        }
        for (int k = 0; k < 4; k++) {
            const uint8_t b = (uint8_t)(v >> (8 * k));
            if (b != transparent) vram_wr8((uint16_t)(pos + k), b);
        }
    }
};

}  // namespace

GFX_CALL void put_sprite_part(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                              far_ptr pixels, uint16_t stride, uint16_t transparent, uint16_t page)
{
    SpriteRow op{(uint8_t)transparent, {}};
    image_rows(x, y, width, height, pixels, stride, page, op);
}

PF_KEEP_FLAGS_N(put_sprite, put_sprite_work, (x, y, width, height, pixels, transparent, page),
                uint16_t x, uint16_t y, uint16_t width, uint16_t height, far_ptr pixels,
                uint16_t transparent, uint16_t page)
{
    put_sprite_part(x, y, width, height, pixels, width, transparent, page);
}
