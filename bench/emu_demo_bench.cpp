// DEMO.COM under the CPU emulator: its size, the instructions one run
// executes and the emulator's wall time for the run (trace off, best of
// several runs).
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sim/emu/emu.h"
#include "sim/machine.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && std::atoi(argv[2]) < 1)) {
        std::fprintf(stderr, "usage: %s DEMO.COM [RUNS]\n", argv[0]);
        return 64;
    }
    const int runs = argc == 3 ? std::atoi(argv[2]) : 3;
    static uint8_t image[pc98::COM_MAX_SIZE + 1];
    size_t size;
    char msg[512];
    if (int r = pc98::load_com(argv[1], image, size, msg, sizeof msg)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], msg);
        return r;
    }
    double best = 1e30;
    uint64_t instructions = 0;
    for (int i = 0; i < runs; i++) {
        std::unique_ptr<pc98::Machine> m(new pc98::Machine);
        m->push_key(0x0D);
        const auto start = std::chrono::steady_clock::now();
        const pc98::EmuResult r = pc98::run_com(*m, image, size, pc98::EmuOptions{});
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.status != pc98::EmuStatus::Ran || m->run != pc98::Machine::Run::Exited ||
            m->exit_code != 0) {
            std::fprintf(stderr, "%s: the run did not end with exit code 0: %s%s\n", argv[0],
                         r.message, m->error);
            return 1;
        }
        instructions = r.instructions;
        if (s < best) best = s;
    }
    std::printf("DEMO.COM size       %zu bytes\n", size);
    std::printf("instructions        %" PRIu64 "\n", instructions);
    std::printf("emulator wall time  %.3f s (best of %d)\n", best, runs);
    std::printf("rate                %.1f million instructions/s\n", instructions / best / 1e6);
    return 0;
}
