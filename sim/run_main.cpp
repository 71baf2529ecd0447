// pc98run: the demonstration on the simulated PC-9821 (host build).
#include "host_run.h"
#include "session.h"

extern int demo_main();

int main(int argc, char** argv)
{
    pc98::RunOptions o;
    int r = pc98::parse_run_options(argc, argv, false, o);
    if (r >= 0) return r;
    static pc98::Machine m;
    pc98::Session s(m, o, "pc98run");
    if (!s.start()) return pc98::EXIT_OUTPUT;
    pc98::host_run(m, &demo_main);
    return s.finish("");
}
