// The drawing routines on the real binary: instructions per call and per
// pixel under the CPU emulator, from .COM programs that call one routine
// 1000 times with fixed arguments (bench/dos_count.cmake), less the program
// that calls nothing. Beside them, what a hand-written 386 version executes
// under the same emulator, for reference: instructions are not what the
// machine spends, so they have no target of their own. Then the clock
// model's clocks per call and per pixel on a 486, beside a baseline build's
// when PC98_BASELINE names a directory holding its CNT_*.COM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "sim/emu/emu.h"
#include "sim/machine/machine.h"

namespace {

const double CALLS = 1000;

bool count(const char* path, uint64_t& n, pc98::Cpu cpu = pc98::Cpu::None)
{
    static uint8_t image[pc98::COM_MAX_SIZE + 1];
    size_t size;
    char msg[512];
    if (pc98::load_com(path, image, size, msg, sizeof msg) != pc98::ComLoad::Loaded) {
        std::fprintf(stderr, "%s\n", msg);
        return false;
    }
    std::unique_ptr<pc98::Machine> m(new pc98::Machine);
    pc98::EmuOptions o;
    o.clock.cpu = cpu;
    const pc98::EmuResult r = pc98::run_com(*m, image, size, o);
    if (r.status != pc98::EmuStatus::Ran || m->run() != pc98::Machine::Run::Exited) {
        std::fprintf(stderr, "%s: %s%s\n", path, r.message, m->error());
        return false;
    }
    n = cpu == pc98::Cpu::None ? r.instructions : r.clocks;
    return true;
}

using PerCall = std::map<std::string, double>;

// Clocks per call of each shape: the program's clocks less the NONE one's.
bool clocks_per_call(const std::map<std::string, std::string>& files, PerCall& out)
{
    std::map<std::string, uint64_t> total;
    for (const auto& [shape, path] : files) {
        uint64_t n;
        if (!count(path.c_str(), n, pc98::Cpu::I486)) return false;
        total[shape] = n;
    }
    if (!total.count("NONE")) return false;
    for (const auto& [shape, n] : total) out[shape] = ((double)n - total["NONE"]) / CALLS;
    return true;
}

// What a line costs a pixel and a call beyond its pixels, from its long and
// short line.
struct LineCase {
    const char* name;
    const char* long_shape;
    const char* short_shape;
    double long_pixels, short_pixels;
};
const LineCase LINE_CASES[] = {
    {"case 0, shallow leftward", "LINE0_LONG", "LINE0_SHORT", 640, 8},
    {"case 1, shallow rightward", "LINE1_LONG", "LINE1_SHORT", 640, 8},
    {"case 2, steep leftward", "LINE2_LONG", "LINE2_SHORT", 480, 8},
    {"case 3, steep rightward", "LINE3_LONG", "LINE3_SHORT", 480, 8},
};

bool line_figures(const PerCall& pc, const LineCase& c, double& pixel, double& beyond)
{
    if (!pc.count(c.long_shape) || !pc.count(c.short_shape)) return false;
    const double l = pc.at(c.long_shape), s = pc.at(c.short_shape);
    pixel = (l - s) / (c.long_pixels - c.short_pixels);
    beyond = s - pixel * c.short_pixels;
    return true;
}

void print_clocks(const PerCall& now, const PerCall* base)
{
    std::printf("\nclocks on a 486 (the clock model, 0 wait states)%s\n\n",
                base ? ", beside the baseline build's" : "");
    std::printf("%-42s %10s %10s", "work", "per call", "per pixel");
    if (base) std::printf(" %10s %10s %7s", "base call", "base pixel", "ratio");
    std::printf("\n");
    const struct {
        const char* work;
        const char* shape;
        double pixels;
    } rows[] = {
        {"put_pixel (with call and return)", "PIXEL", 1},
        {"fill_box 32x32, x1 divisible by four", "BOX_ALIGNED", 1024},
        {"fill_box 32x32, x1 not divisible by four", "BOX_UNALIGNED", 1024},
        {"draw_box 32x32", "OUTLINE", 124},
    };
    for (const auto& r : rows) {
        if (!now.count(r.shape)) continue;
        const double c = now.at(r.shape);
        std::printf("%-42s %10.1f %10.2f", r.work, c, c / r.pixels);
        if (base && base->count(r.shape)) {
            const double b = base->at(r.shape);
            std::printf(" %10.1f %10.2f %6.3fx", b, b / r.pixels, c / b);
        }
        std::printf("\n");
    }
    std::printf("\n%-28s %10s %16s", "draw_line", "per pixel", "per call beyond");
    if (base) std::printf(" %10s %16s", "base pixel", "base beyond");
    std::printf("\n");
    for (const LineCase& c : LINE_CASES) {
        double pixel, beyond, bp, bb;
        if (!line_figures(now, c, pixel, beyond)) continue;
        std::printf("%-28s %10.2f %16.1f", c.name, pixel, beyond);
        if (base && line_figures(*base, c, bp, bb)) std::printf(" %10.2f %16.1f", bp, bb);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, double> per_call;  // shape -> instructions per call
    std::map<std::string, uint64_t> total;
    std::map<std::string, std::string> files, base_files;
    const char* base_dir = std::getenv("PC98_BASELINE");
    for (int i = 1; i < argc; i++) {
        const char* eq = std::strchr(argv[i], '=');
        if (!eq) {
            std::fprintf(stderr, "usage: %s SHAPE=FILE.COM...\n", argv[0]);
            return 64;
        }
        uint64_t n;
        if (!count(eq + 1, n)) return 1;
        const std::string shape(argv[i], (size_t)(eq - argv[i]));
        total[shape] = n;
        files[shape] = eq + 1;
        if (base_dir && *base_dir)
            base_files[shape] = std::string(base_dir) + "/CNT_" + shape + ".COM";
    }
    if (!total.count("NONE")) {
        std::fprintf(stderr, "%s: the NONE program is missing\n", argv[0]);
        return 64;
    }
    for (const auto& [shape, n] : total) per_call[shape] = ((double)n - total["NONE"]) / CALLS;

    std::printf(
        "drawing routines on DEMO.COM's code under the CPU emulator (a rep of n counts n + 1)\n\n");
    std::printf("%-42s %10s %10s %8s\n", "work", "per call", "per pixel", "386 hand");
    auto row = [&](const char* work, const char* shape, double pixels, double hand) {
        if (!per_call.count(shape)) return;
        const double c = per_call[shape];
        std::printf("%-42s %10.1f %10.2f %8.0f\n", work, c, c / pixels, hand);
    };
    row("put_pixel (with call and return)", "PIXEL", 1, 13);
    row("fill_box 32x32, x1 divisible by four", "BOX_ALIGNED", 1024, 496);
    row("fill_box 32x32, x1 not divisible by four", "BOX_UNALIGNED", 1024, 592);
    row("draw_box 32x32", "OUTLINE", 124, 329);

    // Lines: the long and the short line of each case give the cost of a
    // pixel and of the call beyond its pixels.
    std::printf("\n%-28s %10s %10s %14s %16s\n", "draw_line", "long line", "short line",
                "per pixel", "per call beyond");
    for (const LineCase& c : LINE_CASES) {
        double pixel, beyond;
        if (!line_figures(per_call, c, pixel, beyond)) continue;
        std::printf("%-28s %10.1f %10.1f %14.2f %16.1f\n", c.name, per_call[c.long_shape],
                    per_call[c.short_shape], pixel, beyond);
    }
    std::printf("%-28s %10s %10s %14s %16s\n", "  hand-written 386 version", "", "", "6.0", "32");

    PerCall clocks, base_clocks;
    if (!clocks_per_call(files, clocks)) return 1;
    const bool have_base = !base_files.empty() && clocks_per_call(base_files, base_clocks);
    if (!base_files.empty() && !have_base)
        std::fprintf(stderr, "%s: no baseline figures from %s\n", argv[0], base_dir);
    print_clocks(clocks, have_base ? &base_clocks : nullptr);
    return 0;
}
