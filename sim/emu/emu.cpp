#include "emu.h"

#include <capstone/capstone.h>
#include <unicorn/unicorn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../session.h"

namespace pc98 {

namespace {

// Linear layout of the run. Everything else stays unmapped, so that any other
// access stops the run (Unicorn does not keep offsets within 64 KB).
const uint64_t LOW_PAGE = 0x00000;       // work area 045Ch and 054Ch, through the machine
const uint64_t PROGRAM = (uint64_t)COM_SEGMENT << 4;
const uint64_t SEGMENT_SIZE = 0x10000;
const uint64_t WINDOWS = 0xA8000;        // A800:0000-FFFF, window A then window B
const uint64_t BANK_PAGE = 0xE0000;      // E000:0004-0007, the bank registers
const uint64_t PAGE = 0x1000;

struct BlockCount {
    uint32_t size;
    uint32_t count;
};

struct Run {
    Machine& m;
    uc_engine* uc = nullptr;
    csh cs = 0;
    uint8_t* memory = nullptr;       // the program's segment, PSP included
    BlockCount* blocks = nullptr;    // by offset in the segment
    uint64_t instructions = 0;
    uint64_t max_instructions = 0;
    ClockCounter& clock;

    Run(Machine& machine, ClockCounter& c) : m(machine), clock(c) {}

    void where(char* out, size_t n)
    {
        uint16_t cs_reg = 0, ip = 0;
        uc_reg_read(uc, UC_X86_REG_CS, &cs_reg);
        uc_reg_read(uc, UC_X86_REG_IP, &ip);
        std::snprintf(out, n, "%04X:%04X", cs_reg, ip);
    }
    // The machine keeps the first fault; the emulator may run on a little
    // after a stop requested from a bus callback.
    void fault(const char* what)
    {
        m.fail(what);
        uc_emu_stop(uc);
    }
    void check()
    {
        if (m.run != Machine::Run::Going) uc_emu_stop(uc);
    }
};

// --- Bus callbacks ---

uint64_t low_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    if (size != 1) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "work-area read of %u bytes at 0000:%04X", size, (unsigned)off);
        r.fault(msg);
        return 0;
    }
    const uint8_t v = r.m.work_read((uint16_t)off);
    r.check();
    return v;
}

void low_write(uc_engine*, uint64_t off, unsigned size, uint64_t v, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    if (size != 1) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "work-area write of %u bytes at 0000:%04X", size, (unsigned)off);
        r.fault(msg);
        return;
    }
    r.m.work_write((uint16_t)off, (uint8_t)v);
    r.check();
}

uint64_t window_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    r.clock.wait();
    if (size == 1) return r.m.vram_read8((uint16_t)off);
    return r.m.vram_read((uint16_t)off, (int)size);
}

void window_write(uc_engine*, uint64_t off, unsigned size, uint64_t v, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    r.clock.wait();
    r.m.vram_write((uint16_t)off, (int)size, (uint32_t)v);
}

uint64_t bank_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    if (size > 2) {
        r.fault("32-bit read of the bank registers");
        return 0;
    }
    r.clock.wait();
    const uint16_t v = r.m.bank_read((uint16_t)off, (int)size);
    r.check();
    return v;
}

void bank_write(uc_engine*, uint64_t off, unsigned size, uint64_t v, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    if (size > 2) {
        r.fault("32-bit write of the bank registers");
        return;
    }
    r.clock.wait();
    r.m.bank_write((uint16_t)off, (int)size, (uint16_t)v);
    r.check();
}

void port_out(uc_engine*, uint32_t port, int size, uint32_t v, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    if (size != 1) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "%d-bit output to port %Xh", size * 8, port);
        r.fault(msg);
        return;
    }
    r.m.port_out((uint16_t)port, (uint8_t)v);
    r.check();
}

uint32_t port_in(uc_engine*, uint32_t port, int, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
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
    Run& r = *static_cast<Run*>(ctx);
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
        const Machine::Run run = r.m.interrupt((uint8_t)intno, regs);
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
    Run& r = *static_cast<Run*>(ctx);
    char at[16], msg[80];
    r.where(at, sizeof at);
    std::snprintf(msg, sizeof msg, "invalid instruction at %s", at);
    r.m.fail(msg);
    return false;
}

bool unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    const char* what = type == UC_MEM_WRITE_UNMAPPED  ? "write"
                       : type == UC_MEM_FETCH_UNMAPPED ? "instruction fetch"
                                                       : "read";
    char at[16], msg[160];
    r.where(at, sizeof at);
    std::snprintf(msg, sizeof msg,
                  "%s of %d bytes at linear %05llX, outside the program's segment and the "
                  "machine's devices (near %s)",
                  what, size, (unsigned long long)address, at);
    r.m.fail(msg);
    return false;
}

// Counts the instructions of each block once, and bounds the run.
void block(uc_engine*, uint64_t address, uint32_t size, void* ctx)
{
    Run& r = *static_cast<Run*>(ctx);
    const uint64_t off = address - PROGRAM;
    if (address < PROGRAM || off + size > SEGMENT_SIZE) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "execution at linear %05llX, outside the program's segment",
                      (unsigned long long)address);
        r.fault(msg);
        return;
    }
    BlockCount& b = r.blocks[off];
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
    r.clock.segments(r.m.segment_count);
    if (!r.clock.enter((uint16_t)off, size, r.memory + off)) return r.fault(r.clock.error());
    r.check();  // a tick may have stopped the run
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

