// Real-mode clocks from the 80386 Programmer's Reference Manual, the i486
// Programmer's Reference Manual (cache hits) and the Pentium Family
// Developer's Manual, with the Pentium's pairing class. Rules that apply to
// every row (the 386's +m on a transfer, an effective address with two
// registers, the i486's and Pentium's prefix clock, address-generation
// interlocks, pairing) are applied by the clock model, not written here.
#include "clock_table.h"

#include <string>
#include <unordered_map>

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
// bts, btr, btc: register, immediate, memory by a register, memory by an immediate.
#define BIT_CHANGE(name)                                            \
    PLAIN(name, "rr", 6, 6, 7, NP), PLAIN(name, "ri", 6, 6, 7, NP), \
        PLAIN(name, "mr", 13, 13, 13, NP), PLAIN(name, "mi", 8, 8, 8, NP)
// setcc: the i486's 4 for a condition met (3 otherwise) for both outcomes.
#define SETCC(name) PLAIN(name, "r", 4, 4, 1, NP), PLAIN(name, "m", 5, 4, 2, NP)
#define REP1(prefix, name, a, b, p)                      \
    {                                                    \
        prefix name, "", Flow::Rep, a, b, p, Pair::NP, 0 \
    }
#define REP3(name, a, b, p)                                                 \
    REP1("rep ", name "b", a, b, p), REP1("rep ", name "w", a, b, p),       \
        REP1("rep ", name "d", a, b, p), REP1("repne ", name "b", a, b, p), \
        REP1("repne ", name "w", a, b, p), REP1("repne ", name "d", a, b, p)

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
    PLAIN("xlatb", "", 5, 4, 4, NP),
    PLAIN("lahf", "", 2, 3, 2, NP),
    PLAIN("sahf", "", 3, 2, 2, NP),
    // Decimal and ASCII adjustments (aam and aad carry their base as an
    // immediate, which the disassembler leaves out when it is 10).
    PLAIN("daa", "", 4, 2, 3, NP),
    PLAIN("das", "", 4, 2, 3, NP),
    PLAIN("aaa", "", 4, 3, 3, NP),
    PLAIN("aas", "", 4, 3, 3, NP),
    PLAIN("aam", "i", 17, 15, 18, NP),
    PLAIN("aam", "", 17, 15, 18, NP),
    PLAIN("aad", "i", 19, 14, 10, NP),
    PLAIN("aad", "", 19, 14, 10, NP),

    SHIFT("shl"),
    SHIFT("sal"),
    SHIFT("shr"),
    SHIFT("sar"),
    SHIFT("rol"),
    SHIFT("ror"),
    // Rotates through carry: by 1, then by CL or an immediate, where the i486
    // and the Pentium give a range by count and the model takes its upper end.
    PLAIN("rcl", "r1", 9, 3, 1, PU),
    PLAIN("rcl", "m1", 10, 4, 3, PU),
    PLAIN("rcl", "rr", 9, 30, 24, NP),
    PLAIN("rcl", "mr", 10, 31, 26, NP),
    PLAIN("rcl", "ri", 9, 30, 25, NP),
    PLAIN("rcl", "mi", 10, 31, 27, NP),
    PLAIN("rcr", "r1", 9, 3, 1, PU),
    PLAIN("rcr", "m1", 10, 4, 3, PU),
    PLAIN("rcr", "rr", 9, 30, 24, NP),
    PLAIN("rcr", "mr", 10, 31, 26, NP),
    PLAIN("rcr", "ri", 9, 30, 25, NP),
    PLAIN("rcr", "mi", 10, 31, 27, NP),
    PLAIN("shld", "rri", 3, 2, 4, NP),
    PLAIN("shld", "mri", 7, 3, 4, NP),
    PLAIN("shld", "rrr", 3, 3, 4, NP),
    PLAIN("shrd", "rri", 3, 2, 4, NP),
    PLAIN("shrd", "mri", 7, 3, 4, NP),
    PLAIN("shrd", "rrr", 3, 3, 4, NP),
    PLAIN("shld", "mrr", 7, 4, 5, NP),
    PLAIN("shrd", "mrr", 7, 4, 5, NP),

    PLAIN("bt", "rr", 3, 3, 4, NP),
    PLAIN("bt", "ri", 3, 3, 4, NP),
    PLAIN("bt", "mr", 12, 8, 9, NP),
    PLAIN("bt", "mi", 6, 3, 4, NP),
    BIT_CHANGE("bts"),
    BIT_CHANGE("btr"),
    BIT_CHANGE("btc"),
    // Bit scans take a time by the bit found: the most the operand allows
    // (the 386's 10 + 3n for 32 bits; the model takes n from the size).
    {"bsf", "rr", Flow::Plain, T(103), T(42), T(34), Pair::NP, BIT_SCAN},
    {"bsf", "rm", Flow::Plain, T(103), T(43), T(35), Pair::NP, BIT_SCAN},
    {"bsr", "rr", Flow::Plain, T(103), T(103), T(39), Pair::NP, BIT_SCAN},
    {"bsr", "rm", Flow::Plain, T(103), T(104), T(40), Pair::NP, BIT_SCAN},
    SETCC("seto"),
    SETCC("setno"),
    SETCC("setb"),
    SETCC("setae"),
    SETCC("sete"),
    SETCC("setne"),
    SETCC("setbe"),
    SETCC("seta"),
    SETCC("sets"),
    SETCC("setns"),
    SETCC("setp"),
    SETCC("setnp"),
    SETCC("setl"),
    SETCC("setge"),
    SETCC("setle"),
    SETCC("setg"),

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
    // Level 0; the model adds the manuals' figures for a nesting level.
    {"enter", "ii", Flow::Plain, T(10), T(14), T(11), Pair::NP, ENTER},
    // The index within its bounds (outside them: int 5, which ends the run).
    PLAIN("bound", "rm", 10, 7, 8, NP),

    PLAIN("cld", "", 2, 2, 2, NP),
    PLAIN("std", "", 2, 2, 2, NP),
    PLAIN("clc", "", 2, 2, 2, NP),
    PLAIN("cmc", "", 2, 2, 2, NP),
    PLAIN("stc", "", 2, 2, 2, NP),
    PLAIN("cli", "", 3, 5, 7, NP),
    PLAIN("sti", "", 3, 5, 7, NP),
    PLAIN("nop", "", 3, 1, 1, UV),
    // Without a coprocessor there is nothing to wait for: the least the manuals give.
    PLAIN("wait", "", 6, 1, 1, NP),
    PLAIN("hlt", "", 5, 4, 12, NP),
    // The Pentium's alone (the 386 and the 486 modelled refuse it): 14 clocks.
    PLAIN("cpuid", "", 0, 0, 14, NP),
    // int: the instruction only; the BIOS's and DOS's own work is not the program's.
    PLAIN("int", "i", 37, 30, 16, NP),
    PLAIN("int3", "", 33, 26, 13, NP),
    // Overflow clear (set: int 4, which ends the run).
    PLAIN("into", "", 3, 3, 4, NP),
    PLAIN("out", "ir", 10, 16, 12, NP),
    PLAIN("out", "rr", 11, 16, 12, NP),
    PLAIN("in", "ri", 12, 14, 7, NP),
    PLAIN("in", "rr", 13, 14, 7, NP),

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
    {"loope", "i", Flow::Loop, T(11, 11), T(6, 9), T(8, 7), Pair::NP, 0},
    {"loopne", "i", Flow::Loop, T(11, 11), T(6, 9), T(8, 7), Pair::NP, 0},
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
    // Far transfers in real mode: direct (segment and offset as immediates)
    // or through a pointer in memory.
    {"ljmp", "ii", Flow::Jump, T(12), T(17), T(3), Pair::NP, 0},
    {"lcall", "ii", Flow::Jump, T(17), T(18), T(4), Pair::NP, 0},
    {"ljmp", "m", Flow::Return, T(43), T(13), T(4), Pair::NP, 0},
    {"lcall", "m", Flow::Return, T(22), T(17), T(5), Pair::NP, 0},
    {"retf", "", Flow::Return, T(18), T(13), T(4), Pair::NP, 0},
    {"retf", "i", Flow::Return, T(18), T(14), T(4), Pair::NP, 0},
    {"iret", "", Flow::Return, T(22), T(15), T(7), Pair::NP, 0},
    {"iretd", "", Flow::Return, T(22), T(15), T(7), Pair::NP, 0},

    STRING("stosb", 4, 5, 3),
    STRING("stosw", 4, 5, 3),
    STRING("stosd", 4, 5, 3),
    STRING("movsb", 7, 7, 4),
    STRING("movsw", 7, 7, 4),
    STRING("movsd", 7, 7, 4),
    STRING("lodsb", 5, 5, 2),
    STRING("lodsw", 5, 5, 2),
    STRING("lodsd", 5, 5, 2),
    STRING("cmpsb", 10, 8, 5),
    STRING("cmpsw", 10, 8, 5),
    STRING("cmpsd", 10, 8, 5),
    STRING("scasb", 7, 6, 4),
    STRING("scasw", 7, 6, 4),
    STRING("scasd", 7, 6, 4),
    // A repeat prefix (F3h, or F2h, which movs, stos and lods take as the
    // same) as {setup, an iteration, a count of zero}. rep stos: 386 5+5n;
    // i486 7+4n, 5 for none; Pentium 9+n, 6 for none.
    REP3("stos", T(5, 5, 5), T(7, 4, 5), T(9, 1, 6)),
    // rep movs: 386 5+4n; i486 12+3n, 5 for none; Pentium 13+n, 6 for none.
    REP3("movs", T(5, 4, 5), T(12, 3, 5), T(13, 1, 6)),
    // rep lods: the 386 manual gives none: its setup and lods's own 5 an
    // iteration; i486 7+4n, 5 for none; Pentium 7+3n, 7 for none.
    REP3("lods", T(5, 5, 5), T(7, 4, 5), T(7, 3, 7)),
    // repe and repne cmps: 386 5+9n; i486 7+7n, 5 for none; Pentium 8+4n
    // (9 for one), 7 for none. A repeat that stops at a mismatch before its
    // count ends is one iteration short in the model.
    REP3("cmps", T(5, 9, 5), T(7, 7, 5), T(8, 4, 7)),
    // repe and repne scas: 386 5+8n; i486 7+5n, 5 for none; Pentium 8+4n, 7 for none.
    REP3("scas", T(5, 8, 5), T(7, 5, 5), T(8, 4, 7)),
};

#undef PLAIN
#undef ALU
#undef SHIFT
#undef JCC
#undef STRING
#undef BIT_CHANGE
#undef SETCC
#undef REP1
#undef REP3

}  // namespace

const ClockEntry* find_clock_entry(const char* name, const char* shape)
{
    // Indexed once: each instruction a block decodes for the first time is
    // looked up, and a run's new code comes in bursts (a phase's first calls).
    // The first row of a name and shape is the one found, as in the table.
    static const std::unordered_map<std::string, const ClockEntry*> index = [] {
        std::unordered_map<std::string, const ClockEntry*> m;
        for (const ClockEntry& e : TABLE) m.emplace(std::string(e.name) + '\0' + e.shape, &e);
        return m;
    }();
    const auto at = index.find(std::string(name) + '\0' + shape);
    return at == index.end() ? nullptr : at->second;
}

}  // namespace pc98
