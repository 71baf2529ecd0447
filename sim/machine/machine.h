// The simulated PC-9821: extended-graphics video memory with its two
// bank-switched windows and bank registers, the BIOS work-area bytes and the
// interrupt vectors, the CRT BIOS and the keyboard BIOS (int 18h), the
// graphics display controller's command port, and the DOS services ordinary
// programs call (int 20h, int 21h): the console, the keys, the files of the
// program's drive, its memory, its vectors, the date and time.
//
// A plain object set up from a MachineConfig and driven two ways: directly by
// the host backend of platform/platform.h, and from bus callbacks by the
// CPU-emulator runner that executes the real .COM. Both drivers present
// accesses as the bus sees them (an in-place increment of a register's low
// byte is a byte read, then a byte write), so the same run yields the same
// event trace under either. What a run is observed by (trace, digest,
// segments) is an Observer that the runner attaches (observer.h). The files
// are the runner's (dos_drive.h), the program's memory its driver's
// (program_memory.h).
//
// No heap and no standard library here: the header is included by the host
// build of the freestanding library.
#pragma once

#include <stdint.h>

#include "../../hw/memory_map.h"
#include "dos_drive.h"
#include "event.h"
#include "video.h"
#include "program_memory.h"

namespace pc98 {

enum : uint32_t {
    MAX_KEYS = 1024,      // the keys a run's script holds
    KEY_BUFFER = 16,      // keys typed ahead, as the keyboard BIOS's buffer holds them
    CONSOLE_KEPT = 4096,  // console bytes the machine keeps; a runner streams them all
    MAX_HANDLES = 20,     // the PSP's handle table
    MAX_BLOCKS = 64,      // memory blocks of the arena
    MAX_SEARCHES = 8,     // folders of find-first searches still going on
    DOS_PATH_MAX = 80,    // a canonical path and its NUL
    COMMAND_TAIL_MAX = 126,
    // The first fault's text, its NUL included: room for every fault the
    // machine and the emulator make; a longer one is cut, and ends "...".
    ERROR_KEPT = 512,
};
enum : int { MAX_LISTENERS = 4 };  // observers, and callbacks of each kind, a machine tells

// A key is what the keyboard BIOS returns for it: its PC-98 scan code << 8 |
// its character. Given a plain character (0-FFh), the machine finds its key.
// Ctrl-C (the C key, character 03h) is a break where DOS's console input
// checks for one, in its turn; KEY_BREAK, the STOP key (a window's Ctrl-C, or
// its close), is a break typed that goes ahead of the keys waiting.
enum : uint16_t { KEY_CTRL_C = 0x2B03, KEY_BREAK = 0x6003 };
// The key of a character on the PC-98 keyboard (no shift state kept), or a
// key given whole (above FFh) as it is.
uint16_t key_for(uint16_t character_or_key);

// The time base when the driver has no clock of its own (the host build):
// its bus events, this many a microsecond (about what a 486DX2-66 makes of
// the demonstration's stores).
enum : uint64_t { HOST_EVENTS_PER_US = 5 };

// The processor flags a call returns.
enum : uint16_t { FLAG_CARRY = 0x0001, FLAG_ZERO = 0x0040 };

// The registers of one call, in and out. Calls that return an error set CF
// in `flags` (and clear it on success); 06h's input sets ZF. `returned`
// says which flags the call returned: the rest are the caller's.
struct Regs {
    uint16_t ax, bx, cx, dx;
    uint16_t si, di, ds, es;
    uint16_t flags;
    uint16_t returned;
};

struct Display {
    bool text_on;
    uint16_t lines;    // 400 or 480
    bool graphics_on;  // last command on port A2h: 0Dh on, 0Ch off
};

// A date and time as DOS keeps them; the run's clock starts at one.
struct DateTime {
    uint16_t year;  // 1980-2099
    uint8_t month, day, hour, minute, second;
};

class Machine;

// Callbacks are a function and the context it is called with; a null
// function is no callback.
struct KeyWaitCallback {
    void (*fn)(void* ctx, const Machine& m);
    void* ctx;
};
struct MarkCallback {
    void (*fn)(void* ctx, uint16_t id);
    void* ctx;
};
struct ConsoleCallback {
    void (*fn)(void* ctx, uint8_t byte);
    void* ctx;
};

// A driver's clock: the clocks it has counted, at a rate.
struct ClockSource {
    uint64_t (*clocks)(void* ctx);
    void* ctx;
    uint32_t mhz;
};

// A mode switch of int 18h AH=30h that fails, answering AX.
struct SwitchFault {
    bool fails;
    uint16_t ax;
};

// How the machine starts: its work-area bytes, the faults it shows, the keys
// typed in turn, the command line, the drive, the clock, and who is told of
// what. Every callback added is called, in the order added: a runner's parts
// each add their own and none stands in front of another.
struct MachineConfig {
    uint8_t work_egc_flags = 0x40;      // bit 6: extended graphics present
    uint8_t work_gdc_flags = 0x00;      // bit 7: graphics display on
    bool no_extended_graphics = false;  // 045Ch without bit 6, whatever work_egc_flags says
    SwitchFault fail_480 = {};          // int 18h AH=30h, AL=0Ch, BH=31h
    SwitchFault fail_400 = {};          // int 18h AH=30h, AL=08h, BH=21h
    // The keys typed, in turn, ahead of any a window types: each is typed as
    // the program reads it (a flush of the keyboard's buffer drops none).
    uint16_t keys[MAX_KEYS] = {};
    uint16_t key_count = 0;
    // The command tail as PSP:80h holds it: its length, then the bytes.
    uint8_t tail_length = 0;
    uint8_t tail[COMMAND_TAIL_MAX] = {};
    DateTime start = {1995, 1, 1, 0, 0, 0};  // the clock at the run's time 0
    DosDrive* drive = nullptr;               // null: an empty drive that cannot be written
    uint16_t psp_segment = COM_SEGMENT;      // the program's segment
    uint16_t memory_top = 0xA000;            // past its memory: 640 KB in all
    Palette palette = Palette::Grey;         // what the palette registers hold at the start

