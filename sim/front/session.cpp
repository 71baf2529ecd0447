#include "session.h"

#include <cstdio>
#include <cstring>

#include "font.h"
#include "png.h"

namespace pc98 {

Session::Session(const RunOptions& o, const char* tool)
    : o_(o), tool_(tool), console_(stdout, !o.raw_console && terminal_is_utf8())
{
}

MachineConfig Session::machine_config()
{
    MachineConfig c;
    c.no_extended_graphics = o_.no_extended_graphics;
    c.fail_480 = SwitchFault{o_.fail_480, o_.fail_480_ax};
    c.fail_400 = SwitchFault{o_.fail_400, o_.fail_400_ax};
    // With no key given, one RETURN answers the key wait; the window's
    // keyboard does in its place, after any keys given.
    if (o_.keys.empty() && !o_.watch.window) c.add_key(0x0D);
    for (uint16_t k : o_.keys) c.add_key(k);
    c.start = o_.date;
    c.set_command_line(o_.args.data(), (uint32_t)o_.args.size());
    c.palette = o_.palette;
    c.drive = drive_.get();
    c.add_key_wait(KeyWaitCallback{&Session::key_wait, this});
    c.add_console(ConsoleCallback{&Session::console_byte, this});
    return c;
}

bool Session::open_drive()
{
    if (!o_.dir) return true;
    drive_.reset(new DosDir);
    std::string error;
    if (drive_->open(o_.dir, error)) return true;
    std::fprintf(stderr, "%s: %s\n", tool_, error.c_str());
    return false;
}

bool Session::start(Machine& m)
{
    if (o_.trace) {
        if (!trace_file_.open(o_.trace)) {
            std::fprintf(stderr, "%s: %s\n", tool_, trace_file_.error().c_str());
            return false;
        }
        writer_.reset(new TraceWriter(trace_file_));
    }
    // The clocks' figures are per segment, with or without the digest printed.
    const bool segments = o_.digest || o_.clocks_json;
    if (writer_ || segments) {
        ObserverConfig oc;
        oc.sink = writer_.get();
        oc.digest = segments;
        for (int i = 0; i < o_.split_count; i++) oc.split_at[i] = o_.split_at[i];
        oc.split_count = o_.split_count;
        observer_.reset(new Observer(oc));
        m.attach(observer_.get());
    }
    return true;
}

void Session::key_wait(void* ctx, const Machine& m)
{
    Session* s = static_cast<Session*>(ctx);
    flush_stdout();  // what the program wrote before it waits is on screen
    if (s->screen_ || !m.picture_wait(s->o_.watch.window)) return;
    s->take_screen(m);
}

// The picture draws video memory as packed pixels whatever the mode; outside
// the 256-colour mode a real machine shows its 16-colour planes instead, so
// the run says so rather than show a picture the program would not make.
void Session::take_screen(const Machine& m)
{
    screen_.reset(new Picture);
    render_screen(m.state(), text_font(tool_), *screen_);
    planes_shown_ = m.display.graphics_on && !m.video.colour256;
}

void Session::console_byte(void* ctx, uint8_t b) { static_cast<Session*>(ctx)->console_.put(b); }

bool Session::write_screen(const Machine& m)
{
    if (!o_.png) {
        png_note_ = "no PNG";
        return true;
    }
    const bool at_wait = screen_ != nullptr;
    if (!at_wait) take_screen(m);  // a program that never waited for a key: the screen it left
    if (!write_output(tool_, o_.png, [&](OutputFile& f) {
            write_png(f, PictureView{screen_->px, SCREEN_WIDTH, screen_->rows, screen_->colours});
        })) {
        png_note_ = "PNG failed";
        return false;
    }
    png_note_ = std::string("PNG ") + o_.png + " (" + std::to_string(SCREEN_WIDTH) + "x" +
                std::to_string(screen_->rows) + (at_wait ? ", at the key wait)" : ", at the end)");
    if (planes_shown_)
        png_note_ +=
            "; its graphics shown outside the 256-colour mode, where a real machine shows "
            "the 16-colour planes (enter_256_colour_mode, or port 6Ah: 07h, 21h)";
    return true;
}

bool Session::write_vram(const Machine& m)
{
    return !o_.vram_dump ||
           write_output(tool_, o_.vram_dump, [&](OutputFile& f) { f.write(m.vram, VRAM_SIZE); });
}

void Session::end_run()
{
    if (observer_ && observer_->digesting()) observer_->end_segment();
    console_.finish();
}

bool Session::write_outputs(const Machine& m)
{
    bool ok = write_screen(m);
    ok = write_vram(m) && ok;
    if (o_.trace && !trace_file_.commit()) {
        std::fprintf(stderr, "%s: %s\n", tool_, trace_file_.error().c_str());
        ok = false;
    }
    if (o_.digest) {
        std::printf("digest %016llx events %llu\n", (unsigned long long)observer_->digest(),
                    (unsigned long long)observer_->events());
        for (int i = 0; i < observer_->segment_count(); i++)
            std::printf("segment %d end %llu digest %016llx\n", i,
                        (unsigned long long)observer_->segment(i).end,
                        (unsigned long long)observer_->segment(i).digest);
    }
    return ok;
}

void Session::summary(const Machine& m, const char* extra, bool outputs_ok)
{
    const char* how = m.run() == Machine::Run::Exited   ? "exit"
                      : m.run() == Machine::Run::Broken ? "break at the key wait"
                                                        : "fault";
    if (m.run() != Machine::Run::Exited && m.run() != Machine::Run::Broken)
        std::fprintf(stderr, "%s: fault: %s\n", tool_,
                     m.error()[0] ? m.error() : "the run did not end");
    if (o_.quiet) return;
    const bool open_line = console_.count() && !console_.ends_line();
    std::fprintf(
        stderr, "%s%s: %s %d; text screen %s, %u-line mode, graphics screen %s; %s%s%s%s\n",
        open_line ? "\n" : "", tool_, how, run_exit_code(m), m.display.text_on ? "on" : "off",
        m.display.lines, m.display.graphics_on ? "on" : "off", png_note_.c_str(),
        extra && *extra ? "; " : "", extra ? extra : "",
        outputs_ok ? "" : "; an output failed: exit 73");
}

int run_exit_code(const Machine& m)
{
    switch (m.run()) {
    case Machine::Run::Exited: return m.exit_code();
    case Machine::Run::Broken: return EXIT_BREAK;
    default: return EXIT_FAULT;
    }
}

}  // namespace pc98
