#include "hline.h"

#include "platform/platform.h"

GFX_CALL void hline(uint16_t x1, uint16_t x2, uint16_t y, uint16_t colour)
{
    // Window A shows the bank where the row starts and window B the next one,
    // so that the row's bytes lie at consecutive write positions.
    const uint32_t start = (uint32_t)y * 640 + x1;
    const uint16_t bank = (uint16_t)(start >> 15);
    set_video_segments();
    bank_wr16(BANK_A, bank);
    bank_wr16(BANK_B, (uint16_t)(bank + 1));
    uint16_t pos = (uint16_t)(start & 0x7FFF);
#if defined(HLINE_STRAY)
    x2++;  // the fault the example's test is there to catch: a byte past the row
#endif
    for (uint16_t x = x1; x <= x2; x++) vram_wr8(pos++, (uint8_t)colour);
}
