#include "watch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <thread>

#include "../front/output.h"
#include "record.h"
#include "../front/font.h"
#include "window.h"

namespace pc98 {

namespace {

// The display's refresh: 31.47 kHz over 525 lines in the 480-line mode,
// 24.83 kHz over 440 lines in the 400-line mode.
uint64_t refresh_period_ns(const Display& d) { return d.lines == 480 ? 16683333 : 17720000; }

// `v` with `places` decimals, as %.Nf would write it.
std::string decimals(double v, int places)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(places) << v;
    return s.str();
}

}  // namespace

Watch::Watch(const WatchOptions& o, Palette p, const char* tool) : o_(o), palette_(p), tool_(tool)
{
}

Watch::~Watch()
{
    delete counter_;
    delete rec_;
    delete sheet_;
    delete win_;
    delete screen_;
}

uint64_t Watch::wall_ns() const
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Watch::configure(MachineConfig& c)
{
    if (!active()) return;
    c.add_key_wait(KeyWaitCallback{&Watch::on_key_wait, this});
    c.add_mark(MarkCallback{&Watch::on_mark, this});
}

Watcher::Start Watch::start(Machine& m, const WatchedRun& run)
{
    m_ = &m;
    if (run.clock) pace_ = *run.clock;
    host_clock_ = !run.clock;
    if (!host_clock_) session_ = run.session;
    segment_names_ = run.segment_names;
    if (!active()) return Start::Started;
    screen_ = new Picture;
    font_ = &text_font(tool_);
    if (o_.window) {
        win_ = new Window;
        std::string err;
        if (!win_->open(tool_, err)) {
            std::fprintf(stderr, "%s: --window: %s\n", tool_, err.c_str());
            return Start::NoDisplay;
        }
    }
    if (o_.record) {
        rec_ = new Recorder;
        if (!rec_->open(o_.record, palette_, *font_)) {
            std::fprintf(stderr, "%s: %s\n", tool_, rec_->error());
            return Start::OutputFailed;
        }
        rec_->sample(m.state(), 0);
        next_frame_ns_ = (uint64_t)o_.frame_ms * 1000000;
    }
    if (o_.sheet) sheet_ = new ContactSheet;
    if (host_clock_) count_events();  // the host's time
    wall_start_ns_ = pace_origin_ns_ = wall_ns();
    refresh(true);
    return Start::Started;
}

TimeTick Watch::tick()
{
    if (!active()) return TimeTick{};
    return TimeTick{&Watch::on_tick, this, WATCH_TICK_NS};
}

void Watch::count_events()
{
    ObserverConfig c;
    c.sink = this;
    counter_ = new Observer(c);
    m_->attach(counter_);
    next_tick_ns_ = WATCH_TICK_NS;
}

void Watch::event(const Event& e)
{
    if (e.kind == Ev::Mark) return;
    if (!host_clock_) return;
    const uint64_t ns = m_->time_ns();
    if (ns < next_tick_ns_) return;
    next_tick_ns_ += WATCH_TICK_NS;
    at(ns);
}

void Watch::on_mark(void* ctx, uint16_t)
{
    Watch* w = static_cast<Watch*>(ctx);
    w->marks_++;
    w->phase_ended(w->marks_ - 1);
}

std::string Watch::segment_name(int segment) const
{
    if (segment < (int)segment_names_.size()) return segment_names_[segment];
    return "segment " + std::to_string(segment);
}

void Watch::phase_ended(int segment)
{
    if (sheet_) sheet_->add(m_->state(), *font_, segment_name(segment).c_str());
}

void Watch::at(uint64_t ns)
{
    now_ns_ = ns;
    // Segments that the session's observer cuts (--split-at) end between
    // ticks: the sheet takes them at the next one.
    if (const Observer* ob = session_)
        for (; segments_seen_ + marks_ < ob->segment_count(); segments_seen_++)
            phase_ended(segments_seen_ + marks_);
    if (rec_ && ns >= next_frame_ns_) {
        rec_->sample(m_->state(), ns);  // a failure is reported at the end
        const uint64_t frame = (uint64_t)o_.frame_ms * 1000000;
        next_frame_ns_ = (ns / frame + 1) * frame;
    }
    if (o_.pace && !closed_) {  // a closed window: the rest goes unseen, at full speed
        const uint64_t due = pace_origin_ns_ + ns, wall = wall_ns();
        if (due > wall + 200000) std::this_thread::sleep_for(std::chrono::nanoseconds(due - wall));
    }
    refresh(false);
}

