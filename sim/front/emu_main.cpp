// pc98emu: a PC-9821 .COM (DEMO.COM) executed by a CPU emulator on the
// simulated machine; the same options and outputs as pc98run.
#include <cstdio>
#include <memory>

#include "emu_driver.h"
#include "exit_codes.h"
#include "run.h"
#include "../watch/watch.h"

int main(int argc, char** argv)
{
    pc98::RunOptions options;
    const int code = pc98::parse_run_options(argc, argv, true, options);
    if (code >= 0) return code;

    static uint8_t image[pc98::COM_MAX_SIZE + 1];
    size_t size;
    char msg[512];
    const pc98::ComLoad loaded = pc98::load_com(options.program, image, size, msg, sizeof msg);
    if (loaded != pc98::ComLoad::Loaded) {
        std::fprintf(stderr, "pc98emu: %s\n", msg);
        return loaded == pc98::ComLoad::Unfit ? pc98::EXIT_BAD_PROGRAM : pc98::EXIT_NO_PROGRAM;
    }
    pc98::EmuDriver emulator(options, image, size, "pc98emu");
    pc98::Run run(options, "pc98emu", emulator,
                  std::make_unique<pc98::Watch>(options.watch, options.palette, "pc98emu"));
    return run.run();
}
