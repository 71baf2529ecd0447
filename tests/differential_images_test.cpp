// Random calls of the spans, images, sprites, copies and every clipped form,
// checked against references built here from what each must draw: the
// bytes stored, in order, with their values (a copy's are the source's
// before the copy, so a copy in the wrong direction shows), the bytes read,
// the 32-bit accesses the row rule asks for, and the bank registers left.
// Clipped figures are the whole figure's pixels (a line's from d(k) in 64
// bits) kept where the window shows them, under random clip rectangles with
// coordinates anywhere in the signed 16-bit range.
//
// Every case is made from its own seed and runs against every
// implementation, in shards that run side by side. A failure names the
// case; to run it alone: PC98_CASE=<n> with the test's filter.
#include "rng.h"
#include "shards.h"
#include "routines.h"

#include <algorithm>
#include <sstream>
#include <tuple>

using pc98::Ev;
using pc98test::Impl;
using pc98test::Rng;
using pc98test::Routine;

namespace {

const uint32_t VRAM = pc98::VRAM_SIZE;

int between(Rng& r, int lo, int hi) { return lo + (int)r.below((uint32_t)(hi - lo + 1)); }

struct Window {
    int x1, y1, x2, y2;
    bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    bool empty() const { return x1 > x2 || y1 > y2; }
};

// What a page shows of the 480-line screen: page 1 rows 0 to 408, nothing
// past page 1.
Window page_window(int page)
{
    if (page > 1) return {0, 0, -1, -1};
    return {0, 0, 639, page == 1 ? 408 : 479};
}

Window meet(Window a, const Window& b)
{
    a.x1 = std::max(a.x1, b.x1), a.y1 = std::max(a.y1, b.y1);
    a.x2 = std::min(a.x2, b.x2), a.y2 = std::min(a.y2, b.y2);
    return a;
}

int64_t offset(int page, int x, int y) { return (int64_t)page * 262144 + (int64_t)y * 640 + x; }
uint32_t at(int page, int x, int y) { return (uint32_t)(offset(page, x, y) % VRAM); }
int bank(int page, int x, int y) { return (int)(offset(page, x, y) >> 15); }
// A register after a 16-bit write of `first` and steps of its low byte.
uint16_t stepped(int first, int now) { return (uint16_t)((first & 0xFF00) | (now & 0xFF)); }

size_t row_groups(int x1, int x2)
{
    if (x1 / 4 == x2 / 4) return 0;
    size_t n = 0;
    for (int g = (x1 + 3) / 4 * 4; g + 3 <= x2; g += 4) n++;
    return n;
}

struct Expect {
    std::vector<std::pair<uint32_t, uint8_t>> stores;  // each byte stored, in order
    std::vector<uint32_t> reads;                       // each byte read, in order
    size_t store_groups = 0, read_groups = 0;
    bool banks = true;  // whether a, b are pinned
    uint16_t a = 0, b = 0;
    bool buffer = false;  // whether the buffer must then hold `buffer_bytes`
    std::vector<uint8_t> buffer_bytes;

