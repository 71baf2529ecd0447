#include "session.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <iconv.h>

namespace pc98 {

namespace {

const char* const USAGE_COMMON =
    "  --png FILE             write the screen at the key wait as a PNG (default\n"
    "                         pc98-screen.png); --no-png writes none\n"
    "  --palette grey|hues    the palette the machine holds, as no program loads\n"
    "                         one: grey (default, index i as (i,i,i)) or hues\n"
    "                         (8 hues of 32 levels)\n"
    "  --no-extended-graphics the work-area byte 045Ch without bit 6\n"
    "  --fail-480 AX          the 480-line switch returns AX (hex)\n"
    "  --fail-400 AX          the 400-line switch returns AX (hex)\n"
    "  --key K                the key read at the key wait: a character, or a\n"
    "                         byte as 0xNN (default 0x0D)\n"
    "  --break                a break (Ctrl-C) at the key wait\n"
    "  --vram FILE            dump the 524288 bytes of video memory at the end\n"
    "  --trace FILE           every bus event, a line each\n"
    "  --digest               print the digest of the trace, whole and by segment\n"
    "  --raw                  console bytes as they are (default: decoded from\n"
    "                         Shift-JIS when the terminal is UTF-8)\n"
    "  --quiet                no summary line\n"
    "  --help                 this text\n";

const char* const USAGE_EMULATOR =
    "  --count                print the number of instructions executed\n"
    "  --split-at N,N,...     end a digest segment after these event counts\n"
    "  --max-instructions N   stop a run that does not end within N (default\n"
    "                         2000000000)\n"
    "  --max-seconds N        stop a run that does not end within N seconds of\n"
    "                         wall-clock time (default 60)\n"
    "  --cpu 386|486|pentium  estimate the run's clocks and seconds on that\n"
    "                         processor (none: one clock an instruction)\n"
    "  --mhz N                its clock rate (default 25, 66 or 90)\n"
    "  --vram-wait N          wait states on each video-memory and bank-register\n"
    "                         access (default 0)\n"
    "  --clocks-json FILE     the estimate per segment and in all, as JSON\n";

bool parse_u16_hex(const char* s, uint16_t& v)
{
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    if (!*s || std::strlen(s) > 4) return false;
    char* end;
    unsigned long n = std::strtoul(s, &end, 16);
    if (*end) return false;
    v = (uint16_t)n;
    return true;
}

bool parse_u64(const char* s, uint64_t& v)
{
    if (!*s || *s == '-') return false;
    char* end;
    errno = 0;
    unsigned long long n = std::strtoull(s, &end, 10);
    if (*end || errno) return false;
    v = n;
    return true;
}

bool parse_key(const char* s, uint16_t& k)
{
    if (s[0] && !s[1]) {
        k = (uint8_t)s[0];
        return true;
    }
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && s[2] && std::strlen(s) <= 4) {
        char* end;
        unsigned long n = std::strtoul(s + 2, &end, 16);
        if (*end) return false;
        k = (uint16_t)n;
        return true;
    }
    return false;
}

int usage_error(const char* tool, const char* fmt, const char* arg)
{
    std::fprintf(stderr, "%s: ", tool);
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\nTry '%s --help'.\n", tool);
    return EXIT_USAGE;
}

}  // namespace

