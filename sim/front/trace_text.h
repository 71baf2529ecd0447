// The event trace as text, the same from both runners: one line an event.
#pragma once

#include "../machine/event.h"
#include "output.h"

namespace pc98 {

// One event as a line of text (no newline).
int format_event(const Event& e, char* out, int size);

// Writes each event but marks (the emulator sees none: files stay
// comparable) to an output file, a line each.
class TraceWriter final : public TraceSink {
public:
    explicit TraceWriter(OutputFile& out) : out_(out) {}
    void event(const Event& e) override;

private:
    OutputFile& out_;
};

}  // namespace pc98
