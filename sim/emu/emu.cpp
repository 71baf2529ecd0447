#include "emu.h"

#include "engine.h"

#include <setjmp.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>

#include "../observer.h"
#include "i386.h"

namespace pc98 {

namespace {

// Linear layout of the run. Everything else stays unmapped, so that any other
// access stops the run.
const uint64_t LOW_PAGE = 0x00000;  // work area 045Ch and 054Ch, through the machine
const uint64_t PROGRAM = (uint64_t)COM_SEGMENT << 4;
const uint64_t SEGMENT_SIZE = Engine::SEGMENT_SIZE;
const uint64_t WINDOWS = 0xA8000;    // A800:0000-FFFF, window A then window B
const uint64_t BANK_PAGE = 0xE0000;  // E000:0004-0007, the bank registers
const uint64_t PAGE = 0x1000;

// Digest segments ended so far (none when the run is not observed).
uint8_t segments_ended(const Machine& m)
{
    return m.observer() ? (uint8_t)m.observer()->segment_count() : 0;
}

// --- The bus ---
//
// Every access is checked and served whole before the emulator makes it: a
// faulting access changes nothing, and one that the emulator would split
// (a word across the seam of the windows, a misaligned word) reaches the
// machine as the one access the host backend makes. The devices' own
// callbacks then only hand back what was read.

// Names the segment and offset of an access in the program's segment or a device.
void at_text(uint64_t address, char* out, size_t n)
{
    uint16_t seg = 0;
    if (address >= BANK_PAGE)
        seg = 0xE000;
    else if (address >= WINDOWS)
        seg = 0xA800;
    else if (address >= PROGRAM && address < PROGRAM + SEGMENT_SIZE)
        seg = COM_SEGMENT;
    std::snprintf(out, n, "%04X:%04X", seg, (unsigned)(address - ((uint64_t)seg << 4)));
}

// A 386 keeps every offset within the segment's 64 KB (#GP, or #SS through
// SS); the emulator does not, so an access must lie within one of the
// segments its instruction goes through.
bool within_segment(Engine& r, uint64_t address, int size, bool write)
{
    uint32_t eip = 0;
    uc_reg_read(r.uc, UC_X86_REG_EIP, &eip);
    // Inside a hook the emulator reports the instruction's linear address.
    const uint16_t off = (uint16_t)(eip >= PROGRAM ? eip - PROGRAM : eip);
    uint8_t segs = r.access[off];
    if (!segs) segs = r.access[off] = r.decode_access(off);
    // Without a 32-bit offset only a multi-byte access at the end of a segment can cross it.
    if (!(segs & ADDR32) && (address & 0xF) + (unsigned)size <= 0x10) return true;
    static const int regs[] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                               UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};
    for (int i = 0; i < 6; i++) {
        if (!(segs & (1u << i))) continue;
        uint16_t seg = 0;
        uc_reg_read(r.uc, regs[i], &seg);
        if ((uint32_t)(address - ((uint64_t)seg << 4)) <= 0x10000u - (unsigned)size) return true;
    }
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "%s of %d bytes at linear %05llX, past the 64 KB of the segment%s the "
                  "instruction at %04X:%04X uses (%s on a 386)",
                  write ? "write" : "read", size, (unsigned long long)address,
                  (segs & (segs - 1) & SEG_ALL) ? "s" : "", COM_SEGMENT, off,
                  (segs & SEG_ALL) == SEG_SS ? "#SS" : "#GP");
    r.fault(msg);
    return false;
}

// Stores into code that has run would make the emulator translate it anew
// mid-block, which it does not survive: self-modifying code is a fault.
bool into_code(Engine& r, uint64_t address, int size)
{
    const uint32_t off = (uint32_t)(address - PROGRAM);
    for (int i = 0; i < size && off + i < SEGMENT_SIZE; i++) {
        if (!r.code[off + i]) continue;
        char at[16], msg[160];
        r.where(at, sizeof at);
        std::snprintf(msg, sizeof msg,
                      "write of %d bytes at %04X:%04X, into code that has run (near %s): "
                      "self-modifying code is not emulated",
                      size, COM_SEGMENT, off, at);
        r.fault(msg);
        return true;
    }
    return false;
}

void refuse(Engine& r, const char* what, bool write, int size, uint64_t address)
{
    char at[16], msg[160];
    at_text(address, at, sizeof at);
    std::snprintf(msg, sizeof msg, "%s %s of %d bytes at %s", what, write ? "write" : "read", size,
                  at);
    r.fault(msg);
}

