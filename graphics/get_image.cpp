// Images from the screen to main memory: each row read by the row rule, the
// buffer's bytes in order.
#include "graphics.h"

#include "image_parts.h"
#include "rows.h"

namespace {

struct GetRow {
    far_ptr buffer;  // the row's (image_rows)
    void byte(uint16_t pos, uint16_t i) { far_wr8(buffer, i, vram_rd8(pos)); }
    void group(uint16_t pos, uint16_t i) { far_wr32(buffer, i, vram_rd32(pos)); }
};

}  // namespace

GFX_CALL void get_image_part(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                             far_ptr pixels, uint16_t stride, uint16_t page)
{
    GetRow op{};
    image_rows(x, y, width, height, pixels, stride, page, op);
}

PF_KEEP_FLAGS_N(get_image, get_image_work, (x, y, width, height, pixels, page), uint16_t x,
                uint16_t y, uint16_t width, uint16_t height, far_ptr pixels, uint16_t page)
{
    get_image_part(x, y, width, height, pixels, width, page);
}
