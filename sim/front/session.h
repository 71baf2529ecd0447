// What a run makes of the runners' options: the machine's configuration,
// the console shown as the program writes it, the trace and the digests, the
// PNG at the key wait, the video-memory dump, the summary line and the exit
// code (sim/exit_codes.h says which wins).
#pragma once

#include <stdint.h>

#include <memory>

#include "console.h"
#include "exit_codes.h"
#include "../machine/machine.h"
#include "../machine/observer.h"
#include "options.h"
#include "output.h"
#include "trace_text.h"

namespace pc98 {

class Session {
public:
    Session(const RunOptions& o, const char* tool);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The machine the options ask for, its key wait and console reported to
    // this session.
    MachineConfig machine_config();
    // Opens the trace file and attaches the observer to `m`; false with a
    // message on stderr.
    bool start(Machine& m);
    // Writes the outputs, the digests and the summary; returns the runner's
    // exit code. `extra` is appended to the summary (may be "").
    int finish(Machine& m, const char* extra);

private:
    static void key_wait(void* ctx, const Machine& m);
    static void console_byte(void* ctx, uint8_t b);
    bool write_vram(const Machine& m);
    bool write_screen(char* note, size_t n);

    const RunOptions& o_;
    const char* tool_;
    ConsoleStream console_;
    OutputFile trace_file_;
    std::unique_ptr<TraceWriter> writer_;
    std::unique_ptr<Observer> observer_;
    std::unique_ptr<uint8_t[]> screen_;  // video memory at the key wait
    uint16_t screen_rows_ = 0;
};

}  // namespace pc98
