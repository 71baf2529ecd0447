// pc98run: the demonstration on the simulated PC-9821 (host build).
#include <memory>

#include "host_driver.h"
#include "run.h"
#include "../watch/watch.h"

extern int demo_main();

int main(int argc, char** argv)
{
    pc98::RunOptions options;
    const int code = pc98::parse_run_options(argc, argv, false, options);
    if (code >= 0) return code;
    pc98::HostDriver host(&demo_main);
    pc98::Run run(options, "pc98run", host,
                  std::make_unique<pc98::Watch>(options.watch, options.palette, "pc98run"));
    return run.run();
}
