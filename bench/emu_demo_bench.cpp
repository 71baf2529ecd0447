// DEMO.COM under the CPU emulator: its size, the instructions a run executes
// and the emulator's wall time, per segment (page clear, each drawing phase)
// and in all, beside the figures of a hand-written 386 version of the same
// stores under the same emulator; then the clock model's estimate of each
// segment on a 386DX-25, a 486DX2-66 and a Pentium-90 at 0 and 4 wait
// states on video memory, beside a baseline build's when one is given
// (--baseline FILE.COM, or the directory in PC98_BASELINE holding DEMO.COM).
//
// Segments are cut where the host build marks them: one host run in this
// process gives the event counts, and the emulator run ends its segments at
// the same counts, so the digests also show both builds store for store.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/emu/emu.h"
#include "sim/host/host_run.h"
#include "sim/machine/machine.h"
#include "sim/machine/observer.h"

extern int demo_main();

namespace {

using Clock = std::chrono::steady_clock;

struct Segment {
    const char* name;
    double reference;  // millions of instructions, hand-written 386 version
};
const Segment SEGMENTS[] = {
    {"start-up", 0},         {"page clear", 0.13},     {"phase 1 boxes", 17.8},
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

// The processors the estimate is printed for, and what the new build is
// held to against the baseline in all (at 0 wait states).
struct Processor {
    pc98::Cpu cpu;
    unsigned mhz;
    double target;
};
const Processor PROCESSORS[] = {
    {pc98::Cpu::I386, 25, 0.92}, {pc98::Cpu::I486, 66, 0.85}, {pc98::Cpu::Pentium, 90, 1.0}};
const unsigned WAITS[] = {0, 4};

// One priced run cut into the host's segments: instructions and clocks of each.
struct Priced {
    pc98::ClockConfig clock;
    bool ok = false;
    std::string error;
    uint64_t instructions[pc98::MAX_SEGMENTS] = {};
    uint64_t clocks[pc98::MAX_SEGMENTS] = {};
    uint64_t all_instructions = 0, all_clocks = 0;
    bool same_events = true;  // every segment's digest is the host's
};

void price(const std::vector<uint8_t>& image, const pc98::MachineConfig& config,
           const pc98::Observer& host, Priced& p)
{
    std::unique_ptr<pc98::Machine> m(new pc98::Machine(config));
    pc98::ObserverConfig oc;
    oc.digest = true;
    for (int i = 0; i + 1 < SEGMENT_COUNT; i++) oc.split_at[i] = host.segment(i).end;
    oc.split_count = SEGMENT_COUNT - 1;
    pc98::Observer seg(oc);
    m->attach(&seg);
    pc98::EmuOptions eo;
    eo.clock = p.clock;
    const pc98::EmuResult r = pc98::run_com(*m, image.data(), image.size(), eo);
    seg.end_segment();
    if (r.status != pc98::EmuStatus::Ran || m->run() != pc98::Machine::Run::Exited ||
        seg.segment_count() != SEGMENT_COUNT) {
        p.error = std::string(r.message) + m->error();
        return;
    }
    uint64_t insn_before = 0, clock_before = 0;
    for (int i = 0; i < SEGMENT_COUNT; i++) {
        const bool last = i + 1 == SEGMENT_COUNT;
        const uint64_t insn_at = last ? r.instructions : seg.segment(i).instructions;
        const uint64_t clock_at = last ? r.clocks : seg.segment(i).clocks;
        if (seg.segment(i).digest != host.segment(i).digest) p.same_events = false;
        p.instructions[i] = insn_at - insn_before;
        p.clocks[i] = clock_at - clock_before;
        insn_before = insn_at;
        clock_before = clock_at;
    }
    p.all_instructions = r.instructions;
    p.all_clocks = r.clocks;
    p.ok = true;
}

// Every processor at every wait state, in parallel: the runs are independent.
std::vector<Priced> price_all(const std::vector<uint8_t>& image, const pc98::MachineConfig& config,
                              const pc98::Observer& host)
{
    std::vector<Priced> out;
    for (const Processor& p : PROCESSORS)
        for (unsigned w : WAITS) {
            Priced x;
            x.clock = {p.cpu, p.mhz, w};
            out.push_back(x);
        }
    std::vector<std::thread> threads;
    for (Priced& x : out)
        threads.emplace_back(price, std::cref(image), std::cref(config), std::cref(host),
                             std::ref(x));
    for (std::thread& t : threads) t.join();
    return out;
}

const Priced& find(const std::vector<Priced>& v, pc98::Cpu cpu, unsigned wait)
{
    for (const Priced& p : v)
        if (p.clock.cpu == cpu && p.clock.vram_wait == wait) return p;
    return v.front();
}

void print_estimates(const std::vector<Priced>& now, const std::vector<Priced>* base)
{
    for (const Processor& proc : PROCESSORS) {
        const Priced& w0 = find(now, proc.cpu, 0);
        const Priced& w4 = find(now, proc.cpu, 4);
        const double hz = proc.mhz * 1e6;
        std::printf("\n%s-%u%s\n", pc98::cpu_info(proc.cpu).label, proc.mhz,
                    base ? "            (baseline at 0 wait states beside it)" : "");
        std::printf("%-18s %12s %12s %8s %12s %8s", "segment", "instructions", "clocks", "s",
                    "clocks w4", "s w4");
        if (base) std::printf(" %12s %12s %7s", "base instr", "base clocks", "ratio");
        std::printf("\n");
        for (int i = 0; i <= SEGMENT_COUNT; i++) {
            const bool all = i == SEGMENT_COUNT;
            const uint64_t n = all ? w0.all_instructions : w0.instructions[i];
            const uint64_t c0 = all ? w0.all_clocks : w0.clocks[i];
            const uint64_t c4 = all ? w4.all_clocks : w4.clocks[i];
            std::printf("%-18s %12" PRIu64 " %12" PRIu64 " %8.3f %12" PRIu64 " %8.3f",
                        all ? "all" : SEGMENTS[i].name, n, c0, c0 / hz, c4, c4 / hz);
            if (base) {
                const Priced& b = find(*base, proc.cpu, 0);
                const uint64_t bn = all ? b.all_instructions : b.instructions[i];
                const uint64_t bc = all ? b.all_clocks : b.clocks[i];
                std::printf(" %12" PRIu64 " %12" PRIu64, bn, bc);
                if (bc) std::printf(" %6.3fx", (double)c0 / bc);
                if (all)
                    std::printf("  target %.2fx: %s", proc.target,
                                c0 <= proc.target * bc ? "met" : "missed");
            }
            std::printf("\n");
        }
    }
}

bool read_image(const char* tool, const char* path, std::vector<uint8_t>& out)
{
    static uint8_t image[pc98::COM_MAX_SIZE + 1];
    size_t size;
    char msg[512];
    if (pc98::load_com(path, image, size, msg, sizeof msg) != pc98::ComLoad::Loaded) {
        std::fprintf(stderr, "%s: %s\n", tool, msg);
        return false;
    }
    out.assign(image, image + size);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* program = nullptr;
    std::string baseline;
    int runs = 3;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--baseline") && i + 1 < argc)
            baseline = argv[++i];
        else if (!program)
            program = argv[i];
        else if ((runs = std::atoi(argv[i])) < 1)
            program = nullptr, i = argc;
    }
    if (!program) {
        std::fprintf(stderr, "usage: %s DEMO.COM [RUNS] [--baseline FILE.COM]\n", argv[0]);
        return 64;
    }
    if (baseline.empty() && std::getenv("PC98_BASELINE") && *std::getenv("PC98_BASELINE"))
        baseline = std::string(std::getenv("PC98_BASELINE")) + "/DEMO.COM";
    std::vector<uint8_t> current, base_image;
    if (!read_image(argv[0], program, current)) return 66;
    if (!baseline.empty() && !read_image(argv[0], baseline.c_str(), base_image)) return 66;
    const uint8_t* image = current.data();
    const size_t size = current.size();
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
        if (r.status != pc98::EmuStatus::Ran || plain->run() != pc98::Machine::Run::Exited)
            return 1;
        if (s < best) best = s;
    }

