#include "host_run.h"

#include <csetjmp>

#include "../../platform/platform.h"

namespace {
// The program's frames hold nothing to destroy (freestanding code), so a
// jump back to host_run is how a DOS process end looks from here.
void jump_back(void* stop_point) { std::longjmp(*static_cast<std::jmp_buf*>(stop_point), 1); }
}  // namespace

namespace pc98 {

Machine::Run host_run(Machine& m, int (*entry)())
{
    Machine* previous = host_machine;
    const HostStop previous_stop = host_stop_handler;
    std::jmp_buf here;
    host_machine = &m;
    host_flags = 0x0002;  // the start-up code's cld
    host_stop_handler = {jump_back, &here};
    if (setjmp(here) == 0) {
        int code = entry();
        // What the startup code does with main's result.
        Regs r{(uint16_t)(0x4C00 | (code & 0xFF)), 0, 0, 0};
        m.interrupt(0x21, r);
    }
    host_stop_handler = previous_stop;
    host_machine = previous;
    return m.run();
}

HostMachineScope::HostMachineScope(Machine& m) : previous_(host_machine)
{
    host_machine = &m;
    host_flags = 0x0002;
}
HostMachineScope::~HostMachineScope() { host_machine = previous_; }

}  // namespace pc98
