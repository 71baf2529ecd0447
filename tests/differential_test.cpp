// Random calls of every drawing routine checked against references built
// here from the closed forms: a line's pixels from d(k) = ceil(k * m / M) - 1,
// a box's rows, an outline's four edges, and the bank each leaves behind.
//
// Every case is made from its own seed, and the same cases run against every
// implementation, split into shards that run side by side. A failure names
// the case; to run it alone: PC98_CASE=<n> with the test's filter.
#include "rng.h"
#include "shards.h"
#include "routines.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <tuple>

using pc98::Ev;
using pc98test::Impl;

namespace {

using pc98test::Rng;

// What a call must do: the bytes it stores in order (each store taken apart
// into its bytes, VRAM offsets modulo the model's 512 KB), how many of its
// stores are 32-bit, and the bank registers at return.
struct Expect {
    std::vector<uint32_t> bytes;
    size_t groups = 0;
    uint16_t a = 0, b = 0;
};

uint32_t at(int page, int x, int y)
{
    return (uint32_t)(page * 262144 + y * 640 + x) % pc98::VRAM_SIZE;
}

// The register value after the call: a 16-bit write of the first bank, then
// steps of its low byte alone to `bank`.
uint16_t stepped(int first, int bank) { return (uint16_t)((first & 0xFF00) | (bank & 0xFF)); }

Expect line_ref(int x1, int y1, int x2, int y2, int page)
{
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int nx = std::abs(x2 - x1) + 1, ny = y2 - y1 + 1;
    const bool steep = ny > nx, right = x2 > x1;
    const int major = steep ? ny : nx, minor = steep ? nx : ny;
    const int major_step = steep ? 640 : right ? 1 : -1;
    const int minor_step = steep ? (right ? 1 : -1) : 640;
    const long start = page * 262144L + y1 * 640L + x1;
    auto d = [&](long k) { return k == 0 ? 0 : (k * minor + major - 1) / major - 1; };
    Expect e;
    for (long k = 0; k < major; k++)
        e.bytes.push_back(
            (uint32_t)((start + k * major_step + d(k) * minor_step) % pc98::VRAM_SIZE));
    // Where the move after the last pixel leads: pixel M of the same walk.
    const long after = start + major * major_step + d(major) * minor_step;
    const int first = (int)(start >> 15);
    const int bank = after < 0 ? -1 : (int)(after >> 15);
    e.a = stepped(first, bank);
    e.b = stepped(first + 1, bank + 1);
    return e;
}

// The row rule's count of 32-bit stores for one row.
size_t row_groups(int x1, int x2)
{
    if (x1 / 4 == x2 / 4) return 0;
    size_t n = 0;
    for (int g = (x1 + 3) / 4 * 4; g + 3 <= x2; g += 4) n++;
    return n;
}

void add_row(Expect& e, int page, int x1, int x2, int y)
{
    for (int x = x1; x <= x2; x++) e.bytes.push_back(at(page, x, y));
    e.groups += row_groups(x1, x2);
}

void set_banks(Expect& e, int page, int x1, int y1, int y_end)
{
    const int first = (y1 * 640 + x1) / 32768 + 8 * page;
    const int bank = (y_end * 640 + x1) / 32768 + 8 * page;
    e.a = stepped(first, bank);
    e.b = stepped(first + 1, bank + 1);
}

Expect box_ref(int x1, int y1, int x2, int y2, int page)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Expect e;
    for (int y = y1; y <= y2; y++) add_row(e, page, x1, x2, y);
    set_banks(e, page, x1, y1, y2 + 1);  // the pixel below the last row's first
    return e;
}

Expect outline_ref(int x1, int y1, int x2, int y2, int page)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Expect e;
    add_row(e, page, x1, x2, y1);
    for (int y = y1 + 1; y < y2; y++) e.bytes.push_back(at(page, x2, y));
    for (int y = y1 + 1; y < y2; y++) e.bytes.push_back(at(page, x1, y));
    add_row(e, page, x1, x2, y2);
    set_banks(e, page, x1, y1, y2);  // where the bottom edge begins
    return e;
}

enum class Figure { Line, Box, Outline, Pixel };

struct Call {
    Figure figure;
    int x1, y1, x2, y2, colour, page;
    std::string text() const
    {
        static const char* names[] = {"draw_line", "fill_box", "draw_box", "put_pixel"};
        std::ostringstream s;
        s << names[(int)figure] << "(" << x1 << ", " << y1;
        if (figure != Figure::Pixel) s << ", " << x2 << ", " << y2;
        s << ", " << colour << ", " << page << ")";
        return s.str();
    }
};

