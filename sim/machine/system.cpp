// int 20h and int 21h: the process's end, and the system: DOS's version,
// the date and time of the run's clock, the break flag.
#include "services.h"

namespace pc98 {

namespace {

// Days since 1970-01-01 of a date, and back (the proleptic Gregorian calendar).
int32_t days_from_civil(int32_t y, uint32_t m, uint32_t d)
{
    y -= m <= 2;
    const int32_t era = y / 400;
    const uint32_t yoe = (uint32_t)(y - era * 400);
    const uint32_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int32_t)doe - 719468;
}

void civil_from_days(int32_t z, uint16_t& year, uint8_t& month, uint8_t& day)
{
    z += 719468;
    const int32_t era = z / 146097;
    const uint32_t doe = (uint32_t)(z - era * 146097);
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint32_t mp = (5 * doy + 2) / 153;
    day = (uint8_t)(doy - (153 * mp + 2) / 5 + 1);
    month = (uint8_t)(mp < 10 ? mp + 3 : mp - 9);
    year = (uint16_t)((int32_t)yoe + era * 400 + (month <= 2));
}

const uint64_t NS_PER_S = 1000000000ull;

// The run's time as days and seconds since 1970, and the part of a second.
void clock_now(const Machine& m, const DateTime& start, int32_t& days, uint32_t& second_of_day,
               uint32_t& ns)
{
    const uint64_t t = m.time_ns();
    const uint64_t start_s = (uint64_t)start.hour * 3600 + start.minute * 60u + start.second;
    const uint64_t s = start_s + t / NS_PER_S;
    days = days_from_civil(start.year, start.month, start.day) + (int32_t)(s / 86400);
    second_of_day = (uint32_t)(s % 86400);
    ns = (uint32_t)(t % NS_PER_S);
}

}  // namespace

DateTime Machine::now() const
{
    int32_t days;
    uint32_t sec, ns;
    clock_now(*this, config_.start, days, sec, ns);
    DateTime d{};
    civil_from_days(days, d.year, d.month, d.day);
    d.hour = (uint8_t)(sec / 3600);
    d.minute = (uint8_t)(sec / 60 % 60);
    d.second = (uint8_t)(sec % 60);
    return d;
}

void Services::end_process(Machine& m, Machine::Run how, uint8_t code)
{
    close_files(m);
    st(m).run = how;
    st(m).exit_code = code;
}

void Machine::end_by_break() { Services::end_process(*this, Run::Broken, 0); }

// DOS's own int 23h, reached by a program's break handler that chains to it:
// the program ends as by a break nobody handles.
void Services::break_default(Machine& m, Regs&) { m.end_by_break(); }

void Services::terminate(Machine& m, Regs&) { end_process(m, Machine::Run::Exited, 0); }

void Services::exit_process(Machine& m, Regs& r)
{
    end_process(m, Machine::Run::Exited, (uint8_t)r.ax);
}

// No child process ever ran: a normal end with code 0.
void Services::child_code(Machine&, Regs& r) { r.ax = 0; }

void Services::get_date(Machine& m, Regs& r)
{
    int32_t days;
    uint32_t sec, ns;
    clock_now(m, config(m).start, days, sec, ns);
    uint16_t year;
    uint8_t month, day;
    civil_from_days(days, year, month, day);
    r.cx = year;
    r.dx = (uint16_t)(month << 8 | day);
    r.ax = (uint16_t)((r.ax & 0xFF00) | (uint32_t)((days % 7 + 11) % 7));  // 1970-01-01: Thursday
}

void Services::get_time(Machine& m, Regs& r)
{
    int32_t days;
    uint32_t sec, ns;
    clock_now(m, config(m).start, days, sec, ns);
    r.cx = (uint16_t)((sec / 3600) << 8 | (sec / 60 % 60));
    r.dx = (uint16_t)((sec % 60) << 8 | ns / 10000000);
}

// DOS 5.00, as one PC-98 emulator reports it.
void Services::dos_version(Machine&, Regs& r)
{
    r.ax = 0x0005;
    r.bx = 0;
    r.cx = 0;
}

void Services::break_flag(Machine& m, Regs& r)
{
    const uint8_t al = (uint8_t)r.ax;
    switch (al) {
    case 0x00: r.dx = (uint16_t)((r.dx & 0xFF00) | (st(m).break_checking ? 1 : 0)); return;
    case 0x01: st(m).break_checking = (r.dx & 0xFF) != 0; return;
    case 0x05: r.dx = (uint16_t)((r.dx & 0xFF00) | 1); return;  // booted from A:
    case 0x06:
        r.bx = 0x0005;  // the true version: 5.00
        r.dx = 0;
        return;
    default: unserved(m, 0x21, 0x33, al);
    }
}

}  // namespace pc98
