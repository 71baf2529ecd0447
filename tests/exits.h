// The ways the demonstration ends, as one table for both builds: the fault
// set up on the machine (as the runners' options do it) and what the run
// must leave behind.
#pragma once

#include <ostream>

#include "demo/messages.h"
#include "sim/machine/machine.h"

namespace pc98test {

enum class Fault { None, NoExtendedGraphics, Fail480, Fail400, Break };

inline pc98::MachineConfig fault_config(Fault f)
{
    pc98::MachineConfig c;
    if (f == Fault::NoExtendedGraphics) c.work_egc_flags = 0xBF;
    if (f == Fault::Fail480) c.fail_480 = {true, 0x3001};
    if (f == Fault::Fail400) c.fail_400 = {true, 0x0001};
    c.add_key(f == Fault::Break ? (uint16_t)pc98::KEY_BREAK : (uint16_t)'x');
    c.add_key('y');  // must stay unread: the program reads one key
    return c;
}

struct ExitCase {
    const char* name;
    Fault fault;
    pc98::Machine::Run run;
    int exit_code;
    const char* console;  // exact bytes
    bool text_on;
    uint16_t lines;
    bool graphics_on;
    bool cleared;  // the pages cleared (and drawn on)
    int keys_read;
};

const ExitCase EXIT_CASES[] = {
    {"success", Fault::None, pc98::Machine::Run::Exited, 0, "", true, 400, true, true, 1},
    {"no_extended_graphics", Fault::NoExtendedGraphics, pc98::Machine::Run::Exited, 1,
     MSG_NO_EXTENDED_GRAPHICS, true, 400, false, false, 0},
    {"fail_480", Fault::Fail480, pc98::Machine::Run::Exited, 2, MSG_480_LINE_FAILED, true, 400,
     false, false, 0},
    {"fail_400", Fault::Fail400, pc98::Machine::Run::Exited, 3, MSG_400_LINE_FAILED, true, 480,
     true, true, 1},
    {"break_at_key_wait", Fault::Break, pc98::Machine::Run::Broken, 0, "", false, 480, true, true,
     1},
};

inline void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

}  // namespace pc98test
