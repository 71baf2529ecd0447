// pc98run: the demonstration on the simulated PC-9821 (host build).
#include <memory>

#include "../host/host_run.h"
#include "session.h"
#include "../watch/watch.h"

extern int demo_main();

int main(int argc, char** argv)
{
    pc98::RunOptions o;
    int r = pc98::parse_run_options(argc, argv, false, o);
    if (r >= 0) return r;
    pc98::Session s(o, "pc98run");
    pc98::Watch w(o.watch, o.palette, "pc98run");
    pc98::MachineConfig c = s.machine_config();
    w.configure(c);
    std::unique_ptr<pc98::Machine> m(new pc98::Machine(c));
    if (!s.start(*m)) return pc98::EXIT_OUTPUT;
    r = w.start(*m, nullptr);
    if (r >= 0) return r;
    pc98::host_run(*m, &demo_main);
    w.end();
    return w.exit_code(s.finish(*m, w.note()));
}
