// Shift-JIS as DOS reads it: a lead byte takes the byte after it into one
// full-width character.
#pragma once

#include <stdint.h>

namespace pc98 {

inline bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace pc98
