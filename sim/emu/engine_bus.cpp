// The engine's bus: every access is checked and served whole before the
// emulator makes it, so a faulting access changes nothing, and one that the
// emulator would split (a word across the seam of the windows, a misaligned
// word) reaches the machine as the one access the host backend makes. The
// devices' own callbacks then only hand back what was read.
#include "engine_impl.h"
#include "format.h"
#include "i386.h"

namespace pc98 {

using namespace layout;
using Impl = Engine::Impl;

namespace {

// Names the segment and offset of an access in the program's segment or a device.
std::string at_text(uint64_t address)
{
    uint16_t seg = WORK_SEGMENT;
    if (address >= BANK_PAGE)
        seg = BANK_SEGMENT;
    else if (address >= WINDOWS)
        seg = VRAM_SEGMENT;
    else if (address >= TEXT)
        seg = TEXT_SEGMENT;
    else if (address >= PROGRAM && address < PROGRAM + SEGMENT_SIZE)
        seg = SEGMENT;
    return format("%04X:%04X", seg, (unsigned)(address - ((uint64_t)seg << 4)));
}

// The offset of the instruction an access hook runs for.
uint16_t access_ip(const Impl& r)
{
    uint32_t eip = 0;
    uc_reg_read(r.uc, UC_X86_REG_EIP, &eip);
    // Inside a hook the emulator reports the instruction's linear address.
    return (uint16_t)(eip >= PROGRAM ? eip - PROGRAM : eip);
}

// A 386 keeps every offset within the segment's 64 KB (#GP, or #SS through
// SS); the emulator does not, so an access must lie within one of the
// segments its instruction (at `off`, of access set `segs`) goes through.
[[gnu::noinline]] bool within_segments(Impl& r, uint16_t off, uint8_t segs, uint64_t address,
                                       int size, bool write)
{
    if (!segs) segs = r.insn[off].access = r.decode_access(off);
    if (!(segs & ADDR32) && (address & 0xF) + (unsigned)size <= 0x10) return true;
    static const int regs[] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                               UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};
    for (int i = 0; i < 6; i++) {
        if (!(segs & (1u << i))) continue;
        uint16_t seg = 0;
        uc_reg_read(r.uc, regs[i], &seg);
        if ((uint32_t)(address - ((uint64_t)seg << 4)) <= SEGMENT_SIZE - (unsigned)size)
            return true;
    }
    r.fault(format("%s of %d bytes at linear %05llX, past the 64 KB of the segment%s the "
                   "instruction at %04X:%04X uses (%s on a 386)",
                   write ? "write" : "read", size, (unsigned long long)address,
                   (segs & (segs - 1) & SEG_ALL) ? "s" : "", SEGMENT, off,
                   (segs & SEG_ALL) == SEG_SS ? "#SS" : "#GP")
                .c_str());
    return false;
}

inline bool within_segment(Impl& r, uint16_t off, uint64_t address, int size, bool write)
{
    const uint8_t segs = r.insn[off].access;
    // Without a 32-bit offset only a multi-byte access at the end of a segment can cross it.
    if (segs && !(segs & ADDR32) && (address & 0xF) + (unsigned)size <= 0x10) return true;
    return within_segments(r, off, segs, address, size, write);
}

// An access where the machine has no memory.
std::string outside_memory(const Impl& r, bool write, uint64_t address, int size)
{
    return format(
        "%s of %d bytes at linear %05llX, outside the program's segment and the "
        "machine's devices (near %s)",
        write ? "write" : "read", size, (unsigned long long)address, r.where().c_str());
}

void refuse(Impl& r, const char* what, bool write, int size, uint64_t address)
{
    r.fault(format("%s %s of %d bytes at %s", what, write ? "write" : "read", size,
                   at_text(address).c_str())
                .c_str());
}

// A device's access served whole by the machine, `v` what a read gave;
// false when the engine refused it (a fault).
bool serve_device(Impl& r, bool write, uint64_t address, int size, int64_t value, uint32_t& v)
{
    if (address >= WINDOWS && address < WINDOWS + SEGMENT_SIZE) {
        if (address + size > WINDOWS + SEGMENT_SIZE || (size != 1 && size != 2 && size != 4)) {
            refuse(r, "video-memory", write, size, address);
            return false;
        }
        const uint16_t pos = (uint16_t)(address - WINDOWS);
        if (write)
            r.m->vram_write(pos, size, (uint32_t)value);
        else
            v = size == 1 ? r.m->vram_read8(pos) : r.m->vram_read(pos, size);
    } else if (address >= BANK_PAGE && address < BANK_PAGE + PAGE) {
        if (size > 2) {
            r.fault(write ? "32-bit write of the bank registers"
                          : "32-bit read of the bank registers");
            return false;
        }
        const uint16_t off = (uint16_t)(address - BANK_PAGE);
        if (write)
            r.m->bank_write(off, size, (uint16_t)value);
        else
            v = r.m->bank_read(off, size);
    } else if (address >= TEXT && address < TEXT + TEXT_SIZE) {
        if (address + size > TEXT + TEXT_SIZE || (size != 1 && size != 2 && size != 4)) {
            refuse(r, "text-memory", write, size, address);
            return false;
        }
        const uint16_t off = (uint16_t)(address - TEXT);
        if (write)
            r.m->text_write(off, size, (uint32_t)value);
        else
            v = r.m->text_read(off, size);
    } else if (address < LOW_PAGE + PAGE) {
        if (size != 1 && address + size > VECTORS_END) {  // the vectors take words and dwords
            refuse(r, "work-area", write, size, address);
            return false;
        }
        if (write)
            r.m->work_write((uint16_t)address, (uint32_t)value, size);
        else
            v = r.m->work_read((uint16_t)address, size);
    }
    return true;
}

bool is_device(uint64_t address)
{
    return (address >= WINDOWS && address < WINDOWS + SEGMENT_SIZE) ||
           (address >= BANK_PAGE && address < BANK_PAGE + PAGE) ||
           (address >= TEXT && address < TEXT + TEXT_SIZE) || address < LOW_PAGE + PAGE;
}

// The emulator reads a misaligned word or dword of a device as the two
// aligned ones around it, through the bus hook again: whether this read is
// such a part of the read served just before.
bool part_of_last_read(Impl& r, bool write, uint64_t address, int size)
{
    if (!write && (unsigned)size == r.read_size && address == r.read_part_at) {
        r.read_parts--;
        r.read_part_at += size;
        return true;
    }
    r.read_parts = 0;
    return false;
}

// What a device read gave, for the emulator to read: put where it reads the
// windows and the bank registers, else kept for its callbacks to hand back.
// It reads a misaligned word or dword of a device's callbacks as the two
// aligned ones around it, of memory only across a page.
void keep_read(Impl& r, uint64_t address, int size, uint32_t v)
{
    r.read_at = address;
    r.read_size = (unsigned)size;
    r.read_value = v;
    if (in_scratch(address)) {
        uint8_t* p = r.scratch_at(address);
        for (int i = 0; i < size; i++) p[i] = (uint8_t)(v >> (8 * i));
        if ((address & (PAGE - 1)) + size <= PAGE) return;
    }
    if (address & (size - 1)) {
        r.read_parts = 2;
        r.read_part_at = address & ~(uint64_t)(size - 1);
    }
}

// A read none served (refused, or after the machine stopped) gives 0s, as
// the devices' callbacks do.
void nothing_read(Impl& r, uint64_t address, int size)
{
    r.read_size = 0;
    if (!in_scratch(address)) return;
    uint8_t* p = r.scratch_at(address);
    for (int i = 0; i < size && in_scratch(address + i); i++) p[i] = 0;
}

// A read across a page of memory comes again as its two aligned parts, for
// the same instruction.
inline void expect_parts(Impl& r, uint16_t ip, bool write, uint64_t address, int size)
{
    if (write || !(address & (size - 1)) || (address & (PAGE - 1)) + size <= PAGE ||
        is_device(address))
        return;
    r.ram_parts = 2;
    r.ram_part_at = address & ~(uint64_t)(size - 1);
    r.ram_part_size = (unsigned)size;
    r.ram_part_ip = ip;
}

// The instruction making an access: counted off in the block's order where
// its calls are sure (bus_calls.h), else the emulator's IP.
[[gnu::noinline]] uint16_t attribute_all(Impl& r, bool write, uint64_t address, int size)
{
    if (r.ram_parts && !write && (unsigned)size == r.ram_part_size && address == r.ram_part_at) {
        r.ram_parts--;
        r.ram_part_at += size;
        return r.ram_part_ip;
    }
    r.ram_parts = 0;
    uint16_t ip;
    if (r.counting) {
        uint32_t at = r.count_ip;
        if (r.count_made >= r.insn[at].calls) {  // its calls made: the next that makes any
            const uint16_t next = r.insn[at].next_call;
            at = next > at && next < r.count_end ? next : r.count_end;
            r.count_made = 0;
        }
        r.count_ip = at;
        r.count_made++;
        if (at < r.count_end) {
            ip = (uint16_t)at;
            if (r.check_counting) r.counts_checked++;
            if (r.check_counting && ip != access_ip(r))
                r.fault(format("the bus counted the %s of %d bytes at linear %05llX as the "
                               "instruction's at %04X:%04X, the emulator as the one at %04X:%04X",
                               write ? "write" : "read", size, (unsigned long long)address, SEGMENT,
                               ip, SEGMENT, access_ip(r))
                            .c_str());
        } else {
            r.counting = false;  // more than the block's calls: ask from here on
            ip = access_ip(r);
        }
    } else {
        ip = access_ip(r);
    }
    expect_parts(r, ip, write, address, size);
    return ip;
}

// The common case of attribute_all(), inline: counted, within the block,
// no part to come and no check.
inline uint16_t attribute(Impl& r, bool write, uint64_t address, int size)
{
    if (r.counting && !r.ram_parts && !r.check_counting) {
        uint32_t at = r.count_ip;
        unsigned made = r.count_made;
        if (made >= r.insn[at].calls) {
            const uint16_t next = r.insn[at].next_call;
            at = next > at && next < r.count_end ? next : r.count_end;
            made = 0;
        }
        if (at < r.count_end) {
            r.count_ip = at;
            r.count_made = (uint8_t)(made + 1);
            expect_parts(r, (uint16_t)at, write, address, size);
            return (uint16_t)at;
        }
    }
    return attribute_all(r, write, address, size);
}

// The access told to the clock model, when it follows the bus.
inline void price_access(Impl& r, uint16_t ip, uint64_t address, int size, bool write)
{
    if (!r.clock || !r.clock->follows_bus()) return;
    r.clock->access(ip, (uint32_t)address, (unsigned)size, write);
    r.clocks = r.clock->clocks();
}

// Serves one access of the program whole, made by the instruction at `ip`;
// false when the machine has stopped or the engine refused it.
bool serve(Impl& r, uint16_t ip, bool write, uint64_t address, int size, int64_t value)
{
    if (!within_segment(r, ip, address, size, write)) return false;
    price_access(r, ip, address, size, write);
    if (address >= PROGRAM && address < PROGRAM + SEGMENT_SIZE) {
        // Into code that has run, the emulator would translate it anew mid-block,
        // which it does not survive: self-modifying code is a fault there.
        if (!write) return true;
        const uint32_t off = (uint32_t)(address - PROGRAM);
        if (!r.store_into_segment(ip, off, size, (uint32_t)value)) return false;
        if (!r.drops(address)) r.count_store(off);
        return true;
    }
    if (!is_device(address)) {
        // Unmapped memory: that hook reports it. The gap in the video region
        // is mapped, and refused here as the hook would.
        if (address < TEXT || address >= VIDEO_END) return true;
        r.fault(outside_memory(r, write, address, size).c_str());
        return false;
    }
    // The machine's events see r.clocks as the access left it.
    uint32_t v = 0;
    if (!serve_device(r, write, address, size, value, v)) return false;
    r.check();
    if (!write) keep_read(r, address, size, v);
    return true;
}

// What the emulator reads of a device: a part of what serve() read whole.
uint64_t device_read(const Impl& r, uint64_t base, uint64_t off, unsigned size)
{
    uint64_t v = 0;  // bytes outside the read (refused, or around a part) as 0
    for (unsigned i = 0; i < size; i++) {
        const uint64_t at = base + off + i;
        if (at >= r.read_at && at < r.read_at + r.read_size)
            v |= (uint64_t)(uint8_t)(r.read_value >> (8 * (at - r.read_at))) << (8 * i);
    }
    return v;
}

// Every other access: served, then told to the user's hook.
void serve_and_tell(Impl& r, bool write, uint64_t address, int size, int64_t value)
{
    // A part of a device's read served before, or after the machine stopped.
    if (r.read_parts && part_of_last_read(r, write, address, size)) return;
    if (!write) nothing_read(r, address, size);  // none served yet
    if (r.m->run() != Machine::Run::Going) return;
    const uint16_t ip = attribute(r, write, address, size);
    if (!serve(r, ip, write, address, size, value) || !r.access_hook.fn) return;
    if (r.m->run() != Machine::Run::Going) return;
    const BusAccess a{(uint32_t)address, ip, (uint8_t)size, write, write ? (uint32_t)value : 0};
    r.access_hook.fn(r.access_hook.ctx, *r.self, a);
}

// The bytes of a store that the emulator drops (Impl::dropping), made as it
// would make them: whatever the bus and the user's hook did, after them.
void store_dropped(Impl& r, uint64_t address, int size, int64_t value)
{
    for (int i = 0; i < size; i++)
        if (r.drops(address + i)) r.memory[address + i - PROGRAM] = (uint8_t)(value >> (8 * i));
}

}  // namespace

