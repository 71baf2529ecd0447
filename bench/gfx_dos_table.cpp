// The drawing routines on the real binary: instructions per call and per
// pixel under the CPU emulator, from .COM programs that call one routine
// 1000 times with fixed arguments (bench/dos_count.cmake), less the program
// that calls nothing. Beside them, what a hand-written 386 version executes
// under the same emulator, and the targets (1.2 times that).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "sim/emu/emu.h"
#include "sim/machine.h"

namespace {

const double CALLS = 1000;

bool count(const char* path, uint64_t& n)
{
    static uint8_t image[pc98::COM_MAX_SIZE + 1];
    size_t size;
    char msg[512];
    if (pc98::load_com(path, image, size, msg, sizeof msg) != pc98::ComLoad::Loaded) {
        std::fprintf(stderr, "%s\n", msg);
        return false;
    }
    std::unique_ptr<pc98::Machine> m(new pc98::Machine);
    const pc98::EmuResult r = pc98::run_com(*m, image, size, pc98::EmuOptions{});
    if (r.status != pc98::EmuStatus::Ran || m->run() != pc98::Machine::Run::Exited) {
        std::fprintf(stderr, "%s: %s%s\n", path, r.message, m->error());
        return false;
    }
    n = r.instructions;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, double> per_call;  // shape -> instructions per call
    std::map<std::string, uint64_t> total;
    for (int i = 1; i < argc; i++) {
        const char* eq = std::strchr(argv[i], '=');
        if (!eq) {
            std::fprintf(stderr, "usage: %s SHAPE=FILE.COM...\n", argv[0]);
            return 64;
        }
        uint64_t n;
        if (!count(eq + 1, n)) return 1;
        total[std::string(argv[i], (size_t)(eq - argv[i]))] = n;
    }
    if (!total.count("NONE")) {
        std::fprintf(stderr, "%s: the NONE program is missing\n", argv[0]);
        return 64;
    }
    for (const auto& [shape, n] : total) per_call[shape] = ((double)n - total["NONE"]) / CALLS;

    std::printf("drawing routines on DEMO.COM's code under the CPU emulator (a rep of n counts n + 1)\n\n");
    std::printf("%-42s %10s %10s %8s %8s\n", "work", "per call", "per pixel", "386 hand", "target");
    auto row = [&](const char* work, const char* shape, double pixels, double hand, double target,
                   bool per_pixel_is_the_figure) {
        if (!per_call.count(shape)) return;
        const double c = per_call[shape];
        std::printf("%-42s %10.1f %10.2f %8.0f %8.0f%s\n", work, c, c / pixels, hand, target,
                    (per_pixel_is_the_figure ? c / pixels : c) <= target ? "" : "  (missed)");
    };
    row("put_pixel (with call and return)", "PIXEL", 1, 13, 16, false);
    row("fill_box 32x32, x1 divisible by four", "BOX_ALIGNED", 1024, 496, 595, false);
    row("fill_box 32x32, x1 not divisible by four", "BOX_UNALIGNED", 1024, 592, 710, false);
    row("draw_box 32x32", "OUTLINE", 124, 329, 395, false);

    // Lines: the long and the short line of each case give the cost of a
    // pixel and of the call beyond its pixels.
    struct Case {
        const char* name;
        const char* long_shape;
        const char* short_shape;
        double long_pixels, short_pixels;
    } cases[] = {
        {"case 0, shallow leftward", "LINE0_LONG", "LINE0_SHORT", 640, 8},
        {"case 1, shallow rightward", "LINE1_LONG", "LINE1_SHORT", 640, 8},
        {"case 2, steep leftward", "LINE2_LONG", "LINE2_SHORT", 480, 8},
        {"case 3, steep rightward", "LINE3_LONG", "LINE3_SHORT", 480, 8},
    };
    std::printf("\n%-28s %10s %10s %14s %16s\n", "draw_line", "long line", "short line",
                "per pixel", "per call beyond");
    for (const Case& c : cases) {
        if (!per_call.count(c.long_shape) || !per_call.count(c.short_shape)) continue;
        const double l = per_call[c.long_shape], s = per_call[c.short_shape];
        const double pixel = (l - s) / (c.long_pixels - c.short_pixels);
        const double beyond = s - pixel * c.short_pixels;
        std::printf("%-28s %10.1f %10.1f %7.2f%-7s %9.1f%-7s\n", c.name, l, s, pixel,
                    pixel <= 7.3 ? "" : " miss", beyond, beyond <= 40 ? "" : " miss");
    }
    std::printf("%-28s %10s %10s %7s %16s\n", "  hand-written / target", "", "", "6.0/7.3",
                "32/40");
    return 0;
}