void bus(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t value, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    const bool write = type == UC_MEM_WRITE;
    // The emulator reads a misaligned word or dword of a device as the two
    // aligned ones around it, through this hook again: parts of the read
    // served just before.
    if (!write && r.read_parts && (unsigned)size == r.read_size && address == r.read_part_at) {
        r.read_parts--;
        r.read_part_at += size;
        return;
    }
    r.read_parts = 0;
    r.read_size = 0;
    if (r.m->run() != Machine::Run::Going) return;
    if (!within_segment(r, address, size, write)) return;
    if (r.clock && r.clock->follows_bus()) {
        uint32_t eip = 0;
        uc_reg_read(r.uc, UC_X86_REG_EIP, &eip);
        const uint16_t ip = (uint16_t)(eip >= PROGRAM ? eip - PROGRAM : eip);
        r.clock->access(ip, (uint32_t)address, (unsigned)size, write);
    }
    if (address >= PROGRAM && address < PROGRAM + SEGMENT_SIZE) {
        if (write) into_code(r, address, size);
        return;
    }
    uint32_t v = 0;
    if (address >= WINDOWS && address < WINDOWS + SEGMENT_SIZE) {
        if (address + size > WINDOWS + SEGMENT_SIZE)
            return refuse(r, "video-memory", write, size, address);
        if (size != 1 && size != 2 && size != 4)
            return refuse(r, "video-memory", write, size, address);
        const uint16_t pos = (uint16_t)(address - WINDOWS);
        if (write)
            r.m->vram_write(pos, size, (uint32_t)value);
        else
            v = size == 1 ? r.m->vram_read8(pos) : r.m->vram_read(pos, size);
    } else if (address >= BANK_PAGE && address < BANK_PAGE + PAGE) {
        if (size > 2)
            return r.fault(write ? "32-bit write of the bank registers"
                                 : "32-bit read of the bank registers");
        const uint16_t off = (uint16_t)(address - BANK_PAGE);
        if (write)
            r.m->bank_write(off, size, (uint16_t)value);
        else
            v = r.m->bank_read(off, size);
    } else if (address < LOW_PAGE + PAGE) {
        if (size != 1) return refuse(r, "work-area", write, size, address);
        if (write)
            r.m->work_write((uint16_t)address, (uint8_t)value);
        else
            v = r.m->work_read((uint16_t)address);
    } else {
        return;  // unmapped: that hook reports it
    }
    r.check();
    if (!write) {
        r.read_at = address;
        r.read_size = (unsigned)size;
        r.read_value = v;
        if (address & (size - 1)) {
            r.read_parts = 2;
            r.read_part_at = address & ~(uint64_t)(size - 1);
        }
    }
}

// What the emulator reads of a device: a part of what bus() read whole.
template <uint64_t BASE>
uint64_t device_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    const Engine& r = *static_cast<Engine*>(ctx);
    uint64_t v = 0;  // bytes outside the read (refused, or around a part) as 0
    for (unsigned i = 0; i < size; i++) {
        const uint64_t at = BASE + off + i;
        if (at >= r.read_at && at < r.read_at + r.read_size)
            v |= (uint64_t)(uint8_t)(r.read_value >> (8 * (at - r.read_at))) << (8 * i);
    }
    return v;
}

void device_write(uc_engine*, uint64_t, unsigned, uint64_t, void*) {}  // done by bus()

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
    static const char* const names[] = {"divide error",
                                        "debug",
                                        "NMI",
                                        "breakpoint",
                                        "overflow",
                                        "bound range",
                                        "invalid opcode",
                                        "no coprocessor",
                                        "double fault",
                                        "coprocessor segment",
                                        "invalid TSS",
                                        "segment not present",
                                        "stack fault",
                                        "general protection",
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
        // The key wait may wait on a person (the window): not the run's time.
        const auto before = std::chrono::steady_clock::now();
        const Machine::Run run = r.m->interrupt((uint8_t)intno, regs);
        r.deadline += std::chrono::steady_clock::now() - before;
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
    if (type == UC_MEM_FETCH_UNMAPPED && address >= PROGRAM + SEGMENT_SIZE &&
        address < PROGRAM + SEGMENT_SIZE + 16) {
        r.m->fail("execution past offset FFFFh of segment 1000h (#GP on a 386)");
        return false;
    }
    if (type != UC_MEM_FETCH_UNMAPPED &&
        !within_segment(r, address, size, type == UC_MEM_WRITE_UNMAPPED))
        return false;
    const char* what = type == UC_MEM_WRITE_UNMAPPED   ? "write"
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

// Counts the instructions of each block once, checks them against the 386
// then, marks their bytes as code that has run, and bounds the run.
void block(uc_engine*, uint64_t address, uint32_t size, void* ctx)
{
    Engine& r = *static_cast<Engine*>(ctx);
    const uint64_t off = address - PROGRAM;
    if (address < PROGRAM || address > PROGRAM + SEGMENT_SIZE) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "execution at linear %05llX, outside the program's segment",
                      (unsigned long long)address);
        return r.fault(msg);
    }
    if (off + size > SEGMENT_SIZE || off == SEGMENT_SIZE) {
        char msg[120];
        std::snprintf(msg, sizeof msg,
                      "execution past offset FFFFh of segment %04Xh (#GP on a 386)", COM_SEGMENT);
        return r.fault(msg);
    }
    r.last_block = (uint16_t)off;
    Engine::BlockCount& b = r.blocks[off];
    if (b.size != size || !b.count) {
        if (!r.first_sight((uint16_t)off, size)) return;
        b.size = size;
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
        return r.fault(msg);
    }
    if (r.max_seconds && !(++r.blocks_run & 0xFFF) &&
        std::chrono::steady_clock::now() > r.deadline) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "the run did not end within %u seconds", r.max_seconds);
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

