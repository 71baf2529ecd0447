// The names of the demonstration's segments, in order: segment i ends at the
// mark numbered i + 1 (demo.h), the last one at the run's end. The DOS build
// records them in its ELF (main.cpp), where the emulator reads them; the host
// build's runner and the benchmarks name the segments from the array.
#pragma once

#define DEMO_SEGMENT_NAME_LIST                                                       \
    "start-up", "page clear", "phase 1: boxes", "phase 2: lines", "phase 3: pixels", \
        "phase 4: outlines", "key wait and end"

inline constexpr const char* const DEMO_SEGMENT_NAMES[] = {DEMO_SEGMENT_NAME_LIST};
inline constexpr int DEMO_SEGMENT_COUNT = sizeof DEMO_SEGMENT_NAMES / sizeof DEMO_SEGMENT_NAMES[0];
