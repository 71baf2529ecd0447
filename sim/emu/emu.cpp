#include "emu.h"

#include "engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../observer.h"

namespace pc98 {

namespace {

// Linear layout of the run. Everything else stays unmapped, so that any other
// access stops the run (Unicorn does not keep offsets within 64 KB).
const uint64_t LOW_PAGE = 0x00000;       // work area 045Ch and 054Ch, through the machine
const uint64_t PROGRAM = (uint64_t)COM_SEGMENT << 4;
const uint64_t SEGMENT_SIZE = Engine::SEGMENT_SIZE;
const uint64_t WINDOWS = 0xA8000;        // A800:0000-FFFF, window A then window B
const uint64_t BANK_PAGE = 0xE0000;      // E000:0004-0007, the bank registers
const uint64_t PAGE = 0x1000;

// Digest segments ended so far (none when the run is not observed).
uint8_t segments_ended(const Machine& m)
{
    return m.observer() ? (uint8_t)m.observer()->segment_count() : 0;
}

// --- Bus callbacks ---

uint64_t low_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    if (size != 1) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "work-area read of %u bytes at 0000:%04X", size, (unsigned)off);
        r.fault(msg);
        return 0;
    }
    const uint8_t v = r.m->work_read((uint16_t)off);
    r.check();
    return v;
}

void low_write(uc_engine*, uint64_t off, unsigned size, uint64_t v, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    if (size != 1) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "work-area write of %u bytes at 0000:%04X", size, (unsigned)off);
        r.fault(msg);
        return;
    }
    r.m->work_write((uint16_t)off, (uint8_t)v);
    r.check();
}

uint64_t window_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    if (r.clock) r.clock->wait();
    if (size == 1) return r.m->vram_read8((uint16_t)off);
    return r.m->vram_read((uint16_t)off, (int)size);
}

void window_write(uc_engine*, uint64_t off, unsigned size, uint64_t v, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    if (r.clock) r.clock->wait();
    r.m->vram_write((uint16_t)off, (int)size, (uint32_t)v);
}

uint64_t bank_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    if (size > 2) {
        r.fault("32-bit read of the bank registers");
        return 0;
    }
    if (r.clock) r.clock->wait();
    const uint16_t v = r.m->bank_read((uint16_t)off, (int)size);
    r.check();
    return v;
}

void bank_write(uc_engine*, uint64_t off, unsigned size, uint64_t v, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    if (size > 2) {
        r.fault("32-bit write of the bank registers");
        return;
    }
    if (r.clock) r.clock->wait();
    r.m->bank_write((uint16_t)off, (int)size, (uint16_t)v);
    r.check();
}

void port_out(uc_engine*, uint32_t port, int size, uint32_t v, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    if (size != 1) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "%d-bit output to port %Xh", size * 8, port);
        r.fault(msg);
        return;
    }
    r.m->port_out((uint16_t)port, (uint8_t)v);
    r.check();
}

uint32_t port_in(uc_engine*, uint32_t port, int, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    char msg[120];
    std::snprintf(msg, sizeof msg, "input from port %Xh", port);
    r.fault(msg);
    return 0xFFFFFFFFu;
}

const char* exception_name(uint32_t n)
{
    static const char* const names[] = {
        "divide error", "debug", "NMI", "breakpoint", "overflow", "bound range",
        "invalid opcode", "no coprocessor", "double fault", "coprocessor segment",
        "invalid TSS", "segment not present", "stack fault", "general protection",
        "page fault"};
    return n < sizeof names / sizeof names[0] ? names[n] : "exception";
}

