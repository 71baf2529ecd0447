// The clock model's figures as the runner prints them: a phrase for the
// summary line, a line per digest segment, and a JSON file for benchmarks.
#pragma once

#include <stddef.h>

#include <cstdio>
#include <string>

#include "emu.h"

namespace pc98 {

// "4 wait states", and ", 1 on main memory" when main memory has any.
std::string wait_states_text(const ClockConfig& c);

// "486DX2-66, 4 wait states: 285012345 clocks, 4.318 s"
std::string clock_summary(const EmuResult& r, const ClockConfig& c);

// One line per digest segment of the finished run: instructions, clocks, seconds.
void print_segment_clocks(const EmuResult& r, const Observer& o);

// {"cpu": ..., "mhz": ..., "vram_wait": ..., "ram_wait": ..., "instructions": ..., "clocks": ...,
//  "seconds": ..., "segments": [{"instructions": ..., "clocks": ..., "seconds": ...}]}
// To `f` (the runner checks its writes). `o`: the run's segments, if observed.
void write_clocks_json(std::FILE* f, const EmuResult& r, const ClockConfig& c, const Observer* o);

}  // namespace pc98
