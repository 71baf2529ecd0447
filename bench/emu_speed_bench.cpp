// The emulator's own speed against the processor it prices: a .COM (DEMO.COM
// by default) run under the CPU emulator with the clock model of one
// processor, cut at the program's marks as the window's title cuts it, and
// for each segment the modelled seconds, the emulator's wall seconds (the
// least of several runs: the machine is shared), the pace (modelled over
// wall: above 1.00 the emulator keeps ahead of the processor, as --pace needs)
// and the emulator's instructions a second; the same run unpriced beside it.
// Figures, not a test: pin it to one core (tools/bench --speed does, alone
// and with the next core busy).
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/emu/emu.h"
#include "sim/emu/marks.h"
#include "sim/machine/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// What one run gives at each of its segments' ends: the wall time, the
// modelled time and the instructions (the engine's count at the end only).
struct Cut {
    Clock::time_point start;
    const pc98::Machine* m = nullptr;
    int count = 0;  // segments ended
    double wall[pc98::MAX_SEGMENTS] = {};
    uint64_t run_ns[pc98::MAX_SEGMENTS] = {};
};

void on_mark(void* ctx, uint16_t)
{
    Cut& c = *static_cast<Cut*>(ctx);
    if (c.count >= pc98::MAX_SEGMENTS) return;
    c.wall[c.count] = std::chrono::duration<double>(Clock::now() - c.start).count();
    c.run_ns[c.count] = c.m->time_ns();
    c.count++;
}

struct Run {
    bool ok = false;
    std::string error;
    int segments = 0;
    double wall[pc98::MAX_SEGMENTS] = {};  // each segment's own
    double run_s[pc98::MAX_SEGMENTS] = {};
    double wall_all = 0, run_all = 0;
    uint64_t instructions = 0;
};

Run run_once(const std::vector<uint8_t>& image, const std::vector<pc98::ComMark>& marks,
             const pc98::ClockConfig& clock)
{
    Cut cut;
    pc98::MachineConfig config;
    config.add_key(0x0D);
    config.add_mark(pc98::MarkCallback{&on_mark, &cut});
    std::unique_ptr<pc98::Machine> m(new pc98::Machine(config));
    cut.m = m.get();
    pc98::EmuOptions o;
    o.clock = clock;
    o.marks = marks.data();
    o.mark_count = (int)marks.size();
    cut.start = Clock::now();
    const pc98::EmuResult r = pc98::run_com(*m, image.data(), image.size(), o);
    const double wall = std::chrono::duration<double>(Clock::now() - cut.start).count();
    Run out;
    if (r.status != pc98::EmuStatus::Ran || m->run() != pc98::Machine::Run::Exited) {
        out.error = r.message + m->error();
        return out;
    }
    const double mhz = r.mhz ? r.mhz : 1;
    out.segments = cut.count + 1;
    double wall_before = 0, run_before = 0;
    for (int i = 0; i < out.segments; i++) {
        const bool last = i == cut.count;
        const double w = last ? wall : cut.wall[i];
        const double s = last ? r.clocks / (mhz * 1e6) : cut.run_ns[i] / 1e9;
        out.wall[i] = w - wall_before;
        out.run_s[i] = s - run_before;
        wall_before = w;
        run_before = s;
    }
    out.wall_all = wall;
    out.run_all = r.clocks / (mhz * 1e6);
    out.instructions = r.instructions;
    out.ok = true;
    return out;
}

// The least of `runs` runs, segment by segment and in all.
Run least_of(const std::vector<uint8_t>& image, const std::vector<pc98::ComMark>& marks,
             const pc98::ClockConfig& clock, int runs, const char* what)
{
    Run best;
    for (int i = 0; i < runs; i++) {
        const Run r = run_once(image, marks, clock);
        if (!r.ok) return r;
        if (!best.ok) {
            best = r;
        } else {
            for (int s = 0; s < best.segments; s++)
                if (r.wall[s] < best.wall[s]) best.wall[s] = r.wall[s];
            if (r.wall_all < best.wall_all) best.wall_all = r.wall_all;
        }
        std::fprintf(stderr, "%s: %d of %d runs done\n", what, i + 1, runs);
    }
    return best;
}