// int 18h and int 21h go to the machine (IP is already past the int);
// anything else, a CPU exception included, ends the run.
void interrupt(uc_engine* uc, uint32_t intno, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    uint16_t cs_reg = 0, ip = 0;
    uc_reg_read(uc, UC_X86_REG_CS, &cs_reg);
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    const uint64_t at = ((uint64_t)cs_reg << 4) + (uint16_t)(ip - 2);
    const bool software = at >= PROGRAM && at + 2 <= PROGRAM + SEGMENT_SIZE &&
                          r.memory[at - PROGRAM] == 0xCD && r.memory[at - PROGRAM + 1] == intno;
    if (software && (intno == 0x18 || intno == 0x21)) {
        uint16_t ax, bx, cx, dx;
        uc_reg_read(uc, UC_X86_REG_AX, &ax);
        uc_reg_read(uc, UC_X86_REG_BX, &bx);
        uc_reg_read(uc, UC_X86_REG_CX, &cx);
        uc_reg_read(uc, UC_X86_REG_DX, &dx);
        Regs regs{ax, bx, cx, dx};
        const Machine::Run run = r.m->interrupt((uint8_t)intno, regs);
        uc_reg_write(uc, UC_X86_REG_AX, &regs.ax);
        uc_reg_write(uc, UC_X86_REG_BX, &regs.bx);
        uc_reg_write(uc, UC_X86_REG_CX, &regs.cx);
        uc_reg_write(uc, UC_X86_REG_DX, &regs.dx);
        if (run != Machine::Run::Going) uc_emu_stop(uc);
        return;
    }
    char msg[160];
    if (software)
        std::snprintf(msg, sizeof msg, "int %02Xh at %04X:%04X: not served%s", intno, cs_reg,
                      (uint16_t)(ip - 2),
                      intno == 0x20 ? " (a program ends through DOS function 4Ch)" : "");
    else
        std::snprintf(msg, sizeof msg, "CPU exception %u (%s) near %04X:%04X", intno,
                      exception_name(intno), cs_reg, ip);
    r.fault(msg);
}

bool invalid_instruction(uc_engine*, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    char at[16], msg[80];
    r.where(at, sizeof at);
    std::snprintf(msg, sizeof msg, "invalid instruction at %s", at);
    r.m->fail(msg);
    return false;
}

bool unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    const char* what = type == UC_MEM_WRITE_UNMAPPED  ? "write"
                       : type == UC_MEM_FETCH_UNMAPPED ? "instruction fetch"
                                                       : "read";
    char at[16], msg[160];
    r.where(at, sizeof at);
    std::snprintf(msg, sizeof msg,
                  "%s of %d bytes at linear %05llX, outside the program's segment and the "
                  "machine's devices (near %s)",
                  what, size, (unsigned long long)address, at);
    r.m->fail(msg);
    return false;
}

// Counts the instructions of each block once, and bounds the run.
void block(uc_engine*, uint64_t address, uint32_t size, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    const uint64_t off = address - PROGRAM;
    if (address < PROGRAM || off + size > SEGMENT_SIZE) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "execution at linear %05llX, outside the program's segment",
                      (unsigned long long)address);
        r.fault(msg);
        return;
    }
    Engine::BlockCount& b = r.blocks[off];
    if (b.size != size || !b.count) {
        const uint8_t* code = r.memory + off;
        size_t left = size;
        uint64_t pc = off;
        cs_insn* insn = cs_malloc(r.cs);
        uint32_t n = 0;
        while (left && cs_disasm_iter(r.cs, &code, &left, &pc, insn)) n++;
        cs_free(insn, 1);
        b.size = size;
        b.count = n ? n : 1;
    }
    r.instructions += b.count;
    if (r.clock) {
        r.clock->segments(segments_ended(*r.m));
        if (!r.clock->enter((uint16_t)off, size, r.memory + off)) return r.fault(r.clock->error());
        r.check();  // a tick may have stopped the run
    }
    if (r.instructions > r.max_instructions) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "the run did not end within %llu instructions",
                      (unsigned long long)r.max_instructions);
        r.fault(msg);
    }
}

// The PSP as DOS leaves it for a .COM: int 20h at 0000h, the top of memory,
// and an empty command tail.
void make_psp(uint8_t* seg)
{
    seg[0x00] = 0xCD;
    seg[0x01] = 0x20;
    const uint16_t top = (uint16_t)(COM_SEGMENT + 0x1000);
    seg[0x02] = (uint8_t)top;
    seg[0x03] = (uint8_t)(top >> 8);
    seg[0x80] = 0;     // command tail length
    seg[0x81] = 0x0D;  // and its end
}

