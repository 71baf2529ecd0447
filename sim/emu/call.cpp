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
#include "../machine/observer.h"

namespace pc98 {

namespace {

// The segment under call: the image from 0100h, read-only up to STACK_BASE,
// so that a store anywhere but the stack faults before it is made; the stack
// below STACK_TOP; a routine returns to RETURN_IP, where the run stops.
const uint32_t STACK_BASE = 0xF000;
const uint32_t STACK_TOP = 0xFFF0;
const uint16_t RETURN_IP = 0x0040;
const uint16_t UNSET_SEGMENT = 0xF000;  // FS and GS: nothing is mapped there

// What the routine must keep, and the values it is handed in them.
const struct {
    int reg;
    const char* name;
    uint32_t value;
} KEPT[] = {
    {UC_X86_REG_EBX, "EBX", 0x5EB0B0B5}, {UC_X86_REG_ESI, "ESI", 0x51515151},
    {UC_X86_REG_EDI, "EDI", 0xD1D1D1D1}, {UC_X86_REG_EBP, "EBP", 0x0B0B0B0B},
    {UC_X86_REG_DS, "DS", COM_SEGMENT},  {UC_X86_REG_ES, "ES", COM_SEGMENT},
    {UC_X86_REG_SS, "SS", COM_SEGMENT},
};

}  // namespace

struct DosLibrary::Impl {
    std::unique_ptr<uint8_t[]> memory{new uint8_t[Engine::SEGMENT_SIZE]()};
    Engine engine;
    bool loaded = false;
    std::map<std::string, int32_t> routines;  // offset, or -1 when two symbols share the name

