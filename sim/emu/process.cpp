#include "process.h"

#include "emu.h"
#include "format.h"

namespace pc98 {

namespace {

Regs regs_of(const Engine& e)
{
    return Regs{(uint16_t)e.reg(Reg::AX),    (uint16_t)e.reg(Reg::BX),
                (uint16_t)e.reg(Reg::CX),    (uint16_t)e.reg(Reg::DX),
                (uint16_t)e.reg(Reg::SI),    (uint16_t)e.reg(Reg::DI),
                (uint16_t)e.reg(Reg::DS),    (uint16_t)e.reg(Reg::ES),
                (uint16_t)e.reg(Reg::FLAGS), 0};
}

void set_regs(Engine& e, const Regs& r)
{
    e.set_reg(Reg::AX, r.ax);
    e.set_reg(Reg::BX, r.bx);
    e.set_reg(Reg::CX, r.cx);
    e.set_reg(Reg::DX, r.dx);
    e.set_reg(Reg::SI, r.si);
    e.set_reg(Reg::DI, r.di);
    e.set_reg(Reg::ES, r.es);
    e.set_reg(Reg::FLAGS, r.flags);
}

// The machine's own services alone: a library's code under call sets no vector.
bool serve_directly(void*, Engine& e, uint8_t n)
{
    if (!e.machine().serves(n)) return false;
    Regs r = regs_of(e);
    e.machine().interrupt(n, r);
    set_regs(e, r);
    return true;
}

}  // namespace

const InterruptService& dos_and_bios()
{
    static const InterruptService service{&serve_directly, nullptr};
    return service;
}

DosProcess::DosProcess(Machine& m)
    : m_(m), size_((uint32_t)(m.memory_top() - m.psp_segment()) << 4), bytes_(new uint8_t[size_]())
{
}

EngineMemory DosProcess::memory() const
{
    EngineMemory em;
    em.segment = bytes_.get();
    em.above = size_ > SEGMENT_SIZE ? bytes_.get() + SEGMENT_SIZE : nullptr;
    em.above_size = size_ > SEGMENT_SIZE ? size_ - SEGMENT_SIZE : 0;
    return em;
}

void DosProcess::attach(Engine& e)
{
    engine_ = &e;
    e.set_interrupts(InterruptService{&DosProcess::on_int, this});
    e.set_service_page((uint32_t)Machine::SERVICE_SEGMENT << 4,
                       ServiceHook{&DosProcess::on_service, this});
    m_.set_memory(this);
}

void DosProcess::detach()
{
    m_.set_memory(nullptr);
    engine_ = nullptr;
}

uint8_t* DosProcess::span(uint16_t seg, uint16_t off, uint32_t n, bool write)
{
    const uint32_t linear = ((uint32_t)seg << 4) + off, base = (uint32_t)m_.psp_segment() << 4;
    if (linear < base || linear + n > base + size_) return nullptr;
    const uint32_t at = linear - base;
    if (write && engine_ && at < SEGMENT_SIZE)  // DOS may load code there
        engine_->forget_code((uint16_t)at, at + n < SEGMENT_SIZE ? at + n : SEGMENT_SIZE);
    return bytes_.get() + at;
}

bool DosProcess::pop(Engine& e, uint16_t& v)
{
    const uint16_t sp = (uint16_t)e.reg(Reg::SP), ss = (uint16_t)e.reg(Reg::SS);
    const uint8_t* p = span(ss, sp, 2, false);
    if (!p) {
        e.fault(
            format("a return from an interrupt pops the stack at %04X:%04X, outside the "
                   "program's memory",
                   ss, sp));
        return false;
    }
    v = (uint16_t)(p[0] | p[1] << 8);
    e.set_reg(Reg::SP, (uint16_t)(sp + 2));
    return true;
}

bool DosProcess::dispatch(Engine& e, uint8_t n, uint16_t ret_ip, uint16_t entry_ip)
{
    const uint16_t cs = (uint16_t)e.reg(Reg::CS);
    if (m_.program_vector(n)) return e.enter_handler(n, ret_ip);
    if (!m_.serves(n)) return false;
    uint16_t returned;
    serve(e, n, cs, entry_ip, returned);
    return true;
}

bool DosProcess::back_from_break(Engine& e, uint16_t entry_cs, uint16_t entry_ip)
{
    if (!break_.pending || break_.cs != entry_cs || break_.ip != entry_ip) return true;
    break_.pending = false;
    if ((uint16_t)e.reg(Reg::SP) != (uint16_t)(break_.sp - 2)) return true;  // iret: made again
    // retf: the flags the interrupt pushed are still on the stack, and CF,
    // as the handler returned it, says whether the program ends.
    uint16_t pushed;
    if (!pop(e, pushed)) return false;
    if (!(e.reg(Reg::FLAGS) & FLAG_CARRY)) return true;
    m_.end_by_break();
    return false;
}

bool DosProcess::serve(Engine& e, uint8_t n, uint16_t entry_cs, uint16_t entry_ip,
                       uint16_t& returned)
{
    returned = 0;
    if (!back_from_break(e, entry_cs, entry_ip)) return false;
    Regs r = regs_of(e);
    // A call that took a key may have waited on a person (the window): not
    // the run's time. Any other call's time is (a large folder listed).
    const uint64_t before = e.wall_ns();
    const uint32_t keys = m_.keys_read();
    m_.interrupt(n, r);
    if (m_.keys_read() != keys) e.leave_out(e.wall_ns() - before);
    if (m_.run() != Machine::Run::Going) return false;
    set_regs(e, r);
    returned = r.returned;
    if (!m_.take_handler_break()) return true;
    // The break goes to the program's handler, from the call made again when
    // it returns.
    break_ = BreakReturn{true, entry_cs, entry_ip, (uint16_t)e.reg(Reg::SP)};
    e.enter_handler(0x23, entry_ip);
    return false;
}

bool DosProcess::on_int(void* ctx, Engine& e, uint8_t n)
{
    const uint16_t ip = (uint16_t)e.reg(Reg::IP);  // past the int
    return static_cast<DosProcess*>(ctx)->dispatch(e, n, ip, (uint16_t)(ip - 2));
}

// A handler chained to the machine's own service: the caller's IP, CS and
// flags are on the stack as its int left them; the call is served, then
// returns as DOS's iret does, with the flags the call returns.
void DosProcess::on_service(void* ctx, Engine& e, uint8_t n)
{
    DosProcess& p = *static_cast<DosProcess*>(ctx);
    const uint16_t entry_ip = (uint16_t)(n * 4);
    if (!p.m_.serves(n))
        return e.fault(
            format("int %02Xh, reached through its vector's old value %04X:%04X: not "
                   "served",
                   n, Machine::SERVICE_SEGMENT, entry_ip));
    uint16_t returned;
    if (!p.serve(e, n, Machine::SERVICE_SEGMENT, entry_ip, returned)) return;
    const uint16_t now = (uint16_t)e.reg(Reg::FLAGS);
    uint16_t ip, cs, flags;
    if (!p.pop(e, ip) || !p.pop(e, cs) || !p.pop(e, flags)) return;
    e.set_reg(Reg::FLAGS, (flags & ~returned) | (now & returned));
    e.jump(cs, ip);
}

}  // namespace pc98
