// What both runners share: their options, and what they make of a run (the
// console text, the PNG at the key wait, the video-memory dump, the event
// trace and digests, the summary line and the exit code).
#pragma once

#include <stdint.h>

#include <cstdio>

#include "emu/clock.h"
#include "machine.h"
#include "observer.h"
#include "png.h"

namespace pc98 {

// Exit codes of the runners beside the program's own 0..255.
enum : int {
    EXIT_USAGE = 64,       // bad command line
    EXIT_BAD_PROGRAM = 65, // the .COM is empty or larger than a .COM may be
    EXIT_NO_PROGRAM = 66,  // the .COM is missing or unreadable
    EXIT_FAULT = 70,       // the program did what the machine does not allow
    EXIT_OUTPUT = 73,      // an output file could not be written
    EXIT_BREAK = 130,      // ended by a break at the key wait (DOS's handling)
};

struct RunOptions {
    const char* png = "pc98-screen.png";  // nullptr: none
    Palette palette = Palette::Grey;
    bool no_extended_graphics = false;
    bool fail_480 = false;
    uint16_t fail_480_ax = 0;
    bool fail_400 = false;
    uint16_t fail_400_ax = 0;
    uint16_t key = 0x0D;  // or KEY_BREAK
    const char* vram_dump = nullptr;
    const char* trace = nullptr;
    bool digest = false;
    bool raw_console = false;
    bool quiet = false;  // no summary line
    // The emulator runner's own.
    const char* program = nullptr;
    bool count_instructions = false;
    uint64_t split_at[MAX_SEGMENTS] = {};
    int split_count = 0;
    uint64_t max_instructions = 2000000000ull;
    unsigned max_seconds = 60;          // of wall-clock time
    ClockConfig clock;                  // --cpu, --mhz, --vram-wait
    const char* clocks_json = nullptr;  // the estimated clocks, per segment
};

// Parses argv into `o`. Returns -1 to go on, or an exit code: 0 after
// --help, EXIT_USAGE after a message on stderr. `emulator` admits the
// emulator runner's options and its .COM argument.
int parse_run_options(int argc, char** argv, bool emulator, RunOptions& o);

// What a run makes of the options: the machine's configuration, the trace
// file and the observer, the key-wait snapshot, and the report at the end.
class Session {
public:
    Session(const RunOptions& o, const char* tool);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The machine the options ask for, its key wait reported to this session.
    MachineConfig machine_config();
    // Opens the trace file and attaches the observer to `m`; false with a
    // message on stderr.
    bool start(Machine& m);
    // Writes the outputs, prints the console text and the summary; returns
    // the runner's exit code. `extra` is appended to the summary (may be "").
    int finish(Machine& m, const char* extra);

private:
    static void key_wait(void* ctx, const Machine& m);

    const RunOptions& o_;
    const char* tool_;
    std::FILE* trace_ = nullptr;
    class TraceWriter* writer_ = nullptr;
    Observer* observer_ = nullptr;
    uint8_t* snapshot_ = nullptr;  // video memory at the key wait
    uint16_t snapshot_rows_ = 0;
};

// One event as a line of text, the same from both runners (no newline).
int format_event(const Event& e, char* out, int size);

}  // namespace pc98
