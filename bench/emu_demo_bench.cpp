// DEMO.COM under the CPU emulator: its size, the instructions a run executes
// and the emulator's wall time, per segment (page clear, each drawing phase)
// and in all, beside the figures of a hand-written 386 version of the same
// stores under the same emulator.
//
// Segments are cut where the host build marks them: one host run in this
// process gives the event counts, and the emulator run ends its segments at
// the same counts, so the digests also show both builds store for store.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sim/emu/emu.h"
#include "sim/host_run.h"
#include "sim/machine.h"
#include "sim/observer.h"

extern int demo_main();

namespace {

using Clock = std::chrono::steady_clock;

struct Segment {
    const char* name;
    double reference;  // millions of instructions, hand-written 386 version
};
const Segment SEGMENTS[] = {
    {"start-up", 0},         {"page clear", 0.13},      {"phase 1 boxes", 17.8},
    {"phase 2 lines", 50.2}, {"phase 3 pixels", 5.84}, {"phase 4 outlines", 10.6},
    {"key wait and end", 0},
};
const int SEGMENT_COUNT = sizeof SEGMENTS / sizeof SEGMENTS[0];
const double REFERENCE_ALL = 84.5;

struct Times {
    Clock::time_point last;
    double seconds[pc98::MAX_SEGMENTS] = {};
};

void segment_end(void* ctx, int i)
{
    Times& t = *static_cast<Times*>(ctx);
    const Clock::time_point now = Clock::now();
    t.seconds[i] = std::chrono::duration<double>(now - t.last).count();
    t.last = now;
}

}  // namespace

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
    if (pc98::load_com(argv[1], image, size, msg, sizeof msg) != pc98::ComLoad::Loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[0], msg);
        return 66;
    }
    pc98::MachineConfig config;
    config.add_key(0x0D);

    // The host build's segments.
    std::unique_ptr<pc98::Machine> host(new pc98::Machine(config));
    pc98::ObserverConfig host_oc;
    host_oc.digest = true;
    pc98::Observer host_seg(host_oc);
    host->attach(&host_seg);
    pc98::host_run(*host, &demo_main);
    host_seg.end_segment();
    if (host_seg.segment_count() != SEGMENT_COUNT) {
        std::fprintf(stderr, "%s: the host run has %d segments, not %d\n", argv[0],
                     host_seg.segment_count(), SEGMENT_COUNT);
        return 1;
    }

    // One emulator run cut into the same segments (digest on), then plain
    // runs for the wall time of the whole.
    std::unique_ptr<pc98::Machine> m(new pc98::Machine(config));
    Times times;
    pc98::ObserverConfig oc;
    oc.digest = true;
    for (int i = 0; i + 1 < SEGMENT_COUNT; i++) oc.split_at[i] = host_seg.segment(i).end;
    oc.split_count = SEGMENT_COUNT - 1;
    oc.on_segment_end = {segment_end, &times};
    pc98::Observer seg(oc);
    m->attach(&seg);
    times.last = Clock::now();
    const pc98::EmuResult cut = pc98::run_com(*m, image, size, pc98::EmuOptions{});
    seg.end_segment();
    if (cut.status != pc98::EmuStatus::Ran || m->run() != pc98::Machine::Run::Exited ||
        m->exit_code() != 0 || seg.segment_count() != SEGMENT_COUNT) {
        std::fprintf(stderr, "%s: the run did not end with exit code 0: %s%s\n", argv[0],
                     cut.message, m->error());
        return 1;
    }

    double best = 1e30;
    for (int i = 0; i < runs; i++) {
        std::unique_ptr<pc98::Machine> plain(new pc98::Machine(config));
        const auto start = Clock::now();
        const pc98::EmuResult r = pc98::run_com(*plain, image, size, pc98::EmuOptions{});
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (r.status != pc98::EmuStatus::Ran || plain->run() != pc98::Machine::Run::Exited) return 1;
        if (s < best) best = s;
    }

    std::printf("DEMO.COM: %zu bytes; under the CPU emulator (a rep of n counts n + 1)\n\n", size);
    std::printf("%-18s %14s %10s %7s %12s %8s\n", "segment", "instructions", "386 hand", "ratio",
                "wall (ms)*", "trace");
    uint64_t previous = 0;
    for (int i = 0; i < SEGMENT_COUNT; i++) {
        const uint64_t at = i + 1 < SEGMENT_COUNT ? seg.segment(i).clock : cut.instructions;
        const uint64_t n = at - previous;
        previous = at;
        const bool same = seg.segment(i).digest == host_seg.segment(i).digest &&
                          seg.segment(i).end == host_seg.segment(i).end;
        if (SEGMENTS[i].reference > 0)
            std::printf("%-18s %14" PRIu64 " %9.2fM %6.2fx %12.1f %8s\n", SEGMENTS[i].name, n,
                        SEGMENTS[i].reference, n / (SEGMENTS[i].reference * 1e6),
                        times.seconds[i] * 1e3, same ? "= host" : "DIFFERS");
        else
            std::printf("%-18s %14" PRIu64 " %10s %7s %12.1f %8s\n", SEGMENTS[i].name, n, "", "",
                        times.seconds[i] * 1e3, same ? "= host" : "DIFFERS");
    }
    std::printf("%-18s %14" PRIu64 " %9.2fM %6.2fx\n", "all", cut.instructions, REFERENCE_ALL,
                cut.instructions / (REFERENCE_ALL * 1e6));
    std::printf("\n* per segment with the trace digest on; the whole run without it:\n");
    std::printf("emulator wall time  %.3f s (best of %d), %.1f million instructions/s\n", best,
                runs, cut.instructions / best / 1e6);
    return 0;
}
