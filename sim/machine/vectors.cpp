// int 21h AH=25h/35h: the interrupt vectors, which the program may also
// write and read directly at 0000:0000-03FF (Machine::work_write); the
// BIOS's handler at a vector the program chains to.
#include "services.h"

namespace pc98 {

void Services::set_vector(Machine& m, Regs& r)
{
    st(m).vectors[(uint8_t)r.ax] = (uint32_t)r.ds << 16 | r.dx;
}

void Services::get_vector(Machine& m, Regs& r)
{
    const uint32_t v = st(m).vectors[(uint8_t)r.ax];
    r.es = (uint16_t)(v >> 16);
    r.bx = (uint16_t)v;
}

// The BIOS's own handler of IRQ2 (int 0Ah): it ends the interrupt, whether
// the request came to it directly or through a handler of the program's.
void Services::retrace_interrupt(Machine& m, Regs&) { m.end_bios_interrupt(); }

}  // namespace pc98