thread_local sigjmp_buf* abort_jump = nullptr;

void leave_abort(int)
{
    if (abort_jump) siglongjmp(*abort_jump, 1);
}

}  // namespace

Engine::~Engine()
{
    if (cs) cs_close(&cs);
    if (uc && !broken) uc_close(uc);  // a broken engine is left as it is
    delete[] blocks;
    delete[] code;
    delete[] access;
    if (insn) cs_free(insn, 1);
}

bool Engine::first_sight(uint16_t off, uint32_t size)
{
    const uint8_t* bytes = memory + off;
    size_t left = size;
    uint64_t pc = off;
    uint32_t n = 0;
    while (left) {
        const uint16_t at = (uint16_t)pc;
        if (!cs_disasm_iter(cs, &bytes, &left, &pc, insn)) {
            char msg[120];
            std::snprintf(msg, sizeof msg, "%02X %02X at %04X:%04X: not an instruction of the 386",
                          memory[at], memory[(uint16_t)(at + 1)], COM_SEGMENT, at);
            fault(msg);
            return false;
        }
        n++;
        access[at] = i386_access(*insn);
        if (const char* why = i386_refuses(*insn)) {
            char msg[320];
            std::snprintf(msg, sizeof msg, "%s%s%s at %04X:%04X: %s", insn->mnemonic,
                          insn->op_str[0] ? " " : "", insn->op_str, COM_SEGMENT, at, why);
            fault(msg);
            return false;
        }
    }
    for (uint32_t i = 0; i < size; i++) code[off + i] = 1;
    blocks[off].count = n ? n : 1;
    return true;
}

uint8_t Engine::decode_access(uint16_t off)
{
    const uint8_t* bytes = memory + off;
    size_t left = SEGMENT_SIZE - off < 16 ? SEGMENT_SIZE - off : 16;
    uint64_t pc = off;
    if (!cs_disasm_iter(cs, &bytes, &left, &pc, insn)) return SEG_ALL | ADDR32;
    return i386_access(*insn);
}

bool Engine::open(uint8_t* segment, uint32_t read_only_bytes, char* msg, size_t n)
{
    memory = segment;
    read_only = read_only_bytes;
    blocks = new BlockCount[SEGMENT_SIZE]();
    code = new uint8_t[SEGMENT_SIZE]();
    access = new uint8_t[SEGMENT_SIZE]();
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
    if (err != UC_ERR_OK) return setup_failed(msg, n, "open", err);
    if (cs_open(CS_ARCH_X86, CS_MODE_16, &cs) != CS_ERR_OK ||
        cs_option(cs, CS_OPT_DETAIL, CS_OPT_ON) != CS_ERR_OK || !(insn = cs_malloc(cs))) {
        std::snprintf(msg, n, "disassembler: cannot open");
        return false;
    }
    const uint32_t rw = SEGMENT_SIZE - read_only;
    if ((err = uc_mmio_map(uc, LOW_PAGE, PAGE, device_read<LOW_PAGE>, this, device_write, this)) ||
        (read_only &&
         (err = uc_mem_map_ptr(uc, PROGRAM, read_only, UC_PROT_READ | UC_PROT_EXEC, memory))) ||
        (rw &&
         (err = uc_mem_map_ptr(uc, PROGRAM + read_only, rw, UC_PROT_ALL, memory + read_only))) ||
        (err = uc_mmio_map(uc, WINDOWS, SEGMENT_SIZE, device_read<WINDOWS>, this, device_write,
                           this)) ||
        (err = uc_mmio_map(uc, BANK_PAGE, PAGE, device_read<BANK_PAGE>, this, device_write, this)))
        return setup_failed(msg, n, "memory map", err);

    uc_hook h;
    if ((err = uc_hook_add(uc, &h, UC_HOOK_INTR, (void*)interrupt, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_INSN, (void*)port_out, this, 1, 0, UC_X86_INS_OUT)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_INSN, (void*)port_in, this, 1, 0, UC_X86_INS_IN)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_INSN_INVALID, (void*)invalid_instruction, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, (void*)bus, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_MEM_UNMAPPED, (void*)unmapped, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_MEM_WRITE_PROT, (void*)protected_write, this, 1, 0)) ||
        (err = uc_hook_add(uc, &h, UC_HOOK_BLOCK, (void*)block, this, 1, 0)))
        return setup_failed(msg, n, "hooks", err);
    return true;
}