int parse_run_options(int argc, char** argv, bool emulator, RunOptions& o)
{
    const char* tool = emulator ? "pc98emu" : "pc98run";
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            if (emulator)
                std::printf("Usage: %s [OPTION]... PROGRAM.COM\n"
                            "Runs a PC-9821 .COM under a CPU emulator on the simulated machine.\n\n",
                            tool);
            else
                std::printf("Usage: %s [OPTION]...\n"
                            "Runs the demonstration on the simulated PC-9821.\n\n",
                            tool);
            std::fputs(USAGE_COMMON, stdout);
            if (emulator) std::fputs(USAGE_EMULATOR, stdout);
            std::printf("\nExit code: the program's, or 64 bad usage, 65/66 a .COM that cannot be\n"
                        "run, 70 a fault, 73 an output that cannot be written, 130 a break.\n");
            return 0;
        } else if (!std::strcmp(a, "--png")) {
            if (!value(v) || !*v) return usage_error(tool, "--png needs a file name%s", "");
            o.png = v;
        } else if (!std::strcmp(a, "--no-png")) {
            o.png = nullptr;
        } else if (!std::strcmp(a, "--palette")) {
            if (!value(v)) return usage_error(tool, "--palette needs grey or hues%s", "");
            if (!std::strcmp(v, "grey") || !std::strcmp(v, "gray"))
                o.palette = Palette::Grey;
            else if (!std::strcmp(v, "hues"))
                o.palette = Palette::Hues;
            else
                return usage_error(tool, "unknown palette '%s' (grey or hues)", v);
        } else if (!std::strcmp(a, "--no-extended-graphics")) {
            o.no_extended_graphics = true;
        } else if (!std::strcmp(a, "--fail-480") || !std::strcmp(a, "--fail-400")) {
            uint16_t ax;
            if (!value(v) || !parse_u16_hex(v, ax))
                return usage_error(tool, "%s needs AX as up to four hex digits", a);
            if (!std::strcmp(a, "--fail-480")) {
                o.fail_480 = true;
                o.fail_480_ax = ax;
            } else {
                o.fail_400 = true;
                o.fail_400_ax = ax;
            }
        } else if (!std::strcmp(a, "--key")) {
            if (!value(v) || !parse_key(v, o.key))
                return usage_error(tool, "--key needs one character or 0xNN%s", "");
        } else if (!std::strcmp(a, "--break")) {
            o.key = KEY_BREAK;
        } else if (!std::strcmp(a, "--vram")) {
            if (!value(v) || !*v) return usage_error(tool, "--vram needs a file name%s", "");
            o.vram_dump = v;
        } else if (!std::strcmp(a, "--trace")) {
            if (!value(v) || !*v) return usage_error(tool, "--trace needs a file name%s", "");
            o.trace = v;
        } else if (!std::strcmp(a, "--digest")) {
            o.digest = true;
        } else if (!std::strcmp(a, "--raw")) {
            o.raw_console = true;
        } else if (!std::strcmp(a, "--quiet")) {
            o.quiet = true;
        } else if (emulator && !std::strcmp(a, "--count")) {
            o.count_instructions = true;
        } else if (emulator && !std::strcmp(a, "--max-instructions")) {
            if (!value(v) || !parse_u64(v, o.max_instructions) || !o.max_instructions)
                return usage_error(tool, "--max-instructions needs a positive number%s", "");
        } else if (emulator && !std::strcmp(a, "--max-seconds")) {
            uint64_t n = 0;
            if (!value(v) || !parse_u64(v, n) || !n || n > 1000000)
                return usage_error(tool, "--max-seconds needs a number from 1 to 1000000%s", "");
            o.max_seconds = (unsigned)n;
        } else if (emulator && !std::strcmp(a, "--cpu")) {
            const CpuInfo* c = value(v) ? cpu_by_name(v) : nullptr;
            if (!c) return usage_error(tool, "--cpu needs 386, 486, pentium or none%s", "");
            o.clock.cpu = c->cpu;
        } else if (emulator && (!std::strcmp(a, "--mhz") || !std::strcmp(a, "--vram-wait"))) {
            const bool mhz = !std::strcmp(a, "--mhz");
            uint64_t n;
            if (!value(v) || !parse_u64(v, n) || n > 1000 || (mhz && !n))
                return usage_error(tool, mhz ? "%s needs a rate from 1 to 1000"
                                             : "%s needs a number from 0 to 1000", a);
            (mhz ? o.clock.mhz : o.clock.vram_wait) = (unsigned)n;
        } else if (emulator && !std::strcmp(a, "--clocks-json")) {
            if (!value(v) || !*v) return usage_error(tool, "--clocks-json needs a file name%s", "");
            o.clocks_json = v;
        } else if (emulator && !std::strcmp(a, "--split-at")) {
            if (!value(v)) return usage_error(tool, "--split-at needs N,N,...%s", "");
            o.split_count = 0;
            char buf[512];
            std::snprintf(buf, sizeof buf, "%s", v);
            for (char* t = std::strtok(buf, ","); t; t = std::strtok(nullptr, ",")) {
                if (o.split_count >= MAX_SEGMENTS ||
                    !parse_u64(t, o.split_at[o.split_count]))
                    return usage_error(tool, "bad --split-at list '%s'", v);
                o.split_count++;
            }
            o.digest = true;
        } else if (a[0] == '-' && a[1]) {
            return usage_error(tool, "unknown option '%s'", a);
        } else if (emulator && !o.program) {
            o.program = a;
        } else {
            return usage_error(tool, "unexpected argument '%s'", a);
        }
    }
    if (emulator && !o.program) return usage_error(tool, "no program given%s", "");
    return -1;
}

