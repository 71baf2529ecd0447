// A user's marked program for the emulator's tests: two marks round a box,
// and (built with NAMED_SEGMENTS) its own names for the segments, one of them
// with quotes, and fewer names than segments.
#include "graphics/graphics.h"
#include "platform/platform.h"

#if defined(NAMED_SEGMENTS)
trace_segment_names("before the box", "the \"box\"");
#endif

int main()
{
    if (set_480_line_mode() != 0) return 2;
    graphics_display_on();
    trace_mark(1);
    fill_box(10, 10, 100, 100, 0x2A, 0);
    trace_mark(2);
    set_400_line_mode();
    return 0;
}