    // Called when the program waits for a key, before it reads one.
    KeyWaitCallback on_key_wait[MAX_LISTENERS] = {};
    // Called at every mark, observed or not (benchmarks time the segments).
    MarkCallback on_mark[MAX_LISTENERS] = {};
    // Called with every console byte as it is written.
    ConsoleCallback on_console[MAX_LISTENERS] = {};

    // Appends a key (or a character: key_for) to the script; false when it is full.
    bool add_key(uint16_t k)
    {
        if (key_count >= MAX_KEYS) return false;
        keys[key_count++] = key_for(k);
        return true;
    }
    // The tail DOS makes of `PROGRAM TEXT`: a space, then the n bytes of
    // text (none: an empty tail). False when it is longer than a tail may
    // be (COMMAND_TAIL_MAX with the space) or holds a carriage return.
    bool set_command_line(const char* text, uint32_t n);
    // Adds a callback after those added before; false when the list is full.
    bool add_key_wait(KeyWaitCallback c) { return add(on_key_wait, c); }
    bool add_mark(MarkCallback c) { return add(on_mark, c); }
    bool add_console(ConsoleCallback c) { return add(on_console, c); }

private:
    template <class C>
    static bool add(C (&list)[MAX_LISTENERS], C c)
    {
        for (C& slot : list)
            if (!slot.fn) {
                slot = c;
                return true;
            }
        return false;
    }
};

class Observer;

enum class MachineRun : uint8_t { Going, Exited, Broken, Failed };

// One entry of the program's handle table.
enum class HandleKind : uint8_t { Free, Console, Aux, Printer, File };
struct DosHandle {
    HandleKind kind;
    DosAccess access;
    bool written;
    int32_t file;  // the drive's
    uint32_t pos;
};

// A block of the memory arena: its first paragraph past its header, its
// size in paragraphs, its owner (the PSP's segment; 0 when free).
struct MemoryBlock {
    uint16_t segment, size, owner;
};

// A folder that find-first searched, for find-next to go on in.
struct DosSearch {
    char dir[DOS_PATH_MAX];
    uint16_t stamp;  // which search of the slot a DTA names
};

// Every byte of the machine's state and nothing else (the configuration's
// faults and its callbacks stay with the machine): plain data, copied whole
// as the machine's snapshot, safe to send anywhere (a test sends it from a
// child process to its parent). A change of its fields is a new version.
enum : uint32_t { MACHINE_STATE_VERSION = 5 };
struct MachineState {
    uint32_t version;
    // The hardware.
    uint8_t vram[VRAM_SIZE];
    uint16_t bank[2];        // bank register A (E000:0004), B (E000:0006)
    uint8_t work_egc_flags;  // extended graphics present: bit 6
    uint8_t work_gdc_flags;  // graphics display on: bit 7
    Display display;
    VideoState video;
    uint32_t vectors[256];  // 0000:0000-03FF, segment << 16 | offset
    // How the run stands.
    MachineRun run;
    uint8_t exit_code;
    uint64_t bus_events;  // every access and call, observed or not: the host build's time
    // The keyboard: keys typed ahead (a ring) behind the script's, its next key.
    uint16_t key_buffer[KEY_BUFFER];
    uint8_t key_head, keys_waiting;
    uint16_t script_next;
    uint32_t keys_read;
    uint32_t keys_missed;  // the sense and status calls that found none since the last key read
    bool break_typed;      // a break typed while the program runs, ahead of the queue
    bool handler_break;    // a break for the program's own int 23h, not yet entered
    bool break_checking;   // int 21h AH=33h's flag
    // A line typed for a handle read of the console, and how much of it is read.
    uint8_t line[129];
    uint8_t line_length, line_pos;
    // DOS's side of the program.
    DosHandle handles[MAX_HANDLES];
    uint16_t dta_segment, dta_offset;
    DosSearch searches[MAX_SEARCHES];
    uint16_t search_stamp;
    MemoryBlock blocks[MAX_BLOCKS];  // in order of segment, covering the arena
    uint8_t block_count;
    uint32_t misaligned_32;
    uint32_t console_written;
    uint8_t console[CONSOLE_KEPT];  // the first console_written bytes, at most CONSOLE_KEPT
    char error[ERROR_KEPT];         // the first fault, when Failed; else ""
};
using Snapshot = MachineState;

struct Services;

class Machine : private MachineState {
public:
    using Run = MachineRun;

