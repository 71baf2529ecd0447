#include "call.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "elf.h"
#include "emu.h"
#include "engine.h"
#include "format.h"
#include "../machine/observer.h"

namespace pc98 {

namespace {

// The segment under call: the image from 0100h and, in the 4 KB page past
// it, the callers' sequences, both read-only; the data area from there up to
// STACK_BASE; the stack below STACK_TOP.
const uint32_t PROGRAM = COM_LINEAR;
const uint32_t STACK_BASE = 0xF000;
const uint32_t STACK_TOP = 0xFFF0;
const uint16_t UNSET_SEGMENT = 0xF000;  // FS and GS: nothing is mapped there
const uint32_t PAGE = 0x1000;
const uint32_t SEQUENCE_SIZE = 6 * (CALL_MAX_ARGS + 1);
// A routine that gets back by other means than its `ret` (a jump to the
// address it popped) reaches `int RETURN_TRAP` placed after its caller's
// sequence: the interrupt no program has, served here as the return.
const uint8_t RETURN_TRAP = 0xF1;

// What a call costs depends on the instruction the caller runs after it:
// the 386 adds its components to the return (+m), the i486 a clock when it
// forms an address from ESP, which the return wrote, and a read waits for
// the stores the routine left in the write buffer. Priced as a compiled
// caller's next instruction, a load through ESP (`movw 2(%esp), %ax`), kept
// at the start of the sequences' page and never run.
const uint8_t AFTER_CALL[] = {0x67, 0x8B, 0x44, 0x24, 0x02};
const uint16_t AFTER_CALL_SPACE = 8;

// What the routine must keep, and the values it is handed in them.
const struct {
    Reg reg;
    const char* name;
    uint32_t value;
} KEPT[] = {
    {Reg::EBX, "EBX", 0x5EB0B0B5}, {Reg::ESI, "ESI", 0x51515151}, {Reg::EDI, "EDI", 0xD1D1D1D1},
    {Reg::EBP, "EBP", 0x0B0B0B0B}, {Reg::DS, "DS", COM_SEGMENT},  {Reg::ES, "ES", COM_SEGMENT},
    {Reg::SS, "SS", COM_SEGMENT},
};

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The caller's sequence as g++ makes it: `pushl` of each stack argument,
// last first; ECX, EDX, EAX loaded; `calll`. Every instruction is 6 bytes
// (pushl $imm32, movl $imm32), and the immediates are 0: the values are put
// in place at the `calll`, so the emulator translates a sequence once for
// every call of its routine with as many arguments. Returns its length.
size_t caller_sequence(uint8_t* code, uint16_t at, uint16_t entry, size_t n, Convention c)
{
    const size_t in_regs = c == Convention::Library ? (n < 3 ? n : 3) : 0;
    size_t len = 0;
    for (size_t i = n; i-- > in_regs;) {
        code[len] = 0x66;
        code[len + 1] = 0x68;  // pushl $imm32
        put32(code + len + 2, 0);
        len += 6;
    }
    static const uint8_t MOV[3] = {0xB8, 0xBA, 0xB9};  // movl $imm32 to EAX, EDX, ECX
    for (size_t i = in_regs; i-- > 0;) {
        code[len] = 0x66;
        code[len + 1] = MOV[i];
        put32(code + len + 2, 0);
        len += 6;
    }
    code[len] = 0x66;
    code[len + 1] = 0xE8;  // calll rel32, to the routine
    put32(code + len + 2, (uint32_t)entry - (uint32_t)(at + len + 6));
    return len + 6;
}

// Whether `address` lies in a loaded code section.
bool in_code(const ElfFile& elf, uint32_t address)
{
    for (const ElfSection& s : elf.sections)
        if (s.loaded && s.code && address >= s.addr && address - s.addr < s.size) return true;
    return false;
}

}  // namespace

struct DosLibrary::Impl {
    std::unique_ptr<uint8_t[]> memory{new uint8_t[SEGMENT_SIZE]()};
    Engine engine;
    std::unique_ptr<Profiler> profiler;  // by the image's symbols, for CallOptions::profile
    bool loaded = false;
    struct Routine {
        uint16_t at;     // its entry
        bool ambiguous;  // two symbols of the name lie at other places
    };
    std::map<std::string, Routine> routines;
    DataRange data;
    DataRange own;  // the image's writable sections (.data, .bss): the routines' own state
    // Their bytes as loaded, and the processor the last call ran on (the 386
    // for Cpu::None): a call on another starts them afresh.
    std::vector<uint8_t> own_loaded;
    Cpu processor = Cpu::I386;

