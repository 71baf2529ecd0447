#include "clock_report.h"

#include <cinttypes>
#include <cstdio>

#include "format.h"

namespace pc98 {

namespace {

double seconds(uint64_t clocks, unsigned mhz) { return (double)clocks / (mhz * 1e6); }

// Segment i's instructions and clocks: the counts at its end less the
// previous segment's (the last segment ends with the run).
void segment(const EmuResult& r, const Observer& o, int i, uint64_t& insns, uint64_t& clocks)
{
    const bool last = i + 1 >= o.segment_count();
    const uint64_t insn_end = last ? r.instructions : o.segment(i).instructions;
    const uint64_t clock_end = last ? r.clocks : o.segment(i).clocks;
    insns = insn_end - (i ? o.segment(i - 1).instructions : 0);
    clocks = clock_end - (i ? o.segment(i - 1).clocks : 0);
}

}  // namespace

std::string wait_states_text(const ClockConfig& c)
{
    std::string text = format("%u wait state%s", c.vram_wait, c.vram_wait == 1 ? "" : "s");
    if (c.ram_wait) text += format(", %u on main memory", c.ram_wait);
    return text;
}

std::string clock_summary(const EmuResult& r, const ClockConfig& c)
{
    const CpuInfo& cpu = cpu_info(c.cpu);
    if (c.cpu == Cpu::None)
        return format("%" PRIu64 " clocks (%s), %.3f s at %u MHz", r.clocks, cpu.label,
                      seconds(r.clocks, r.mhz), r.mhz);
    return format("%s-%u, %s: %" PRIu64 " clocks, %.3f s", cpu.label, r.mhz,
                  wait_states_text(c).c_str(), r.clocks, seconds(r.clocks, r.mhz));
}

void print_segment_clocks(const EmuResult& r, const Observer& o)
{
    for (int i = 0; i < o.segment_count(); i++) {
        uint64_t insns, clocks;
        segment(r, o, i, insns, clocks);
        std::printf("segment %d instructions %" PRIu64 " clocks %" PRIu64 " seconds %.6f\n", i,
                    insns, clocks, seconds(clocks, r.mhz));
    }
}

void write_clocks_json(std::FILE* f, const EmuResult& r, const ClockConfig& c, const Observer* o)
{
    std::fprintf(f,
                 "{\"cpu\": \"%s\", \"mhz\": %u, \"vram_wait\": %u, \"ram_wait\": %u, "
                 "\"instructions\": %" PRIu64 ", \"clocks\": %" PRIu64
                 ", \"seconds\": %.6f, \"segments\": [",
                 cpu_info(c.cpu).name, r.mhz, c.vram_wait, c.ram_wait, r.instructions, r.clocks,
                 seconds(r.clocks, r.mhz));
    for (int i = 0; o && i < o->segment_count(); i++) {
        uint64_t insns, clocks;
        segment(r, *o, i, insns, clocks);
        std::fprintf(
            f, "%s{\"instructions\": %" PRIu64 ", \"clocks\": %" PRIu64 ", \"seconds\": %.6f}",
            i ? ", " : "", insns, clocks, seconds(clocks, r.mhz));
    }
    std::fprintf(f, "]}\n");
}

}  // namespace pc98
