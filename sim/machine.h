// The simulated PC-9821: extended-graphics video memory with its two
// bank-switched windows and bank registers, the BIOS work-area bytes, the CRT
// BIOS (int 18h), the graphics display controller's command port, and the
// DOS console, keyboard and process end (int 21h).
//
// A plain class driven two ways: directly by the host backend of
// platform/platform.h, and from bus callbacks by the CPU-emulator runner that
// executes the real .COM. Both drivers present accesses as the bus sees them
// (an in-place increment of a register's low byte is a byte read, then a byte
// write), so the same run yields the same event trace under either.
//
// No heap and no standard library here: the header is included by the host
// build of the freestanding library.
#pragma once

#include <stdint.h>

namespace pc98 {

enum : uint32_t {
    BANK_SIZE = 0x8000,
    BANK_COUNT = 16,
    VRAM_SIZE = BANK_SIZE * BANK_COUNT,  // 524288
};

// What the key queue can hold beside a character: a break (Ctrl-C) read by
// the console input, which DOS's default handling turns into process end.
enum : uint16_t { KEY_BREAK = 0x100 };

struct Regs {
    uint16_t ax, bx, cx, dx;
};

enum class Ev : uint8_t {
    VramWrite = 1,  // width 1/2/4, pos = write position, linear, value
    VramRead,       // as VramWrite, value read
    BankWrite,      // width 1/2, pos = offset in E000h (4..7), value
    BankRead,       // as BankWrite, value read
    WorkWrite,      // pos = offset in segment 0000h, value
    WorkRead,
    PortOut,        // pos = port, value
    Int,            // pos = vector; a/b/d = AX/BX/DX in (only what the call takes);
                    // value = AX out
    Mark,           // pos = id; host-only annotation, kept out of the digest
};

struct Event {
    Ev kind;
    uint8_t width;
    uint16_t pos;
    uint16_t bank_a, bank_b;  // the registers at a video-memory access
    uint32_t linear;          // VRAM offset of a video-memory access
    uint32_t value;
    uint16_t a, b, d;         // call inputs (Int)
};

class TraceSink {
public:
    virtual void event(const Event& e) = 0;

protected:
    ~TraceSink() = default;
};

struct Display {
    bool text_on;
    uint16_t lines;    // 400 or 480
    bool graphics_on;  // last command on port A2h: 0Dh on, 0Ch off
};

class Machine {
public:
    enum class Run : uint8_t { Going, Exited, Broken, Failed };

    Machine();

    // --- State, open to the drivers and to tests. ---
    uint8_t vram[VRAM_SIZE];
    uint16_t bank[2];          // bank register A (E000:0004), B (E000:0006)
    uint8_t work_045c;         // extended graphics present: bit 6
    uint8_t work_054c;         // graphics display on: bit 7
    uint32_t flags;            // the processor flags the host backend keeps (DF)
    Display display;

    // Set before the run: faults the machine shows.
    bool fail_480;             // the 480-line switch returns fail_480_ax
    uint16_t fail_480_ax;
    bool fail_400;
    uint16_t fail_400_ax;

    // Keyboard: characters (or KEY_BREAK) that the console input reads in turn.
    uint16_t keys[16];
    uint8_t key_count, key_next;
    void push_key(uint16_t k);

    // Console output, as written byte by byte.
    uint8_t console[4096];
    uint32_t console_len;

    // How the run stands.
    Run run;
    uint8_t exit_code;
    char error[160];           // the first fault of the run, when Failed
    uint32_t misaligned_32;    // 32-bit stores at a position not divisible by 4

    // Called when the program asks for its key, before it reads one.
    void (*on_key_wait)(void* ctx, const Machine& m);
    void* on_key_wait_ctx;

    // --- Observation: event trace, digest and segments. ---
    TraceSink* sink;       // every event in order, when set
    bool digesting;        // keep the running digest and event count
    uint64_t digest;       // of every event but marks
    uint64_t events;       // events counted into the digest
    // Segment digests: a segment ends at each mark (host) or at each event
    // count listed in split_at (emulator, given the host's marks).
    enum { MAX_SEGMENTS = 16 };
    uint64_t split_at[MAX_SEGMENTS];
    uint8_t split_count;
    uint8_t segment_count;
    uint64_t segment_end[MAX_SEGMENTS];     // event count at the end
    uint64_t segment_digest[MAX_SEGMENTS];  // digest of that segment alone
    uint64_t segment_running;               // digest since the last end
    // An instruction counter the driver keeps (the emulator runner), read at
    // the end of each segment into segment_clock; and a callback there.
    const uint64_t* clock;
    uint64_t segment_clock[MAX_SEGMENTS];
    void (*on_segment_end)(void* ctx, int index);
    void* on_segment_end_ctx;
    void observe(TraceSink* s, bool digest_on);
    void mark(uint16_t id);
    // Called at every mark, observed or not (benchmarks time the segments).
    void (*on_mark)(void* ctx, uint16_t id);
    void* on_mark_ctx;
    void end_segment();                     // closes the open segment

    // --- Bus operations. ---
    uint32_t linear(uint16_t pos) const
    {
        return (uint32_t)(bank[pos >> 15] & 15u) * BANK_SIZE + (pos & 0x7FFFu);
    }

    void vram_write(uint16_t pos, int width, uint32_t v)
    {
        if (width == 1 || ((pos & 0x7FFFu) <= 0x7FFCu && !(pos & 1))) {
            uint8_t* p = &vram[linear(pos)];
            for (int i = 0; i < width; i++) p[i] = (uint8_t)(v >> (8 * i));
        } else {
            for (int i = 0; i < width; i++)  // across the seam of the windows
                vram[linear((uint16_t)(pos + i))] = (uint8_t)(v >> (8 * i));
        }
        if (width == 4 && (pos & 3)) misaligned_32++;
        if (observing_) note_vram(Ev::VramWrite, pos, width, v);
    }
    uint8_t vram_read8(uint16_t pos)
    {
        uint8_t v = vram[linear(pos)];
        if (observing_) note_vram(Ev::VramRead, pos, 1, v);
        return v;
    }
    uint32_t vram_read(uint16_t pos, int width);

    // rep stos: count stores of width bytes, moving as the direction flag says.
    uint16_t stos(uint16_t pos, int width, uint32_t v, uint32_t count)
    {
        int step = (flags & 0x0400u) ? -width : width;
        for (uint32_t i = 0; i < count; i++) {
            vram_write(pos, width, v);
            pos = (uint16_t)(pos + step);
        }
        return pos;
    }

    // E000h: offset 4..7, width 1 or 2.
    uint16_t bank_read(uint16_t off, int width);
    void bank_write(uint16_t off, int width, uint16_t v);

    // Segment 0000h: 045Ch may be read, 054Ch read and written.
    uint8_t work_read(uint16_t off);
    void work_write(uint16_t off, uint8_t v);

    void port_out(uint16_t port, uint8_t v);

    // int 18h or int 21h; regs in and out.
    Run interrupt(uint8_t vector, Regs& r);

    // Stops the run with a fault (the first one is kept).
    void fail(const char* what);

private:
    bool observing_;
    void note_vram(Ev kind, uint16_t pos, int width, uint32_t v);
    void note_access(Ev kind, int width, uint16_t pos, uint32_t value);
    void note(const Event& e);
};

}  // namespace pc98