    // The clock model of the last priced call, kept while the configuration
    // stays: its prices are learnt once per block.
    std::unique_ptr<ClockCounter> clock;
    ClockConfig clock_config;

    // The call under way, for the store hook.
    const CallOptions* options = nullptr;
    CallResult* result = nullptr;
    // The callers' sequences, by routine, count and convention: offset and length.
    struct Sequence {
        uint16_t at, len;
    };
    std::map<uint64_t, Sequence> sequences;
    uint16_t sequences_begin = 0, sequences_free = 0;
    Sequence sequence(uint16_t entry, size_t count, Convention c);
    const Arg* args = nullptr;  // the call's, put in place at its `calll`
    size_t arg_count = 0;
    uint16_t call_at = 0;
    static void on_code(void* ctx, Engine& e, uint16_t offset);

    void read_symbols(const ElfFile& elf, uint32_t& image_end);
    // Why `routine` cannot be called on `m` as asked ("" when it can, with
    // its entry).
    std::string refusal(const Machine& m, const char* routine, size_t count, const CallOptions& o,
                        uint16_t& entry) const;
    bool in_data(uint32_t offset, size_t n) const
    {
        return n <= data.size && offset >= data.offset && offset - data.offset <= data.size - n;
    }
    ClockCounter* counter(const ClockConfig& c);
    uint64_t settle_return(ClockCounter& clock, uint32_t esp);
    // The bus's accesses: stores checked and logged, loads watched for the return.
    static void on_access(void* ctx, Engine& e, const BusAccess& a);
    void on_store(Engine& e, const BusAccess& a);
    void on_load(Engine& e, const BusAccess& a);
    uint32_t return_slot = 0;  // where the call's return address lies
    void finish_return(Engine& e);
    int32_t stopped_ret = -1;  // the `ret` the execution stopped at, before it completed
    // The interrupts of a call: DOS's and the BIOS's, and the return trap.
    static bool on_interrupt(void* ctx, Engine& e, uint8_t n);
    uint16_t return_ip = 0;  // of the call under way
    bool trapped = false;    // it got back by other means than its `ret`

