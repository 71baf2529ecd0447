// The demonstration's own operations: console, keyboard, text screen, and the
// drawing phases with their pen and random generator.
#pragma once

#include <stdint.h>

// Text screen display stop/start: CRT BIOS int 18h AH=0Dh / AH=0Ch.
void text_display_off();
void text_display_on();
// Writes a NUL-terminated byte string through DOS function 06h, byte by byte,
// unchanged; returns 0 when the NUL is reached.
uint16_t console_write(const char* text);
// One character from the console without echo (DOS function 08h), which
// honours a break with DOS's own handling.
uint16_t wait_key();

// 0..32767 from a linear congruential generator that starts at 1.
uint16_t random_next();
// Line from the pen to (x, y) on page 0; the pen then stands at (x, y).
void line_to(int16_t x, int16_t y, int16_t colour);
// 30000 boxes, 30000 connected lines, 640 x 480 random pixels, 30000 outlines.
void run_drawing_phases();

// Where the trace's segments end: the host build marks its trace there, the
// DOS build leaves a label there (no instruction) that the emulator marks its
// trace at. The segments' names are in phase_names.h, and in the DOS build's ELF.
enum : uint16_t {
    MARK_START_UP = 1,
    MARK_PAGE_CLEAR,
    MARK_BOXES,
    MARK_LINES,
    MARK_PIXELS,
    MARK_OUTLINES,
};
