// The engine's set-up and its execution: the emulator opened, the memory and
// the devices mapped, the hooks added in their order, and the execution
// loop that resumes where the emulator must be restarted.
#include "engine.h"

#include <setjmp.h>
#include <signal.h>

#include "../machine/observer.h"
#include "emu.h"
#include "engine_impl.h"
#include "format.h"
#include "i386.h"

namespace pc98 {

using namespace layout;
using Impl = Engine::Impl;

namespace {

// The emulator's id of each of the engine's registers, in Reg's order.
const int REG_IDS[] = {
    UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
    UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EIP, UC_X86_REG_EFLAGS,
    UC_X86_REG_AX,  UC_X86_REG_BX,  UC_X86_REG_CX,  UC_X86_REG_DX,  UC_X86_REG_SI,
    UC_X86_REG_DI,  UC_X86_REG_BP,  UC_X86_REG_SP,  UC_X86_REG_IP,  UC_X86_REG_FLAGS,
    UC_X86_REG_CS,  UC_X86_REG_DS,  UC_X86_REG_ES,  UC_X86_REG_SS,  UC_X86_REG_FS,
    UC_X86_REG_GS,
};
static_assert(sizeof REG_IDS / sizeof REG_IDS[0] == (size_t)Reg::GS + 1, "a Reg without an id");

bool setup_failed(std::string& error, const char* what, uc_err err)
{
    error = format("CPU emulator: %s: %s", what, uc_strerror(err));
    return false;
}

thread_local sigjmp_buf* abort_jump = nullptr;

void leave_abort(int)
{
    if (abort_jump) siglongjmp(*abort_jump, 1);
}

// The engine's own hooks, in the order the emulator calls them at one
// point: the interrupts, the ports, the bus (which calls the user's access
// hook last), the unmapped and protected accesses, the blocks. Marks and the
// user's code hooks come after them all.
uc_err add_hooks(Impl& r)
{
    uc_engine* uc = r.uc;
    Impl* ctx = &r;
    uc_hook h;
    uc_err err;
    (void)((err = uc_hook_add(uc, &h, UC_HOOK_INTR, (void*)hooks::interrupt, ctx, 1, 0)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_INSN, (void*)hooks::port_out, ctx, 1, 0,
                              UC_X86_INS_OUT)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_INSN, (void*)hooks::port_in, ctx, 1, 0,
                              UC_X86_INS_IN)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_INSN_INVALID, (void*)hooks::invalid_instruction, ctx,
                              1, 0)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, (void*)hooks::bus, ctx,
                              1, 0)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_MEM_UNMAPPED | UC_HOOK_MEM_FETCH_PROT,
                              (void*)hooks::unmapped, ctx, 1, 0)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_INSN, (void*)hooks::cpuid, ctx, 1, 0,
                              UC_X86_INS_CPUID)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_MEM_WRITE_PROT, (void*)hooks::protected_write, ctx, 1,
                              0)) ||
           (err = uc_hook_add(uc, &h, UC_HOOK_BLOCK, (void*)hooks::block, ctx, 1, 0)));
    return err;
}

// Memory the emulator may read and not write (layout::in_scratch): mapped,
// then made so, as the map alone leaves it writable.
uc_err map_read_only(uc_engine* uc, uint64_t address, uint64_t size, uint8_t* bytes)
{
    uc_err err = uc_mem_map_ptr(uc, address, size, UC_PROT_READ, bytes);
    if (!err) err = uc_mem_protect(uc, address, size, UC_PROT_READ);
    return err;
}