void Watch::refresh(bool force)
{
    if (!win_) return;
    const uint64_t wall = wall_ns();
    if (!force && wall < next_refresh_ns_) return;
    next_refresh_ns_ = wall + refresh_period_ns(m_->display);

    render_screen(m_->state(), *font_, *screen_);
    win_->show(*screen_);

    std::string phase;
    const int segments = session_ ? session_->segment_count() : 0;
    int s = marks_ > segments ? marks_ : segments;
    if (waiting_)
        phase = "waiting for a key (Ctrl-C: break)";
    else if (s) {
        phase = segment_name(s);
    } else {
        phase = m_->keys_read()           ? "after the key"
                : m_->display.graphics_on ? "drawing"
                                          : "start-up";
    }
    const double run_s = (double)now_ns_ / 1e9;
    const uint64_t waiting = waiting_ ? wall - wait_start_ns_ : 0;
    const double wall_s = (double)(wall - wall_start_ns_ - waited_ns_ - waiting) / 1e9;
    const std::string speed = decimals(wall_s > 0 ? run_s / wall_s : 0.0, 2) + "x";
    std::string figures = decimals(run_s, 3) + " s";
    if (host_clock_) {
        figures += " (host: " + std::to_string((unsigned)HOST_EVENTS_PER_US) +
                   " bus events a us), " + speed;
    } else {
        const CpuInfo& cpu = cpu_info(pace_.cpu);
        figures += ", " + speed + " " + cpu.label + " at " +
                   std::to_string(pace_.mhz ? pace_.mhz : cpu.mhz) + " MHz" +
                   (o_.pace ? " (paced)" : "");
    }
    win_->set_title((std::string(tool_) + ": " + phase + ", " + figures).c_str());
    take_input(0);
}

void Watch::take_input(int wait_ms)
{
    if (!win_) return;
    Window::Input in;
    win_->poll(in, wait_ms);
    for (int i = 0; i < in.count; i++) m_->type_key(in.keys[i]);
    if (in.closed) {
        // As a break: typed now, read at the key wait, where DOS's handling
        // ends the program. The rest of the run goes on unseen and unpaced.
        m_->type_key(KEY_BREAK);
        closed_ = true;
        delete win_;
        win_ = nullptr;
    }
}

void Watch::on_key_wait(void* ctx, const Machine& m) { static_cast<Watch*>(ctx)->key_wait(m); }

void Watch::key_wait(const Machine& m)
{
    if (host_clock_) now_ns_ = m_->time_ns();
    if (m.picture_wait(o_.window)) {                 // the picture of --png
        if (rec_) rec_->finish(m.state(), now_ns_);  // a failure is reported at the end
        if (sheet_ && !sheet_->count())
            sheet_->add(m.state(), *font_, "the key wait");  // no phases
    }
    if (!win_) return;
    const uint64_t start = wait_start_ns_ = wall_ns();
    waiting_ = true;
    refresh(true);
    while (win_ && !m.key_waiting()) {
        take_input(50);
        refresh(true);  // shown again: the window may have been covered
    }
    waiting_ = false;
    const uint64_t waited = wall_ns() - start;
    waited_ns_ += waited;
    pace_origin_ns_ += waited;
}

bool Watch::end()
{
    delete win_;
    win_ = nullptr;
    if (sheet_) {
        if (!sheet_->count()) sheet_->add(m_->state(), *font_, "the end");  // no phase, no key wait
        if (!write_output(tool_, o_.sheet, [&](OutputFile& f) { sheet_->write(f); }))
            failed_ = true;
        delete sheet_;
        sheet_ = nullptr;
    }
    if (!rec_) return !failed_;
    if (host_clock_) now_ns_ = m_->time_ns();
    rec_->finish(m_->state(), now_ns_);
    if (*rec_->error()) {
        std::fprintf(stderr, "%s: %s\n", tool_, rec_->error());
        note_ = "GIF failed";
        failed_ = true;
        return false;
    }
    note_ = std::string("GIF ") + o_.record + " (" + std::to_string(rec_->frames()) +
            " frames, the last at " + decimals((double)rec_->last_ns() / 1e9, 3) + " s)";
    return !failed_;  // the sheet's failure, when it had one
}

}  // namespace pc98