std::string segment_name(const std::vector<std::string>& names, int i)
{
    return i < (int)names.size() ? names[i] : "segment " + std::to_string(i);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage =
        "usage: %s PROGRAM.COM [--cpu 386|486|pentium] [--mhz N] [--vram-wait N] [--runs N]\n";
    const char* program = nullptr;
    pc98::ClockConfig clock;
    clock.cpu = pc98::Cpu::Pentium;
    int runs = 5;
    for (int i = 1; i < argc; i++) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--help")) {
            std::printf(usage, argv[0]);
            std::printf(
                "the emulator's wall time of each segment of the program (its marks) against\n"
                "the clock model's time on that processor (default a Pentium-90 at 0 wait\n"
                "states), the least of RUNS runs (default 5), and the same run unpriced\n");
            return 0;
        }
        if (!std::strcmp(argv[i], "--cpu") && more) {
            const pc98::CpuInfo* c = pc98::cpu_by_name(argv[++i]);
            if (!c || c->cpu == pc98::Cpu::None) program = nullptr, i = argc;
            if (c) clock.cpu = c->cpu;
        } else if (!std::strcmp(argv[i], "--mhz") && more) {
            clock.mhz = (unsigned)std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--vram-wait") && more) {
            clock.vram_wait = (unsigned)std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--runs") && more) {
            runs = std::atoi(argv[++i]);
        } else if (argv[i][0] != '-' && !program) {
            program = argv[i];
        } else {
            program = nullptr;
            break;
        }
    }
    if (!program || runs < 1) {
        std::fprintf(stderr, usage, argv[0]);
        return 64;
    }
    static uint8_t buf[pc98::COM_MAX_SIZE + 1];
    size_t size = 0;
    std::string error;
    if (pc98::load_com(program, buf, size, error) != pc98::ComLoad::Loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 66;
    }
    const std::vector<uint8_t> image(buf, buf + size);
    std::vector<pc98::ComMark> marks;
    std::vector<std::string> names;
    if (!pc98::read_com_marks(pc98::elf_beside(program).c_str(), image.data(), image.size(),
                              program, marks, error, &names)) {
        std::fprintf(stderr, "%s: %s: the run is not cut into segments\n", argv[0], error.c_str());
        marks.clear();
    }

    const Run priced = least_of(image, marks, clock, runs, "priced");
    pc98::ClockConfig none;
    const Run plain = priced.ok ? least_of(image, marks, none, runs, "unpriced") : Run{};
    for (const Run* r : {&priced, &plain})
        if (!r->ok) {
            std::fprintf(stderr, "%s: the run did not end: %s\n", argv[0], r->error.c_str());
            return 1;
        }

    const pc98::CpuInfo& cpu = pc98::cpu_info(clock.cpu);
    std::printf(
        "%s under the CPU emulator priced as a %s-%u at %u wait states, %zu bytes;\n"
        "the least of %d runs (pace: modelled over wall seconds)\n\n",
        program, cpu.label, clock.mhz ? clock.mhz : cpu.mhz, clock.vram_wait, size, runs);
    std::printf("%-20s %10s %10s %7s %12s\n", "segment", "modelled s", "wall s", "pace",
                "unpriced s");
    for (int i = 0; i <= priced.segments; i++) {
        const bool all = i == priced.segments;
        const double run_s = all ? priced.run_all : priced.run_s[i];
        const double wall = all ? priced.wall_all : priced.wall[i];
        const double bare = all ? plain.wall_all : plain.wall[i];
        std::printf("%-20s %10.3f %10.3f %6.2fx %12.3f\n",
                    all ? "all" : segment_name(names, i).c_str(), run_s, wall,
                    wall > 0 ? run_s / wall : 0.0, bare);
    }
    std::printf("\nemulator: %" PRIu64
                " instructions; %.1f million a second priced, %.1f "
                "million a second unpriced\n\n",
                priced.instructions, priced.instructions / priced.wall_all / 1e6,
                plain.instructions / plain.wall_all / 1e6);
    return 0;
}