int format_event(const Event& e, char* out, int size)
{
    switch (e.kind) {
    case Ev::VramWrite:
    case Ev::VramRead:
        return std::snprintf(out, size, "vram-%s w%u pos=%04X A=%04X B=%04X at=%05X %0*X",
                             e.kind == Ev::VramWrite ? "write" : "read", e.width, e.pos, e.bank_a,
                             e.bank_b, e.linear, e.width * 2, e.value);
    case Ev::BankWrite:
    case Ev::BankRead:
        return std::snprintf(out, size, "bank-%s w%u E000:%04X %0*X",
                             e.kind == Ev::BankWrite ? "write" : "read", e.width, e.pos,
                             e.width * 2, e.value);
    case Ev::WorkWrite:
    case Ev::WorkRead:
        return std::snprintf(out, size, "work-%s 0000:%04X %02X",
                             e.kind == Ev::WorkWrite ? "write" : "read", e.pos, e.value);
    case Ev::PortOut:
        return std::snprintf(out, size, "out %02Xh %02X", e.pos, e.value);
    case Ev::Int:
        return std::snprintf(out, size, "int %02Xh ax=%04X bx=%04X dx=%04X -> ax=%04X", e.pos,
                             e.a, e.b, e.d, e.value);
    case Ev::Mark:
        return std::snprintf(out, size, "mark %u", e.pos);
    }
    return std::snprintf(out, size, "?");
}

class TraceWriter final : public TraceSink {
public:
    explicit TraceWriter(std::FILE* f) : f_(f) {}
    void event(const Event& e) override
    {
        if (e.kind == Ev::Mark) return;  // the emulator sees none: keep files comparable
        char line[128];
        format_event(e, line, sizeof line);
        std::fputs(line, f_);
        std::fputc('\n', f_);
    }

private:
    std::FILE* f_;
};

Session::Session(const RunOptions& o, const char* tool) : o_(o), tool_(tool) {}

Session::~Session()
{
    delete observer_;
    delete writer_;
    if (trace_) std::fclose(trace_);
    delete[] snapshot_;
}

MachineConfig Session::machine_config()
{
    MachineConfig c;
    c.no_extended_graphics = o_.no_extended_graphics;
    c.fail_480 = SwitchFault{o_.fail_480, o_.fail_480_ax};
    c.fail_400 = SwitchFault{o_.fail_400, o_.fail_400_ax};
    c.add_key(o_.key);
    c.on_key_wait = KeyWaitCallback{&Session::key_wait, this};
    return c;
}

bool Session::start(Machine& m)
{
    if (o_.trace) {
        trace_ = std::fopen(o_.trace, "w");
        if (!trace_) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", tool_, o_.trace, std::strerror(errno));
            return false;
        }
        writer_ = new TraceWriter(trace_);
    }
    if (writer_ || o_.digest) {
        ObserverConfig oc;
        oc.sink = writer_;
        oc.digest = o_.digest;
        for (int i = 0; i < o_.split_count; i++) oc.split_at[i] = o_.split_at[i];
        oc.split_count = o_.split_count;
        observer_ = new Observer(oc);
        m.attach(observer_);
    }
    return true;
}