// Where the points may lie: within the page limits, or (outside) anywhere
// on the 640 by 480 screen of either page, which asks for banks 16 and 17.
enum class Range { Inside, Outside };

void random_point(Rng& r, int page, Range range, int& x, int& y)
{
    do {
        x = (int)r.below(640);
        y = (int)r.below(480);
        if (range == Range::Outside && page == 1 && r.below(2)) y = 410 + (int)r.below(70);
    } while (range == Range::Inside && page == 1 && y * 640 + x >= 262144);
}

Call random_call(Figure figure, uint64_t seed, Range range)
{
    Rng r(seed * 4 + (uint64_t)figure);
    Call c{figure, 0, 0, 0, 0, (int)r.below(0x10000), (int)r.below(2)};
    random_point(r, c.page, range, c.x1, c.y1);
    if (figure == Figure::Box || figure == Figure::Outline) {
        // Mostly small boxes, now and then one up to the whole screen; the
        // far corner stays inside the limits when the first one is.
        const bool big = r.below(16) == 0;
        do {
            const int w = (int)(big ? r.below(640) : r.below(70));
            const int h = (int)(big ? r.below(480) : r.below(50));
            c.x2 = r.below(2) ? c.x1 + w : c.x1 - w;
            c.y2 = r.below(2) ? c.y1 + h : c.y1 - h;
        } while (c.x2 < 0 || c.x2 > 639 || c.y2 < 0 || c.y2 > 479 ||
                 (range == Range::Inside && c.page == 1 &&
                  std::max(c.y1, c.y2) * 640 + std::max(c.x1, c.x2) >= 262144));
    } else if (figure == Figure::Line) {
        if (r.below(8) == 0) {  // short lines, where the tie cases live
            do {
                c.x2 = c.x1 + (int)r.below(9) - 4;
                c.y2 = c.y1 + (int)r.below(9) - 4;
            } while (c.x2 < 0 || c.x2 > 639 || c.y2 < 0 || c.y2 > 479 ||
                     (range == Range::Inside && c.page == 1 && c.y2 * 640 + c.x2 >= 262144));
        } else {
            random_point(r, c.page, range, c.x2, c.y2);
        }
    }
    return c;
}

// The flags a caller finds as it left them: all of them after the routines
// that save and restore them, the direction after the pixel routines.
uint32_t flags_kept(Figure r) { return r == Figure::Pixel ? pc98test::DF : pc98test::FLAGS_KEPT; }

// Random caller flags: each of those kept set or clear.
uint32_t random_flags(uint64_t seed)
{
    Rng r(seed ^ 0xF1A65ull);
    return pc98test::RESERVED_ONE | (r.next() & pc98test::FLAGS_KEPT);
}

// The cases of one test, as (implementation, shard): shard k of SHARDS runs
// cases k * n / SHARDS up to (k + 1) * n / SHARDS.
enum { SHARDS = 8 };

