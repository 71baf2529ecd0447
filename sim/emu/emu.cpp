#include "emu.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine.h"
#include "format.h"
#include "process.h"
#include "profile.h"

namespace pc98 {

namespace {

// Registers as DOS hands them to a .COM.
void set_dos_registers(Engine& e)
{
    const struct {
        Reg reg;
        uint32_t v;
    } regs[] = {
        {Reg::CS, COM_SEGMENT}, {Reg::DS, COM_SEGMENT}, {Reg::ES, COM_SEGMENT},
        {Reg::SS, COM_SEGMENT}, {Reg::FS, 0},           {Reg::GS, 0},
        {Reg::AX, 0},           {Reg::BX, 0},           {Reg::CX, 0x00FF},
        {Reg::DX, COM_SEGMENT}, {Reg::SI, COM_START},   {Reg::DI, 0xFFFE},
        {Reg::BP, 0x091C},      {Reg::SP, 0xFFFE},      {Reg::IP, COM_START},
        {Reg::EFLAGS, 0x0202},
    };
    for (const auto& g : regs) e.set_reg(g.reg, g.v);
}

// A tick may hold the run back to a processor's pace or redraw a window:
// that time is not the run's own, so the wall-clock limit leaves it out.
struct TimedTick {
    TimeTick inner;
    Engine* engine;
    static void fn(void* ctx, uint64_t ns)
    {
        TimedTick& t = *static_cast<TimedTick*>(ctx);
        const uint64_t before = t.engine->wall_ns();
        t.inner.fn(t.inner.ctx, ns);
        t.engine->leave_out(t.engine->wall_ns() - before);
    }
};

}  // namespace

ComLoad load_com(const char* path, uint8_t* buf, size_t& size, std::string& error)
{
    size = 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = format("cannot open %s: %s", path, std::strerror(errno));
        return ComLoad::Unreadable;
    }
    size = std::fread(buf, 1, COM_MAX_SIZE + 1, f);
    const bool failed = std::ferror(f);
    const int e = errno;
    std::fclose(f);
    if (failed) {
        error = format("cannot read %s: %s", path, std::strerror(e));
        return ComLoad::Unreadable;
    }
    if (size == 0) {
        error = format("%s is empty: not a program", path);
        return ComLoad::Unfit;
    }
    if (size > COM_MAX_SIZE) {
        error = format("%s is larger than %u bytes, the most a .COM may hold", path,
                       (unsigned)COM_MAX_SIZE);
        return ComLoad::Unfit;
    }
    return ComLoad::Loaded;
}

EmuResult run_com(Machine& m, const uint8_t* image, size_t size, const EmuOptions& o)
{
    EmuResult res{};
    res.status = EmuStatus::Ran;
    if (size == 0 || size > COM_MAX_SIZE) {
        res.message =
            size ? format("program larger than %u bytes", (unsigned)COM_MAX_SIZE) : "empty program";
        res.status = EmuStatus::BadProgram;
        return res;
    }

    DosProcess process(m);
    uint8_t* const memory = process.memory().segment;
    m.make_psp(memory);
    std::memcpy(memory + COM_START, image, size);
    // DOS pushes a zero word, so that a near return from the top ends at the
    // PSP's int 20h.
    memory[0xFFFE] = memory[0xFFFF] = 0;

    Engine engine;
    TimedTick timed{o.tick, &engine};
    TimeTick tick = o.tick;
    if (tick.fn) {
        tick.fn = &TimedTick::fn;
        tick.ctx = &timed;
    }
    ClockCounter clock(o.clock, tick);
    engine.attach(m);
    engine.set_clock(&clock);
    engine.set_processor(o.clock.cpu);
    process.attach(engine);
    m.set_clock(ClockSource{[](void* c) { return static_cast<ClockCounter*>(c)->clocks(); }, &clock,
                            clock.mhz()});
    engine.set_profile(o.profile);
    engine.set_segments(o.segments);
    engine.set_limits(o.max_instructions, o.max_seconds, o.wall_clock);
    engine.check_access_counting(o.check_access_counting);
    if (!engine.open(process.memory(), res.message) ||
        !engine.set_marks(o.marks, o.mark_count, res.message)) {
        res.status = EmuStatus::Unavailable;
        return res;
    }
    set_dos_registers(engine);
    engine.execute(COM_START);
    if (m.run() == Machine::Run::Going)
        m.fail(format("the program stopped at %s without ending through DOS function 4Ch",
                      engine.where().c_str())
                   .c_str());
    res.instructions = engine.instructions();
    clock.finish();
    process.detach();  // the memory and the clock are gone with the run
    m.stop_clock();
    if (o.profile) o.profile->finish(res.instructions, &clock);
    res.clocks = clock.clocks();
    res.bus_wait_clocks = clock.bus_wait_clocks();
    res.mhz = clock.mhz();
    res.counts_checked = engine.access_counts_checked();
    return res;
}

}  // namespace pc98