    void row(int page, int x1, int x2, int y, uint8_t colour)
    {
        for (int x = x1; x <= x2; x++) stores.push_back({at(page, x, y), colour});
        store_groups += row_groups(x1, x2);
    }
    void banks_at(int page, int x1, int y1, int x, int y)
    {
        a = stepped(bank(page, x1, y1), bank(page, x, y));
        b = stepped(bank(page, x1, y1) + 1, bank(page, x, y) + 1);
    }
};

struct Call {
    Routine routine;
    std::vector<uint16_t> args;
    std::vector<uint8_t> buffer;  // written to the buffer first, for the image routines
    std::string text() const
    {
        std::ostringstream s;
        s << pc98test::routine_name(routine) << "(";
        for (size_t i = 0; i < args.size(); i++) s << (i ? ", " : "") << (int16_t)args[i];
        s << ")";
        return s.str();
    }
};

uint16_t u(int v) { return (uint16_t)(int16_t)v; }

// A copy of (x1, y1)-(x2, y2) (ordered) of `from` to (x, y) of `to`, as the
// routine makes it: towards higher video memory from the last row's last
// byte back, else from the first; rows by the row rule when the columns
// leave the same remainder by four (a group's bytes always ascending), byte
// by byte otherwise. Values are the source's before the copy.
void copy_ref(Expect& e, const uint8_t* vram, int x1, int y1, int x2, int y2, int x, int y,
              int from, int to)
{
    const bool back = offset(to, x, y) > offset(from, x1, y1);
    const bool groups = ((x1 - x) & 3) == 0;
    const int dx = x - x1, dy = y - y1;
    struct Access {
        int x, n;  // first column, bytes
    };
    std::vector<Access> row;  // one row's accesses, in the order made
    if (groups && x1 / 4 != x2 / 4) {
        const int lead = (4 - (x1 & 3)) & 3, width = x2 - x1 + 1;
        const int n = (width - lead) / 4, tail = (width - lead) & 3;
        for (int i = 0; i < lead; i++) row.push_back({x1 + i, 1});
        for (int g = 0; g < n; g++) row.push_back({x1 + lead + 4 * g, 4});
        for (int i = 0; i < tail; i++) row.push_back({x1 + lead + 4 * n + i, 1});
    } else {
        for (int c = x1; c <= x2; c++) row.push_back({c, 1});
    }
    if (back) std::reverse(row.begin(), row.end());
    int last_sx = 0, last_sy = 0, last_dx = 0, last_dy = 0;
    for (int k = 0; k <= y2 - y1; k++) {
        const int sy = back ? y2 - k : y1 + k;
        for (const Access& a : row) {
            for (int i = 0; i < a.n; i++) {
                e.reads.push_back(at(from, a.x + i, sy));
                e.stores.push_back({at(to, a.x + i + dx, sy + dy), vram[at(from, a.x + i, sy)]});
            }
            if (a.n == 4) e.read_groups++, e.store_groups++;
            last_sx = a.x, last_sy = sy, last_dx = a.x + dx, last_dy = sy + dy;
        }
    }
    const int fx = back ? x2 : x1, fy = back ? y2 : y1;
    e.a = stepped(bank(from, fx, fy), bank(from, last_sx, last_sy));
    e.b = stepped(bank(to, fx + dx, fy + dy), bank(to, last_dx, last_dy));
}

enum { SHARDS = 4 };

class ImagesDifferentialTest : public pc98test::RoutineTest,
                               public ::testing::WithParamInterface<std::tuple<Impl, int>> {
protected:
    Impl impl() const override { return std::get<0>(GetParam()); }

    using Make = void (ImagesDifferentialTest::*)(Rng&, Call&, Expect&);

    Window clip = page_window(0);             // the case's, as set_clip cuts it
    int corners_given[4] = {0, 0, 639, 479};  // and as it is given to set_clip

    void run_cases(Make make, uint64_t cases, uint64_t salt)
    {
        uint64_t first, last;
        if (!pc98test::shard_cases(cases, std::get<1>(GetParam()), SHARDS, first, last))
            GTEST_SKIP() << "case " << std::getenv("PC98_CASE") << " is in another shard";
        for (uint32_t i = 0; i < VRAM; i++) m().vram[i] = (uint8_t)(i * 2654435761u >> 24);
        for (uint64_t i = first; i < last; i++) {
            Rng r(i * 977 + salt);
            Call c;
            Expect e;
            e.a = 0x1234, e.b = 0x5678;  // where nothing is drawn, nothing is touched
            clip = page_window(0);
            const int whole[4] = {0, 0, 639, 479};
            std::copy(whole, whole + 4, corners_given);
            (this->*make)(r, c, e);
            const std::string why = check(c, e, r.next());
            if (!why.empty()) {
                ADD_FAILURE() << "case " << i << ": " << clip_text() << c.text() << ": " << why
                              << pc98test::replay(i);
                return;
            }
        }
    }

    std::string clip_text() const
    {
        const int* g = corners_given;
        if (g[0] == 0 && g[1] == 0 && g[2] == 639 && g[3] == 479) return "";
        std::ostringstream s;
        s << "set_clip(" << g[0] << ", " << g[1] << ", " << g[2] << ", " << g[3] << "); ";
        return s.str();
    }

    std::string check(const Call& c, const Expect& e, uint32_t flag_bits)
    {
        const pc98test::Outcome set = run(
            Routine::SetClip,
            {u(corners_given[0]), u(corners_given[1]), u(corners_given[2]), u(corners_given[3])});
        if (!set.ok) return set.error;
        bytes = c.buffer;
        rec.events.clear();
        m().bank[0] = 0x1234;
        m().bank[1] = 0x5678;
        const uint32_t flags = pc98test::RESERVED_ONE | (flag_bits & pc98test::FLAGS_KEPT);
        caller_flags = flags;
        const pc98test::Outcome o = run(c.routine, c.args);
        if (!o.ok) return o.error;
        if ((o.eflags & pc98test::FLAGS_KEPT) != flags - pc98test::RESERVED_ONE) {
            std::ostringstream s;
            s << std::hex << "caller's flags " << flags << " came back as " << o.eflags;
            return s.str();
        }
        std::vector<std::pair<uint32_t, uint8_t>> stored;
        std::vector<uint32_t> read;
        size_t store_groups = 0, read_groups = 0;
        for (const auto& ev : rec.events) {
            if (ev.kind == Ev::BankWrite || ev.kind == Ev::BankRead) continue;
            if (ev.kind != Ev::VramWrite && ev.kind != Ev::VramRead)
                return "touched more than video memory and the bank registers: " +
                       pc98test::event_line(ev);
            if (ev.width != 1 && ev.width != 4) return "an access of " + std::to_string(ev.width);
            if (ev.width == 4 && ev.pos % 4) return "a 32-bit access at " + std::to_string(ev.pos);
            const bool write = ev.kind == Ev::VramWrite;
            if (ev.width == 4) (write ? store_groups : read_groups)++;
            for (int k = 0; k < ev.width; k++) {
                const uint32_t off = (ev.linear + k) % VRAM;
                if (write)
                    stored.push_back({off, (uint8_t)(ev.value >> (8 * k))});
                else
                    read.push_back(off);
            }
        }
        if (stored != e.stores) {
            size_t k = 0;
            while (k < stored.size() && k < e.stores.size() && stored[k] == e.stores[k]) k++;
            std::ostringstream s;
            s << "stored bytes differ from byte " << k << " (" << stored.size() << " stored, "
              << e.stores.size() << " expected)";
            if (k < stored.size())
                s << "; stored " << (int)stored[k].second << " at VRAM " << stored[k].first;
            if (k < e.stores.size())
                s << "; expected " << (int)e.stores[k].second << " at " << e.stores[k].first;
            return s.str();
        }
        if (read != e.reads)
            return "read " + std::to_string(read.size()) + " bytes, not the " +
                   std::to_string(e.reads.size()) + " expected in their order";
        if (store_groups != e.store_groups || read_groups != e.read_groups)
            return std::to_string(store_groups) + " 32-bit stores and " +
                   std::to_string(read_groups) + " reads, expected " +
                   std::to_string(e.store_groups) + " and " + std::to_string(e.read_groups);
        if (e.banks && (m().bank[0] != e.a || m().bank[1] != e.b)) {
            std::ostringstream s;
            s << std::hex << "bank registers " << m().bank[0] << "/" << m().bank[1] << ", expected "
              << e.a << "/" << e.b;
            return s.str();
        }
        if (e.buffer && bytes != e.buffer_bytes) return "the buffer does not hold what was read";
        return "";
    }

public:  // the cases, handed to run_cases by the tests
    // --- Cases. ---
    int page(Rng& r) { return (int)r.below(2); }
    int last_row(int page) { return page == 1 ? 408 : 479; }
    std::vector<uint8_t> random_bytes(Rng& r, size_t n)
    {
        std::vector<uint8_t> b(n);
        for (auto& v : b) v = (uint8_t)r.next();
        return b;
    }
    // An image's size: mostly small, now and then as wide as the screen.
    void size(Rng& r, int& w, int& h)
    {
        w = r.below(8) ? between(r, 1, 70) : between(r, 1, 640);
        h = between(r, 1, std::min(50, (int)pc98test::BUFFER_SIZE / w));
    }

    void hline(Rng& r, Call& c, Expect& e)
    {
        const int p = page(r), y = between(r, 0, last_row(p));
        const int x1 = between(r, 0, 639),
                  x2 = r.below(4) ? x1 + between(r, -40, 40) : between(r, 0, 639);
        const int a = std::max(0, std::min(x1, x2)), b = std::min(639, std::max(x1, x2));
        const uint16_t colour = (uint16_t)r.next();
        c = {Routine::DrawHline, {u(a == x1 ? a : b), u(a == x1 ? b : a), u(y), colour, u(p)}, {}};
        e.row(p, a, b, y, (uint8_t)colour);
        e.banks_at(p, a, y, a, y);
    }

    void vline(Rng& r, Call& c, Expect& e)
    {
        const int p = page(r), x = between(r, 0, 639);
        const int y1 = between(r, 0, last_row(p)), y2 = between(r, 0, last_row(p));
        const uint16_t colour = (uint16_t)r.next();
        c = {Routine::DrawVline, {u(x), u(y1), u(y2), colour, u(p)}, {}};
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); y++)
            e.stores.push_back({at(p, x, y), (uint8_t)colour});
        e.banks_at(p, x, std::min(y1, y2), x, std::max(y1, y2));
    }

    void put_image(Rng& r, Call& c, Expect& e)
    {
        int w, h;
        size(r, w, h);
        const int p = page(r), x = between(r, 0, 640 - w), y = between(r, 0, last_row(p) + 1 - h);
        c = {Routine::PutImage, {u(x), u(y), u(w), u(h), 0, u(p)}, random_bytes(r, (size_t)w * h)};
        for (int k = 0; k < h; k++) {
            for (int i = 0; i < w; i++)
                e.stores.push_back({at(p, x + i, y + k), c.buffer[k * w + i]});
            e.store_groups += row_groups(x, x + w - 1);
        }
        e.banks_at(p, x, y, x, y + h - 1);
    }

    void get_image(Rng& r, Call& c, Expect& e)
    {
        int w, h;
        size(r, w, h);
        const int p = page(r), x = between(r, 0, 640 - w), y = between(r, 0, last_row(p) + 1 - h);
        c = {Routine::GetImage,
             {u(x), u(y), u(w), u(h), 0, u(p)},
             random_bytes(r, (size_t)w * h + 8)};
        e.buffer = true;
        e.buffer_bytes = c.buffer;
        for (int k = 0; k < h; k++) {
            for (int i = 0; i < w; i++) {
                e.reads.push_back(at(p, x + i, y + k));
                e.buffer_bytes[k * w + i] = m().vram[at(p, x + i, y + k)];
            }
            e.read_groups += row_groups(x, x + w - 1);
        }
        e.banks_at(p, x, y, x, y + h - 1);
    }

    // A sprite's pixels, transparent with one chance in `1 / density`.
    std::vector<uint8_t> sprite_bytes(Rng& r, size_t n, uint8_t t)
    {
        static const unsigned in_16[] = {0, 2, 5, 12};
        const unsigned density = in_16[r.below(4)];
        std::vector<uint8_t> b = random_bytes(r, n);
        for (auto& v : b)
            if (r.below(16) < density) v = t;
        return b;
    }
    // Rows x1..x2 of the sprite from buffer row `src`, with its groups.
    void sprite_row(Expect& e, int p, int x1, int x2, int y, const uint8_t* src, uint8_t t)
    {
        for (int x = x1; x <= x2; x++)
            if (src[x - x1] != t) e.stores.push_back({at(p, x, y), src[x - x1]});
        if (x1 / 4 == x2 / 4) return;
        for (int g = (x1 + 3) / 4 * 4; g + 3 <= x2; g += 4)
            if (src[g - x1] != t && src[g - x1 + 1] != t && src[g - x1 + 2] != t &&
                src[g - x1 + 3] != t)
                e.store_groups++;
    }

    void put_sprite(Rng& r, Call& c, Expect& e)
    {
        int w, h;
        size(r, w, h);
        const int p = page(r), x = between(r, 0, 640 - w), y = between(r, 0, last_row(p) + 1 - h);
        const uint16_t t = (uint16_t)r.next();
        c = {Routine::PutSprite,
             {u(x), u(y), u(w), u(h), 0, t, u(p)},
             sprite_bytes(r, (size_t)w * h, (uint8_t)t)};
        for (int k = 0; k < h; k++)
            sprite_row(e, p, x, x + w - 1, y + k, &c.buffer[k * w], (uint8_t)t);
        e.banks_at(p, x, y, x, y + h - 1);
    }

    void copy(Rng& r, Call& c, Expect& e)
    {
        const int from = page(r), to = r.below(4) ? from : page(r);
        const int w = r.below(8) ? between(r, 1, 48) : between(r, 1, 640);
        const int h = r.below(8) ? between(r, 1, 24) : between(r, 1, last_row(from) + 1);
        const int x1 = between(r, 0, 640 - w), y1 = between(r, 0, last_row(from) + 1 - h);
        int x, y;
        if (r.below(2)) {  // overlapping, or nearly
            x = std::min(640 - w, std::max(0, x1 + between(r, -6, 6)));
            y = std::min(last_row(to) + 1 - h, std::max(0, y1 + between(r, -6, 6)));
        } else {
            x = between(r, 0, 640 - w);
            y = between(r, 0, std::max(0, last_row(to) + 1 - h));
        }
        if (h > last_row(to) + 1) return copy(r, c, e);
        if (r.below(2)) x = std::max(0, x - ((x - x1) & 3));  // columns of one remainder
        const bool swap_x = r.below(2), swap_y = r.below(2);
        c = {Routine::CopyRect,
             {u(swap_x ? x1 + w - 1 : x1), u(swap_y ? y1 + h - 1 : y1), u(swap_x ? x1 : x1 + w - 1),
              u(swap_y ? y1 : y1 + h - 1), u(x), u(y), u(from), u(to)},
             {}};
        copy_ref(e, m().vram, x1, y1, x1 + w - 1, y1 + h - 1, x, y, from, to);
    }

    // --- Clipped cases: a random clip rectangle, signed coordinates. ---
    void random_clip(Rng& r)
    {
        const unsigned kind = r.below(16);
        if (kind < 4) return;  // the whole screen
        int x1 = between(r, -100, 740), x2 = between(r, -100, 740);
        int y1 = between(r, -100, 580), y2 = between(r, -100, 580);
        if (kind == 4) x1 = 700, x2 = 800;  // off the screen
        const int given[4] = {x1, y1, x2, y2};
        std::copy(given, given + 4, corners_given);
        clip = {std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)),
                std::min(639, std::max(x1, x2)), std::min(479, std::max(y1, y2))};
    }
    int page_clipped(Rng& r) { return r.below(16) ? (int)r.below(2) : 2 + (int)r.below(3); }
    // Mostly about the clip rectangle, its edges `by` pixels either side;
    // now and then far off, or anywhere in 16 bits.
    int coordinate(Rng& r, bool y, int by)
    {
        const Window near = clip.empty() ? page_window(0) : clip;
        switch (r.below(8)) {
        case 6: return between(r, -3000, 3000);
        case 7: return between(r, -32768, 32767);
        default:
            return y ? between(r, near.y1 - by, near.y2 + by)
                     : between(r, near.x1 - by, near.x2 + by);
        }
    }
    int cx(Rng& r, int by = 50) { return coordinate(r, false, by); }
    int cy(Rng& r, int by = 50) { return coordinate(r, true, by); }
    Window window(int page) { return meet(clip, page_window(page)); }

    void line_clipped(Rng& r, Call& c, Expect& e)
    {
        random_clip(r);
        const int p = page_clipped(r);
        int x1 = cx(r), y1 = cy(r);
        int x2 = r.below(4) ? cx(r) : x1 + between(r, -6, 6);
        int y2 = r.below(4) ? cy(r) : y1 + between(r, -6, 6);
        x2 = std::max(-32768, std::min(32767, x2)), y2 = std::max(-32768, std::min(32767, y2));
        const uint16_t colour = (uint16_t)r.next();
        c = {Routine::DrawLineClipped, {u(x1), u(y1), u(x2), u(y2), colour, u(p)}, {}};
        int ax = x1, ay = y1, bx = x2, by = y2;
        if (ay > by) std::swap(ax, bx), std::swap(ay, by);
        const int64_t nx = std::abs(bx - ax) + 1, ny = by - ay + 1;
        const bool steep = ny > nx, right = bx > ax;
        const int64_t major = steep ? ny : nx, minor = steep ? nx : ny;
        const int sx = right ? 1 : -1;
        const auto point = [&](int64_t k, int& x, int& y) {
            const int64_t d = k == 0 ? 0 : (k * minor + major - 1) / major - 1;
            x = (int)(steep ? ax + sx * d : ax + sx * k);
            y = (int)(steep ? ay + k : ay + d);
        };
        const Window w = window(p);
        int64_t first = -1, last = -1;
        for (int64_t k = 0; k < major; k++) {
            int x, y;
            point(k, x, y);
            if (!w.holds(x, y)) continue;
            if (last >= 0 && last != k - 1) {
                ADD_FAILURE() << "the reference's visible pixels are not one run";
                return;
            }
            if (first < 0) first = k;
            last = k;
            e.stores.push_back({at(p, x, y), (uint8_t)colour});
        }
        if (first < 0) return;
        int fx, fy, nx_, ny_;
        point(first, fx, fy);
        point(last + 1, nx_, ny_);  // where the move after the last pixel leads
        const int64_t after = offset(p, nx_, ny_);
        e.a = stepped(bank(p, fx, fy), (int)(after >> 15));
        e.b = stepped(bank(p, fx, fy) + 1, (int)(after >> 15) + 1);
    }

    void corners(Rng& r, int& x1, int& y1, int& x2, int& y2)
    {
        x1 = cx(r), y1 = cy(r);
        x2 = r.below(4) ? cx(r) : x1 + between(r, -40, 40);
        y2 = r.below(4) ? cy(r) : y1 + between(r, -40, 40);
        x2 = std::max(-32768, std::min(32767, x2)), y2 = std::max(-32768, std::min(32767, y2));
    }

    void box_clipped(Rng& r, Call& c, Expect& e)
    {
        random_clip(r);
        const int p = page_clipped(r);
        int x1, y1, x2, y2;
        corners(r, x1, y1, x2, y2);
        const uint16_t colour = (uint16_t)r.next();
        c = {Routine::FillBoxClipped, {u(x1), u(y1), u(x2), u(y2), colour, u(p)}, {}};
        const Window v = meet(
            {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, window(p));
        if (v.empty()) return;
        for (int y = v.y1; y <= v.y2; y++) e.row(p, v.x1, v.x2, y, (uint8_t)colour);
        e.banks_at(p, v.x1, v.y1, v.x1, v.y2 + 1);
    }

    void outline_clipped(Rng& r, Call& c, Expect& e)
    {
        random_clip(r);
        const int p = page_clipped(r);
        int x1, y1, x2, y2;
        corners(r, x1, y1, x2, y2);
        const uint16_t colour = (uint16_t)r.next();
        const uint8_t b = (uint8_t)colour;
        c = {Routine::DrawBoxClipped, {u(x1), u(y1), u(x2), u(y2), colour, u(p)}, {}};
        const int l = std::min(x1, x2), rt = std::max(x1, x2), t = std::min(y1, y2),
                  bt = std::max(y1, y2);
        const Window w = window(p);
        const int cl = std::max(l, w.x1), cr = std::min(rt, w.x2);
        const int ct = std::max(t + 1, w.y1), cb = std::min(bt - 1, w.y2);
        int lx = -1, ly = -1;  // the last edge's bank: a row's first pixel, a column's lowest
        if (cl <= cr && t >= w.y1 && t <= w.y2) e.row(p, cl, cr, t, b), lx = cl, ly = t;
        for (int edge : {rt, l}) {
            if (ct > cb || edge < w.x1 || edge > w.x2) continue;
            for (int y = ct; y <= cb; y++) e.stores.push_back({at(p, edge, y), b});
            lx = edge, ly = cb;
        }
        if (cl <= cr && bt >= w.y1 && bt <= w.y2) e.row(p, cl, cr, bt, b), lx = cl, ly = bt;
        if (lx < 0) return;
        e.a = (uint16_t)bank(p, lx, ly);
        e.b = (uint16_t)(e.a + 1);
    }

    void spans_clipped(Rng& r, Call& c, Expect& e)
    {
        random_clip(r);
        const int p = page_clipped(r);
        int a1, a2, at_, unused;
        corners(r, a1, at_, a2, unused);
        const uint16_t colour = (uint16_t)r.next();
        const Window w = window(p);
        if (r.below(2)) {
            c = {Routine::DrawHlineClipped, {u(a1), u(a2), u(at_), colour, u(p)}, {}};
            const int x1 = std::max(std::min(a1, a2), w.x1), x2 = std::min(std::max(a1, a2), w.x2);
            if (x1 > x2 || at_ < w.y1 || at_ > w.y2) return;
            e.row(p, x1, x2, at_, (uint8_t)colour);
            e.banks_at(p, x1, at_, x1, at_);
        } else {
            c = {Routine::DrawVlineClipped, {u(at_), u(a1), u(a2), colour, u(p)}, {}};
            const int y1 = std::max(std::min(a1, a2), w.y1), y2 = std::min(std::max(a1, a2), w.y2);
            if (y1 > y2 || at_ < w.x1 || at_ > w.x2) return;
            for (int y = y1; y <= y2; y++) e.stores.push_back({at(p, at_, y), (uint8_t)colour});
            e.banks_at(p, at_, y1, at_, y2);
        }
    }

    // An image of random size at signed coordinates, and the part of it
    // the window shows.
    bool image_part(Rng& r, int& x, int& y, int& w, int& h, int& p, Window& v)
    {
        random_clip(r);
        p = page_clipped(r);
        size(r, w, h);
        x = cx(r, 80), y = cy(r, 80);
        v = meet({x, y, x + w - 1, y + h - 1}, window(p));
        return !v.empty();
    }

    void image_clipped(Rng& r, Call& c, Expect& e)
    {
        int x, y, w, h, p;
        Window v;
        const bool shows = image_part(r, x, y, w, h, p, v);
        c = {Routine::PutImageClipped,
             {u(x), u(y), u(w), u(h), 0, u(p)},
             random_bytes(r, (size_t)w * h)};
        if (!shows) return;
        for (int k = v.y1; k <= v.y2; k++) {
            for (int i = v.x1; i <= v.x2; i++)
                e.stores.push_back({at(p, i, k), c.buffer[(k - y) * w + (i - x)]});
            e.store_groups += row_groups(v.x1, v.x2);
        }
        e.banks_at(p, v.x1, v.y1, v.x1, v.y2);
    }

    void get_image_clipped(Rng& r, Call& c, Expect& e)
    {
        int x, y, w, h, p;
        Window v;
        const bool shows = image_part(r, x, y, w, h, p, v);
        c = {Routine::GetImageClipped,
             {u(x), u(y), u(w), u(h), 0, u(p)},
             random_bytes(r, (size_t)w * h + 8)};
        e.buffer = true;
        e.buffer_bytes = c.buffer;
        if (!shows) return;
        for (int k = v.y1; k <= v.y2; k++) {
            for (int i = v.x1; i <= v.x2; i++) {
                e.reads.push_back(at(p, i, k));
                e.buffer_bytes[(k - y) * w + (i - x)] = m().vram[at(p, i, k)];
            }
            e.read_groups += row_groups(v.x1, v.x2);
        }
        e.banks_at(p, v.x1, v.y1, v.x1, v.y2);
    }

    void sprite_clipped(Rng& r, Call& c, Expect& e)
    {
        int x, y, w, h, p;
        Window v;
        const bool shows = image_part(r, x, y, w, h, p, v);
        const uint16_t t = (uint16_t)r.next();
        c = {Routine::PutSpriteClipped,
             {u(x), u(y), u(w), u(h), 0, t, u(p)},
             sprite_bytes(r, (size_t)w * h, (uint8_t)t)};
        if (!shows) return;
        for (int k = v.y1; k <= v.y2; k++)
            sprite_row(e, p, v.x1, v.x2, k, &c.buffer[(k - y) * w + (v.x1 - x)], (uint8_t)t);
        e.banks_at(p, v.x1, v.y1, v.x1, v.y2);
    }

    void copy_clipped(Rng& r, Call& c, Expect& e)
    {
        random_clip(r);
        const int from = page_clipped(r), to = r.below(4) ? from : page_clipped(r);
        int x1, y1, x2, y2;
        corners(r, x1, y1, x2, y2);
        int x = r.below(2) ? std::min(x1, x2) + between(r, -6, 6) : cx(r);
        int y = r.below(2) ? std::min(y1, y2) + between(r, -6, 6) : cy(r);
        x = std::max(-32768, std::min(32767, x)), y = std::max(-32768, std::min(32767, y));
        c = {
            Routine::CopyRectClipped, {u(x1), u(y1), u(x2), u(y2), u(x), u(y), u(from), u(to)}, {}};
        const int l = std::min(x1, x2), t = std::min(y1, y2);
        const int dx = x - l, dy = y - t;
        const Window to_w = window(to);
        Window v = meet({l, t, std::max(x1, x2), std::max(y1, y2)}, page_window(from));
        v = meet(v, {to_w.x1 - dx, to_w.y1 - dy, to_w.x2 - dx, to_w.y2 - dy});
        if (v.empty()) return;
        copy_ref(e, m().vram, v.x1, v.y1, v.x2, v.y2, v.x1 + dx, v.y1 + dy, from, to);
    }
};

