// The drawing routines on the simulated machine, trace off: time per call,
// and per pixel where a call draws many.
#include <benchmark/benchmark.h>

#include <memory>

#include "graphics/graphics.h"
#include "sim/host/host_run.h"
#include "sim/machine/machine.h"

namespace {

struct Host {
    std::unique_ptr<pc98::Machine> m{new pc98::Machine};
    pc98::HostMachineScope scope{*m};
};

void per_pixel(benchmark::State& state, double pixels_per_call)
{
    state.counters["pixels"] =
        benchmark::Counter(pixels_per_call * (double)state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_put_pixel(benchmark::State& state)
{
    Host h;
    uint16_t x = 0, y = 0;
    for (auto _ : state) {
        put_pixel(x, y, x, 0);
        if (++x == 640) {
            x = 0;
            if (++y == 480) y = 0;
        }
    }
}
BENCHMARK(BM_put_pixel);

// One line of each direction, long (the screen's extent) or short (8 pixels).
void BM_draw_line(benchmark::State& state)
{
    static const uint16_t lines[][4] = {
        {639, 0, 0, 479}, {0, 0, 639, 479}, {0, 479, 100, 0}, {100, 0, 0, 479},  // long, cases 0-3
        {7, 10, 0, 13},   {0, 10, 7, 13},   {3, 10, 0, 17},   {0, 10, 3, 17},    // short
    };
    const uint16_t* l = lines[state.range(0)];
    Host h;
    for (auto _ : state) draw_line(l[0], l[1], l[2], l[3], 5, 0);
    const int nx = (l[0] > l[2] ? l[0] - l[2] : l[2] - l[0]) + 1;
    const int ny = (l[1] > l[3] ? l[1] - l[3] : l[3] - l[1]) + 1;
    per_pixel(state, ny > nx ? ny : nx);
    state.SetLabel((state.range(0) < 4 ? "long, case " : "short, case ") +
                   std::to_string(state.range(0) % 4));
}
BENCHMARK(BM_draw_line)->DenseRange(0, 7);

void BM_fill_box_32(benchmark::State& state)
{
    const uint16_t x = (uint16_t)state.range(0);
    Host h;
    for (auto _ : state) fill_box(x, 100, x + 31, 131, 5, 0);
    per_pixel(state, 32 * 32);
    state.SetLabel(x % 4 ? "x1 not divisible by 4" : "x1 divisible by 4");
}
BENCHMARK(BM_fill_box_32)->Arg(40)->Arg(41);

void BM_draw_box_32(benchmark::State& state)
{
    Host h;
    for (auto _ : state) draw_box(41, 100, 72, 131, 5, 0);
    per_pixel(state, 4 * 31);
}
BENCHMARK(BM_draw_box_32);

}  // namespace

BENCHMARK_MAIN();
