// The host backend's state: the machine it drives, the processor's flags,
// and where a process end goes.
#include "../platform.h"

pc98::Machine* host_machine = nullptr;
uint32_t host_flags = 0x0002;
HostStop host_stop_handler = {nullptr, nullptr};

[[noreturn]] void host_stop()
{
    if (host_stop_handler.fn) host_stop_handler.fn(host_stop_handler.ctx);
    __builtin_trap();  // no runner to go back to: a test ran the program wrongly
}