    bool read_symbols(const char* path, uint32_t& image_end, char* msg, size_t n);
    int32_t find(const char* routine) const
    {
        const auto i = routines.find(routine);
        return i == routines.end() ? -2 : i->second;
    }
};

bool DosLibrary::Impl::read_symbols(const char* path, uint32_t& image_end, char* msg, size_t n)
{
    ElfFile elf;
    if (!read_elf(path, elf, msg, n)) return false;
    for (const ElfSymbol& s : elf.symbols) {
        if (s.name == "__bss_end") image_end = s.value;
        if (s.type != STT_FUNC || !s.defined || s.value >= STACK_BASE) continue;
        const auto i = routines.find(s.plain);
        if (i == routines.end())
            routines[s.plain] = (int32_t)s.value;
        else if (i->second != (int32_t)s.value)
            i->second = -1;
    }
    return true;
}

DosLibrary::DosLibrary() : impl_(new Impl) {}
DosLibrary::~DosLibrary() = default;

bool DosLibrary::load(const char* com_path, const char* elf_path, char* msg, size_t msg_size)
{
    Impl& d = *impl_;
    if (d.loaded) {
        std::snprintf(msg, msg_size, "a library is loaded already");
        return false;
    }
    std::vector<uint8_t> image(COM_MAX_SIZE + 1);
    size_t size;
    if (load_com(com_path, image.data(), size, msg, msg_size) != ComLoad::Loaded) return false;
    uint32_t image_end = 0x100 + (uint32_t)size;
    if (!d.read_symbols(elf_path, image_end, msg, msg_size)) return false;
    if (image_end > STACK_BASE || 0x100 + size > STACK_BASE) {
        std::snprintf(msg, msg_size, "%s: the image reaches past %04Xh, where the call's stack is",
                      com_path, STACK_BASE);
        return false;
    }
    std::memcpy(d.memory.get() + 0x100, image.data(), size);
    d.memory[RETURN_IP] = 0xF4;  // hlt: never run, the call stops before it
    if (!d.engine.open(d.memory.get(), STACK_BASE, msg, msg_size)) return false;
    d.engine.set_interrupts(dos_and_bios());
    d.loaded = true;
    return true;
}

bool DosLibrary::has(const char* routine) const { return impl_->find(routine) >= 0; }

CallResult DosLibrary::call(Machine& m, const char* routine, std::initializer_list<uint16_t> args,
                            uint32_t eflags, uint64_t max_instructions)
{
    Impl& d = *impl_;
    Engine& e = d.engine;
    CallResult res{};
    char what[200] = "";
    const auto failed = [&](const char* text) {
        char list[80] = "";
        size_t len = 0;
        for (uint16_t a : args) {
            if (len + 8 >= sizeof list) break;
            len += (size_t)std::snprintf(list + len, sizeof list - len, len ? ", %u" : "%u", a);
        }
        std::snprintf(res.error, sizeof res.error, "%s(%s): %s", routine, list, text);
        res.ok = false;
        return res;
    };

    const int32_t entry = d.loaded ? d.find(routine) : -3;
    if (entry == -3) return failed("no library is loaded");
    if (entry == -2) return failed("no such routine in the image");
    if (entry == -1) return failed("more than one routine of that name in the image");
    if (m.run() != Machine::Run::Going) {
        std::snprintf(what, sizeof what, "the machine has stopped already: %s",
                      m.error()[0] ? m.error() : "the program ended");
        return failed(what);
    }

    // The stack: the return address, then the arguments past the third.
    const uint32_t slots = args.size() > 3 ? (uint32_t)args.size() - 3 : 0;
    if (slots > 64) return failed("too many arguments");
    const uint32_t esp = STACK_TOP - 4 * slots - 4;
    uint32_t regs[3] = {0, 0, 0};
    uint32_t i = 0;
    for (uint16_t a : args) {
        if (i < 3)
            regs[i] = a;
        else {
            const uint32_t slot = a;
            std::memcpy(d.memory.get() + esp + 4 * (i - 2), &slot, 4);
        }
        i++;
    }
    const uint32_t ret = RETURN_IP;
    std::memcpy(d.memory.get() + esp, &ret, 4);

    e.set_reg(UC_X86_REG_EAX, regs[0]);
    e.set_reg(UC_X86_REG_EDX, regs[1]);
    e.set_reg(UC_X86_REG_ECX, regs[2]);
    for (const auto& k : KEPT) e.set_reg(k.reg, k.value);
    e.set_reg(UC_X86_REG_ESP, esp);
    e.set_reg(UC_X86_REG_FS, UNSET_SEGMENT);
    e.set_reg(UC_X86_REG_GS, UNSET_SEGMENT);
    e.set_reg(UC_X86_REG_EFLAGS, eflags | 0x0002);

    e.attach(m);
    e.set_limits(max_instructions, 0);
    const uc_err err = e.run((uint16_t)entry, RETURN_IP);
    res.instructions = e.instructions();

    const uint32_t esp_out = e.reg(UC_X86_REG_ESP);
    const uint16_t cs_out = (uint16_t)e.reg(UC_X86_REG_CS), ip_out = (uint16_t)e.reg(UC_X86_REG_IP);
    res.eflags = e.reg(UC_X86_REG_EFLAGS);
    res.ax = (uint16_t)e.reg(UC_X86_REG_EAX);

    if (m.run() == Machine::Run::Going) {
        char at[16];
        e.where(at, sizeof at);
        if (err != UC_ERR_OK) {
            std::snprintf(what, sizeof what, "CPU emulator stopped at %s: %s", at,
                          uc_strerror(err));
        } else if (cs_out != COM_SEGMENT || ip_out != RETURN_IP) {
            std::snprintf(what, sizeof what, "stopped at %s without returning", at);
        } else if (esp_out != STACK_TOP) {
            std::snprintf(what, sizeof what,
                          "returned with ESP = %08X where popping its %u stack argument%s "
                          "leaves %08X",
                          esp_out, slots, slots == 1 ? "" : "s", STACK_TOP);
        } else {
            for (const auto& k : KEPT) {
                uint32_t v = e.reg(k.reg);
                if (k.reg == UC_X86_REG_DS || k.reg == UC_X86_REG_ES || k.reg == UC_X86_REG_SS)
                    v &= 0xFFFF;
                if (v != k.value) {
                    std::snprintf(what, sizeof what, "returned with %s = %0*X, not %0*X", k.name,
                                  k.value > 0xFFFF ? 8 : 4, v, k.value > 0xFFFF ? 8 : 4, k.value);
                    break;
                }
            }
        }
        if (what[0]) m.fail(what);
    }
    if (m.run() != Machine::Run::Going) return failed(m.error());
    res.ok = true;
    return res;
}

}  // namespace pc98
