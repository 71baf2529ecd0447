// A run stopped from outside. SIGINT, SIGTERM and SIGHUP end it at once: the
// temporary files of the outputs removed (the old files stay as they were),
// the summary line on stderr saying so, and the exit code 128 + the signal's
// number (130, 143, 129). SIGPIPE and SIGXFSZ are ignored, so that a reader
// that went away or a file-size limit is a write that fails: an output
// failure, exit 73, with the summary as ever.
#pragma once

#include "../machine/machine.h"

namespace pc98 {

// `m`: the machine whose display the summary shows; `quiet`: no summary.
void catch_stop_signals(const char* tool, const Machine* m, bool quiet);

}  // namespace pc98
