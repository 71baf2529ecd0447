// The figure phases (boxes, lines, outlines) as loops of inline assembly, the
// DOS build's random_squares and random_lines (../phase_loops.h): the
// compiler's loops would hold each value drawn in a 32-bit register, an
// operand-size prefix (a clock on the 486) on most of what a figure costs
// besides the generator's steps, the two remainders and the call.
#pragma once

#include <stdint.h>

#include "../../graphics/graphics.h"
#include "../../platform/platform.h"
#include "random_step.h"
#include "remainders.h"

// A value's remainder by the divisor of `tbl`, from the value in DX into DX,
// EDX's high half undefined (it is pushed as a whole slot, of which the
// routine reads the low half). The value is bits 16 to 30 of the state,
// which one shld brings into DX (RANDOM_VALUE): its bits from K up index the
// table through the 16-bit register `idx` (twice the index: the value shifted
// by K - 1, bit 31 of the state and the low bit masked off), and its low K
// bits are added: no operand-size prefix and no 32-bit index (a 67h prefix),
// a clock each on the 486. In three parts, so that they fill the next
// step's free slots (RANDOM_STEP_REDUCING).
#define RANDOM_REDUCE_1(tbl, idx)        \
    "movw %%dx, " idx "\n\t"             \
    "shrw $%c[" tbl "_k]-1, " idx "\n\t" \
    "andw $(1<<%c[" tbl "_k])-1, %%dx\n\t"
#define RANDOM_REDUCE_2(tbl, idx) "andw $(0x7FFF>>%c[" tbl "_k])<<1, " idx "\n\t"
#define RANDOM_REDUCE_3(tbl, idx) "addw %c[" tbl "](" idx "), %%dx\n\t"
// The next value in DX: a step (RANDOM_STEP_WITH, EDX its scratch; `a` and
// `b` touch none of EAX, EBX and EDX) and the shld.
#define RANDOM_VALUE(a, b) RANDOM_STEP_WITH("%%edx", a, b) "shldl $16, %%ebx, %%edx\n\t"
// The next step (scratch `t`, not EDX) with the remainder of the value in DX
// in its free slots.
#define RANDOM_STEP_REDUCING(t, tbl, idx)                                       \
    RANDOM_STEP_FILLED(t, RANDOM_REDUCE_1(tbl, idx), RANDOM_REDUCE_2(tbl, idx), \
                       RANDOM_REDUCE_3(tbl, idx), "")
// A remainder table as the operands that RANDOM_REDUCE_*(name) read.
#define REMAINDER_OPERANDS(name, tbl) [name] "i"((tbl).high), [name##_k] "i"((tbl).K)
// The next colour, 0 to 255, in AX (EAX's high half undefined, as above),
// by `step`.
#define RANDOM_COLOUR(step)            \
    step "shldl $16, %%ebx, %%eax\n\t" \
         "movb $0, %%ah\n\t"

// The body of one square: corner x below RangeX, y below RangeY, the
// colour, then draw(x, y, x + side - 1, y + side - 1, colour, 0).
// clang-format off
#define SQUARE_BODY                                                                          \
    RANDOM_VALUE("pushl $0\n\t", "") /* the page's slot */                                  \
    RANDOM_STEP_REDUCING("%%ecx", "rx", "%%si")                                              \
    "movw %%dx, %%si\n\t" /* x */                                                            \
    "shldl $16, %%ebx, %%edx\n\t"                                                            \
    RANDOM_STEP_REDUCING("%%ecx", "ry", "%%di")                                              \
    "movw %%dx, %%di\n\t" /* y */                                                            \
    RANDOM_COLOUR("")                                                                        \
    "leaw %c[far](%%si), %%cx\n\t" /* far x */                                              \
    "addw %[far], %%di\n\t" /* far y */                                                      \
    "pushl %%eax\n\t"                                                                        \
    "pushl %%edi\n\t"                                                                        \
    "movw %%si, %%ax\n\t"                                                                    \
    "leaw -%c[far](%%di), %%dx\n\t" /* the corner's y again */                               \
    "calll %c[fn]\n\t"                                                                       \
    "decw %[n]\n\t"                                                                          \
    "jnz 1b"
// clang-format on

template <Square* Draw, uint16_t Side, uint16_t Mark, uint16_t RangeX, uint16_t RangeY>
PF_INLINE void random_squares(uint32_t& state, uint16_t count)
{
    uint32_t s = state;
    uint16_t x, y;
    register uint16_t n asm("bp") = count;  // a register the call keeps, not a stack slot
    // The mark's label at the loop's top, unless Mark is 0: no byte either way.
    asm volatile(".if %c[mark]\n" PF_MARK_LABEL("mark") ".endif\n1:\n\t" SQUARE_BODY
                 : "+b"(s), [n] "+r"(n), "=&S"(x), "=&D"(y)
                 : REMAINDER_OPERANDS(rx, remainders<RangeX>),
                   REMAINDER_OPERANDS(ry, remainders<RangeY>), [far] "i"(Side - 1), [fn] "i"(Draw),
                   [mark] "i"(Mark), RANDOM_STEP_OPERANDS
                 : "eax", "ecx", "edx", "memory", "cc");
    state = s;
}

// The lines' loop: the count in EBP's high half (less one, down to a borrow),
// so that BP is free to index the tables, and BP then holds the end's y,
// pushed with the count as the whole slot.
template <uint16_t RangeX, uint16_t RangeY>
PF_INLINE void random_lines(uint32_t& state, int16_t& pen_x, int16_t& pen_y, uint16_t count)
{
    uint32_t s = state;
    uint16_t px = (uint16_t)pen_x, py = (uint16_t)pen_y;
    register uint32_t n asm("ebp") = (uint32_t)(count - 1) << 16;
    // clang-format off
    asm volatile(
        "1:\n\t"
        RANDOM_VALUE("pushw $0\n\tpushw $0\n\t", "") // the page's slot, by halves
        RANDOM_STEP_REDUCING("%%ecx", "rx", "%%bp")
        "movw %%dx, %%cx\n\t"                          // the end's x
        "shldl $16, %%ebx, %%edx\n\t"
        "pushw %%di\n\t"                               // the pen's y, EDI the step's scratch
        RANDOM_STEP_REDUCING("%%edi", "ry", "%%bp")
        "movw %%dx, %%bp\n\t"                          // the end's y
        RANDOM_COLOUR("")
        "popw %%dx\n\t"                                // from the pen's y
        "pushw %%ax\n\t"  // the slots by halves, the high ones anything:
        "pushw %%ax\n\t"  // 16-bit pushes pair on the Pentium
        "pushw %%bp\n\t"
        "pushw %%bp\n\t"
        "movw %%si, %%ax\n\t"                            // and x
        "movw %%cx, %%si\n\t"
        "movw %%bp, %%di\n\t"                            // the pen then at the end
        "calll %c[fn]\n\t"
        "subl $0x10000, %[n]\n\t"
        "jnc 1b"
        : "+b"(s), [n] "+r"(n), "+S"(px), "+D"(py)
        : REMAINDER_OPERANDS(rx, remainders<RangeX>),
          REMAINDER_OPERANDS(ry, remainders<RangeY>), [fn] "i"(draw_line), RANDOM_STEP_OPERANDS
        : "eax", "ecx", "edx", "memory", "cc");
    // clang-format on
    state = s;
    pen_x = (int16_t)px;
    pen_y = (int16_t)py;
}