    explicit Machine(const MachineConfig& config = MachineConfig());
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- The hardware state, open to the drivers and to tests. ---
    using MachineState::bank;
    using MachineState::display;
    using MachineState::video;
    using MachineState::vram;
    using MachineState::work_egc_flags;
    using MachineState::work_gdc_flags;

    // --- How the run stands. ---
    Run run() const { return st().run; }
    uint8_t exit_code() const { return st().exit_code; }
    const char* error() const { return st().error; }  // the first fault, when Failed; else ""
    uint32_t keys_read() const { return st().keys_read; }
    // How often the program asked for a key and found none since it last read
    // one: a loop polling for a key that no option or window gives.
    uint32_t keys_missed() const { return st().keys_missed; }
    // A key typed while the program runs (a window's keyboard): read after
    // those before it; false when the keyboard's buffer is full. A break
    // typed is never dropped: like the keyboard's break key it is taken at
    // the next read, ahead of any key still queued.
    bool type_key(uint16_t k);
    // Whether the read now made is the wait whose screen is the run's
    // picture: the read of the last key given (--key, --keys, --break) or of
    // none left; with keys typed after those (a window's), the first read
    // past them, where a person types.
    bool picture_wait(bool typed_after) const
    {
        return st().script_next + (typed_after ? 0 : 1) >= config_.key_count;
    }
    bool key_waiting() const
    {
        return st().break_typed || st().keys_waiting || st().script_next < config_.key_count;
    }
    // 32-bit stores off a multiple of 4.
    uint32_t misaligned_32() const { return st().misaligned_32; }
    // The console output: its first CONSOLE_KEPT bytes, and how many were written.
    const uint8_t* console() const { return st().console; }
    uint32_t console_kept() const
    {
        return st().console_written < CONSOLE_KEPT ? st().console_written : CONSOLE_KEPT;
    }
    uint32_t console_written() const { return st().console_written; }