// Why the processor cannot fetch its next instruction at `address`: it ran
// past the end of the program's segment, or a far transfer took it where
// none of the program's code lies (a device, its data, or no memory).
std::string Impl::execution_outside(uint64_t address) const
{
    const uint16_t cs = reg16(UC_X86_REG_CS);
    if (cs == SEGMENT && address >= PROGRAM + SEGMENT_SIZE && address < PROGRAM + SEGMENT_SIZE + 16)
        return format("execution past offset FFFFh of segment %04Xh (#GP on a 386)", SEGMENT);
    const char* where =
        address >= BANK_PAGE && address < BANK_PAGE + PAGE       ? "the bank registers"
        : address >= WINDOWS && address < WINDOWS + SEGMENT_SIZE ? "video memory"
        : address >= TEXT && address < TEXT + TEXT_SIZE          ? "text video memory"
        : address < LOW_PAGE + PAGE                              ? "the BIOS work area"
        : address >= PROGRAM + SEGMENT_SIZE && address < PROGRAM + SEGMENT_SIZE + above_size
            ? "the memory above the program's segment, its data's"
            : "no memory the machine has";
    return format(
        "execution at %04X:%04X (linear %05llX), in %s: the program's code is its "
        "segment's alone (a far jump, call or return left it)",
        cs, (unsigned)(address - ((uint64_t)cs << 4)) & 0xFFFF, (unsigned long long)address, where);
}

