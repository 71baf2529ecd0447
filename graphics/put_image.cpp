// Images from main memory to the screen: each row by the row rule, the
// buffer's bytes in order.
#include "graphics.h"

#include "image_parts.h"
#include "rows.h"

namespace {

struct PutRow {
    far_ptr buffer;  // the row's (image_rows)
    void byte(uint16_t pos, uint16_t i) { vram_wr8(pos, far_rd8(buffer, i)); }
    void group(uint16_t pos, uint16_t i) { vram_wr32(pos, far_rd32(buffer, i)); }
};

}  // namespace

GFX_CALL void put_image_part(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                             far_ptr pixels, uint16_t stride, uint16_t page)
{
    PutRow op{};
    image_rows(x, y, width, height, pixels, stride, page, op);
}

PF_KEEP_FLAGS_N(put_image, put_image_work, (x, y, width, height, pixels, page), uint16_t x,
                uint16_t y, uint16_t width, uint16_t height, far_ptr pixels, uint16_t page)
{
    put_image_part(x, y, width, height, pixels, width, page);
}
