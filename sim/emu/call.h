// Calls into the real DOS binary: a .COM linked from the library (and a
// user's own routines), loaded once into the CPU emulator, its routines
// called by name from host code on a pc98::Machine, as an assembly program
// would call them.
//
//     pc98::DosLibrary lib;
//     std::string error;
//     if (!lib.load("GFXCALL.COM", "GFXCALL.elf", error)) ...
//     pc98::Machine m;
//     pc98::CallOptions o;
//     o.eflags = 0x0403;
//     pc98::CallResult r = lib.call(m, "fill_box", {1, 2, 3, 4, 5, 0}, o);
//
// A call runs a caller's sequence as g++ makes it (the stack arguments
// pushed last first, EAX, EDX and ECX loaded, `calll`), then the routine to
// its return. Two conventions:
// - Library: the first three arguments in EAX, EDX and ECX, the rest as
//   32-bit stack slots above a 32-bit return address, popped by the routine.
// - Cdecl: every argument a 32-bit stack slot, left in place by the routine
//   (g++ -m16 on a plain C function); the caller's pop is not counted.
// 8- and 16-bit arguments are widened to 32 bits, zero- or sign-extended as
// their type says. The result is in AX (DX:AX, EDX:EAX); EBX, ESI, EDI, EBP,
// DS, ES and SS are kept. FS and GS hold a segment with nothing behind it at
// entry, so a routine that uses them without loading them faults.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../machine/machine.h"
#include "clock.h"
#include "profile.h"

namespace pc98 {

enum class Convention : uint8_t { Library, Cdecl };

// One argument: its value as the caller's register or slot holds it after
// widening, and its width for the call's name in messages. A plain number
// is a 16-bit value, the library's routines' type.
struct Arg {
    uint32_t value;
    uint8_t bits;
    Arg(uint16_t v) : value(v), bits(16) {}
    static Arg u8(uint8_t v) { return Arg(v, 8); }
    static Arg s8(int8_t v) { return Arg((uint32_t)(int32_t)v, 8); }
    static Arg u16(uint16_t v) { return Arg(v, 16); }
    static Arg s16(int16_t v) { return Arg((uint32_t)(int32_t)v, 16); }
    static Arg u32(uint32_t v) { return Arg(v, 32); }

private:
    Arg(uint32_t v, uint8_t b) : value(v), bits(b) {}
};

enum : uint64_t { CALL_MAX_INSTRUCTIONS_DEFAULT = 50000000 };
enum : unsigned { CALL_MAX_ARGS = 32 };

// Bytes of the data area, by their offset in the image's segment.
struct DataRange {
    uint16_t offset = 0;
    uint16_t size = 0;
};

struct CallOptions {
    Convention convention = Convention::Library;
    uint32_t eflags = 0x0002;  // at entry (bit 1 always set)
    uint64_t max_instructions = CALL_MAX_INSTRUCTIONS_DEFAULT;
    // The processor, rate and wait states that price the call; Cpu::None
    // counts a clock an instruction.
    ClockConfig clock;
    // The bytes of the data area the routine may store into (a buffer it
    // is handed by its offset); none by default.
    DataRange buffer;
    bool keep_stores = false;  // CallResult::store_log
    bool profile = false;      // CallResult::profile
};

// A store of the routine outside its stack, as the bus saw it: video
// memory, the bank registers, the work area, or its buffer.
struct Store {
    uint32_t linear;  // video memory A8000h-B7FFFh, the buffer 10000h + offset, ...
    uint8_t size;     // bytes
    uint32_t value;
};

struct CallResult {
    bool ok = false;  // returned to its caller, the stack as the convention leaves it
    uint16_t ax = 0, dx = 0;
    uint32_t eax = 0, edx = 0;
    uint32_t eflags = 0;        // after the return
    uint64_t instructions = 0;  // the caller's sequence, the call and the routine
    uint64_t clocks = 0;        // the same, priced as CallOptions::clock says
    // Its stores outside the stack and its own data, by where they went: a
    // pixel's cost is clocks over vram_stores, the bank switches apart.
    uint64_t vram_stores = 0;      // into video memory, through the windows (A8000h-B7FFFh)
    uint64_t bank_writes = 0;      // to the bank registers (E000:0004-0007)
    uint64_t other_stores = 0;     // the rest it may make: the work area, its buffer
    std::vector<Store> store_log;  // all those stores in order, when CallOptions::keep_stores
    // When CallOptions::profile: the call by function of the image's symbols
    // (profile.h), most clocks first; the caller's sequence is "(no symbol)".
    // Its functions' self counts add up to `instructions` and `clocks`.
    std::vector<ProfileRow> profile;
    std::string error;  // when !ok: what happened, naming the call ("fill_box(1, 2, 3): ...")
};

// A linked DOS image, loaded once; its routines called by name.
class DosLibrary {
public:
    DosLibrary();
    ~DosLibrary();
    DosLibrary(const DosLibrary&) = delete;
    DosLibrary& operator=(const DosLibrary&) = delete;

    // The .COM and the ELF it was made from (its symbols; its loaded
    // sections must be the .COM's bytes). false with a message in `error`.
    bool load(const char* com_path, const char* elf_path, std::string& error);
    // A routine of that name: a C symbol, or a C++ function by its plain name
    // ("fill_box" for fill_box(unsigned short, ...)), found once.
    bool has(const char* routine) const;

    // The writable memory beside the image, for the routines' buffers: from
    // the first 4 KB boundary past the image to the stack. The caller fills
    // it before a call and reads it after; it keeps its bytes between calls.
    DataRange data_area() const;
    // false, copying nothing, when the bytes are not all in the data area.
    bool write(uint16_t offset, const void* bytes, size_t n);
    bool read(uint16_t offset, void* bytes, size_t n) const;

    // Runs `routine` on `m`, whose observer sees every bus event of the call,
    // until it returns. !ok, with the machine failed, when it faults, stores
    // anywhere but video memory, the bank registers, the work-area byte
    // 054Ch, its buffer, the image's own data (its writable sections, .data
    // and .bss, which keep their bytes from call to call on one processor:
    // a call on another, Cpu::None being the 386, finds them as loaded, as a
    // program on another machine would) and its own stack,
    // returns with the stack or a kept register changed, or does not return
    // within max_instructions. A machine that has already stopped runs
    // nothing.
    CallResult call(Machine& m, const char* routine, std::initializer_list<Arg> args,
                    const CallOptions& o = CallOptions());
    CallResult call(Machine& m, const char* routine, const Arg* args, size_t count,
                    const CallOptions& o = CallOptions());

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc98