// Registers as DOS hands them to a .COM.
bool set_dos_registers(uc_engine* uc)
{
    struct {
        int reg;
        uint16_t v;
    } const regs[] = {
        {UC_X86_REG_CS, COM_SEGMENT}, {UC_X86_REG_DS, COM_SEGMENT}, {UC_X86_REG_ES, COM_SEGMENT},
        {UC_X86_REG_SS, COM_SEGMENT}, {UC_X86_REG_FS, 0},           {UC_X86_REG_GS, 0},
        {UC_X86_REG_AX, 0},           {UC_X86_REG_BX, 0},           {UC_X86_REG_CX, 0x00FF},
        {UC_X86_REG_DX, COM_SEGMENT}, {UC_X86_REG_SI, 0x0100},      {UC_X86_REG_DI, 0xFFFE},
        {UC_X86_REG_BP, 0x091C},      {UC_X86_REG_SP, 0xFFFE},      {UC_X86_REG_IP, 0x0100},
    };
    for (const auto& g : regs)
        if (uc_reg_write(uc, g.reg, &g.v)) return false;
    const uint32_t eflags = 0x0202;
    return uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags) == UC_ERR_OK;
}

bool setup_failed(char* msg, size_t n, const char* what, uc_err err)
{
    std::snprintf(msg, n, "CPU emulator: %s: %s", what, uc_strerror(err));
    return false;
}

// A store the map does not allow (the image of a library under call).
bool protected_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    char at[16], msg[160];
    r.where(at, sizeof at);
    std::snprintf(msg, sizeof msg, "write of %d bytes at %04X:%04X, outside the stack (near %s)",
                  size, COM_SEGMENT, (unsigned)(address - PROGRAM), at);
    r.m->fail(msg);
    return false;
}

}  // namespace

Engine::~Engine()
{
    if (cs) cs_close(&cs);
    if (uc) uc_close(uc);
    delete[] blocks;
}

bool Engine::open(uint8_t* segment, uint32_t read_only_bytes, char* msg, size_t n)
{
    memory = segment;
    read_only = read_only_bytes;
    blocks = new BlockCount[SEGMENT_SIZE]();
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
    if (err != UC_ERR_OK) return setup_failed(msg, n, "open", err);
    if (cs_open(CS_ARCH_X86, CS_MODE_16, &cs) != CS_ERR_OK) {
        std::snprintf(msg, n, "disassembler: cannot open");
        return false;
    }
    const uint32_t rw = SEGMENT_SIZE - read_only;
    if ((err = uc_mmio_map(uc, LOW_PAGE, PAGE, low_read, this, low_write, this)) ||
        (read_only && (err = uc_mem_map_ptr(uc, PROGRAM, read_only, UC_PROT_READ | UC_PROT_EXEC,
                                            memory))) ||
        (rw && (err = uc_mem_map_ptr(uc, PROGRAM + read_only, rw, UC_PROT_ALL,
                                     memory + read_only))) ||
        (err = uc_mmio_map(uc, WINDOWS, SEGMENT_SIZE, window_read, this, window_write, this)) ||
        (err = uc_mmio_map(uc, BANK_PAGE, PAGE, bank_read, this, bank_write, this)))
        return setup_failed(msg, n, "memory map", err);

    uc_hook h;
    if ((err = uc_hook_add(uc, &h, UC_HOOK_INTR, (void*)interrupt, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_INSN, (void*)port_out, this, 1, 0, UC_X86_INS_OUT)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_INSN, (void*)port_in, this, 1, 0, UC_X86_INS_IN)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_INSN_INVALID, (void*)invalid_instruction, this, 1,
                           0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_MEM_UNMAPPED, (void*)unmapped, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_MEM_WRITE_PROT, (void*)protected_write, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_BLOCK, (void*)block, this, 1, 0)))
        return setup_failed(msg, n, "hooks", err);
    return true;
}