// The emulator looks each access up among its regions, by halves: fewer are
// found sooner. The segment and the memory above it are one region where
// they are one run of bytes, and the text video memory, the gap after it
// (which the bus refuses as memory the machine lacks) and window A are one.
uc_err map_memory(Impl& r, uint8_t* segment, uint32_t read_only, uint8_t* above)
{
    uc_engine* uc = r.uc;
    Impl* ctx = &r;
    const uint32_t rw = SEGMENT_SIZE - read_only;
    const bool one_run = r.above_size && above == segment + SEGMENT_SIZE;
    uc_err err;
    (void)((err = uc_mmio_map(uc, LOW_PAGE, PAGE, hooks::low_page_read, ctx, hooks::device_write,
                              ctx)) ||
           (read_only &&
            (err = uc_mem_map_ptr(uc, PROGRAM, read_only, UC_PROT_READ | UC_PROT_EXEC, segment))) ||
           // The memory above is executable as the segment is, so that the
           // block hook sees a jump there (the program's own, or a far
           // return the emulator lost).
           (rw && (err = uc_mem_map_ptr(uc, PROGRAM + read_only, rw + (one_run ? r.above_size : 0),
                                        UC_PROT_ALL, segment + read_only))) ||
           (r.above_size && !one_run &&
            (err = uc_mem_map_ptr(uc, PROGRAM + SEGMENT_SIZE, r.above_size, UC_PROT_ALL, above))) ||
           // Window B a region of its own: the search by halves then finds
           // window A, the most used, at its first look.
           (err = map_read_only(uc, TEXT, WINDOWS + BANK_SIZE - TEXT, r.scratch_at(TEXT))) ||
           (err = map_read_only(uc, WINDOWS + BANK_SIZE, BANK_SIZE,
                                r.scratch_at(WINDOWS + BANK_SIZE))) ||
           (err = map_read_only(uc, BANK_PAGE, PAGE, r.scratch_at(BANK_PAGE))) ||
           // Never run: the block hook serves it before (an iret a byte, as fetched).
           (r.service_page &&
            (err = uc_mem_map_ptr(uc, r.service_page, PAGE, UC_PROT_READ | UC_PROT_EXEC,
                                  r.service_code.get()))));
    return err;
}

}  // namespace

namespace hooks {

int cpuid(uc_engine* uc, void*)
{
    uint32_t leaf = 0;
    uc_reg_read(uc, UC_X86_REG_EAX, &leaf);
    // "GenuineIntel" in EBX, EDX, ECX; a P54C's signature and no feature
    // flags, as the engine runs none of the Pentium's additions.
    uint32_t a = 0, b = 0, c = 0, d = 0;
    if (leaf == 0) {
        a = 1;
        b = 0x756E6547;  // "Genu"
        d = 0x49656E69;  // "ineI"
        c = 0x6C65746E;  // "ntel"
    } else if (leaf == 1) {
        a = 0x0525;  // family 5, model 2, stepping 5
    }
    uc_reg_write(uc, UC_X86_REG_EAX, &a);
    uc_reg_write(uc, UC_X86_REG_EBX, &b);
    uc_reg_write(uc, UC_X86_REG_ECX, &c);
    uc_reg_write(uc, UC_X86_REG_EDX, &d);
    return 1;
}

}  // namespace hooks

bool Impl::at_untranslatable()
{
    uint32_t eip = 0;
    uc_reg_read(uc, UC_X86_REG_EIP, &eip);
    const uint64_t linear = ((uint64_t)reg16(UC_X86_REG_CS) << 4) + (eip & 0xFFFF);
    if (linear < PROGRAM || linear >= PROGRAM + SEGMENT_SIZE) return false;
    const uint16_t off = (uint16_t)(linear - PROGRAM);
    if (!untranslatable.count(off)) return false;
    const uint8_t* bytes = memory + off;
    size_t left = SEGMENT_SIZE - off < 15 ? SEGMENT_SIZE - off : 15;
    uint64_t pc = off;
    if (!dis.next(&bytes, &left, &pc)) {
        fault(not_decoded(off).c_str());
        return true;
    }
    const char* why = i386_refuses(*dis.insn, cpu);
    fault(refused(off, why ? why : "not run").c_str());
    return true;
}

std::string Impl::where() const
{
    return format("%04X:%04X", reg16(UC_X86_REG_CS), reg16(UC_X86_REG_IP));
}

void Impl::fault(const char* what)
{
    // The machine keeps the first fault; the emulator may run on a little
    // after a stop requested from a bus callback.
    m->fail(what);
    uc_emu_stop(uc);
}

Engine::Engine() : impl_(new Impl) { impl_->self = this; }
Engine::~Engine() = default;

