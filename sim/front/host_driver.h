// The host build as a run's driver: the program's entry point called on the
// machine through the host backend (sim/host/host_run.h). It has no clock:
// the watcher times it by its bus events.
#pragma once

#include "run.h"

namespace pc98 {

class HostDriver final : public Driver {
public:
    explicit HostDriver(int (*entry)()) : entry_(entry) {}
    const ClockConfig* clock() const override { return nullptr; }
    int run(Machine& m, const TimeTick& tick) override;
    bool finish(const Machine&, char*, size_t) override { return true; }

private:
    int (*entry_)();
};

}  // namespace pc98