    // Where a call of a routine with `count` arguments runs: its caller's
    // sequence, the stack slots it is handed, where it returns to, and the
    // stack its convention leaves.
    struct Frame {
        Sequence seq;
        size_t slots;
        uint16_t return_ip;
        uint32_t esp_after;
    };
    Frame frame(uint16_t entry, size_t count, Convention c);
    // The call made: the caller's registers, the engine set up, the routine
    // executed to its return, and what it left in `res`.
    void run(Machine& m, const Frame& f, const Arg* args, size_t count, const CallOptions& o,
             CallResult& res);
    void start(Machine& m, const Frame& f, const Arg* args, size_t count, const CallOptions& o,
               CallResult& res, ClockCounter* clock);
    void collect(Machine& m, const CallOptions& o, CallResult& res, ClockCounter* clock,
                 uint64_t clocks_before);
    // The convention the routine broke in returning ("" when none).
    std::string broken_convention(const Frame& f, const CallOptions& o);
    // The call itself, once nothing refuses it: `why` it failed, or empty.
    void make_call(Machine& m, uint16_t entry, const Arg* args, size_t count, const CallOptions& o,
                   CallResult& res, std::string& why);
    bool load(const char* com_path, const char* elf_path, std::string& error);
};

void DosLibrary::Impl::on_access(void* ctx, Engine& e, const BusAccess& a)
{
    Impl& d = *static_cast<Impl*>(ctx);
    if (!d.options) return;
    if (a.write)
        d.on_store(e, a);
    else
        d.on_load(e, a);
}

// Every store of a call: those in the program's segment held to the
// routine's stack, its own data and its buffer (the image is read-only in
// the map, but a store there is named here first), the others logged for
// the result.
void DosLibrary::Impl::on_store(Engine& e, const BusAccess& a)
{
    const uint32_t address = a.linear;
    const int size = a.size;
    if (address >= PROGRAM && address < PROGRAM + SEGMENT_SIZE) {
        const uint32_t off = (uint32_t)(address - PROGRAM);
        if (off >= STACK_BASE && off + (uint32_t)size <= STACK_TOP) return;
        if (off >= own.offset && off + (uint32_t)size <= (uint32_t)own.offset + own.size) return;
        const DataRange& b = options->buffer;
        const bool in_buffer =
            off >= b.offset && off + (uint32_t)size <= (uint32_t)b.offset + b.size;
        if (!in_buffer) {
            const std::string at = e.where();
            if (b.size)
                e.fault(
                    format("write of %d bytes at %04X:%04X, outside its buffer %04X-%04X and "
                           "its stack (near %s)",
                           size, COM_SEGMENT, off, b.offset, b.offset + b.size - 1, at.c_str()));
            else
                e.fault(format("write of %d bytes at %04X:%04X, outside its stack (near %s)", size,
                               COM_SEGMENT, off, at.c_str()));
            return;
        }
    }
    if (address >= VRAM_LINEAR && address < VRAM_LINEAR + 2 * BANK_SIZE)
        result->vram_stores++;
    else if (address >= BANK_LINEAR + BANK_A && address < BANK_LINEAR + BANK_B + 2)
        result->bank_writes++;
    else
        result->other_stores++;
    if (options->keep_stores) result->store_log.push_back(Store{address, a.size, a.value});
}

// The offset of the instruction's opcode at `at` in the segment, past up to
// four operand- and address-size prefixes; `op32` (if given) set when an
// operand-size prefix is among them.
static uint32_t past_size_prefixes(const uint8_t* memory, uint32_t at, bool* op32 = nullptr)
{
    for (int i = 0; i < 4 && (memory[at] == 0x66 || memory[at] == 0x67); i++) {
        if (memory[at] == 0x66 && op32) *op32 = true;
        at = (at + 1) & 0xFFFF;
    }
    return at;
}

// A `ret` (near, 16- or 32-bit, with or without a count) reading the call's
// return address: the routine returns, and the run stops after it.
void DosLibrary::Impl::on_load(Engine& e, const BusAccess& a)
{
    if (a.linear != PROGRAM + return_slot) return;
    const uint32_t at = past_size_prefixes(memory.get(), a.ip);
    if (memory[at] == 0xC3 || memory[at] == 0xC2) {
        stopped_ret = (int32_t)a.ip;
        e.stop();
    }
}

// The emulator stops before the `ret` it was stopped at is done, its IP
// still the block's start: done here as the 386 does it (its count and
// price are the block's, already taken).
void DosLibrary::Impl::finish_return(Engine& e)
{
    if (stopped_ret < 0) return;
    bool op32 = false;
    const uint32_t at = past_size_prefixes(memory.get(), (uint32_t)stopped_ret, &op32);
    uint32_t esp = e.reg(Reg::ESP);
    if (esp != return_slot) return;
    uint32_t target = 0;
    std::memcpy(&target, memory.get() + return_slot, op32 ? 4 : 2);
    if (!op32) target &= 0xFFFF;
    uint16_t pop = 0;
    if (memory[at] == 0xC2) std::memcpy(&pop, memory.get() + ((at + 1) & 0xFFFF), 2);
    esp += (op32 ? 4 : 2) + pop;
    e.set_reg(Reg::ESP, esp);
    e.set_reg(Reg::EIP, target);
}

DosLibrary::Impl::Sequence DosLibrary::Impl::sequence(uint16_t entry, size_t count, Convention c)
{
    const uint64_t key = (uint64_t)entry << 16 | count << 1 | (c == Convention::Cdecl);
    const auto i = sequences.find(key);
    if (i != sequences.end()) return i->second;
    if (sequences_free + SEQUENCE_SIZE + 2 > sequences_begin + PAGE) {
        // The page is full: its sequences are dropped, in the emulator's
        // translations and the blocks the engine and the clock model know.
        sequences.clear();
        sequences_free = (uint16_t)(sequences_begin + AFTER_CALL_SPACE);
        engine.forget_code(sequences_begin, sequences_begin + PAGE);
        clock.reset();
    }
    Sequence s{sequences_free, 0};
    s.len = (uint16_t)caller_sequence(memory.get() + s.at, s.at, entry, count, c);
    // Where it returns, the trap of a return by other means than its `ret`.
    uint8_t* trap = memory.get() + s.at + s.len;
    trap[0] = 0xCD;  // int RETURN_TRAP
    trap[1] = RETURN_TRAP;
    sequences_free = (uint16_t)(sequences_free + s.len + 2);
    // A routine may have run on into these bytes before: they are code of
    // their own now.
    engine.forget_code(s.at, s.at + s.len + 2);
    sequences[key] = s;
    return s;
}

bool DosLibrary::Impl::on_interrupt(void* ctx, Engine& e, uint8_t n)
{
    Impl& d = *static_cast<Impl*>(ctx);
    if (n == RETURN_TRAP && d.options && e.reg(Reg::IP) == (uint16_t)(d.return_ip + 2)) {
        // Back where the caller goes on, as a return leaves it.
        d.trapped = true;
        e.set_reg(Reg::EIP, d.return_ip);
        e.stop();
        return true;
    }
    const InterruptService& dos = dos_and_bios();
    return dos.fn(dos.ctx, e, n);
}

// At the sequence's `calll`: the arguments in their registers and slots.
void DosLibrary::Impl::on_code(void* ctx, Engine& e, uint16_t offset)
{
    Impl& d = *static_cast<Impl*>(ctx);
    if (!d.options || offset != d.call_at) return;
    const bool library = d.options->convention == Convention::Library;
    const size_t in_regs = library ? (d.arg_count < 3 ? d.arg_count : 3) : 0;
    static const Reg REGS[3] = {Reg::EAX, Reg::EDX, Reg::ECX};
    for (size_t i = 0; i < in_regs; i++) e.set_reg(REGS[i], d.args[i].value);
    const uint32_t esp = e.reg(Reg::ESP);
    for (size_t i = in_regs; i < d.arg_count; i++)
        put32(d.memory.get() + esp + 4 * (i - in_regs), d.args[i].value);
}

// The part of the call that the instruction after it decides: that
// instruction priced after the return, less its price after itself.
uint64_t DosLibrary::Impl::settle_return(ClockCounter& clock, uint32_t esp)
{
    const uint8_t* code = memory.get() + sequences_begin;
    const auto after = [&] {
        const uint64_t before = clock.clocks();
        if (!clock.enter(sequences_begin, sizeof AFTER_CALL, code)) return (uint64_t)0;
        if (clock.follows_bus()) clock.access(sequences_begin, PROGRAM + esp + 2, 2, false);
        return clock.clocks() - before;
    };
    const uint64_t first = after(), alone = after();
    return first > alone ? first - alone : 0;
}

ClockCounter* DosLibrary::Impl::counter(const ClockConfig& c)
{
    if (c.cpu == Cpu::None) return nullptr;  // a clock an instruction: the count itself
    if (!clock || clock_config.cpu != c.cpu || clock_config.mhz != c.mhz ||
        clock_config.vram_wait != c.vram_wait || clock_config.ram_wait != c.ram_wait) {
        clock.reset(new ClockCounter(c, TimeTick{}));
        clock_config = c;
    }
    return clock.get();
}

void DosLibrary::Impl::read_symbols(const ElfFile& elf, uint32_t& image_end)
{
    for (const ElfSymbol& s : elf.symbols) {
        if (s.name == "__bss_end") image_end = s.value;
        // A function, or a global label of plain assembly (no .type) in the code.
        const bool label = s.type == STT_NOTYPE && s.global && in_code(elf, s.value);
        if ((s.type != STT_FUNC && !label) || !s.defined || s.value >= STACK_BASE) continue;
        const auto i = routines.find(s.plain);
        if (i == routines.end())
            routines[s.plain] = Routine{(uint16_t)s.value, false};
        else if (i->second.at != s.value)
            i->second.ambiguous = true;
    }
}

DosLibrary::DosLibrary() : impl_(new Impl) {}
DosLibrary::~DosLibrary() = default;

namespace {

// The call as its messages name it: "fill_box(1, 2, 0x30000)", each
// argument as wide as its type, the first CALL_MAX_ARGS of them.
std::string call_text(const char* routine, const Arg* args, size_t count)
{
    std::string text = std::string(routine ? routine : "(null)") + "(";
    for (size_t i = 0; i < count && i < CALL_MAX_ARGS; i++) {
        const uint32_t v = args[i].value;
        text += (i ? ", " : "") + (args[i].bits == 32
                                       ? format("0x%X", v)
                                       : format("%u", args[i].bits == 8 ? v & 0xFF : v & 0xFFFF));
    }
    return text + (count > CALL_MAX_ARGS ? ", ...)" : ")");
}

// From the first writable loaded section to the end of the last.
DataRange own_data(const ElfFile& elf)
{
    uint32_t begin = STACK_BASE, end = 0;
    for (const ElfSection& s : elf.sections) {
        if (!s.loaded || !s.writable || !s.size || s.addr + s.size > STACK_BASE) continue;
        if (s.addr < begin) begin = s.addr;
        if (s.addr + s.size > end) end = s.addr + s.size;
    }
    DataRange r;
    if (end > begin) r = {(uint16_t)begin, (uint16_t)(end - begin)};
    return r;
}

}  // namespace

bool DosLibrary::load(const char* com_path, const char* elf_path, std::string& error)
{
    // Nothing is thrown out of a load either.
    try {
        return impl_->load(com_path, elf_path, error);
    } catch (const std::exception& e) {
        impl_->routines.clear();
        error = std::string("cannot load ") + com_path + ": " + e.what();
        return false;
    }
}

bool DosLibrary::Impl::load(const char* com_path, const char* elf_path, std::string& error)
{
    Impl& d = *this;
    if (d.loaded) {
        error = "a library is loaded already";
        return false;
    }
    std::vector<uint8_t> image(COM_MAX_SIZE + 1);
    size_t size;
    if (load_com(com_path, image.data(), size, error) != ComLoad::Loaded) return false;
    ElfFile elf;
    if (!read_image_elf(elf_path, image.data(), size, com_path, elf, error)) return false;
    uint32_t image_end = COM_START + (uint32_t)size;
    d.routines.clear();
    d.read_symbols(elf, image_end);
    d.profiler = std::make_unique<Profiler>(elf);
    if (image_end < COM_START + size) image_end = COM_START + (uint32_t)size;
    if (image_end > STACK_BASE - 2 * PAGE) {
        d.routines.clear();
        error = format(
            "%s: the image reaches past %04Xh: no room for the callers' "
            "sequences and a data area below the call's stack",
            com_path, STACK_BASE - 2 * PAGE);
        return false;
    }
    std::memcpy(d.memory.get() + COM_START, image.data(), size);
    d.sequences_begin = (uint16_t)((image_end + PAGE - 1) & ~(PAGE - 1));
    d.sequences_free = (uint16_t)(d.sequences_begin + AFTER_CALL_SPACE);
    std::memcpy(d.memory.get() + d.sequences_begin, AFTER_CALL, sizeof AFTER_CALL);
    const uint32_t data_begin = d.sequences_begin + PAGE;
    d.data.offset = (uint16_t)data_begin;
    d.data.size = (uint16_t)(STACK_BASE - data_begin);
    // The routines' own data is writable from its page on; what else that
    // page holds the store hook keeps from them.
    d.own = own_data(elf);
    d.own_loaded.assign(d.memory.get() + d.own.offset, d.memory.get() + d.own.offset + d.own.size);
    const uint32_t read_only = d.own.size ? d.own.offset & ~(PAGE - 1) : data_begin;
    if (!d.engine.open(EngineMemory{d.memory.get(), read_only}, error)) return false;
    d.engine.set_interrupts(InterruptService{&Impl::on_interrupt, &d});
    // The execution stops at the routine's return, seen as its `ret` reading
    // the return address.
    d.engine.set_access_hook(AccessHook{&Impl::on_access, &d});
    if (!d.engine.add_code_hook(d.sequences_begin, data_begin, CodeHook{&Impl::on_code, &d}, error))
        return false;
    d.loaded = true;
    return true;
}

bool DosLibrary::has(const char* routine) const
{
    const auto i = impl_->routines.find(routine);
    return i != impl_->routines.end() && !i->second.ambiguous;
}

DataRange DosLibrary::data_area() const { return impl_->data; }

bool DosLibrary::write(uint16_t offset, const void* bytes, size_t n)
{
    if (!impl_->loaded || !impl_->in_data(offset, n)) return false;
    if (n) std::memcpy(impl_->memory.get() + offset, bytes, n);
    impl_->engine.forget_code(offset, offset + (uint32_t)n);  // a routine may run what it holds
    return true;
}

bool DosLibrary::read(uint16_t offset, void* bytes, size_t n) const
{
    if (!impl_->loaded || !impl_->in_data(offset, n)) return false;
    if (n) std::memcpy(bytes, impl_->memory.get() + offset, n);
    return true;
}

CallResult DosLibrary::call(Machine& m, const char* routine, std::initializer_list<Arg> args,
                            const CallOptions& o)
{
    return call(m, routine, args.begin(), args.size(), o);
}

std::string DosLibrary::Impl::refusal(const Machine& m, const char* routine, size_t count,
                                      const CallOptions& o, uint16_t& entry) const
{
    if (!loaded) return "no library is loaded";
    if (!routine) return "no routine named";
    const auto i = routines.find(routine);
    if (i == routines.end()) return "no such routine in the image";
    if (i->second.ambiguous) return "more than one routine of that name in the image";
    if (count > CALL_MAX_ARGS) return "too many arguments";
    if (o.buffer.size && !in_data(o.buffer.offset, o.buffer.size))
        return "its buffer is not in the data area";
    if (m.run() != Machine::Run::Going)
        return std::string("the machine has stopped already: ") +
               (m.error()[0] ? m.error() : "the program ended");
    entry = i->second.at;
    return "";
}

DosLibrary::Impl::Frame DosLibrary::Impl::frame(uint16_t entry, size_t count, Convention c)
{
    Frame f;
    f.seq = sequence(entry, count, c);
    f.slots = c == Convention::Library ? (count > 3 ? count - 3 : 0) : count;
    f.return_ip = (uint16_t)(f.seq.at + f.seq.len);
    f.esp_after = c == Convention::Library ? STACK_TOP : STACK_TOP - 4 * (uint32_t)f.slots;
    return f;
}

void DosLibrary::Impl::start(Machine& m, const Frame& f, const Arg* call_args, size_t count,
                             const CallOptions& o, CallResult& res, ClockCounter* clock)
{
    args = call_args;
    arg_count = count;
    call_at = (uint16_t)(f.seq.at + f.seq.len - 6);
    return_slot = STACK_TOP - 4 * (uint32_t)f.slots - 4;
    engine.set_reg(Reg::EAX, 0);
    engine.set_reg(Reg::EDX, 0);
    engine.set_reg(Reg::ECX, 0);
    for (const auto& k : KEPT) engine.set_reg(k.reg, k.value);
    engine.set_reg(Reg::ESP, STACK_TOP);
    engine.set_reg(Reg::FS, UNSET_SEGMENT);
    engine.set_reg(Reg::GS, UNSET_SEGMENT);
    engine.set_reg(Reg::EFLAGS, o.eflags | 0x0002);
    engine.attach(m);
    engine.set_clock(clock);
    engine.set_processor(o.clock.cpu);
    // What the routines found out of the processor they ran on is not
    // carried to another, as a program starts afresh on another machine.
    const Cpu processor = o.clock.cpu == Cpu::None ? Cpu::I386 : o.clock.cpu;
    if (processor != this->processor)
        std::memcpy(memory.get() + own.offset, own_loaded.data(), own_loaded.size());
    this->processor = processor;
    if (o.profile) {
        profiler->reset();
        engine.set_profile(profiler.get());
    }
    engine.set_limits(o.max_instructions, 0);
    options = &o;
    result = &res;
    stopped_ret = -1;
    return_ip = f.return_ip;
    trapped = false;
}

void DosLibrary::Impl::collect(Machine& m, const CallOptions& o, CallResult& res,
                               ClockCounter* clock, uint64_t clocks_before)
{
    res.instructions = engine.instructions();
    res.clocks = clock ? clock->clocks() - clocks_before : res.instructions;
    if (trapped) {
        // The trap is none of the call's: its block, itself alone, left out.
        res.instructions--;
        res.clocks = clock ? clock->block_start() - clocks_before : res.instructions;
    }
    ProfileCounts end{res.instructions, clock ? clock->clocks() : 0,
                      clock ? clock->bus_wait_clocks() : 0};
    if (clock && m.run() == Machine::Run::Going) {
        const uint64_t settled = settle_return(*clock, engine.reg(Reg::ESP));
        res.clocks += settled;
        end.clocks += settled;  // the routine's return, as its caller's next instruction sees it
    }
    if (o.profile) {
        profiler->finish(end);
        res.profile = profiler->rows();
    }
    res.eax = engine.reg(Reg::EAX);
    res.edx = engine.reg(Reg::EDX);
    res.eflags = engine.reg(Reg::EFLAGS);
    res.ax = (uint16_t)res.eax;
    res.dx = (uint16_t)res.edx;
}

void DosLibrary::Impl::run(Machine& m, const Frame& f, const Arg* call_args, size_t count,
                           const CallOptions& o, CallResult& res)
{
    ClockCounter* const clock = counter(o.clock);
    const uint64_t clocks_before = clock ? clock->clocks() : 0;
    start(m, f, call_args, count, o, res, clock);
    engine.execute(f.seq.at);
    if (m.run() == Machine::Run::Going) finish_return(engine);
    options = nullptr;
    result = nullptr;
    engine.set_clock(nullptr);
    engine.set_profile(nullptr);
    collect(m, o, res, clock, clocks_before);
}

std::string DosLibrary::Impl::broken_convention(const Frame& f, const CallOptions& o)
{
    const uint32_t esp = engine.reg(Reg::ESP);
    if (engine.reg(Reg::CS) != COM_SEGMENT || engine.reg(Reg::IP) != f.return_ip)
        return format("stopped at %s without returning", engine.where().c_str());
    if (esp != f.esp_after) {
        if (o.convention == Convention::Library)
            return format(
                "returned with ESP = %08X where popping its %u stack argument%s leaves %08X", esp,
                (unsigned)f.slots, f.slots == 1 ? "" : "s", f.esp_after);
        return format(
            "returned with ESP = %08X where a cdecl routine leaves its arguments for the caller "
            "(%08X)",
            esp, f.esp_after);
    }
    for (const auto& k : KEPT) {
        uint32_t v = engine.reg(k.reg);
        if (k.reg == Reg::DS || k.reg == Reg::ES || k.reg == Reg::SS) v &= 0xFFFF;
        if (v != k.value)
            return format("returned with %s = %0*X, not %0*X", k.name, k.value > 0xFFFF ? 8 : 4, v,
                          k.value > 0xFFFF ? 8 : 4, k.value);
    }
    // The string direction is the caller's after every routine: those that
    // set it give the caller's flags back.
    const uint32_t DF = 0x0400;
    if ((engine.reg(Reg::EFLAGS) ^ o.eflags) & DF)
        return format("returned with the direction flag %s, where the caller had it %s",
                      o.eflags & DF ? "clear" : "set", o.eflags & DF ? "set" : "clear");
    return "";
}

CallResult DosLibrary::call(Machine& m, const char* routine, const Arg* args, size_t count,
                            const CallOptions& o)
{
    Impl& d = *impl_;
    CallResult res;
    uint16_t entry = 0;
    std::string why;
    // Nothing is thrown out of a call: what the host could not give (memory)
    // fails the call.
    try {
        why = d.refusal(m, routine, count, o, entry);
        if (why.empty()) d.make_call(m, entry, args, count, o, res, why);
    } catch (const std::exception& e) {
        why = std::string("the call could not be made: ") + e.what();
        m.fail(why.c_str());
    }
    res.ok = why.empty();
    if (!res.ok) res.error = call_text(routine, args, count) + ": " + why;
    return res;
}

void DosLibrary::Impl::make_call(Machine& m, uint16_t entry, const Arg* args, size_t count,
                                 const CallOptions& o, CallResult& res, std::string& why)
{
    const Frame f = frame(entry, count, o.convention);
    run(m, f, args, count, o, res);
    if (m.run() == Machine::Run::Going) why = broken_convention(f, o);
    if (!why.empty()) m.fail(why.c_str());
    if (m.run() == Machine::Run::Exited)
        why = format("ended the program through DOS function 4Ch (code %u) instead of returning",
                     (unsigned)m.exit_code());
    else if (m.run() == Machine::Run::Broken)
        why = "a break ended the program instead of a return";
    else if (m.run() != Machine::Run::Going)
        why = m.error()[0] ? m.error() : "stopped without returning";
}

}  // namespace pc98
