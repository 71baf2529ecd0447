// pc98run: the demonstration on the simulated PC-9821 (host build).
#include <memory>

#include "host_run.h"
#include "session.h"

extern int demo_main();

int main(int argc, char** argv)
{
    pc98::RunOptions o;
    int r = pc98::parse_run_options(argc, argv, false, o);
    if (r >= 0) return r;
    pc98::Session s(o, "pc98run");
    std::unique_ptr<pc98::Machine> m(new pc98::Machine(s.machine_config()));
    if (!s.start(*m)) return pc98::EXIT_OUTPUT;
    pc98::host_run(*m, &demo_main);
    return s.finish(*m, "");
}
