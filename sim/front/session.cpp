#include "session.h"

#include <cstdio>
#include <cstring>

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
    c.add_key(o_.key);
    c.on_key_wait = KeyWaitCallback{&Session::key_wait, this};
    c.on_console = ConsoleCallback{&Session::console_byte, this};
    return c;
}

bool Session::start(Machine& m)
{
    if (o_.trace) {
        char err[600];
        if (!trace_file_.open(o_.trace, err, sizeof err)) {
            std::fprintf(stderr, "%s: %s\n", tool_, err);
            return false;
        }
        writer_.reset(new TraceWriter(trace_file_));
    }
    if (writer_ || o_.digest) {
        ObserverConfig oc;
        oc.sink = writer_.get();
        oc.digest = o_.digest;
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
    std::fflush(stdout);     // what the program wrote before it waits is on screen
    if (s->screen_) return;  // the first wait is the picture
    s->screen_.reset(new uint8_t[VRAM_SIZE]);
    std::memcpy(s->screen_.get(), m.vram, VRAM_SIZE);
    s->screen_rows_ = m.display.lines;
}

void Session::console_byte(void* ctx, uint8_t b) { static_cast<Session*>(ctx)->console_.put(b); }

bool Session::write_screen(char* note, size_t n)
{
    if (!o_.png) {
        std::snprintf(note, n, "no PNG");
        return true;
    }
    if (!screen_) {
        std::snprintf(note, n, "no PNG (no key wait)");
        return true;
    }
    OutputFile f;
    char err[600];
    bool ok = f.open(o_.png, err, sizeof err);
    if (ok && !write_png(f, screen_.get(), screen_rows_, o_.palette) && !f.failed()) {
        std::snprintf(err, sizeof err, "cannot encode %s", o_.png);
        ok = false;
    }
    if (ok) ok = f.commit(err, sizeof err);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", tool_, err);
        std::snprintf(note, n, "PNG failed");
        return false;
    }
    std::snprintf(note, n, "PNG %s (%ux%u, at the key wait)", o_.png, 640u, screen_rows_);
    return true;
}

bool Session::write_vram(const Machine& m)
{
    if (!o_.vram_dump) return true;
    OutputFile f;
    char err[600];
    const bool ok = f.open(o_.vram_dump, err, sizeof err) && f.write(m.vram, VRAM_SIZE) &&
                    f.commit(err, sizeof err);
    if (!ok) {
        if (f.failed()) f.commit(err, sizeof err);  // the message of the failed write
        std::fprintf(stderr, "%s: %s\n", tool_, err);
    }
    return ok;
}

int Session::finish(Machine& m, const char* extra)
{
    int code;
    const char* how;
    char fault[200] = "";
    switch (m.run()) {
    case Machine::Run::Exited:
        code = m.exit_code();
        how = "exit";
        break;
    case Machine::Run::Broken:
        code = EXIT_BREAK;
        how = "break at the key wait";
        break;
    default:
        code = EXIT_FAULT;
        how = "fault";
        std::snprintf(fault, sizeof fault, "%s", m.error()[0] ? m.error() : "the run did not end");
        break;
    }
    const int run_code = code;
    if (observer_ && observer_->digesting()) observer_->end_segment();
    console_.finish();

    char png_note[700];
    bool outputs_ok = write_screen(png_note, sizeof png_note);
    outputs_ok = write_vram(m) && outputs_ok;
    if (o_.trace) {
        char err[600];
        if (!trace_file_.commit(err, sizeof err)) {
            std::fprintf(stderr, "%s: %s\n", tool_, err);
            outputs_ok = false;
        }
    }
    if (o_.digest) {
        std::printf("digest %016llx events %llu\n", (unsigned long long)observer_->digest(),
                    (unsigned long long)observer_->events());
        for (int i = 0; i < observer_->segment_count(); i++)
            std::printf("segment %d end %llu digest %016llx\n", i,
                        (unsigned long long)observer_->segment(i).end,
                        (unsigned long long)observer_->segment(i).digest);
    }
    outputs_ok = check_stdout(tool_) && outputs_ok;
    if (!outputs_ok) code = EXIT_OUTPUT;

    if (fault[0]) std::fprintf(stderr, "%s: fault: %s\n", tool_, fault);
    if (!o_.quiet) {
        const bool open_line = console_.count() && !console_.ends_line();
        std::fprintf(stderr,
                     "%s%s: %s %d; text screen %s, %u-line mode, graphics screen %s; %s%s%s%s\n",
                     open_line ? "\n" : "", tool_, how, run_code, m.display.text_on ? "on" : "off",
                     m.display.lines, m.display.graphics_on ? "on" : "off", png_note,
                     extra && *extra ? "; " : "", extra ? extra : "",
                     outputs_ok ? "" : "; an output failed: exit 73");
    }
    return code;
}

}  // namespace pc98
