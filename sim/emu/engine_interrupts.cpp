// The engine's interrupts: a software interrupt goes to the engine's user
// (IP is already past the int); one it does not serve, any CPU exception and
// an invalid instruction end the execution with a fault. The machine's
// interrupt requests are taken between blocks while IF is set, and a hlt
// waits for the next: the clock runs on to it.
#include "engine_impl.h"
#include "format.h"

namespace pc98 {

using namespace layout;
using Impl = Engine::Impl;

namespace {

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

const uint32_t IF = 0x0200, TF = 0x0100;

// Every reason the controller gives no request, so that a program that left
// out a step learns which.
std::string why_no_request(const Machine& m)
{
    const VideoState& v = m.video;
    const uint8_t bit = 1u << IRQ_RETRACE;
    std::string why;
    const auto add = [&why](const char* reason) {
        why += (why.empty() ? "" : "; ") + std::string(reason);
    };
    if (v.pic_mask & bit) add("IRQ2 is masked (port 02h, bit 2)");
    if (v.pic_in_service & (bit | (bit - 1)))
        add("IRQ2 is in service (no end of interrupt, 20h to port 00h, since it was taken)");
    if (!v.retrace_armed && !(v.pic_requested & bit))
        add("none is armed (a write to port 64h arms the retrace's; no other interrupt is "
            "modelled)");
    return why;
}

}  // namespace

bool Impl::deliver_request(uint16_t off)
{
    uint32_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    if (!(flags & IF)) return false;
    const int vector = m->take_interrupt();
    if (vector < 0 || !enter_request(vector, off)) return m->run() != Machine::Run::Going;
    uc_emu_stop(uc);  // the block does not run: the handler's runs first
    return true;
}

bool Impl::enter_request(int vector, uint16_t ip)
{
    const uint8_t n = (uint8_t)vector;
    if (!m->program_vector(n)) {
        m->end_bios_interrupt();  // the machine's own handler, the BIOS's
        return false;
    }
    if (!enter_handler(n, ip)) return false;
    if (clock) {
        clock->interrupt();
        clocks = clock->clocks();
    }
    return true;
}

// The byte of the program's memory (its segment, or the memory above it) at
// `linear`, or null.
uint8_t* Impl::program_byte(uint64_t linear) const
{
    if (linear >= PROGRAM && linear < PROGRAM + SEGMENT_SIZE) return memory + (linear - PROGRAM);
    if (linear >= PROGRAM + SEGMENT_SIZE && linear < PROGRAM + SEGMENT_SIZE + above_size)
        return above + (linear - PROGRAM - SEGMENT_SIZE);
    return nullptr;
}

bool Impl::enter_handler(uint8_t n, uint16_t ip)
{
    const uint32_t target = m->vector(n);
    const uint16_t seg = (uint16_t)(target >> 16), handler = (uint16_t)target;
    const uint16_t cs = reg16(UC_X86_REG_CS), ss = reg16(UC_X86_REG_SS), sp = reg16(UC_X86_REG_SP);
    // The handler in the program's segment, or the machine's own service (a
    // vector copied from another's), which the block hook serves.
    const bool service = service_page && ((uint64_t)seg << 4) == service_page && handler < 0x400;
    // The frame's words as the processor pushes them, each at SP - 2 within
    // the stack's segment (a word at offset FFFFh would cross its end).
    uint8_t* bytes[6] = {};
    bool stack = true;
    for (int w = 0; w < 3; w++) {
        const uint16_t off = (uint16_t)(sp - 2 * (3 - w));
        for (int b = 0; b < 2; b++) {
            bytes[2 * w + b] =
                off == 0xFFFF ? nullptr : program_byte(((uint64_t)ss << 4) + off + b);
            stack = stack && bytes[2 * w + b];
        }
    }
    if ((seg != SEGMENT && !service) || !stack) {
        fault(format("int %02Xh: its handler at %04X:%04X lies outside the program's segment, or "
                     "the stack at %04X:%04X outside its memory",
                     n, seg, handler, ss, sp)
                  .c_str());
        return false;
    }
    // As the processor takes it: FLAGS, CS and IP pushed, IF and TF cleared.
    // A push into code that has run is refused as the program's own would be.
    uint32_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    const uint16_t pushed[3] = {ip, cs, (uint16_t)flags};
    for (int w = 2; w >= 0; w--) {  // in the order pushed
        const uint64_t at = ((uint64_t)ss << 4) + (uint16_t)(sp - 2 * (3 - w));
        if (at >= PROGRAM && at < PROGRAM + SEGMENT_SIZE &&
            !store_into_segment(ip, (uint32_t)(at - PROGRAM), 2, pushed[w]))
            return false;
    }
    for (int i = 0; i < 6; i++) *bytes[i] = (uint8_t)(pushed[i / 2] >> (8 * (i % 2)));
    const uint32_t top = (uint16_t)(sp - 6);
    uc_reg_write(uc, UC_X86_REG_SP, &top);
    flags &= ~(IF | TF);
    uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
    uc_reg_write(uc, UC_X86_REG_CS, &seg);
    resume = true;
    resume_ip = handler;
    return true;
}

bool Impl::halted() const
{
    const uint32_t end = blocks[last_block].halt_end;
    return end && reg16(UC_X86_REG_CS) == SEGMENT && reg16(UC_X86_REG_IP) == (uint16_t)(end - 1);
}

bool Impl::wake()
{
    const uint16_t ip = reg16(UC_X86_REG_IP);
    uint32_t flags = 0;
    uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags);
    const uint64_t due = m->irq_due_ns();
    const std::string why = !(flags & IF)         ? "interrupts are disabled (IF clear)"
                            : due == ~(uint64_t)0 ? "no interrupt can come: " + why_no_request(*m)
                            : !clock              ? "this execution has no clock to wait by"
                                                  : "";
    if (!why.empty()) {
        fault(format("hlt at %04X:%04X waits for an interrupt, and %s", SEGMENT, (uint16_t)(ip - 1),
                     why.c_str())
                  .c_str());
        return false;
    }
    // The clock runs on to the request: the first clock at or past it.
    const uint64_t target = (due * clock->mhz() + 999) / 1000;
    if (target > clock->clocks()) clock->idle(target - clock->clocks());
    clocks = clock->clocks();
    check();  // a tick may have stopped the execution
    if (m->run() != Machine::Run::Going) return false;
    const int vector = m->take_interrupt();
    if (vector < 0) {
        fault(format("hlt at %04X:%04X: the interrupt it waited for did not come by %llu ns of the "
                     "run's time",
                     SEGMENT, (uint16_t)(ip - 1), (unsigned long long)m->time_ns())
                  .c_str());
        return false;
    }
    if (!enter_request(vector, ip)) {
        if (m->run() != Machine::Run::Going) return false;
        resume = true;  // the machine's own handler: on after the hlt
        resume_ip = ip;
    }
    return true;
}