uc_err Engine::run(uint16_t ip, int32_t until)
{
    const uint16_t segment = COM_SEGMENT;
    uc_reg_write(uc, UC_X86_REG_CS, &segment);
    return uc_emu_start(uc, PROGRAM + ip, until < 0 ? 0 : PROGRAM + (uint32_t)until, 0, 0);
}

void Engine::where(char* out, size_t n) const
{
    uint16_t cs_reg = 0, ip = 0;
    uc_reg_read(uc, UC_X86_REG_CS, &cs_reg);
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    std::snprintf(out, n, "%04X:%04X", cs_reg, ip);
}

void Engine::fault(const char* what)
{
    // The machine keeps the first fault; the emulator may run on a little
    // after a stop requested from a bus callback.
    m->fail(what);
    uc_emu_stop(uc);
}

void Engine::check()
{
    if (m->run() != Machine::Run::Going) uc_emu_stop(uc);
}

ComLoad load_com(const char* path, uint8_t* buf, size_t& size, char* msg, size_t msg_size)
{
    size = 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::snprintf(msg, msg_size, "cannot open %s: %s", path, std::strerror(errno));
        return ComLoad::Unreadable;
    }
    size = std::fread(buf, 1, COM_MAX_SIZE + 1, f);
    const bool failed = std::ferror(f);
    const int e = errno;
    std::fclose(f);
    if (failed) {
        std::snprintf(msg, msg_size, "cannot read %s: %s", path, std::strerror(e));
        return ComLoad::Unreadable;
    }
    if (size == 0) {
        std::snprintf(msg, msg_size, "%s is empty: not a program", path);
        return ComLoad::Unfit;
    }
    if (size > COM_MAX_SIZE) {
        std::snprintf(msg, msg_size, "%s is larger than %u bytes, the most a .COM may hold", path,
                      (unsigned)COM_MAX_SIZE);
        return ComLoad::Unfit;
    }
    return ComLoad::Loaded;
}

EmuResult run_com(Machine& m, const uint8_t* image, size_t size, const EmuOptions& o)
{
    EmuResult res{};
    res.status = EmuStatus::Ran;
    if (size == 0 || size > COM_MAX_SIZE) {
        std::snprintf(res.message, sizeof res.message,
                      size ? "program larger than %u bytes" : "empty program",
                      (unsigned)COM_MAX_SIZE);
        res.status = EmuStatus::BadProgram;
        return res;
    }

    std::unique_ptr<uint8_t[]> memory(new uint8_t[SEGMENT_SIZE]());
    make_psp(memory.get());
    std::memcpy(memory.get() + 0x100, image, size);
    // DOS pushes a zero word, so that a near return from the top ends at the
    // PSP's int 20h.
    memory[0xFFFE] = memory[0xFFFF] = 0;

    ClockCounter clock(o.clock, o.tick);
    Engine r;
    r.m = &m;
    r.clock = &clock;
    r.max_instructions = o.max_instructions;
    if (Observer* ob = m.observer()) ob->set_clock(&r.instructions);
    if (!r.open(memory.get(), 0, res.message, sizeof res.message) || !set_dos_registers(r.uc)) {
        if (!res.message[0]) std::snprintf(res.message, sizeof res.message, "CPU emulator: registers");
        res.status = EmuStatus::Unavailable;
    } else {
        const uc_err err = r.run(0x100);
        if (m.run() == Machine::Run::Going) {
            char at[16], msg[160];
            r.where(at, sizeof at);
            if (err != UC_ERR_OK)
                std::snprintf(msg, sizeof msg, "CPU emulator stopped at %s: %s", at, uc_strerror(err));
            else
                std::snprintf(msg, sizeof msg,
                              "the program stopped at %s without ending through DOS function 4Ch",
                              at);
            m.fail(msg);
        }
    }
    res.instructions = r.instructions;
    clock.segments(segments_ended(m));
    res.clocks = clock.clocks();
    res.mhz = clock.mhz();
    for (int i = 0; i < MAX_SEGMENTS; i++) res.segment_clocks[i] = clock.segment_clock(i);
    if (Observer* ob = m.observer()) ob->set_clock(nullptr);
    return res;
}

}  // namespace pc98
