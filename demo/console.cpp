// Text screen switches, console output and the key wait.
#include "demo.h"

#include "../platform/platform.h"

static void crt_bios(uint8_t ah)
{
    biosregs r{};
    r.ah = ah;
    intcall<0x18>(r, r);
}

void text_display_off() { crt_bios(0x0D); }
void text_display_on() { crt_bios(0x0C); }

uint16_t console_write(const char* text)
{
    for (; *text; text++) {
        biosregs r{};
        r.ah = 0x06;  // direct console output: DL, never FFh in our texts
        r.dl = (uint8_t)*text;
        intcall<0x21>(r, r);
    }
    return 0;
}

uint16_t wait_key()
{
    biosregs r{};
    r.ah = 0x08;  // console input without echo, break checked
    intcall<0x21>(r, r);
    return r.al;
}
