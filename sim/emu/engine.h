// The CPU emulator set up on the machine, shared by the .COM process and
// DosLibrary: one 64 KB segment of memory at COM_SEGMENT (and the rest of
// the conventional memory above it, for data), the vectors and work area, the
// windows and the bank registers served by pc98::Machine from the bus,
// software interrupts handed to the engine's user, and the instructions
// counted block by block. Everything else stays unmapped, so any other
// access, and any exception, stops the execution with a fault on the machine.
//
// The interface is the engine's own: its registers, its status and its hook
// points; the emulator behind it shows through none of them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "../machine/machine.h"
#include "clock.h"

namespace pc98 {

class Engine;
struct ComMark;
class Profiler;

// The registers of the emulated processor that the engine's users read and
// set. The 16-bit ones are the low halves of the 32-bit ones.
enum class Reg : uint8_t {
    EAX,
    EBX,
    ECX,
    EDX,
    ESI,
    EDI,
    EBP,
    ESP,
    EIP,
    EFLAGS,
    AX,
    BX,
    CX,
    DX,
    SI,
    DI,
    BP,
    SP,
    IP,
    FLAGS,
    CS,
    DS,
    ES,
    SS,
    FS,
    GS,
};

// How Engine::execute ended. Every fault is the machine's (its run state and
// error say what happened); this says only whether the emulator itself gave
// up, which the engine has then made the machine's fault too.
enum class ExecEnd : uint8_t {
    Stopped,        // the machine stopped it, a fault, or a hook's Engine::stop()
    EmulatorError,  // "CPU emulator stopped at CS:IP: why", or it aborted translating
};

// Serves `int n` (IP already past it); false when the user does not serve
// it, which faults. The execution goes on unless the machine has stopped.
struct InterruptService {
    bool (*fn)(void* ctx, Engine& engine, uint8_t n) = nullptr;
    void* ctx = nullptr;
};

// A memory access as the bus let it through.
struct BusAccess {
    uint32_t linear;  // the address
    uint16_t ip;      // the offset of the instruction that makes it, in the program's segment
    uint8_t size;     // bytes
    bool write;
    uint32_t value;  // a write's value
};

// The user's hook on the bus: told of every access after the engine has
// checked and served it, while the machine still goes (an access the engine
// refused is a fault, and is not told). A hook may fault or stop().
struct AccessHook {
    void (*fn)(void* ctx, Engine& engine, const BusAccess& access) = nullptr;
    void* ctx = nullptr;
};

// The user's hook on code: called before each instruction at an offset in
// its range of the program's segment runs, after the engine has counted the
// instruction's block. It may set registers and memory the instruction uses.
struct CodeHook {
    void (*fn)(void* ctx, Engine& engine, uint16_t offset) = nullptr;
    void* ctx = nullptr;
};

// What the engine maps, kept by the caller.
struct EngineMemory {
    uint8_t* segment = nullptr;  // SEGMENT_SIZE bytes, at COM_SEGMENT:0000
    uint32_t read_only = 0;      // its first bytes not writable (a multiple of 4 KB)
    // The conventional memory above the segment, up to the top of memory
    // (a multiple of 4 KB; none: 0): data the program may use, never code.
    uint8_t* above = nullptr;
    uint32_t above_size = 0;
};

// Code the engine's user serves itself, at a page of its own outside the
// program's segment: execution reaching `linear + 4 * n` (n < 256) calls
// fn(ctx, engine, n) in place of the code there, and goes on wherever the
// call leaves CS:IP (Engine::jump). Nothing of it is counted or priced.
struct ServiceHook {
    void (*fn)(void* ctx, Engine& engine, uint8_t n) = nullptr;
    void* ctx = nullptr;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Maps the memory and the devices and adds the engine's hooks. false with
    // a message in `error`.
    bool open(const EngineMemory& memory, std::string& error);

    // Marks the machine with each mark's id the first time an execution
    // reaches its offset (after open). false with a message in `error`.
    bool set_marks(const ComMark* marks, int count, std::string& error);

