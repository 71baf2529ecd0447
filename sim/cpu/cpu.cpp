#include "cpu.h"

#include <cstdlib>
#include <cstring>

namespace pc98 {

bool parse_pace(const char* name, ClockConfig& c)
{
    struct Family {
        const char* prefix;
        Cpu cpu;
    };
    static const Family families[] = {
        {"386", Cpu::I386}, {"486", Cpu::I486}, {"pentium", Cpu::Pentium}};
    for (const Family& f : families) {
        const size_t n = std::strlen(f.prefix);
        if (std::strncmp(name, f.prefix, n)) continue;
        const char* rest = name + n;
        const char* dash = std::strrchr(rest, '-');
        if (!dash) {
            if (*rest) return false;
            c.cpu = f.cpu;
            c.mhz = 0;
            return true;
        }
        for (const char* p = rest; p < dash; p++)  // a model: dx, sx, dx2, dx4
            if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))) return false;
        char* end;
        const unsigned long mhz = std::strtoul(dash + 1, &end, 10);
        if (*end || dash[1] < '0' || dash[1] > '9' || !mhz || mhz > 1000) return false;
        c.cpu = f.cpu;
        c.mhz = (unsigned)mhz;
        return true;
    }
    return false;
}

}  // namespace pc98
