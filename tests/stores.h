// Video-memory stores and bank-register traffic as a person reads them.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "recorder.h"

namespace pc98test {

// A store named by the pixels it covers on `page`: "(5,7)" for a byte,
// "(4-7,0)" for a 32-bit store of columns 4 to 7.
inline std::string pixel_name(const pc98::Event& e, int page)
{
    const uint32_t off = e.linear - (uint32_t)page * 262144u;
    const unsigned x = off % 640, y = off / 640;
    const std::string columns = e.width == 1
                                    ? std::to_string(x)
                                    : std::to_string(x) + "-" + std::to_string(x + e.width - 1);
    return "(" + columns + "," + std::to_string(y) + ")";
}

inline std::vector<std::string> stores(const Recorder& rec, int page = 0)
{
    std::vector<std::string> r;
    for (const auto& e : rec.events)
        if (e.kind == pc98::Ev::VramWrite) r.push_back(pixel_name(e, page));
    return r;
}

// The same for video-memory reads.
inline std::vector<std::string> reads(const Recorder& rec, int page = 0)
{
    std::vector<std::string> r;
    for (const auto& e : rec.events)
        if (e.kind == pc98::Ev::VramRead) r.push_back(pixel_name(e, page));
    return r;
}

// One row's stores in the order given: "2 3 4-7 16" is bytes 2 and 3, the
// group 4 to 7 and byte 16 of row y.
inline std::vector<std::string> row(unsigned y, const std::string& columns)
{
    std::vector<std::string> r;
    std::istringstream in(columns);
    for (std::string c; in >> c;) r.push_back("(" + c + "," + std::to_string(y) + ")");
    return r;
}

// The same columns on rows y1 to y2, row by row.
inline std::vector<std::string> rows(unsigned y1, unsigned y2, const std::string& columns)
{
    std::vector<std::string> r;
    for (unsigned y = y1; y <= y2; y++) {
        const std::vector<std::string> one = row(y, columns);
        r.insert(r.end(), one.begin(), one.end());
    }
    return r;
}

// The 32-bit groups from `from` on that end by `to`, for row():
// "from-from+3 ... to-3-to ".
inline std::string groups(unsigned from, unsigned to)
{
    std::string r;
    for (unsigned x = from; x + 3 <= to; x += 4)
        r += std::to_string(x) + "-" + std::to_string(x + 3) + " ";
    return r;
}

// Column x's pixels from y1 to y2, a byte each.
inline std::vector<std::string> column(unsigned x, unsigned y1, unsigned y2)
{
    std::vector<std::string> r;
    for (unsigned y = y1; y <= y2; y++)
        r.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
    return r;
}

// Single pixels, in order: "(2,0) (2,1)".
inline std::vector<std::string> pixels(const std::string& list)
{
    std::vector<std::string> r;
    std::istringstream in(list);
    for (std::string p; in >> p;) r.push_back(p);
    return r;
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Where each store went: "pos/bank A" in hex, e.g. "7FFE/0000".
inline std::vector<std::string> positions(const Recorder& rec)
{
    std::vector<std::string> r;
    for (const auto& e : rec.events) {
        if (e.kind != pc98::Ev::VramWrite) continue;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04X/%04X", e.pos, e.bank_a);
        r.push_back(buf);
    }
    return r;
}

// Bank register reads and writes, as the runners print them.
inline std::vector<std::string> bank_traffic(const Recorder& rec)
{
    std::vector<std::string> r;
    for (const auto& e : rec.events) {
        if (e.kind == pc98::Ev::BankWrite || e.kind == pc98::Ev::BankRead)
            r.push_back(event_line(e));
    }
    return r;
}

}  // namespace pc98test