class DifferentialTest : public pc98test::RoutineTest,
                         public ::testing::WithParamInterface<std::tuple<Impl, int>> {
protected:
    Impl impl() const override { return std::get<0>(GetParam()); }

    // Runs this shard's cases (or case PC98_CASE, where it lies in this
    // shard) and stops at the first that fails.
    void run_cases(Figure figure, uint64_t cases, Range range)
    {
        uint64_t first, last;
        if (!pc98test::shard_cases(cases, std::get<1>(GetParam()), SHARDS, first, last))
            GTEST_SKIP() << "case " << std::getenv("PC98_CASE") << " is in another shard";
        for (uint64_t i = first; i < last; i++) {
            const Call c = random_call(figure, i + (range == Range::Outside ? 1u << 30 : 0), range);
            std::string why = check(c, random_flags(i));
            if (!why.empty()) {
                ADD_FAILURE() << "case " << i << ": " << c.text() << ": " << why
                              << pc98test::replay(i);
                return;
            }
        }
    }

    std::string check(const Call& c, uint32_t flags)
    {
        rec.events.clear();
        const uint16_t before_b = m().bank[1] = (uint16_t)(c.colour * 7);
        caller_flags = flags;
        const uint16_t x1 = (uint16_t)c.x1, y1 = (uint16_t)c.y1, x2 = (uint16_t)c.x2,
                       y2 = (uint16_t)c.y2, colour = (uint16_t)c.colour, page = (uint16_t)c.page;
        Expect e;
        pc98test::Outcome o;
        switch (c.figure) {
        case Figure::Line:
            o = run(pc98test::Routine::DrawLine, {x1, y1, x2, y2, colour, page});
            e = line_ref(c.x1, c.y1, c.x2, c.y2, c.page);
            break;
        case Figure::Box:
            o = run(pc98test::Routine::FillBox, {x1, y1, x2, y2, colour, page});
            e = box_ref(c.x1, c.y1, c.x2, c.y2, c.page);
            break;
        case Figure::Outline:
            o = run(pc98test::Routine::DrawBox, {x1, y1, x2, y2, colour, page});
            e = outline_ref(c.x1, c.y1, c.x2, c.y2, c.page);
            break;
        case Figure::Pixel:
            o = run(pc98test::Routine::PutPixel, {x1, y1, colour, page});
            e.bytes.push_back(at(c.page, c.x1, c.y1));
            e.a = (uint16_t)((c.y1 * 640 + c.x1) / 32768 + 8 * c.page);
            e.b = before_b;
            break;
        }
        if (!o.ok) return o.error;
        const uint32_t kept = flags_kept(c.figure);
        if ((o.eflags & kept) != (flags & kept)) {
            std::ostringstream s;
            s << std::hex << "caller's flags " << flags << " came back as " << o.eflags;
            return s.str();
        }
        std::vector<uint32_t> bytes;
        size_t groups = 0;
        const uint32_t pattern = (uint8_t)c.colour * 0x01010101u;
        for (const auto& ev : rec.events) {
            if (ev.kind != Ev::VramWrite && ev.kind != Ev::BankWrite && ev.kind != Ev::BankRead)
                return "touched more than video memory and the bank registers: " +
                       pc98test::event_line(ev);
            if (ev.kind != Ev::VramWrite) continue;
            if (ev.width == 4) {
                groups++;
                if (ev.pos % 4) return "32-bit store at " + std::to_string(ev.pos);
                if (ev.value != pattern) return "32-bit store of a wrong value";
            } else if (ev.width != 1 || ev.value != (uint8_t)c.colour) {
                return "store of a wrong width or value";
            }
            if (c.figure == Figure::Line && ev.pos >= 0x8000) return "line store in window B";
            for (int k = 0; k < ev.width; k++) bytes.push_back((ev.linear + k) % pc98::VRAM_SIZE);
        }
        if (bytes != e.bytes) {
            size_t k = 0;
            while (k < bytes.size() && k < e.bytes.size() && bytes[k] == e.bytes[k]) k++;
            return "stored bytes differ from byte " + std::to_string(k) + " (" +
                   std::to_string(bytes.size()) + " stored, " + std::to_string(e.bytes.size()) +
                   " expected)";
        }
        if (groups != e.groups)
            return std::to_string(groups) + " 32-bit stores, expected " + std::to_string(e.groups);
        for (uint32_t off : e.bytes)
            if (m().vram[off] != (uint8_t)c.colour) return "video memory not holding the colour";
        if (m().bank[0] != e.a || m().bank[1] != e.b) {
            std::ostringstream s;
            s << std::hex << "bank registers " << m().bank[0] << "/" << m().bank[1] << ", expected "
              << e.a << "/" << e.b;
            return s.str();
        }
        if (c.figure == Figure::Pixel) {
            const pc98test::Outcome read = run(pc98test::Routine::GetPixel, {x1, y1, page});
            if (!read.ok) return read.error;
            if (read.ax != (c.colour & 0xFF)) return "get_pixel differs";
        }
        return "";
    }
};

TEST_P(DifferentialTest, Lines) { run_cases(Figure::Line, 40000, Range::Inside); }
TEST_P(DifferentialTest, FilledBoxes) { run_cases(Figure::Box, 30000, Range::Inside); }
TEST_P(DifferentialTest, Outlines) { run_cases(Figure::Outline, 30000, Range::Inside); }
TEST_P(DifferentialTest, Pixels) { run_cases(Figure::Pixel, 20000, Range::Inside); }

// Past the page limits the banks go to 16 and 17, which the model shows as 0
// and 1; the calls must still store exactly there and nowhere else, and end.
TEST_P(DifferentialTest, LinesOutsideThePageLimits)
{
    run_cases(Figure::Line, 3000, Range::Outside);
}
TEST_P(DifferentialTest, FilledBoxesOutsideThePageLimits)
{
    run_cases(Figure::Box, 3000, Range::Outside);
}
TEST_P(DifferentialTest, OutlinesOutsideThePageLimits)
{
    run_cases(Figure::Outline, 3000, Range::Outside);
}
TEST_P(DifferentialTest, PixelsOutsideThePageLimits)
{
    run_cases(Figure::Pixel, 3000, Range::Outside);
}

INSTANTIATE_TEST_SUITE_P(Random, DifferentialTest,
                         ::testing::Combine(PC98_IMPLEMENTATIONS, ::testing::Range(0, (int)SHARDS)),
                         pc98test::impl_shard_name);

}  // namespace
