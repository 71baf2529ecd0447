#include "host_run.h"

#include <csetjmp>

pc98::Machine* host_machine = nullptr;

namespace {
std::jmp_buf* stop_point = nullptr;
}

// The program's frames hold nothing to destroy (freestanding code), so a
// jump back to host_run is how a DOS process end looks from here.
[[noreturn]] void host_stop()
{
    if (stop_point) std::longjmp(*stop_point, 1);
    __builtin_trap();  // a stop outside host_run: a test ran the program wrongly
}

namespace pc98 {

Machine::Run host_run(Machine& m, int (*entry)())
{
    Machine* previous = host_machine;
    std::jmp_buf* previous_stop = stop_point;
    std::jmp_buf here;
    host_machine = &m;
    stop_point = &here;
    if (setjmp(here) == 0) {
        int code = entry();
        // What the startup code does with main's result.
        Regs r{(uint16_t)(0x4C00 | (code & 0xFF)), 0, 0, 0};
        m.interrupt(0x21, r);
    }
    stop_point = previous_stop;
    host_machine = previous;
    return m.run();
}

HostMachineScope::HostMachineScope(Machine& m) : previous_(host_machine) { host_machine = &m; }
HostMachineScope::~HostMachineScope() { host_machine = previous_; }

}  // namespace pc98