using D = ImagesDifferentialTest;
TEST_P(ImagesDifferentialTest, Hlines) { run_cases(&D::hline, 4000, 1); }
TEST_P(ImagesDifferentialTest, Vlines) { run_cases(&D::vline, 3000, 2); }
TEST_P(ImagesDifferentialTest, PutImages) { run_cases(&D::put_image, 3000, 3); }
TEST_P(ImagesDifferentialTest, GetImages) { run_cases(&D::get_image, 3000, 4); }
TEST_P(ImagesDifferentialTest, Sprites) { run_cases(&D::put_sprite, 3000, 5); }
TEST_P(ImagesDifferentialTest, Copies) { run_cases(&D::copy, 3000, 6); }
TEST_P(ImagesDifferentialTest, ClippedLines) { run_cases(&D::line_clipped, 6000, 7); }
TEST_P(ImagesDifferentialTest, ClippedBoxes) { run_cases(&D::box_clipped, 3000, 8); }
TEST_P(ImagesDifferentialTest, ClippedOutlines) { run_cases(&D::outline_clipped, 3000, 9); }
TEST_P(ImagesDifferentialTest, ClippedSpans) { run_cases(&D::spans_clipped, 3000, 10); }
TEST_P(ImagesDifferentialTest, ClippedImages) { run_cases(&D::image_clipped, 3000, 11); }
TEST_P(ImagesDifferentialTest, ClippedGetImages) { run_cases(&D::get_image_clipped, 2000, 12); }
TEST_P(ImagesDifferentialTest, ClippedSprites) { run_cases(&D::sprite_clipped, 3000, 13); }
TEST_P(ImagesDifferentialTest, ClippedCopies) { run_cases(&D::copy_clipped, 3000, 14); }

INSTANTIATE_TEST_SUITE_P(Random, ImagesDifferentialTest,
                         ::testing::Combine(PC98_IMPLEMENTATIONS, ::testing::Range(0, (int)SHARDS)),
                         pc98test::impl_shard_name);

}  // namespace
