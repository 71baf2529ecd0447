#include "machine.h"

#include <cstdio>

namespace pc98 {

namespace {

void copy_text(char* dst, uint32_t size, const char* src)
{
    uint32_t i = 0;
    for (; src[i] && i + 1 < size; i++) dst[i] = src[i];
    dst[i] = 0;
}

// FNV-1a over the event's fields, a byte at a time would be slow; one
// multiply per 64-bit word keeps long runs cheap.
inline uint64_t mix(uint64_t h, uint64_t w)
{
    h ^= w;
    h *= 0x100000001B3ull;
    h ^= h >> 29;
    return h;
}

const uint64_t DIGEST_SEED = 0xCBF29CE484222325ull;

}  // namespace

Machine::Machine()
{
    for (uint32_t i = 0; i < VRAM_SIZE; i++) vram[i] = 0;
    bank[0] = 0;
    bank[1] = 1;
    work_045c = 0x40;
    work_054c = 0x00;
    flags = 0x0002;  // bit 1 always reads 1 on the 386
    display = Display{true, 400, false};
    fail_480 = fail_400 = false;
    fail_480_ax = fail_400_ax = 0;
    key_count = key_next = 0;
    console_len = 0;
    run = Run::Going;
    exit_code = 0;
    error[0] = 0;
    misaligned_32 = 0;
    on_key_wait = nullptr;
    on_key_wait_ctx = nullptr;
    on_mark = nullptr;
    on_mark_ctx = nullptr;
    clock = nullptr;
    on_segment_end = nullptr;
    on_segment_end_ctx = nullptr;
    sink = nullptr;
    digesting = false;
    digest = DIGEST_SEED;
    events = 0;
    split_count = 0;
    segment_count = 0;
    segment_running = DIGEST_SEED;
    observing_ = false;
}

void Machine::push_key(uint16_t k)
{
    if (key_count < sizeof keys / sizeof keys[0]) keys[key_count++] = k;
}

void Machine::observe(TraceSink* s, bool digest_on)
{
    sink = s;
    digesting = digest_on;
    observing_ = s != nullptr || digest_on;
}

void Machine::fail(const char* what)
{
    if (run == Run::Failed) return;
    run = Run::Failed;
    copy_text(error, sizeof error, what);
}

void Machine::end_segment()
{
    if (segment_count < MAX_SEGMENTS) {
        segment_end[segment_count] = events;
        segment_digest[segment_count] = segment_running;
        segment_clock[segment_count] = clock ? *clock : 0;
        segment_count++;
        if (on_segment_end) on_segment_end(on_segment_end_ctx, segment_count - 1);
    }
    segment_running = DIGEST_SEED;
}

void Machine::mark(uint16_t id)
{
    if (on_mark) on_mark(on_mark_ctx, id);
    if (!observing_) return;
    if (digesting) end_segment();
    if (sink) {
        Event e{};
        e.kind = Ev::Mark;
        e.pos = id;
        sink->event(e);
    }
}

void Machine::note(const Event& e)
{
    if (digesting) {
        uint64_t w0 = (uint64_t)e.kind | (uint64_t)e.width << 8 | (uint64_t)e.pos << 16 |
                      (uint64_t)e.bank_a << 32 | (uint64_t)e.bank_b << 48;
        uint64_t w1 = (uint64_t)e.linear | (uint64_t)e.value << 32;
        uint64_t w2 = (uint64_t)e.a | (uint64_t)e.b << 16 | (uint64_t)e.d << 32;
        digest = mix(mix(mix(digest, w0), w1), w2);
        segment_running = mix(mix(mix(segment_running, w0), w1), w2);
        events++;
        if (split_count && segment_count < split_count && events == split_at[segment_count])
            end_segment();
    }
    if (sink) sink->event(e);
}

void Machine::note_access(Ev kind, int width, uint16_t pos, uint32_t value)
{
    Event e{};
    e.kind = kind;
    e.width = (uint8_t)width;
    e.pos = pos;
    e.value = value;
    note(e);
}

void Machine::note_vram(Ev kind, uint16_t pos, int width, uint32_t v)
{
    Event e{};
    e.kind = kind;
    e.width = (uint8_t)width;
    e.pos = pos;
    e.bank_a = bank[0];
    e.bank_b = bank[1];
    e.linear = linear(pos);
    e.value = v;
    note(e);
}

uint32_t Machine::vram_read(uint16_t pos, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; i++)
        v |= (uint32_t)vram[linear((uint16_t)(pos + i))] << (8 * i);
    if (observing_) note_vram(Ev::VramRead, pos, width, v);
    return v;
}