uc_err Engine::run(uint16_t ip, int32_t until)
{
    if (broken) {
        m->fail("the CPU emulator gave up on an earlier run and cannot go on");
        return UC_ERR_EXCEPTION;
    }
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds);
    last_block = ip;
    const uint16_t segment = COM_SEGMENT;
    uc_reg_write(uc, UC_X86_REG_CS, &segment);
    // Unicorn aborts on some code it cannot translate (a far call or jump
    // through a register): the run ends in a fault, and the engine, left as
    // the abort found it, is never entered again.
    struct sigaction on_abort {
    }, before{};
    on_abort.sa_handler = leave_abort;
    sigemptyset(&on_abort.sa_mask);
    sigaction(SIGABRT, &on_abort, &before);
    sigjmp_buf jump;
    uc_err err = UC_ERR_EXCEPTION;
    if (sigsetjmp(jump, 1) == 0) {
        abort_jump = &jump;
        err = uc_emu_start(uc, PROGRAM + ip, until < 0 ? 0 : PROGRAM + (uint32_t)until, 0, 0);
    } else {
        broken = true;
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "the CPU emulator aborted translating the code at or after %04X:%04X, "
                      "which no 386 runs as it stands",
                      COM_SEGMENT, last_block);
        m->fail(msg);
    }
    abort_jump = nullptr;
    sigaction(SIGABRT, &before, nullptr);
    return err;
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

    Engine r;
    // A tick may hold the run back to a processor's pace or redraw a window:
    // that time is not the run's own, so the wall-clock limit leaves it out.
    struct TimedTick {
        EmuTick inner;
        Engine* engine;
        static void fn(void* ctx, uint64_t ns)
        {
            TimedTick& t = *static_cast<TimedTick*>(ctx);
            const auto before = std::chrono::steady_clock::now();
            t.inner.fn(t.inner.ctx, ns);
            t.engine->deadline += std::chrono::steady_clock::now() - before;
        }
    } timed{o.tick, &r};
    EmuTick tick = o.tick;
    if (tick.fn) {
        tick.fn = &TimedTick::fn;
        tick.ctx = &timed;
    }
    ClockCounter clock(o.clock, tick);
    r.m = &m;
    r.clock = &clock;
    r.max_instructions = o.max_instructions;
    r.max_seconds = o.max_seconds;
    if (Observer* ob = m.observer()) ob->set_clock(&r.instructions);
    if (!r.open(memory.get(), 0, res.message, sizeof res.message) || !set_dos_registers(r.uc)) {
        if (!res.message[0])
            std::snprintf(res.message, sizeof res.message, "CPU emulator: registers");
        res.status = EmuStatus::Unavailable;
    } else {
        const uc_err err = r.run(0x100);
        if (m.run() == Machine::Run::Going) {
            char at[16], msg[160];
            r.where(at, sizeof at);
            if (err != UC_ERR_OK)
                std::snprintf(msg, sizeof msg, "CPU emulator stopped at %s: %s", at,
                              uc_strerror(err));
            else
                std::snprintf(msg, sizeof msg,
                              "the program stopped at %s without ending through DOS function 4Ch",
                              at);
            m.fail(msg);
        }
    }
    res.instructions = r.instructions;
    clock.finish();
    clock.segments(segments_ended(m));
    res.clocks = clock.clocks();
    res.bus_wait_clocks = clock.bus_wait_clocks();
    res.mhz = clock.mhz();
    for (int i = 0; i < MAX_SEGMENTS; i++) res.segment_clocks[i] = clock.segment_clock(i);
    if (Observer* ob = m.observer()) ob->set_clock(nullptr);
    return res;
}

}  // namespace pc98