    std::printf("DEMO.COM: %zu bytes; under the CPU emulator (a rep of n counts n + 1)\n\n", size);
    std::printf("%-18s %14s %10s %7s %12s %8s\n", "segment", "instructions", "386 hand", "ratio",
                "wall (ms)*", "trace");
    uint64_t previous = 0;
    for (int i = 0; i < SEGMENT_COUNT; i++) {
        const uint64_t at = i + 1 < SEGMENT_COUNT ? seg.segment(i).instructions : cut.instructions;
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

    // The clock model's estimate.
    const std::vector<Priced> now = price_all(current, config, host_seg);
    std::vector<Priced> then;
    if (!base_image.empty()) then = price_all(base_image, config, host_seg);
    for (const Priced& p : then.empty() ? now : then)
        if (!p.ok || !find(now, p.clock.cpu, p.clock.vram_wait).ok) {
            std::fprintf(stderr, "%s: a %s run did not end with exit code 0: %s\n", argv[0],
                         pc98::cpu_info(p.clock.cpu).label, p.error.c_str());
            return 1;
        }
    std::printf("\nEstimated clocks and seconds (the clock model; figures, not measurements)%s\n",
                then.empty() ? "" : ";\nbaseline: its own run cut at the same event counts");
    print_estimates(now, then.empty() ? nullptr : &then);
    if (!then.empty() && !then.front().same_events)
        std::printf(
            "\nnote: the baseline's events differ from the host build's, so its segments "
            "are cut\nat the same event counts but may not end where its phases do\n");
    return 0;
}