void Session::key_wait(void* ctx, const Machine& m)
{
    Session* s = static_cast<Session*>(ctx);
    if (s->snapshot_) return;  // the first wait is the picture
    s->snapshot_ = new uint8_t[VRAM_SIZE];
    std::memcpy(s->snapshot_, m.vram, VRAM_SIZE);
    s->snapshot_rows_ = m.display.lines;
}

namespace {

bool terminal_is_utf8()
{
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    return cs && (!std::strcmp(cs, "UTF-8") || !std::strcmp(cs, "utf8"));
}

void print_console(const uint8_t* bytes, uint32_t n, bool raw)
{
    if (!n) return;
    if (!raw && terminal_is_utf8()) {
        iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
        if (cd != (iconv_t)-1) {
            std::vector<char> out(n * 4 + 16);
            char* in = (char*)bytes;
            size_t in_left = n, out_left = out.size();
            char* o = out.data();
            size_t r = iconv(cd, &in, &in_left, &o, &out_left);
            iconv_close(cd);
            if (r != (size_t)-1) {
                std::fwrite(out.data(), 1, out.size() - out_left, stdout);
                std::fflush(stdout);
                return;
            }
        }
    }
    std::fwrite(bytes, 1, n, stdout);
    std::fflush(stdout);
}

}  // namespace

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
    if (observer_ && observer_->digesting()) observer_->end_segment();

    print_console(m.console(), m.console_kept(), o_.raw_console);

    char png_note[600] = "no PNG";
    if (o_.png && snapshot_) {
        char err[512];
        if (!write_png(o_.png, snapshot_, snapshot_rows_, o_.palette, err, sizeof err)) {
            std::fprintf(stderr, "%s: %s\n", tool_, err);
            if (code < EXIT_USAGE) code = EXIT_OUTPUT;
            std::snprintf(png_note, sizeof png_note, "PNG failed");
        } else {
            std::snprintf(png_note, sizeof png_note, "PNG %s (%ux%u, at the key wait)", o_.png,
                          640u, snapshot_rows_);
        }
    } else if (o_.png) {
        std::snprintf(png_note, sizeof png_note, "no PNG (no key wait)");
    }
    if (o_.vram_dump) {
        std::FILE* f = std::fopen(o_.vram_dump, "wb");
        if (!f || std::fwrite(m.vram, 1, VRAM_SIZE, f) != VRAM_SIZE || std::fclose(f) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", tool_, o_.vram_dump);
            if (code < EXIT_USAGE) code = EXIT_OUTPUT;
        }
    }
    if (trace_) std::fflush(trace_);

    if (o_.digest) {
        std::printf("digest %016llx events %llu\n", (unsigned long long)observer_->digest(),
                    (unsigned long long)observer_->events());
        for (int i = 0; i < observer_->segment_count(); i++)
            std::printf("segment %d end %llu digest %016llx\n", i,
                        (unsigned long long)observer_->segment(i).end,
                        (unsigned long long)observer_->segment(i).digest);
    }
    if (fault[0]) std::fprintf(stderr, "%s: fault: %s\n", tool_, fault);
    if (!o_.quiet) {
        const uint32_t n = m.console_kept();
        const bool lf = n && m.console()[n - 1] == '\n';
        std::fprintf(stderr, "%s%s: %s %d; text screen %s, %u-line mode, graphics screen %s; %s%s%s\n",
                     n && !lf ? "\n" : "", tool_, how,
                     m.run() == Machine::Run::Exited ? m.exit_code() : code,
                     m.display.text_on ? "on" : "off", m.display.lines,
                     m.display.graphics_on ? "on" : "off", png_note, extra && *extra ? "; " : "",
                     extra ? extra : "");
    }
    return code;
}

}  // namespace pc98