bool setup_failed(EmuResult& res, const char* what, uc_err err)
{
    std::snprintf(res.message, sizeof res.message, "CPU emulator: %s: %s", what, uc_strerror(err));
    res.status = EmuStatus::Unavailable;
    return false;
}

bool prepare(Run& r, EmuResult& res)
{
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &r.uc);
    if (err != UC_ERR_OK) return setup_failed(res, "open", err);
    if (cs_open(CS_ARCH_X86, CS_MODE_16, &r.cs) != CS_ERR_OK) {
        std::snprintf(res.message, sizeof res.message, "disassembler: cannot open");
        res.status = EmuStatus::Unavailable;
        return false;
    }
    if ((err = uc_mmio_map(r.uc, LOW_PAGE, PAGE, low_read, &r, low_write, &r)) ||
        (err = uc_mem_map_ptr(r.uc, PROGRAM, SEGMENT_SIZE, UC_PROT_ALL, r.memory)) ||
        (err = uc_mmio_map(r.uc, WINDOWS, SEGMENT_SIZE, window_read, &r, window_write, &r)) ||
        (err = uc_mmio_map(r.uc, BANK_PAGE, PAGE, bank_read, &r, bank_write, &r)))
        return setup_failed(res, "memory map", err);

    uc_hook h;
    if ((err = uc_hook_add(r.uc, &h, UC_HOOK_INTR, (void*)interrupt, &r, 1, 0)) ||
        (err = uc_hook_add(r.uc, &h, UC_HOOK_INSN, (void*)port_out, &r, 1, 0, UC_X86_INS_OUT)) ||
        (err = uc_hook_add(r.uc, &h, UC_HOOK_INSN, (void*)port_in, &r, 1, 0, UC_X86_INS_IN)) ||
        (err = uc_hook_add(r.uc, &h, UC_HOOK_INSN_INVALID, (void*)invalid_instruction, &r, 1, 0)) ||
        (err = uc_hook_add(r.uc, &h, UC_HOOK_MEM_UNMAPPED, (void*)unmapped, &r, 1, 0)) ||
        (err = uc_hook_add(r.uc, &h, UC_HOOK_BLOCK, (void*)block, &r, 1, 0)))
        return setup_failed(res, "hooks", err);

    // Registers as DOS hands them to a .COM.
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
        if ((err = uc_reg_write(r.uc, g.reg, &g.v))) return setup_failed(res, "registers", err);
    uint32_t eflags = 0x0202;
    if ((err = uc_reg_write(r.uc, UC_X86_REG_EFLAGS, &eflags)))
        return setup_failed(res, "registers", err);
    return true;
}

}  // namespace

int load_com(const char* path, uint8_t* buf, size_t& size, char* msg, size_t msg_size)
{
    size = 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::snprintf(msg, msg_size, "cannot open %s: %s", path, std::strerror(errno));
        return EXIT_NO_PROGRAM;
    }
    size = std::fread(buf, 1, COM_MAX_SIZE + 1, f);
    const bool failed = std::ferror(f);
    const int e = errno;
    std::fclose(f);
    if (failed) {
        std::snprintf(msg, msg_size, "cannot read %s: %s", path, std::strerror(e));
        return EXIT_NO_PROGRAM;
    }
    if (size == 0) {
        std::snprintf(msg, msg_size, "%s is empty: not a program", path);
        return EXIT_BAD_PROGRAM;
    }
    if (size > COM_MAX_SIZE) {
        std::snprintf(msg, msg_size, "%s is larger than %u bytes, the most a .COM may hold", path,
                      (unsigned)COM_MAX_SIZE);
        return EXIT_BAD_PROGRAM;
    }
    return 0;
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
    std::unique_ptr<BlockCount[]> blocks(new BlockCount[SEGMENT_SIZE]());
    make_psp(memory.get());
    std::memcpy(memory.get() + 0x100, image, size);
    // DOS pushes a zero word, so that a near return from the top ends at the
    // PSP's int 20h.
    memory[0xFFFE] = memory[0xFFFF] = 0;

    ClockCounter clock(o.clock, o.tick);
    Run r(m, clock);
    r.memory = memory.get();
    r.blocks = blocks.get();
    r.max_instructions = o.max_instructions;
    m.clock = &r.instructions;
    if (prepare(r, res)) {
        const uc_err err = uc_emu_start(r.uc, PROGRAM + 0x100, 0, 0, 0);
        if (m.run == Machine::Run::Going) {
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
    clock.segments(m.segment_count);
    res.clocks = clock.clocks();
    res.mhz = clock.mhz();
    for (int i = 0; i < Machine::MAX_SEGMENTS; i++) res.segment_clocks[i] = clock.segment_clock(i);
    m.clock = nullptr;
    if (r.cs) cs_close(&r.cs);
    if (r.uc) uc_close(r.uc);
    return res;
}

}  // namespace pc98
