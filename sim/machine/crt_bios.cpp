// int 18h, the CRT BIOS: the text screen on and off, the 480- and 400-line
// switches.
#include "services.h"

namespace pc98 {

void Services::text_screen(Machine& m, Regs& r) { m.display.text_on = (r.ax >> 8) == 0x0C; }

void Services::crt_mode(Machine& m, Regs& r)
{
    const MachineConfig& c = config(m);
    const uint8_t al = (uint8_t)r.ax, bh = (uint8_t)(r.bx >> 8);
    const bool to_480 = al == 0x0C && bh == 0x31;
    if (!to_480 && !(al == 0x08 && bh == 0x21))
        return m.fail("int 18h AH=30h with a mode other than AL=0Ch/BH=31h or AL=08h/BH=21h");
    const SwitchFault& fault = to_480 ? c.fail_480 : c.fail_400;
    r.ax = fault.fails ? fault.ax : 0x0500;
    if (fault.fails) return;
    m.display.lines = to_480 ? 480 : 400;
    m.mode_switched();
}

}  // namespace pc98
