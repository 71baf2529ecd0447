// The engine's own state and the emulator's hooks it adds, shared by its
// three parts: the bus (engine_bus.cpp), the blocks (engine_blocks.cpp), and
// set-up and execution (engine.cpp), with the interrupts
// (engine_interrupts.cpp). The only place the emulator's interface is seen.
#pragma once

#include <unicorn/unicorn.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "decoder.h"
#include "engine.h"

namespace pc98 {

// Linear layout of the execution (hw/memory_map.h). Everything else stays
// unmapped, so that any other access stops it.
namespace layout {
const uint16_t SEGMENT = COM_SEGMENT;  // the program's
const uint64_t PROGRAM = COM_LINEAR;
const uint64_t PAGE = 0x1000;            // the emulator maps memory by pages of 4 KB
const uint64_t LOW_PAGE = WORK_LINEAR;   // the vectors and the work area, through the machine
const uint64_t VECTORS_END = 0x400;      // 0000:0000-03FF, the interrupt vectors
const uint64_t WINDOWS = VRAM_LINEAR;    // A800:0000-FFFF, window A then window B
const uint64_t BANK_PAGE = BANK_LINEAR;  // E000:0004-0007, the bank registers
const uint64_t TEXT = TEXT_LINEAR;       // A000:0000-3FFF, text video memory
const uint64_t VIDEO_END = WINDOWS + SEGMENT_SIZE;
// The video memory (the text memory, the gap after it and the windows) and
// the bank registers are memory to the emulator that it may only read, its
// stores dropped: the bus serves each access before, and puts what a read
// gave where the emulator reads it. Stores to memory it may write would cost
// it a check of its translations each, and a device's access its whole
// dispatch.
const uint64_t VIDEO_SIZE = VIDEO_END - TEXT;
const uint64_t SCRATCH_SIZE = VIDEO_SIZE + PAGE;  // the video memory, then the bank registers' page
inline bool in_scratch(uint64_t address)
{
    return (address >= TEXT && address < VIDEO_END) ||
           (address >= BANK_PAGE && address < BANK_PAGE + PAGE);
}
}  // namespace layout

struct Engine::Impl {
    Engine* self = nullptr;
    Machine* m = nullptr;           // served by the bus
    ClockCounter* clock = nullptr;  // the clock model, when one prices the execution
    Profiler* profile = nullptr;    // told of every block, when one is attached
    Observer* segments = nullptr;   // told of the counts at each segment's end
    InterruptService interrupts;
    AccessHook access_hook;  // the user's, after the bus's own work
    uc_engine* uc = nullptr;
    Decoder16 dis;
    uint8_t* memory = nullptr;  // the segment
    uint32_t read_only = 0;
    uint8_t* above = nullptr;  // conventional memory mapped above the segment
    uint32_t above_size = 0;
    uint64_t service_page = 0;  // 0: none
    ServiceHook service;
    std::unique_ptr<uint8_t[]> service_code;
    uint64_t instructions = 0;      // executed in this execution
    uint64_t clocks = 0;            // the clock model's count, as of the last block or access
    uint64_t max_instructions = 0;  // a fault past this
    unsigned max_seconds = 0;       // and past this wall-clock time of an execution (0: none)
    WallClock wall;                 // what the limit reads
    uint64_t deadline = 0;          // in its ns
    uint64_t wall_ns() const
    {
        if (wall.now_ns) return wall.now_ns(wall.ctx);
        return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    uint32_t blocks_run = 0;
    uint16_t last_block = 0;     // the offset of the block entered last
    uint32_t block_counted = 0;  // its instructions, as counted when it was entered
    // The far return that ended the block entered last (1 + its offset; 0: none),
    // and where the execution must go on when the emulator lost its target.
    uint16_t far_return = 0;
    bool resume = false;
    uint32_t resume_ip = 0;
    // The block that would take the execution past its limit runs again,
    // only the instructions within the limit, counted one by one by the
    // emulator.
    bool at_limit = false;
    uint64_t resume_count = 0;
    // The emulator aborted (it is left as the abort found it), or it was
    // stopped inside an exception it reported (its own state of that
    // exception stays, so that the next one would be a double fault): the
    // next execution has an emulator opened anew, the registers carried over.
    bool broken = false;
    bool stale = false;

    // The processor: the EFLAGS bits it holds at 0, and whether the block
    // entered last may have set them (popfd, iretd end their blocks).
    Cpu cpu = Cpu::None;
    uint32_t frozen_flags = 0;
    bool flags_set = false;

    // Where an instruction starts that the emulator cannot translate: an
    // exit of the emulator's, so that it stops before it instead, and the
    // engine faults there. Kept as the segment's bytes change.
    std::set<uint16_t> untranslatable;
    bool scanned = false;

    // The segment's pages, a bit each, that the emulator may read and not
    // write: the bus makes their stores itself and the emulator drops its
    // own, which would cost it a check of its translations at each store. A
    // page becomes so once it has taken STORES_TO_DROP stores with no block
    // entered in it, and is writable again before one is (its translations
    // made anew). The emulator's map changes between its executions: it
    // stops before the next block for them.
    enum : unsigned { PAGES = SEGMENT_SIZE / layout::PAGE, STORES_TO_DROP = 256 };
    uint16_t dropping = 0;
    uint16_t code_pages = 0;             // a block has been entered in them
    uint16_t to_drop = 0, to_write = 0;  // the changes due
    uint16_t page_stores[PAGES] = {};    // by a writable page without code
    bool drops(uint64_t address) const
    {
        const uint64_t off = address - layout::PROGRAM;
        return off < SEGMENT_SIZE && (dropping >> (off / layout::PAGE) & 1);
    }
    // A store of the program at `off` of the segment, to a page it may write.
    void count_store(uint32_t off)
    {
        const unsigned p = off / layout::PAGE;
        if ((code_pages >> p & 1) || off < read_only) return;
        if (++page_stores[p] == STORES_TO_DROP) to_drop |= (uint16_t)(1u << p);
    }
    // The pages of the block at [off, off + size), entered for the first
    // time, hold code: those the emulator may not write are made writable.
    void code_in(uint16_t off, uint32_t size);
    // Stops the execution before the block at `address` when the map is to
    // change (it goes on at the block).
    bool stop_for_pages(uint64_t address);
    // The changes made, the execution stopped.
    void change_pages();

    // The block running for the first time: its bytes become code that has
    // run once it has (a store ahead into its own code not yet run is the
    // program's, as on the processor).
    bool open_block = false;
    uint16_t open_at = 0;
    uint32_t open_size = 0;

    // The program's marks, each passed once.
    struct MarkSite {
        Impl* engine;
        uint16_t id;
        bool passed;
    };
    // The machine marked at `offset` of the block entered last: its segment
    // ends with the instructions (and clocks) before the mark's.
    void mark_at(uint16_t offset, uint16_t id);
    std::unique_ptr<MarkSite[]> marks;
    std::vector<uint16_t> mark_offsets;
    // The user's code hooks, each with its engine.
    struct CodeSite {
        Impl* engine;
        CodeHook hook;
        uint16_t begin;
        uint32_t end;
    };
    std::vector<std::unique_ptr<CodeSite>> code_hooks;

    // What the emulator reads of the video memory and the bank registers
    // (layout::in_scratch), SCRATCH_SIZE bytes.
    std::unique_ptr<uint8_t[]> scratch{new uint8_t[layout::SCRATCH_SIZE]()};
    uint8_t* scratch_at(uint64_t address) const
    {
        using namespace layout;
        return scratch.get() +
               (address >= BANK_PAGE ? VIDEO_SIZE + (address - BANK_PAGE) : address - TEXT);
    }

    // What bus() read of a device, for the emulator's callbacks to hand back.
    uint64_t read_at = 0;
    unsigned read_size = 0;
    uint32_t read_value = 0;
    unsigned read_parts = 0;  // the emulator's aligned parts of it still to come
    uint64_t read_part_at = 0;

    struct BlockCount {
        uint32_t size;
        uint32_t count;
        uint16_t far_return;  // 1 + the offset of the far return that ends it; 0: none
        uint32_t halt_end;    // 1 + the offset past the hlt that ends it; 0: none
        bool sets_flags;      // holds popfd or iretd
        bool counted;         // every instruction's bus calls are sure (bus_calls.h)
    };
    std::unique_ptr<BlockCount[]> blocks{new BlockCount[SEGMENT_SIZE]()};  // by offset
    std::unique_ptr<uint8_t[]> code{new uint8_t[SEGMENT_SIZE]()};  // 1 where a block that ran lies
    // By offset of an instruction, as its block was decoded, side by side
    // (the bus reads them together at each access). One more than the
    // segment: the end of a block at FFFFh.
    struct InsnAt {
        uint16_t next_call;  // the next instruction after it that makes bus calls (0: none
                             // before its block's end)
        uint8_t access;      // i386_access(), 0 unknown
        uint8_t calls;       // bus_calls()
    };
    std::unique_ptr<InsnAt[]> insn{new InsnAt[SEGMENT_SIZE + 1]()};

    // Which instruction of the block running makes an access: in a block
    // whose instructions' calls are all sure, the bus counts them off in
    // order from its start (the one making the last access, and how many of
    // its calls it has made); else it asks the emulator.
    bool counting = false;
    uint32_t count_ip = 0;
    uint8_t count_made = 0;
    uint32_t count_end = 0;  // the block's end
    // The parts of a misaligned read across a page of memory still to come:
    // the emulator reads them through the hook again, for the same instruction.
    unsigned ram_parts = 0;
    uint64_t ram_part_at = 0;
    unsigned ram_part_size = 0;
    uint16_t ram_part_ip = 0;
    bool check_counting = false;  // each count checked against the emulator's IP
    uint64_t counts_checked = 0;

    ~Impl()
    {
        if (uc && !broken) uc_close(uc);  // a broken emulator is left as it is
    }

    // Decodes a block run for the first time: its count, its instructions'
    // access sets, the 386's check, its bytes marked as code. false on a fault.
    bool first_sight(uint16_t off, uint32_t size);
    uint8_t decode_access(uint16_t off);
    // Why the bytes at `at` are no instruction the 386 runs (none decodes).
    std::string not_decoded(uint16_t at) const;
    // Why the 386 check refuses the instruction at `at`, just decoded.
    std::string refused(uint16_t at, const char* why) const;
    std::string where() const;
    // Why execution at `address` cannot go on (engine_bus.cpp): past the
    // segment's end, or where none of the program's code lies.
    std::string execution_outside(uint64_t address) const;
    // Whether the far return that ended the last block lost its target; if
    // so, the execution is to go on at the target.
    bool lost_far_return();
    // The bytes of the first `count` instructions at `off`.
    uint32_t prefix_size(uint16_t off, uint32_t count);
    uint16_t reg16(int id) const
    {
        uint16_t v = 0;
        uc_reg_read(uc, id, &v);
        return v;
    }
    void limit_reached();
    // Stops the execution with a fault on the machine (the first one is kept).
    void fault(const char* what);
    // Stops the execution when the machine has stopped.
    void check()
    {
        if (m->run() != Machine::Run::Going) uc_emu_stop(uc);
    }
    // A fault past the wall-clock limit, looked at now: every 4096 blocks,
    // and after each service of the engine's user, which may take long.
    void over_time();
    // Forgets what was counted and decoded of the code at [begin, end).
    void forget_blocks(uint16_t begin, uint32_t end);
    // The open block's bytes are code that has run.
    void settle_open_block();
    // A store ahead into the open block by the instruction at `ip`, past
    // `next`, the one after it: the rest of the block is not what the
    // emulator runs.
    void cut_open_block(uint16_t ip, uint16_t next);
    // A store of `size` bytes of `value` at `off` of the segment, before it
    // is made: false after a fault when it goes into code that has run (or
    // that the processor has fetched already); the untranslatable
    // instructions it makes or unmakes are known before they can run.
    bool store_into_segment(uint16_t ip, uint32_t off, int size, uint32_t value);
    // Finds the untranslatable instructions starting in [begin, end) of
    // `bytes` (the segment, or a window of it starting at `base`), and sets
    // the emulator's exits where the set changed.
    void scan_untranslatable(uint32_t begin, uint32_t end, const uint8_t* bytes, uint32_t base,
                             uint32_t size);
    void set_exits();
    // Holds the processor's frozen flags at 0.
    void freeze_flags();
    // Whether the execution stopped at an untranslatable instruction: then it
    // faults there, as the 386 does.
    bool at_untranslatable();
    // The emulator opened, its memory mapped and every hook added (the
    // marks' and the user's code hooks too); false with `error` set.
    bool build(std::string& error);
    // A broken or stale emulator replaced by a new one, the registers as they were.
    bool reopen(std::string& error);
    uc_err add_mark_hooks();
    uc_err add_code_hook(CodeSite& site);
    // Runs the emulator from COM_SEGMENT:ip, and again wherever the engine
    // stopped it to go on (a far return's lost target, the limit's block).
    uc_err emulate(uint16_t ip);
    // emulate(), guarded against the emulator's abort on code it cannot
    // translate (a far call or jump through a register): then the execution
    // ends in a fault and the engine, left as the abort found it, is never
    // entered again. false when it aborted.
    bool emulate_guarded(uint16_t ip, uc_err& err);

    // The interrupt requests (engine_interrupts.cpp). Whether one is due by
    // the machine's time.
    bool request_due() const
    {
        const uint64_t due = m->irq_due_ns();
        return due != ~(uint64_t)0 && due <= m->time_ns();
    }
    // Whether one is to be taken before the block at `off`: then it is, and
    // the execution goes on at its handler.
    bool take_request(uint16_t off) { return request_due() && deliver_request(off); }
    bool deliver_request(uint16_t off);  // one is due: taken if IF is set
    // Whether the execution stopped at a hlt that ended the block entered
    // last; then the core waits for the next request and takes it, or (none
    // can come) the execution ends in a fault. False when it cannot go on.
    bool halted() const;
    bool wake();
    // Takes the request of `vector` between instructions, returning to
    // `ip`: into the program's handler (priced as the processor's entry), or
    // the machine's own, which ends it; false when the execution does not go
    // to a handler.
    bool enter_request(int vector, uint16_t ip);
    // Enters the program's handler of vector n as the processor enters an
    // interrupt (Engine::enter_handler): false after a fault.
    bool enter_handler(uint8_t n, uint16_t ip);
    uint8_t* program_byte(uint64_t linear) const;
};

// The emulator's hooks, each a part of the engine's work.
namespace hooks {
// The bus (engine_bus.cpp): every access checked and served whole before the
// emulator makes it; then the user's access hook.
void bus(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t value, void* ctx);
uint64_t low_page_read(uc_engine*, uint64_t off, unsigned size, void* ctx);
void device_write(uc_engine*, uint64_t, unsigned, uint64_t, void*);
void port_out(uc_engine*, uint32_t port, int size, uint32_t v, void* ctx);
uint32_t port_in(uc_engine*, uint32_t port, int size, void* ctx);
bool unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* ctx);
bool protected_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* ctx);
// The blocks (engine_blocks.cpp): counted, checked against the 386, bounded.
void block(uc_engine*, uint64_t address, uint32_t size, void* ctx);
// cpuid, which only the Pentium runs (engine.cpp): its answer, the
// instruction itself skipped.
int cpuid(uc_engine* uc, void* ctx);
// Interrupts and exceptions (engine_interrupts.cpp).
void interrupt(uc_engine* uc, uint32_t intno, void* ctx);
bool invalid_instruction(uc_engine*, void* ctx);
}  // namespace hooks

}  // namespace pc98
