// pc98emu: a PC-9821 .COM (DEMO.COM) executed by a CPU emulator on the
// simulated machine; the same options and outputs as pc98run.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "session.h"
#include "../emu/clock_report.h"
#include "../emu/emu.h"
#include "../watch/watch.h"

int main(int argc, char** argv)
{
    pc98::RunOptions o;
    int r = pc98::parse_run_options(argc, argv, true, o);
    if (r >= 0) return r;

    static uint8_t image[pc98::COM_MAX_SIZE + 1];
    size_t size;
    char msg[512];
    const pc98::ComLoad loaded = pc98::load_com(o.program, image, size, msg, sizeof msg);
    if (loaded != pc98::ComLoad::Loaded) {
        std::fprintf(stderr, "pc98emu: %s\n", msg);
        return loaded == pc98::ComLoad::Unfit ? pc98::EXIT_BAD_PROGRAM : pc98::EXIT_NO_PROGRAM;
    }

    pc98::Session s(o, "pc98emu");
    pc98::Watch w(o.watch, o.palette, "pc98emu");
    pc98::MachineConfig c = s.machine_config();
    w.configure(c);
    std::unique_ptr<pc98::Machine> m(new pc98::Machine(c));
    if (!s.start(*m)) return pc98::EXIT_OUTPUT;
    pc98::EmuOptions eo;
    eo.max_instructions = o.max_instructions;
    eo.max_seconds = o.max_seconds;
    eo.clock = o.clock;
    r = w.start(*m, &o.clock);
    if (r >= 0) return r;
    if (w.active()) eo.tick = pc98::EmuTick{&pc98::Watch::tick, &w, pc98::WATCH_TICK_NS};
    const pc98::EmuResult res = pc98::run_com(*m, image, size, eo);
    if (res.status != pc98::EmuStatus::Ran) {
        std::fprintf(stderr, "pc98emu: %s\n", res.message);
        return res.status == pc98::EmuStatus::BadProgram ? pc98::EXIT_BAD_PROGRAM
                                                         : pc98::EXIT_FAULT;
    }
    char extra[1000] = "";
    if (o.count_instructions) {
        std::printf("instructions %" PRIu64 "\n", res.instructions);
        std::snprintf(extra, sizeof extra, "instructions %" PRIu64, res.instructions);
    }
    const bool clocks = o.clock.cpu != pc98::Cpu::None || o.clocks_json;
    if (clocks) {
        char c[120];
        pc98::clock_summary(res, o.clock, c, sizeof c);
        const size_t n = std::strlen(extra);
        std::snprintf(extra + n, sizeof extra - n, "%s%s", n ? "; " : "", c);
    }
    w.end();
    if (*w.note()) {
        const size_t n = std::strlen(extra);
        std::snprintf(extra + n, sizeof extra - n, "%s%s", n ? "; " : "", w.note());
    }
    int code = w.exit_code(s.finish(*m, extra));
    const pc98::Observer* ob = m->observer();
    if (clocks && ob && ob->segment_count() > 1) pc98::print_segment_clocks(res, *ob);
    if (o.clocks_json) {
        pc98::OutputFile f;
        char err[600];
        bool ok = f.open(o.clocks_json, err, sizeof err);
        if (ok) {
            pc98::write_clocks_json(f.file(), res, o.clock, ob);
            ok = f.commit(err, sizeof err);
        }
        if (!ok) {
            std::fprintf(stderr, "pc98emu: %s\n", err);
            code = pc98::EXIT_OUTPUT;
        }
    }
    if (!pc98::check_stdout("pc98emu")) code = pc98::EXIT_OUTPUT;
    return code;
}
