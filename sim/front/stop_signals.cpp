#include "stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "output.h"

namespace pc98 {

namespace {

const char* stop_tool = "";
const Machine* volatile stop_machine = nullptr;
volatile bool stop_quiet = false;

// The summary line, made with nothing but what a signal handler may call.
struct Line {
    char text[300];
    size_t n = 0;
    void add(const char* s)
    {
        while (*s && n < sizeof text) text[n++] = *s++;
    }
    void add(unsigned v)
    {
        char digits[12];
        int k = 0;
        do digits[k++] = (char)('0' + v % 10);
        while ((v /= 10) && k < 12);
        while (k && n < sizeof text) text[n++] = digits[--k];
    }
};

void stopped(int signal)
{
    remove_temporary_outputs();
    const unsigned code = 128u + (unsigned)signal;
    if (!stop_quiet) {
        Line l;
        l.add("\n");
        l.add(stop_tool);
        l.add(": ");
        l.add(signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        l.add(" ");
        l.add(code);
        if (const Machine* m = stop_machine) {
            l.add("; text screen ");
            l.add(m->display.text_on ? "on" : "off");
            l.add(", ");
            l.add((unsigned)m->display.lines);
            l.add("-line mode, graphics screen ");
            l.add(m->display.graphics_on ? "on" : "off");
        }
        l.add("; the run stopped, its outputs not written (the old files as they were)\n");
        if (write(STDERR_FILENO, l.text, l.n) < 0) {
            // Nothing is left to tell.
        }
    }
    _exit((int)code);
}

}  // namespace

void catch_stop_signals(const char* tool, const Machine* m, bool quiet)
{
    stop_tool = tool;
    stop_machine = m;
    stop_quiet = quiet;
    struct sigaction a;
    std::memset(&a, 0, sizeof a);
    a.sa_handler = stopped;
    sigemptyset(&a.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&a.sa_mask, s);  // one stop at a time
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &a, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace pc98