namespace hooks {

void interrupt(uc_engine*, uint32_t intno, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    const uint16_t cs_reg = r.reg16(UC_X86_REG_CS), ip = r.reg16(UC_X86_REG_IP);
    const uint64_t at = ((uint64_t)cs_reg << 4) + (uint16_t)(ip - 2);
    const bool software = at >= PROGRAM && at + 2 <= PROGRAM + SEGMENT_SIZE &&
                          r.memory[at - PROGRAM] == 0xCD && r.memory[at - PROGRAM + 1] == intno;
    if (software && r.interrupts.fn && r.interrupts.fn(r.interrupts.ctx, *r.self, (uint8_t)intno)) {
        r.check();
        r.over_time();
        return;
    }
    if (software)
        r.fault(format("int %02Xh at %04X:%04X: not served", intno, cs_reg, (uint16_t)(ip - 2))
                    .c_str());
    else {
        r.fault(
            format("CPU exception %u (%s) near %04X:%04X", intno, exception_name(intno), cs_reg, ip)
                .c_str());
        r.stale = true;  // stopped inside the exception's delivery
    }
}

bool invalid_instruction(uc_engine*, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    r.m->fail(format("invalid instruction at %s", r.where().c_str()).c_str());
    return false;
}

}  // namespace hooks

}  // namespace pc98
