// A plain C routine, compiled without the library's attribute: every
// argument on the stack, left there for the caller (cdecl).
#include <stdint.h>

extern "C" uint32_t probe_cdecl(uint32_t a, uint8_t b, int16_t c, uint16_t d)
{
    return a + b + (uint32_t)(int32_t)c + d;
}
