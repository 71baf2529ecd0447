// The four drawing phases, their random generator and the pen.
#include "demo.h"

#include "../graphics/graphics.h"
#include "../platform/platform.h"
#if defined(PC98_DOS)
#include "../platform/dos/random_figures.h"
#include "../platform/dos/random_pixels.h"
#endif

static uint32_t random_state = 1;
static int16_t pen_x, pen_y;

// One step of the generator on a copy of its state: the phases keep the
// state in a register and put it back when they end, as nothing else reads
// it while they run.
static inline uint16_t random_step(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return (uint16_t)((state >> 16) & 0x7FFF);
}

uint16_t random_next() { return random_step(random_state); }

// Each value reduced by the signed 16-bit remainder, right after it is drawn.
// The value is 0..32767 and n positive, so the unsigned remainder is the
// same. n is read from memory the compiler cannot see through: with a known
// divisor it multiplies by the reciprocal, a 32-bit mul that costs more than
// a 16-bit div on the 386 and the 486 (486: about 42 clocks against 24).
static inline int16_t random_below(uint32_t& state, const volatile uint16_t& n)
{
    return (int16_t)(random_step(state) % n);
}
static inline int16_t random_colour(uint32_t& state)
{
    return (int16_t)(random_step(state) & 0xFF);  // the remainder by 256
}

void line_to(int16_t x, int16_t y, int16_t colour)
{
    draw_line((uint16_t)pen_x, (uint16_t)pen_y, (uint16_t)x, (uint16_t)y, (uint16_t)colour, 0);
    pen_x = x;
    pen_y = y;
}

enum : int16_t { WIDTH = 640, HEIGHT = 480, SIDE = 32, FIGURES = 30000 };
// The ranges of the corners and of the line's ends (random_below).
static const volatile uint16_t CORNER_X = WIDTH - SIDE, CORNER_Y = HEIGHT - SIDE;
static const volatile uint16_t END_X = WIDTH, END_Y = HEIGHT;

// Boxes and outlines alike: 32 x 32, corner x, y and colour drawn in that
// order, the far corner at most (638, 478).
typedef GFX_CALL void Square(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour,
                             uint16_t page);
// `mark`, unless 0, at the first square: the end of the phase before.
static inline __attribute__((always_inline)) void random_squares(uint32_t& state, Square* draw,
                                                                 uint16_t mark)
{
    for (int16_t i = 0; i < FIGURES; i++) {
        if (mark) trace_mark_first(mark, i == 0);
        int16_t x = random_below(state, CORNER_X);
        int16_t y = random_below(state, CORNER_Y);
        int16_t c = random_colour(state);
        draw((uint16_t)x, (uint16_t)y, (uint16_t)(x + SIDE - 1), (uint16_t)(y + SIDE - 1),
             (uint16_t)c, 0);
    }
}

void run_drawing_phases()
{
    uint32_t state = random_state;
#if defined(PF_HAVE_RANDOM_FIGURES)
    random_squares<fill_box, SIDE, 0, WIDTH - SIDE, HEIGHT - SIDE>(state, FIGURES);
#else
    random_squares(state, fill_box, 0);
#endif
    trace_mark(MARK_BOXES);

#if defined(PF_HAVE_RANDOM_FIGURES)
    random_lines<WIDTH, HEIGHT>(state, pen_x, pen_y, FIGURES);
#else
    for (int16_t i = 0; i < FIGURES; i++) {
        int16_t x = random_below(state, END_X);
        int16_t y = random_below(state, END_Y);
        int16_t c = random_colour(state);
        line_to(x, y, c);
    }
#endif
    trace_mark(MARK_LINES);

#if defined(PF_HAVE_RANDOM_PIXELS)
    static_assert(WIDTH % 8 == 0, "eight pixels an iteration");
    random_pixels(state, WIDTH, HEIGHT);
#else
    for (int16_t y = 0; y < HEIGHT; y++)
#pragma GCC unroll 8  // the loop's own count and test are most of what a pixel costs here
        for (int16_t x = 0; x < WIDTH; x++)
            put_pixel((uint16_t)x, (uint16_t)y, (uint16_t)random_colour(state), 0);
#endif
#if defined(PF_HAVE_RANDOM_FIGURES)
    random_squares<draw_box, SIDE, MARK_PIXELS, WIDTH - SIDE, HEIGHT - SIDE>(state, FIGURES);
#else
    random_squares(state, draw_box, MARK_PIXELS);
#endif
    random_state = state;
    trace_mark(MARK_OUTLINES);
}