bool Impl::build(std::string& error)
{
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
    if (err != UC_ERR_OK) {
        uc = nullptr;
        return setup_failed(error, "open", err);
    }
    if (!dis.ok()) {
        error = "disassembler: cannot open";
        return false;
    }
    dropping = to_drop = to_write = 0;  // all mapped writable
    for (uint16_t& n : page_stores) n = 0;
    if ((err = map_memory(*this, memory, read_only, above))) {
        return setup_failed(error, "memory map", err);
    }
    if ((err = add_hooks(*this))) return setup_failed(error, "hooks", err);
    // An execution ends as the hooks end it, or at an exit of the emulator's
    // before code it cannot translate (an exit costs the emulator a
    // translation of its block at every execution: there are few).
    if ((err = uc_ctl_exits_enable(uc))) return setup_failed(error, "exits", err);
    set_exits();
    if ((err = add_mark_hooks())) return setup_failed(error, "marks", err);
    for (const auto& site : code_hooks)
        if ((err = add_code_hook(*site))) return setup_failed(error, "code hook", err);
    return true;
}

void Impl::change_pages()
{
    for (unsigned p = 0; p < PAGES; p++) {
        const uint16_t bit = (uint16_t)(1u << p);
        const uint64_t at = PROGRAM + (uint64_t)p * PAGE;
        if ((to_write & bit) && !uc_mem_protect(uc, at, PAGE, UC_PROT_ALL)) {
            // What the emulator translated there may have been stored over since.
            uc_ctl_remove_cache(uc, at, at + PAGE);
            dropping &= (uint16_t)~bit;
        }
        if ((to_drop & bit) && !(code_pages & bit) &&
            !uc_mem_protect(uc, at, PAGE, UC_PROT_READ | UC_PROT_EXEC))
            dropping |= bit;
    }
    to_drop = to_write = 0;
}

bool Impl::reopen(std::string& error)
{
    uint32_t regs[sizeof REG_IDS / sizeof REG_IDS[0]];
    for (size_t i = 0; i < sizeof regs / sizeof regs[0]; i++) {
        regs[i] = 0;
        uc_reg_read(uc, REG_IDS[i], &regs[i]);
    }
    if (!broken) uc_close(uc);  // a broken one is left as the abort found it
    uc = nullptr;
    broken = stale = false;
    if (!build(error)) return false;
    for (size_t i = 0; i < sizeof regs / sizeof regs[0]; i++)
        uc_reg_write(uc, REG_IDS[i], &regs[i]);
    return true;
}

bool Engine::open(const EngineMemory& memory, std::string& error)
{
    Impl& r = *impl_;
    r.memory = memory.segment;
    r.read_only = memory.read_only;
    r.above = memory.above;
    r.above_size = memory.above ? memory.above_size : 0;
    return r.build(error);
}

uc_err Impl::add_mark_hooks()
{
    for (size_t i = 0; i < mark_offsets.size(); i++) {
        const uint64_t at = PROGRAM + mark_offsets[i];
        uc_hook h;
        const uc_err err = uc_hook_add(
            uc, &h, UC_HOOK_CODE,
            (void*)+[](uc_engine*, uint64_t address, uint32_t, void* ctx) {
                Impl::MarkSite& reached = *static_cast<Impl::MarkSite*>(ctx);
                if (reached.passed) return;
                reached.passed = true;
                reached.engine->mark_at((uint16_t)(address - PROGRAM), reached.id);
            },
            &marks[i], at, at);
        if (err != UC_ERR_OK) return err;
    }
    return UC_ERR_OK;
}

uc_err Impl::add_code_hook(CodeSite& site)
{
    uc_hook h;
    return uc_hook_add(
        uc, &h, UC_HOOK_CODE,
        (void*)+[](uc_engine*, uint64_t address, uint32_t, void* ctx) {
            const Impl::CodeSite& reached = *static_cast<Impl::CodeSite*>(ctx);
            reached.hook.fn(reached.hook.ctx, *reached.engine->self, (uint16_t)(address - PROGRAM));
        },
        &site, PROGRAM + site.begin, PROGRAM + site.end - 1);
}

