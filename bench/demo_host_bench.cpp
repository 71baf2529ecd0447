// The whole demonstration on the host build: wall time per segment (page
// clear and each drawing phase) and in all, trace off, best of several runs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "demo/demo.h"
#include "demo/phase_names.h"
#include "sim/host/host_run.h"
#include "sim/machine/machine.h"

extern int demo_main();

namespace {

using Clock = std::chrono::steady_clock;

enum { SEGMENTS = DEMO_SEGMENT_COUNT };

struct Timing {
    Clock::time_point last;
    double seconds[SEGMENTS] = {};
    int segment = 0;
};

void on_mark(void* ctx, uint16_t)
{
    Timing& t = *static_cast<Timing*>(ctx);
    const Clock::time_point now = Clock::now();
    if (t.segment < SEGMENTS)
        t.seconds[t.segment++] = std::chrono::duration<double>(now - t.last).count();
    t.last = now;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) {
        std::fprintf(stderr, "usage: %s [RUNS]\n", argv[0]);
        return 64;
    }
    double best[SEGMENTS + 1];
    for (double& b : best) b = 1e30;
    for (int r = 0; r < runs; r++) {
        Timing t;
        pc98::MachineConfig config;
        config.add_key(0x0D);
        config.add_mark({on_mark, &t});
        std::unique_ptr<pc98::Machine> m(new pc98::Machine(config));
        const Clock::time_point start = Clock::now();
        t.last = start;
        pc98::host_run(*m, &demo_main);
        const Clock::time_point end = Clock::now();
        if (m->run() != pc98::Machine::Run::Exited || m->exit_code() != 0) {
            std::fprintf(stderr, "the demonstration did not end with exit code 0\n");
            return 1;
        }
        on_mark(&t, 0);
        for (int i = 0; i < SEGMENTS; i++)
            if (t.seconds[i] < best[i]) best[i] = t.seconds[i];
        const double all = std::chrono::duration<double>(end - start).count();
        if (all < best[SEGMENTS]) best[SEGMENTS] = all;
    }
    std::printf("host build, whole demonstration, best of %d runs (trace off)\n", runs);
    for (int i = 0; i < SEGMENTS; i++)
        std::printf("  %-18s %9.3f ms\n", DEMO_SEGMENT_NAMES[i], best[i] * 1e3);
    std::printf("  %-18s %9.3f ms\n", "all", best[SEGMENTS] * 1e3);
    return 0;
}