    // Copies the state out whole.
    void snapshot(Snapshot& s) const { s = st(); }
    const MachineState& state() const { return st(); }

    // --- Observation. ---
    // Adds an observer after those attached before (each is told of every
    // event); false when MAX_LISTENERS are attached.
    bool attach(Observer* o);
    // Drops every observer and every callback of the configuration: nothing
    // outside the machine is reached from it after this.
    void detach();
    void mark(uint16_t id);

    // --- The run's time base. ---
    // The driver's clock (the emulator's): its count of clocks at `mhz` MHz.
    // Without one, the time is the machine's own bus events at
    // HOST_EVENTS_PER_US (the host build's). The date and time of DOS, and
    // everything else timed, read time_ns().
    void set_clock(const ClockSource& c) { clock_ = c; }
    // The driver's clock is gone: the time stays where it stands.
    void stop_clock()
    {
        stopped_ns_ = time_ns();
        clock_ = ClockSource{};
        stopped_ = true;
    }
    uint64_t time_ns() const
    {
        if (stopped_) return stopped_ns_;
        return clock_.clocks ? clock_.clocks(clock_.ctx) * 1000 / (clock_.mhz ? clock_.mhz : 1)
                             : st().bus_events * 1000 / HOST_EVENTS_PER_US;
    }
    // The date and time of the run's clock now.
    DateTime now() const;

    // --- The interrupt requests. ---
    // The interrupt a driver is to deliver now (int 08h + IRQ), taken as in
    // service, when the program's IF is set: -1 for none.
    int take_interrupt();
    // When the next request may be delivered, as the controller stands: 0
    // for one waiting, UINT64_MAX for none that can come (none armed, or
    // masked, or its level in service). Inline: a driver asks before every
    // block it runs.
    uint64_t irq_due_ns() const
    {
        if (irq_held()) return ~(uint64_t)0;
        if (video.pic_requested & (1u << IRQ_RETRACE)) return 0;
        return video.retrace_armed ? video.retrace_due_ns : ~(uint64_t)0;
    }
    // Whether the controller holds the request back: masked, or one of its
    // level or above in service.
    bool irq_held() const
    {
        const uint8_t bit = 1u << IRQ_RETRACE;
        return (video.pic_mask & bit) || (video.pic_in_service & (bit | (bit - 1)));
    }

    // --- The driver's side of DOS. ---
    // The program's memory for the calls that take a buffer (null: none).
    void set_memory(ProgramMemory* memory) { memory_ = memory; }
    // The PSP as DOS leaves it for a .COM (256 bytes): int 20h at 0000h,
    // the top of memory, the handle table, the command tail.
    void make_psp(uint8_t* psp) const;
    uint16_t psp_segment() const { return config_.psp_segment; }
    uint16_t memory_top() const { return config_.memory_top; }
    // Where vector n points until the program sets it: the machine's own
    // service, which a handler of the program's reaches by chaining to it.
    static uint32_t service_vector(uint8_t n) { return (uint32_t)SERVICE_SEGMENT << 16 | n * 4u; }
    enum : uint16_t { SERVICE_SEGMENT = 0xF000 };
    uint32_t vector(uint8_t n) const { return st().vectors[n]; }
    // Whether the machine has a service of `int n` (18h, 20h, 21h).
    bool serves(uint8_t n) const;
    // Whether `int n` goes to a handler of the program's (a vector it set).
    bool program_vector(uint8_t n) const { return st().vectors[n] != service_vector(n); }
    // After a call that took a break while the program's own int 23h is set:
    // true once, and the driver enters that handler as an int 23h made from
    // the call's own `int 21h`, which runs again when the handler returns by
    // iret (DOS restarts the function). The call's registers are as they came.
    bool take_handler_break()
    {
        const bool b = st().handler_break;
        st().handler_break = false;
        return b;
    }
    // A break whose handler returned by retf with CF set: the program ends.
    void end_by_break();

    // --- Bus operations. ---
    uint32_t linear(uint16_t pos) const
    {
        return (uint32_t)(bank[pos >> 15] & 15u) * BANK_SIZE + (pos & 0x7FFFu);
    }

