// Runs a program's entry point on the simulated machine, the way DOS would:
// the program ends by returning from main (function 4Ch with its low byte),
// or where the machine stops it (a break at the key wait, a fault).
#pragma once

#include "../machine/machine.h"

namespace pc98 {

// Makes `m` the machine of the host backend for the duration of the call.
// Returns how the run stood at its end; m.exit_code() holds the code.
Machine::Run host_run(Machine& m, int (*entry)());

// Runs a piece of library code on `m` (tests): the backend's machine is `m`
// until the object goes away.
class HostMachineScope {
public:
    explicit HostMachineScope(Machine& m);
    ~HostMachineScope();
    HostMachineScope(const HostMachineScope&) = delete;
    HostMachineScope& operator=(const HostMachineScope&) = delete;

private:
    Machine* previous_;
};

}  // namespace pc98
