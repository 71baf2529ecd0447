// The demonstration: check the hardware, take the display to the 480-line
// graphics screen, draw, wait for a key, and put the display back.
#include "demo.h"
#include "messages.h"
#include "phase_names.h"

#include "../graphics/graphics.h"
#include "../platform/platform.h"

trace_segment_names(DEMO_SEGMENT_NAME_LIST);

int main()
{
    if (has_extended_graphics() == 0) {
        console_write(MSG_NO_EXTENDED_GRAPHICS);
        return 1;
    }
    text_display_off();
    if (set_480_line_mode() != 0) {
        text_display_on();
        console_write(MSG_480_LINE_FAILED);
        return 2;
    }
    graphics_display_on();
    trace_mark(MARK_START_UP);
    clear_pages(0, 2);
    trace_mark(MARK_PAGE_CLEAR);
    run_drawing_phases();
    wait_key();
    if (set_400_line_mode() != 0) {
        text_display_on();
        console_write(MSG_400_LINE_FAILED);
        return 3;
    }
    text_display_on();
    return 0;
}