    [[gnu::always_inline]] void vram_write(uint16_t pos, int width, uint32_t v)
    {
        if (width == 1 || ((pos & 0x7FFFu) <= 0x7FFCu && !(pos & 1))) {
            // Each width spelled out: the compiler makes each one store.
            uint8_t* p = &vram[linear(pos)];
            switch (width) {
            case 4:
                p[0] = (uint8_t)v;
                p[1] = (uint8_t)(v >> 8);
                p[2] = (uint8_t)(v >> 16);
                p[3] = (uint8_t)(v >> 24);
                break;
            case 2:
                p[0] = (uint8_t)v;
                p[1] = (uint8_t)(v >> 8);
                break;
            default: p[0] = (uint8_t)v;
            }
        } else {
            for (int i = 0; i < width; i++)  // across the seam of the windows
                vram[linear((uint16_t)(pos + i))] = (uint8_t)(v >> (8 * i));
        }
        if (width == 4 && (pos & 3)) st().misaligned_32++;
        st().bus_events++;
        if (observer_count_) note_vram(Ev::VramWrite, pos, width, v);
    }
    uint8_t vram_read8(uint16_t pos)
    {
        uint8_t v = vram[linear(pos)];
        st().bus_events++;
        if (observer_count_) note_vram(Ev::VramRead, pos, 1, v);
        return v;
    }
    uint32_t vram_read(uint16_t pos, int width);

    // E000h: offset 4..7, width 1 or 2 (the bank registers); 0100h and
    // 0102h, width 1.
    uint16_t bank_read(uint16_t off, int width);
    void bank_write(uint16_t off, int width, uint16_t v);

    // Segment 0000h: the interrupt vectors (0000h-03FFh) read and written
    // (width 1, 2 or 4), the bytes 045Ch read, 054Ch read and written.
    uint32_t work_read(uint16_t off, int width = 1);
    void work_write(uint16_t off, uint32_t v, int width = 1);

    void port_out(uint16_t port, uint8_t v);
    uint8_t port_in(uint16_t port);
    // What the BIOS's handler of an interrupt request does: the end of the
    // interrupt to the controller.
    void end_bios_interrupt() { port_out(PIC_COMMAND, 0x20); }

    // Text video memory, A000:0000-3FFF: width 1, 2 or 4.
    uint32_t text_read(uint16_t off, int width);
    void text_write(uint16_t off, int width, uint32_t v);

    // The machine's own service of `int vector` (the BIOS's, DOS's); regs in
    // and out. A driver that runs the program's code sends an int to the
    // program's handler instead where program_vector() says so.
    Run interrupt(uint8_t vector, Regs& r);
    // An `int vector` made by code the machine cannot enter (the host
    // build's): served as interrupt() does, and a fault where it would go to
    // a handler of the program's.
    Run native_interrupt(uint8_t vector, Regs& r);

    // Stops the run with a fault (the first one is kept, cut to ERROR_KEPT
    // with a visible end).
    void fail(const char* what);

private:
    friend struct Services;

    // The state, where the accessors' names hide its fields.
    MachineState& st() { return *this; }
    const MachineState& st() const { return *this; }

    // The one way to the console: every byte a program writes there, by any
    // call, goes through here.
    void console_out(uint8_t b);

    MachineConfig config_;  // its faults, callbacks, script and drive
    Observer* observers_[MAX_LISTENERS];
    int observer_count_;
    ClockSource clock_ = {};
    bool stopped_ = false;
    uint64_t stopped_ns_ = 0;
    ProgramMemory* memory_ = nullptr;

    void note_vram(Ev kind, uint16_t pos, int width, uint32_t v);
    void note_access(Ev kind, int width, uint16_t pos, uint32_t value);
    void note(const Event& e);

    // The display's side (video.cpp).
    void start_video();
    bool video_out(uint16_t port, uint8_t v);  // false: not a port of the display's
    void mode_switched();
    void update_irq();
    void console_text(uint8_t byte);  // the console's output into the text layer (console_text.cpp)
};

}  // namespace pc98