namespace hooks {

void bus(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t value, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    const bool write = type == UC_MEM_WRITE;
    // Video memory, whole within the windows, no part of a read to come and
    // no user's hook: the same steps as below in fewer (the run's most).
    const uint64_t pos = address - WINDOWS;
    if (pos < SEGMENT_SIZE && pos + size <= SEGMENT_SIZE && (size == 1 || size == 2 || size == 4) &&
        !(r.read_parts | r.ram_parts) && !r.access_hook.fn) {
        if (!write) nothing_read(r, address, size);
        if (r.m->run() != Machine::Run::Going) return;
        const uint16_t ip = attribute(r, write, address, size);
        if (!within_segment(r, ip, address, size, write)) return;
        price_access(r, ip, address, size, write);
        if (write) {
            r.m->vram_write((uint16_t)pos, size, (uint32_t)value);
        } else {
            const uint32_t v =
                size == 1 ? r.m->vram_read8((uint16_t)pos) : r.m->vram_read((uint16_t)pos, size);
            keep_read(r, address, size, v);
        }
        r.check();
        return;
    }
    serve_and_tell(r, write, address, size, value);
    if (write && r.dropping) store_dropped(r, address, size, value);
}

uint64_t low_page_read(uc_engine*, uint64_t off, unsigned size, void* ctx)
{
    return device_read(*static_cast<Impl*>(ctx), LOW_PAGE, off, size);
}

void device_write(uc_engine*, uint64_t, unsigned, uint64_t, void*) {}  // done by bus()

void port_out(uc_engine*, uint32_t port, int size, uint32_t v, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    if (size != 1) {
        r.fault(format("%d-bit output to port %Xh", size * 8, port).c_str());
        return;
    }
    r.m->port_out((uint16_t)port, (uint8_t)v);
    r.check();
}

uint32_t port_in(uc_engine*, uint32_t port, int size, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    if (size != 1) {
        r.fault(format("%d-bit input from port %Xh", size * 8, port).c_str());
        return 0xFFFFFFFFu;
    }
    const uint8_t v = r.m->port_in((uint16_t)port);
    r.check();
    return v;
}

bool unmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    const bool fetch = type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT;
    if (fetch && r.lost_far_return()) return false;  // it goes on
    if (fetch) {
        r.m->fail(r.execution_outside(address).c_str());
        return false;
    }
    if (!within_segment(r, access_ip(r), address, size, type == UC_MEM_WRITE_UNMAPPED))
        return false;
    r.m->fail(outside_memory(r, type == UC_MEM_WRITE_UNMAPPED, address, size).c_str());
    return false;
}

// A store the map does not allow (the image of a library under call), or
// one the bus has served or made already (the emulator's own is dropped).
bool protected_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* ctx)
{
    Impl& r = *static_cast<Impl*>(ctx);
    if (in_scratch(address) || r.drops(address)) return true;
    r.m->fail(format("write of %d bytes at %04X:%04X, outside the stack (near %s)", size, SEGMENT,
                     (unsigned)(address - PROGRAM), r.where().c_str())
                  .c_str());
    return false;
}

}  // namespace hooks

}  // namespace pc98
