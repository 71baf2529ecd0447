// The names of the demonstration's segments, in order: segment i ends at the
// mark numbered i + 1 (demo.h), the last one at the run's end. The window's
// title, the contact sheet and the benchmarks name them so.
#pragma once

inline constexpr const char* const DEMO_SEGMENT_NAMES[] = {
    "start-up",        "page clear",        "phase 1: boxes",   "phase 2: lines",
    "phase 3: pixels", "phase 4: outlines", "key wait and end",
};
inline constexpr int DEMO_SEGMENT_COUNT = sizeof DEMO_SEGMENT_NAMES / sizeof DEMO_SEGMENT_NAMES[0];
