// Real-mode clocks from the 80386 Programmer's Reference Manual, the i486
// Programmer's Reference Manual (cache hits) and the Pentium Family
// Developer's Manual, with the Pentium's pairing class. Rules that apply to
// every row (the 386's +m on a transfer, an effective address with two
// registers, the i486's and Pentium's prefix clock, address-generation
// interlocks, pairing) are applied by the clock model, not written here.
#include "clock_table.h"

#include <cstring>

namespace pc98 {

namespace {

constexpr Timing T(uint16_t c, uint16_t t = 0, uint16_t z = 0) { return Timing{c, t, z}; }

#define PLAIN(name, shape, a, b, p, pair)                         \
    {                                                             \
        name, shape, Flow::Plain, T(a), T(b), T(p), Pair::pair, 0 \
    }
// The arithmetic group: register, memory source, memory destination, immediate.
#define ALU(name, pair)                                                     \
    PLAIN(name, "rr", 2, 1, 1, pair), PLAIN(name, "rm", 6, 2, 2, pair),     \
        PLAIN(name, "mr", 7, 3, 3, pair), PLAIN(name, "ri", 2, 1, 1, pair), \
        PLAIN(name, "mi", 7, 3, 3, pair)
// Shifts and rotates: by 1, by an immediate, by CL.
#define SHIFT(name)                                                     \
    PLAIN(name, "r1", 3, 3, 1, PU), PLAIN(name, "ri", 3, 2, 1, PU),     \
        PLAIN(name, "rr", 3, 3, 4, NP), PLAIN(name, "m1", 7, 4, 3, PU), \
        PLAIN(name, "mi", 7, 4, 3, PU), PLAIN(name, "mr", 7, 4, 4, NP)
// Conditional jumps: 386 3 / 7+m, i486 1 / 3, Pentium 1 (predicted).
#define JCC(name)                                                     \
    {                                                                 \
        name, "i", Flow::Cond, T(3, 7), T(1, 3), T(1, 1), Pair::PV, 0 \
    }
#define STRING(name, a, b, p) PLAIN(name, "", a, b, p, NP)

const ClockEntry TABLE[] = {
    PLAIN("mov", "rr", 2, 1, 1, UV),
    PLAIN("mov", "rm", 4, 1, 1, UV),
    PLAIN("mov", "mr", 2, 1, 1, UV),
    PLAIN("mov", "ri", 2, 1, 1, UV),
    PLAIN("mov", "mi", 2, 1, 1, UV),
    PLAIN("mov", "sr", 2, 3, 2, NP),
    PLAIN("mov", "sm", 5, 3, 3, NP),
    PLAIN("mov", "rs", 2, 3, 1, NP),
    PLAIN("mov", "ms", 2, 3, 1, NP),
    PLAIN("movzx", "rr", 3, 3, 3, NP),
    PLAIN("movzx", "rm", 6, 3, 3, NP),
    PLAIN("movsx", "rr", 3, 3, 3, NP),
    PLAIN("movsx", "rm", 6, 3, 3, NP),
    PLAIN("lea", "rm", 2, 1, 1, UV),
    PLAIN("xchg", "rr", 3, 3, 3, NP),
    PLAIN("xchg", "rm", 5, 5, 3, NP),
    PLAIN("xchg", "mr", 5, 5, 3, NP),
    PLAIN("les", "rm", 7, 6, 4, NP),
    PLAIN("lds", "rm", 7, 6, 4, NP),
    PLAIN("lfs", "rm", 7, 6, 4, NP),
    PLAIN("lgs", "rm", 7, 6, 4, NP),
    PLAIN("lss", "rm", 7, 6, 4, NP),

    ALU("add", UV),
    ALU("sub", UV),
    ALU("and", UV),
    ALU("or", UV),
    ALU("xor", UV),
    ALU("adc", PU),
    ALU("sbb", PU),
    PLAIN("cmp", "rr", 2, 1, 1, UV),
    PLAIN("cmp", "rm", 6, 2, 2, UV),
    PLAIN("cmp", "mr", 5, 2, 2, UV),
    PLAIN("cmp", "ri", 2, 1, 1, UV),
    PLAIN("cmp", "mi", 5, 2, 2, UV),
    PLAIN("test", "rr", 2, 1, 1, UV),
    PLAIN("test", "mr", 5, 2, 2, UV),
    PLAIN("test", "rm", 5, 2, 2, UV),
    PLAIN("test", "ri", 2, 1, 1, UV),  // the Pentium pairs only the accumulator form
    PLAIN("test", "mi", 5, 2, 2, NP),
    PLAIN("inc", "r", 2, 1, 1, UV),
    PLAIN("inc", "m", 6, 3, 3, UV),
    PLAIN("dec", "r", 2, 1, 1, UV),
    PLAIN("dec", "m", 6, 3, 3, UV),
    PLAIN("neg", "r", 2, 1, 1, NP),
    PLAIN("neg", "m", 6, 3, 3, NP),
    PLAIN("not", "r", 2, 1, 1, NP),
    PLAIN("not", "m", 6, 3, 3, NP),
    PLAIN("cbw", "", 3, 3, 3, NP),
    PLAIN("cwde", "", 3, 3, 3, NP),
    PLAIN("cwd", "", 2, 3, 2, NP),
    PLAIN("cdq", "", 2, 3, 2, NP),

    SHIFT("shl"),
    SHIFT("sal"),
    SHIFT("shr"),
    SHIFT("sar"),
    SHIFT("rol"),
    SHIFT("ror"),
    PLAIN("shld", "rri", 3, 2, 4, NP),
    PLAIN("shld", "mri", 7, 3, 4, NP),
    PLAIN("shld", "rrr", 3, 3, 4, NP),
    PLAIN("shrd", "rri", 3, 2, 4, NP),
    PLAIN("shrd", "mri", 7, 3, 4, NP),
    PLAIN("shrd", "rrr", 3, 3, 4, NP),

    // Early-out multiplies: 386 6 + bits (memory 9 + bits), i486 10 + bits;
    // the Pentium's figure is for 32-bit operands (8- and 16-bit: 11).
    {"mul", "r", Flow::Plain, T(6), T(10), T(10), Pair::NP, EARLY_OUT},
    {"mul", "m", Flow::Plain, T(9), T(10), T(10), Pair::NP, EARLY_OUT},
    {"imul", "r", Flow::Plain, T(6), T(10), T(10), Pair::NP, EARLY_OUT},
    {"imul", "m", Flow::Plain, T(9), T(10), T(10), Pair::NP, EARLY_OUT},
    {"imul", "rr", Flow::Plain, T(6), T(10), T(10), Pair::NP, EARLY_OUT},
    {"imul", "rm", Flow::Plain, T(9), T(10), T(10), Pair::NP, EARLY_OUT},
    {"imul", "rri", Flow::Plain, T(6), T(10), T(10), Pair::NP, EARLY_OUT},
    {"imul", "rmi", Flow::Plain, T(9), T(10), T(10), Pair::NP, EARLY_OUT},
    // Divides, 32-bit figures (the model scales them by operand size).
    {"div", "r", Flow::Plain, T(38), T(40), T(41), Pair::NP, DIVIDE},
    {"div", "m", Flow::Plain, T(41), T(40), T(41), Pair::NP, DIVIDE},
    {"idiv", "r", Flow::Plain, T(43), T(43), T(46), Pair::NP, DIVIDE},
    {"idiv", "m", Flow::Plain, T(46), T(44), T(46), Pair::NP, DIVIDE},

    PLAIN("push", "r", 2, 1, 1, UV),
    PLAIN("push", "i", 2, 1, 1, UV),
    PLAIN("push", "m", 5, 4, 2, NP),
    PLAIN("push", "s", 2, 3, 1, NP),
    PLAIN("pop", "r", 4, 1, 1, UV),
    PLAIN("pop", "m", 5, 6, 3, NP),
    PLAIN("pop", "s", 7, 3, 3, NP),
    PLAIN("pushf", "", 4, 4, 4, NP),
    PLAIN("pushfd", "", 4, 4, 4, NP),
    PLAIN("popf", "", 5, 9, 6, NP),
    PLAIN("popfd", "", 5, 9, 6, NP),
    PLAIN("pushal", "", 18, 11, 5, NP),
    PLAIN("popal", "", 24, 9, 5, NP),
    PLAIN("pushaw", "", 18, 11, 5, NP),
    PLAIN("popaw", "", 24, 9, 5, NP),
    PLAIN("leave", "", 4, 5, 3, NP),

    PLAIN("cld", "", 2, 2, 2, NP),
    PLAIN("std", "", 2, 2, 2, NP),
    PLAIN("clc", "", 2, 2, 2, NP),
    PLAIN("stc", "", 2, 2, 2, NP),
    PLAIN("cli", "", 3, 5, 7, NP),
    PLAIN("sti", "", 3, 5, 7, NP),
    PLAIN("nop", "", 3, 1, 1, UV),
    PLAIN("hlt", "", 5, 4, 12, NP),
    // int: the instruction only; the BIOS's and DOS's own work is not the program's.
    PLAIN("int", "i", 37, 26, 16, NP),
    PLAIN("out", "ir", 10, 16, 12, NP),
    PLAIN("out", "rr", 11, 16, 12, NP),

    JCC("je"),
    JCC("jne"),
    JCC("js"),
    JCC("jns"),
    JCC("jb"),
    JCC("jae"),
    JCC("jbe"),
    JCC("ja"),
    JCC("jl"),
    JCC("jge"),
    JCC("jle"),
    JCC("jg"),
    JCC("jo"),
    JCC("jno"),
    JCC("jp"),
    JCC("jnp"),
    {"loop", "i", Flow::Loop, T(11, 11), T(6, 7), T(6, 5), Pair::NP, 0},
    {"jcxz", "i", Flow::Loop, T(5, 9), T(5, 8), T(6, 5), Pair::NP, 0},
    {"jecxz", "i", Flow::Loop, T(5, 9), T(5, 8), T(6, 5), Pair::NP, 0},
    {"jmp", "i", Flow::Jump, T(7), T(3), T(1), Pair::PV, 0},
    {"call", "i", Flow::Jump, T(7), T(3), T(1), Pair::PV, 0},
    {"jmp", "r", Flow::Return, T(7), T(5), T(2), Pair::NP, 0},
    {"jmp", "m", Flow::Return, T(10), T(5), T(2), Pair::NP, 0},
    {"call", "r", Flow::Return, T(7), T(5), T(2), Pair::NP, 0},
    {"call", "m", Flow::Return, T(10), T(5), T(2), Pair::NP, 0},
    {"ret", "", Flow::Return, T(10), T(5), T(2), Pair::NP, 0},
    {"ret", "i", Flow::Return, T(10), T(5), T(3), Pair::NP, 0},

    STRING("stosb", 4, 5, 3),
    STRING("stosw", 4, 5, 3),
    STRING("stosd", 4, 5, 3),
    STRING("movsb", 7, 7, 4),
    STRING("movsw", 7, 7, 4),
    STRING("movsd", 7, 7, 4),
    STRING("lodsb", 5, 5, 2),
    STRING("lodsw", 5, 5, 2),
    STRING("lodsd", 5, 5, 2),
    // rep stos: 386 5+5n; i486 7+4n, 5 for none; Pentium 9+n, 6 for none.
    {"rep stosb", "", Flow::Rep, T(5, 5, 5), T(7, 4, 5), T(9, 1, 6), Pair::NP, 0},
    {"rep stosw", "", Flow::Rep, T(5, 5, 5), T(7, 4, 5), T(9, 1, 6), Pair::NP, 0},
    {"rep stosd", "", Flow::Rep, T(5, 5, 5), T(7, 4, 5), T(9, 1, 6), Pair::NP, 0},
    // rep movs: 386 5+4n; i486 12+3n, 5 for none; Pentium 13+n, 6 for none.
    {"rep movsb", "", Flow::Rep, T(5, 4, 5), T(12, 3, 5), T(13, 1, 6), Pair::NP, 0},
    {"rep movsw", "", Flow::Rep, T(5, 4, 5), T(12, 3, 5), T(13, 1, 6), Pair::NP, 0},
    {"rep movsd", "", Flow::Rep, T(5, 4, 5), T(12, 3, 5), T(13, 1, 6), Pair::NP, 0},
};

#undef PLAIN
#undef ALU
#undef SHIFT
#undef JCC
#undef STRING

}  // namespace

const ClockEntry* find_clock_entry(const char* name, const char* shape)
{
    for (const ClockEntry& e : TABLE)
        if (!std::strcmp(e.name, name) && !std::strcmp(e.shape, shape)) return &e;
    return nullptr;
}

}  // namespace pc98