    // The machine the bus serves and faults go to; it must be set before an
    // execution.
    void attach(Machine& m);
    Machine& machine() const;
    // The clock model that prices the execution (null: none).
    void set_clock(ClockCounter* clock);
    // The processor the execution is: the 386 (Cpu::None too), the 486 or the
    // Pentium. Its flags are as that processor has them (EFLAGS' AC, bit 18,
    // from the 486 on, ID, bit 21, the Pentium's alone: the others hold them
    // at 0), and only the Pentium runs cpuid: GenuineIntel, family 5 model 2
    // stepping 5 (EAX 0525h), no feature flags, zeros past leaf 1.
    void set_processor(Cpu cpu);
    // Told of every block an execution enters (null: none); see profile.h.
    void set_profile(Profiler* profile);
    // Reads each run's instruction and clock counts at the end of each of its
    // segments (null: none).
    void set_segments(Observer* segments);
    void set_interrupts(const InterruptService& service);
    // The user's hooks, run after the engine's own work at the same point:
    // the bus's (none: a null fn), and code in [begin, end) of the program's
    // segment (after open; false with a message in `error`).
    void set_access_hook(const AccessHook& hook);
    bool add_code_hook(uint16_t begin, uint32_t end, const CodeHook& hook, std::string& error);
    // The page of code served by the user (before open; `linear` a multiple
    // of 4 KB outside the memory and the devices).
    void set_service_page(uint32_t linear, const ServiceHook& hook);
    // A test of how the bus knows which instruction makes an access (by
    // counting, where it is sure of each instruction's calls): each is
    // checked against the emulator's own IP as well, a difference a fault.
    void check_access_counting(bool on);
    // The accesses counted and checked so.
    uint64_t access_counts_checked() const;
    // A fault past `max_instructions` executed, and past `max_seconds` of the
    // execution's own wall-clock time (0: no limit), read from `wall` (none:
    // the system's steady clock).
    void set_limits(uint64_t max_instructions, unsigned max_seconds, WallClock wall = {});

    // Executes from COM_SEGMENT:ip until the machine stops, a fault, or a
    // hook's stop().
    ExecEnd execute(uint16_t ip);
    // From a hook: the execution goes on at cs:ip (code outside the
    // program's segment is a fault, but for the service page's).
    void jump(uint16_t cs, uint16_t ip);
    // From a hook: enters the program's handler of vector n as the processor
    // enters an interrupt (FLAGS, CS and return_ip pushed, IF and TF
    // cleared), the one way in for a software int, a break's int 23h and the
    // machine's interrupt requests (which the engine takes between blocks
    // while IF is set). The handler lies in the program's segment, or is the
    // service page's (a vector copied from another). false after a fault:
    // the handler elsewhere, the stack outside the program's memory, or a
    // push into code that has run.
    bool enter_handler(uint8_t n, uint16_t return_ip);
    // From a hook: ends the execution without a fault. From an access hook,
    // the instruction making the access is not completed, and IP is left at
    // the start of its block.
    void stop();

    // Executed by the last execution, each iteration of a rep prefix once.
    uint64_t instructions() const;

    // A register, zero-extended.
    uint32_t reg(Reg r) const;
    void set_reg(Reg r, uint32_t value);
    // CS:IP as text, "1000:0100".
    std::string where() const;
    // Stops the execution with a fault on the machine (the first one is kept).
    void fault(const char* what);
    void fault(const std::string& what) { fault(what.c_str()); }
    // Forgets the code at [begin, end), rewritten by the user: the
    // emulator's translations and what the engine counted and decoded of it.
    void forget_code(uint16_t begin, uint32_t end);
    // Now, in ns of the wall clock the limit reads.
    uint64_t wall_ns() const;
    // Time the execution spent waiting on a person or a pace, left out of the
    // wall-clock limit.
    void leave_out(uint64_t waited_ns);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc98
