// Routines written whole in assembly (the flag-keeping frames, put_pixel,
// fill_box, draw_box, draw_line): an asm statement needs a function to
// stand in, an emitter that is never called, in a section that com.ld
// discards; the routine itself goes into .text under its own (mangled)
// name, which the "i" operand [fn] prints.
#pragma once

#define PF_ASM_EMITTER(routine) \
    __attribute__((used, section(".discard.frames"))) static void routine##_emitter()

// The routine's global, typed label in .text; `align` an alignment
// directive for its first instruction, or "".
#define PF_ASM_ROUTINE_BEGIN(align) \
    ".pushsection .text\n\t" align  \
    ".globl %c[fn]\n\t"             \
    ".type %c[fn], @function\n"     \
    "%c[fn]:\n\t"

// Its size, taken where its code ends, and back to the section before.
#define PF_ASM_ROUTINE_END         \
    ".size %c[fn], . - %c[fn]\n\t" \
    ".popsection"