uint16_t Machine::bank_read(uint16_t off, int width)
{
    if ((width != 1 && width != 2) || off < 4 || off + width > 8 || (width == 2 && (off & 1))) {
        fail("bank register read outside E000:0004-0007");
        return 0;
    }
    uint16_t reg = bank[(off - 4) >> 1];
    uint16_t v = width == 2 ? reg : (off & 1) ? (uint16_t)(reg >> 8) : (uint16_t)(reg & 0xFF);
    if (observing_) note_access(Ev::BankRead, width, off, v);
    return v;
}

void Machine::bank_write(uint16_t off, int width, uint16_t v)
{
    if ((width != 1 && width != 2) || off < 4 || off + width > 8 || (width == 2 && (off & 1))) {
        fail("bank register write outside E000:0004-0007");
        return;
    }
    uint16_t& reg = bank[(off - 4) >> 1];
    if (width == 2)
        reg = v;
    else if (off & 1)
        reg = (uint16_t)((reg & 0x00FF) | (v & 0xFF) << 8);
    else
        reg = (uint16_t)((reg & 0xFF00) | (v & 0xFF));
    if (observing_) note_access(Ev::BankWrite, width, off, width == 2 ? v : v & 0xFFu);
}

uint8_t Machine::work_read(uint16_t off)
{
    uint8_t v = 0;
    if (off == 0x045C)
        v = work_045c;
    else if (off == 0x054C)
        v = work_054c;
    else
        fail("work-area read outside 0000:045C and 0000:054C");
    if (observing_) note_access(Ev::WorkRead, 1, off, v);
    return v;
}

void Machine::work_write(uint16_t off, uint8_t v)
{
    if (off == 0x054C)
        work_054c = v;
    else
        fail("work-area write outside 0000:054C");
    if (observing_) note_access(Ev::WorkWrite, 1, off, v);
}

void Machine::port_out(uint16_t port, uint8_t v)
{
    if (port != 0xA2)
        fail("output to a port other than A2h");
    else if (v == 0x0D)
        display.graphics_on = true;
    else if (v == 0x0C)
        display.graphics_on = false;
    else
        fail("display controller command other than 0Ch/0Dh");
    if (observing_) note_access(Ev::PortOut, 1, port, v);
}

Machine::Run Machine::interrupt(uint8_t vector, Regs& r)
{
    // What the call takes, for the trace: registers it does not read are
    // whatever the caller left in them and differ between the drivers.
    Event e{};
    e.kind = Ev::Int;
    e.pos = vector;
    const uint8_t ah = (uint8_t)(r.ax >> 8), al = (uint8_t)r.ax;
    const uint16_t ax_in = r.ax;

    if (run != Run::Going) return run;

    if (vector == 0x18 && (ah == 0x0C || ah == 0x0D)) {
        e.a = (uint16_t)(ah << 8);
        display.text_on = ah == 0x0C;
    } else if (vector == 0x18 && ah == 0x30) {
        e.a = ax_in;
        e.b = (uint16_t)(r.bx & 0xFF00);
        const uint8_t bh = (uint8_t)(r.bx >> 8);
        if (al == 0x0C && bh == 0x31) {
            r.ax = fail_480 ? fail_480_ax : 0x0500;
            if (!fail_480) display.lines = 480;
        } else if (al == 0x08 && bh == 0x21) {
            r.ax = fail_400 ? fail_400_ax : 0x0500;
            if (!fail_400) display.lines = 400;
        } else {
            fail("int 18h AH=30h with a mode other than AL=0Ch/BH=31h or AL=08h/BH=21h");
        }
    } else if (vector == 0x21 && ah == 0x06) {
        e.a = (uint16_t)(ah << 8);
        e.d = (uint16_t)(r.dx & 0xFF);
        const uint8_t dl = (uint8_t)r.dx;
        if (dl == 0xFF) {
            fail("int 21h AH=06h with DL=FFh (console input, not output)");
        } else {
            if (console_len < sizeof console) console[console_len++] = dl;
            r.ax = (uint16_t)(0x0600 | dl);
        }
    } else if (vector == 0x21 && ah == 0x08) {
        e.a = (uint16_t)(ah << 8);
        if (on_key_wait) on_key_wait(on_key_wait_ctx, *this);
        if (key_next >= key_count) {
            fail("int 21h AH=08h waits for a key, and no key is scripted");
        } else {
            const uint16_t k = keys[key_next++];
            if (k == KEY_BREAK) {
                // DOS's own break handling ends the process (int 23h default).
                run = Run::Broken;
                r.ax = 0x0803;
            } else {
                r.ax = (uint16_t)(0x0800 | (k & 0xFF));
            }
        }
    } else if (vector == 0x21 && ah == 0x4C) {
        e.a = ax_in;
        run = Run::Exited;
        exit_code = al;
    } else {
        char what[96];
        std::snprintf(what, sizeof what, "int %02Xh with AH=%02Xh, which the machine does not serve",
                      vector, ah);
        fail(what);
    }

    e.value = r.ax;
    if (observing_) note(e);
    return run;
}

}  // namespace pc98
