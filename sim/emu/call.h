// Calls into the real DOS binary: a .COM linked from the library, loaded once
// into the CPU emulator, its routines called by name from host code on a
// pc98::Machine, as a user's assembly program would call them.
//
//     pc98::DosLibrary lib;
//     char msg[256];
//     if (!lib.load("GFXCALL.COM", "GFXCALL.elf", msg, sizeof msg)) ...
//     pc98::Machine m;
//     pc98::CallResult r = lib.call(m, "fill_box", {1, 2, 3, 4, 5, 0}, 0x0403);
//
// The library's convention: the first three arguments in EAX, EDX and ECX
// (zero-extended), the rest as 32-bit stack slots above a 32-bit return
// address, popped by the routine; the result in AX; EBX, ESI, EDI, EBP, DS,
// ES and SS kept. FS and GS hold a segment with nothing behind it at entry,
// so a routine that uses them without loading them faults.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <initializer_list>
#include <memory>

#include "../machine/machine.h"

namespace pc98 {

struct CallResult {
    bool ok;                // returned to its caller, the stack as the convention leaves it
    uint16_t ax;            // AX after the return
    uint32_t eflags;        // EFLAGS after the return
    uint64_t instructions;  // executed by this call
    char error[256];        // when !ok: what happened, naming the call ("fill_box(1, 2, 3, 4,
                            // 5, 0): ...")
};

enum : uint64_t { CALL_MAX_INSTRUCTIONS_DEFAULT = 50000000 };

// A linked DOS image of the library, loaded once; its routines called by name.
class DosLibrary {
public:
    DosLibrary();
    ~DosLibrary();
    DosLibrary(const DosLibrary&) = delete;
    DosLibrary& operator=(const DosLibrary&) = delete;

    // The .COM and the ELF it was made from (for the symbols). false with a message.
    bool load(const char* com_path, const char* elf_path, char* msg, size_t msg_size);
    // A routine of that name: a C symbol, or a C++ function by its plain name
    // ("fill_box" for fill_box(unsigned short, ...)), found once.
    bool has(const char* routine) const;

    // Runs `routine` on `m`, whose observer sees every bus event of the call,
    // with EFLAGS = `eflags` at entry (bit 1 always set), until it returns.
    // !ok, with the machine failed, when it faults, writes outside video
    // memory, the bank registers, the work-area byte 054Ch and its own stack,
    // returns with the stack or a kept register changed, or does not return
    // within max_instructions. A machine that has already stopped runs nothing.
    CallResult call(Machine& m, const char* routine, std::initializer_list<uint16_t> args,
                    uint32_t eflags = 0x0002,
                    uint64_t max_instructions = CALL_MAX_INSTRUCTIONS_DEFAULT);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc98
