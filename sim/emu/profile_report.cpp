// The profile as a user reads it (a table by self clocks) and as JSON.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "clock_report.h"
#include "format.h"
#include "profile.h"

namespace pc98 {

namespace {

double share(uint64_t part, uint64_t whole) { return whole ? 100.0 * (double)part / whole : 0.0; }

// What the run's share is taken of: its clocks, or its instructions unclocked.
uint64_t measure(const ProfileCounts& c, bool clocked)
{
    return clocked ? c.clocks : c.instructions;
}

void json_string(std::FILE* f, const std::string& s)
{
    std::fputc('"', f);
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            std::fprintf(f, "\\%c", c);
        else if (c < 0x20)
            std::fprintf(f, "\\u%04x", c);
        else
            std::fputc(c, f);
    }
    std::fputc('"', f);
}

void json_counts(std::FILE* f, const ProfileCounts& c, const ProfileCounts& whole, bool clocked)
{
    std::fprintf(f,
                 "{\"instructions\": %" PRIu64 ", \"clocks\": %" PRIu64
                 ", \"core_clocks\": %" PRIu64 ", \"bus_wait_clocks\": %" PRIu64
                 ", \"share\": %.6f}",
                 c.instructions, c.clocks, c.core(), c.bus_wait,
                 share(measure(c, clocked), measure(whole, clocked)) / 100.0);
}

// A function's clocks a call, with all it calls (instructions when nothing
// was clocked); 0 for code never called (the root, "(no symbol)").
double a_call(const ProfileRow& r, bool clocked)
{
    return r.calls ? (double)measure(r.total, clocked) / (double)r.calls : 0.0;
}

// The same for the table: "-" for code never called.
std::string per_call(const ProfileRow& r, bool clocked)
{
    return r.calls ? format("%.1f", a_call(r, clocked)) : "-";
}

void table(std::FILE* f, const std::vector<ProfileRow>& rows, const ProfileCounts& w, bool clocked)
{
    int width = 8;
    for (const ProfileRow& r : rows) width = std::max(width, std::min(40, (int)r.name.size()));
    if (clocked) {
        std::fprintf(f, "%-*s %9s %11s | %-45s | %s\n", width, "", "", "", "self", "total");
        std::fprintf(f, "%-*s %9s %11s | %12s %12s %11s %6s | %12s %12s %11s %6s\n", width,
                     "function", "calls", "clocks/call", "instructions", "core clocks", "bus wait",
                     "share", "instructions", "core clocks", "bus wait", "share");
    } else {
        std::fprintf(f, "%-*s %9s %11s | %-19s | %s\n", width, "", "", "", "self", "total");
        std::fprintf(f, "%-*s %9s %11s | %12s %6s | %12s %6s\n", width, "function", "calls",
                     "instrs/call", "instructions", "share", "instructions", "share");
    }
    for (const ProfileRow& r : rows) {
        const double s = share(measure(r.self, clocked), measure(w, clocked));
        const double t = share(measure(r.total, clocked), measure(w, clocked));
        const std::string each = per_call(r, clocked);
        if (clocked)
            std::fprintf(f,
                         "%-*.*s %9" PRIu64 " %11s | %12" PRIu64 " %12" PRIu64 " %11" PRIu64
                         " %5.1f%% | %12" PRIu64 " %12" PRIu64 " %11" PRIu64 " %5.1f%%\n",
                         width, width, r.name.c_str(), r.calls, each.c_str(), r.self.instructions,
                         r.self.core(), r.self.bus_wait, s, r.total.instructions, r.total.core(),
                         r.total.bus_wait, t);
        else
            std::fprintf(
                f, "%-*.*s %9" PRIu64 " %11s | %12" PRIu64 " %5.1f%% | %12" PRIu64 " %5.1f%%\n",
                width, width, r.name.c_str(), r.calls, each.c_str(), r.self.instructions, s,
                r.total.instructions, t);
    }
}

}  // namespace

void write_profile_text(std::FILE* f, const Profiler& p, const ProfileHeading& h)
{
    const ProfileCounts w = p.whole();
    const bool clocked = p.clocked() && h.clock && h.clock->cpu != Cpu::None;
    if (clocked) {
        std::fprintf(f,
                     "%s on a %s-%u, %s: %" PRIu64 " clocks (%.3f s), %" PRIu64
                     " of them bus wait; %" PRIu64 " instructions\n",
                     h.program, cpu_info(h.clock->cpu).label, h.mhz,
                     wait_states_text(*h.clock).c_str(), w.clocks,
                     h.mhz ? (double)w.clocks / (h.mhz * 1e6) : 0.0, w.bus_wait, w.instructions);
        std::fprintf(f,
                     "self: the function's own code; total: with all it calls; share: of the "
                     "run's clocks\n\n");
    } else {
        std::fprintf(f, "%s: %" PRIu64 " instructions (no processor: no clocks)\n", h.program,
                     w.instructions);
        std::fprintf(f,
                     "self: the function's own code; total: with all it calls; share: of the "
                     "run's instructions\n\n");
    }
    table(f, p.rows(), w, clocked);
}

void write_profile_table(std::FILE* f, const std::vector<ProfileRow>& rows, bool clocked)
{
    ProfileCounts w;
    for (const ProfileRow& r : rows) {
        w.instructions += r.self.instructions;
        w.clocks += r.self.clocks;
        w.bus_wait += r.self.bus_wait;
    }
    table(f, rows, w, clocked);
}

void write_profile_json(std::FILE* f, const Profiler& p, const ProfileHeading& h)
{
    const ProfileCounts w = p.whole();
    const bool clocked = p.clocked() && h.clock && h.clock->cpu != Cpu::None;
    std::fprintf(f, "{\"program\": ");
    json_string(f, h.program);
    std::fprintf(f,
                 ", \"cpu\": \"%s\", \"mhz\": %u, \"vram_wait\": %u, \"ram_wait\": %u, "
                 "\"instructions\": %" PRIu64 ", \"clocks\": %" PRIu64
                 ", \"bus_wait_clocks\": %" PRIu64 ", \"functions\": [",
                 h.clock ? cpu_info(h.clock->cpu).name : "none", h.mhz,
                 h.clock ? h.clock->vram_wait : 0, h.clock ? h.clock->ram_wait : 0, w.instructions,
                 clocked ? w.clocks : 0, clocked ? w.bus_wait : 0);
    bool first = true;
    for (ProfileRow r : p.rows()) {
        if (!clocked) r.self.clocks = r.self.bus_wait = r.total.clocks = r.total.bus_wait = 0;
        std::fprintf(f, "%s\n  {\"name\": ", first ? "" : ",");
        json_string(f, r.name);
        std::fprintf(f, ", \"symbol\": ");
        json_string(f, r.symbol);
        std::fprintf(f,
                     ", \"address\": %u, \"calls\": %" PRIu64 ", \"%s_a_call\": %.1f, \"self\": ",
                     r.address, r.calls, clocked ? "clocks" : "instructions", a_call(r, clocked));
        json_counts(f, r.self, w, clocked);
        std::fprintf(f, ", \"total\": ");
        json_counts(f, r.total, w, clocked);
        std::fprintf(f, "}");
        first = false;
    }
    std::fprintf(f, "\n]}\n");
}

}  // namespace pc98