bool Engine::set_marks(const ComMark* marks, int count, std::string& error)
{
    Impl& impl = *impl_;
    if (count <= 0) return true;
    impl.marks.reset(new Impl::MarkSite[count]);
    impl.mark_offsets.clear();
    for (int i = 0; i < count; i++) {
        impl.marks[i] = Impl::MarkSite{&impl, marks[i].id, false};
        impl.mark_offsets.push_back(marks[i].offset);
    }
    if (const uc_err err = impl.add_mark_hooks()) return setup_failed(error, "marks", err);
    return true;
}

bool Engine::add_code_hook(uint16_t begin, uint32_t end, const CodeHook& hook, std::string& error)
{
    Impl& impl = *impl_;
    impl.code_hooks.push_back(
        std::make_unique<Impl::CodeSite>(Impl::CodeSite{&impl, hook, begin, end}));
    if (const uc_err err = impl.add_code_hook(*impl.code_hooks.back()))
        return setup_failed(error, "code hook", err);
    return true;
}

void Engine::attach(Machine& m) { impl_->m = &m; }
Machine& Engine::machine() const { return *impl_->m; }
void Engine::set_clock(ClockCounter* clock) { impl_->clock = clock; }

void Engine::set_processor(Cpu cpu)
{
    const uint32_t AC = 1u << 18, ID = 1u << 21;
    impl_->cpu = cpu;
    impl_->frozen_flags = cpu == Cpu::Pentium ? 0 : cpu == Cpu::I486 ? ID : AC | ID;
}
void Engine::set_profile(Profiler* profile) { impl_->profile = profile; }
void Engine::set_segments(Observer* segments) { impl_->segments = segments; }
void Engine::set_interrupts(const InterruptService& service) { impl_->interrupts = service; }
void Engine::set_access_hook(const AccessHook& hook) { impl_->access_hook = hook; }
void Engine::check_access_counting(bool on) { impl_->check_counting = on; }
uint64_t Engine::access_counts_checked() const { return impl_->counts_checked; }

void Engine::set_service_page(uint32_t linear, const ServiceHook& hook)
{
    impl_->service_page = linear;
    impl_->service = hook;
    impl_->service_code.reset(new uint8_t[PAGE]);
    for (uint64_t i = 0; i < PAGE; i++) impl_->service_code[i] = 0xCF;
}

bool Engine::enter_handler(uint8_t n, uint16_t return_ip)
{
    if (!impl_->enter_handler(n, return_ip)) return false;
    uc_emu_stop(impl_->uc);
    return true;
}

void Engine::jump(uint16_t cs, uint16_t ip)
{
    Impl& r = *impl_;
    uc_reg_write(r.uc, UC_X86_REG_CS, &cs);
    uc_reg_write(r.uc, UC_X86_REG_IP, &ip);
    r.resume = true;
    r.resume_ip = ip;
    uc_emu_stop(r.uc);
}

void Engine::set_limits(uint64_t max_instructions, unsigned max_seconds, WallClock wall)
{
    impl_->max_instructions = max_instructions;
    impl_->max_seconds = max_seconds;
    impl_->wall = wall;
}

uc_err Impl::emulate(uint16_t ip)
{
    uc_err err = uc_emu_start(uc, PROGRAM + ip, 0, 0, 0);
    // Stopped to go on elsewhere (a far return's lost target, a handler), the
    // execution is not where CS:IP stand, which may name an instruction that
    // cannot be translated by chance (the PSP's bytes after a lost target).
    while (m->run() == Machine::Run::Going &&
           !(err == UC_ERR_OK && !resume && at_untranslatable()) &&
           (resume || (err == UC_ERR_OK && halted() && wake()))) {
        resume = false;
        change_pages();
        const uint64_t base = (uint64_t)reg16(UC_X86_REG_CS) << 4;
        // Translated without the emulator's count, the block would run whole.
        if (at_limit) uc_ctl_remove_cache(uc, base + resume_ip, base + resume_ip + 1);
        err = uc_emu_start(uc, base + resume_ip, 0, 0, at_limit ? resume_count : 0);
    }
    // Stopped by the count, within the limit's block.
    if (at_limit && m->run() == Machine::Run::Going) limit_reached();
    return err;
}

bool Impl::emulate_guarded(uint16_t ip, uc_err& err)
{
    struct sigaction on_abort {
    }, before{};
    on_abort.sa_handler = leave_abort;
    sigemptyset(&on_abort.sa_mask);
    sigaction(SIGABRT, &on_abort, &before);
    sigjmp_buf jump;
    bool aborted = false;
    if (sigsetjmp(jump, 1) == 0) {
        abort_jump = &jump;
        err = emulate(ip);
    } else {
        aborted = true;
        broken = true;
        m->fail(format("the CPU emulator aborted translating the code at or after %04X:%04X, "
                       "which no 386 runs as it stands",
                       SEGMENT, last_block)
                    .c_str());
    }
    abort_jump = nullptr;
    sigaction(SIGABRT, &before, nullptr);
    return !aborted;
}

ExecEnd Engine::execute(uint16_t ip)
{
    Impl& r = *impl_;
    if (r.broken || r.stale) {
        std::string error;
        if (!r.reopen(error)) {
            r.m->fail(("the CPU emulator cannot be opened again: " + error).c_str());
            return ExecEnd::EmulatorError;
        }
    }
    r.instructions = 0;
    r.clocks = r.clock ? r.clock->clocks() : 0;
    r.deadline = r.wall_ns() + (uint64_t)r.max_seconds * 1000000000u;
    r.last_block = ip;
    r.far_return = 0;
    r.resume = false;
    r.at_limit = false;
    Observer* const ob = r.segments;
    const uint64_t* const counted[2] = {ob ? ob->instructions_counter() : nullptr,
                                        ob ? ob->clocks_counter() : nullptr};
    if (ob) ob->set_counters(&r.instructions, r.clock ? &r.clocks : nullptr);
    const uint16_t segment = SEGMENT;
    uc_reg_write(r.uc, UC_X86_REG_CS, &segment);
    r.freeze_flags();  // as the caller's flags come to this processor
    r.flags_set = false;
    if (!r.scanned) {
        r.scanned = true;
        r.scan_untranslatable(0, SEGMENT_SIZE, r.memory, 0, SEGMENT_SIZE);
    }
    uc_err err = UC_ERR_OK;
    ExecEnd end = r.emulate_guarded(ip, err) ? ExecEnd::Stopped : ExecEnd::EmulatorError;
    if (!r.broken) {
        r.settle_open_block();
        if (r.flags_set) r.freeze_flags();
        r.flags_set = false;
    }
    if (ob) ob->set_counters(counted[0], counted[1]);
    // An error of the emulator's own that no fault explains is one too.
    if (err != UC_ERR_OK && r.m->run() == Machine::Run::Going) {
        r.m->fail(
            format("CPU emulator stopped at %s: %s", r.where().c_str(), uc_strerror(err)).c_str());
        end = ExecEnd::EmulatorError;
    }
    return end;
}

void Engine::stop() { uc_emu_stop(impl_->uc); }

uint64_t Engine::instructions() const { return impl_->instructions; }

uint32_t Engine::reg(Reg id) const
{
    uint32_t v = 0;
    uc_reg_read(impl_->uc, REG_IDS[(size_t)id], &v);
    return v;
}

void Engine::set_reg(Reg id, uint32_t value)
{
    uc_reg_write(impl_->uc, REG_IDS[(size_t)id], &value);
}

std::string Engine::where() const { return impl_->where(); }

void Engine::fault(const char* what) { impl_->fault(what); }

void Engine::forget_code(uint16_t begin, uint32_t end)
{
    Impl& r = *impl_;
    uc_ctl_remove_cache(r.uc, PROGRAM + begin, PROGRAM + end);
    r.forget_blocks(begin, end);
    if (r.scanned)
        r.scan_untranslatable(begin >= 14 ? begin - 14 : 0, end, r.memory, 0, SEGMENT_SIZE);
}

uint64_t Engine::wall_ns() const { return impl_->wall_ns(); }

void Engine::leave_out(uint64_t waited_ns) { impl_->deadline += waited_ns; }

}  // namespace pc98
