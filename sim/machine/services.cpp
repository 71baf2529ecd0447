// The table of the calls the machine serves, and the dispatch through it.
#include "services.h"

#include "text.h"

namespace pc98 {

namespace {

enum : int16_t { ANY_FUNCTION = -1 };

// A call: its vector and function (AH), its handler, and the registers it
// takes as the trace shows them (masks of AX, BX, DX and CX): registers it
// does not read are whatever the caller left in them and differ between the
// drivers.
struct ServiceRow {
    uint8_t vector;
    int16_t ah;
    Services::Handler fn;
    uint16_t ax_in, bx_in, dx_in;
    uint16_t cx_in;
};

using S = Services;
const ServiceRow SERVICES[] = {
    // The CRT BIOS and the keyboard BIOS.
    {0x18, 0x00, S::bios_key_read, 0xFF00, 0, 0},
    {0x18, 0x01, S::bios_key_sense, 0xFF00, 0, 0},
    {0x18, 0x02, S::bios_shift, 0xFF00, 0, 0},
    {0x18, 0x05, S::bios_key_take, 0xFF00, 0, 0},
    {0x18, 0x0C, S::text_screen, 0xFF00, 0, 0},
    {0x18, 0x0D, S::text_screen, 0xFF00, 0, 0},
    {0x18, 0x30, S::crt_mode, 0xFFFF, 0xFF00, 0},
    // The CRT BIOS's display: the cursor, the text fill, the mode sensed,
    // the graphics screen, the page shown, the 256-colour mode.
    {0x18, 0x11, S::cursor_shown, 0xFF00, 0, 0},
    {0x18, 0x12, S::cursor_shown, 0xFF00, 0, 0},
    {0x18, 0x13, S::cursor_at, 0xFF00, 0, 0xFFFF},
    {0x18, 0x16, S::text_fill, 0xFF00, 0, 0xFFFF},
    {0x18, 0x31, S::crt_mode_sense, 0xFF00, 0, 0},
    {0x18, 0x40, S::graphics_screen, 0xFF00, 0, 0},
    {0x18, 0x41, S::graphics_screen, 0xFF00, 0, 0},
    {0x18, 0x42, S::page_select, 0xFF00, 0, 0, 0xFF00},
    {0x18, 0x4D, S::colour_mode, 0xFF00, 0, 0, 0xFF00},
    // The process.
    {0x20, ANY_FUNCTION, S::terminate, 0, 0, 0},
    {0x21, 0x00, S::terminate, 0xFF00, 0, 0},
    {0x21, 0x4C, S::exit_process, 0xFFFF, 0, 0},
    {0x21, 0x4D, S::child_code, 0xFF00, 0, 0},
    // The console.
    {0x21, 0x01, S::read_echo, 0xFF00, 0, 0},
    {0x21, 0x02, S::write_char, 0xFF00, 0, 0x00FF},
    {0x21, 0x06, S::console_io, 0xFF00, 0, 0x00FF},
    {0x21, 0x07, S::read_raw, 0xFF00, 0, 0},
    {0x21, 0x08, S::read_no_echo, 0xFF00, 0, 0},
    {0x21, 0x09, S::write_string, 0xFF00, 0, 0xFFFF},
    {0x21, 0x0A, S::read_line, 0xFF00, 0, 0xFFFF},
    {0x21, 0x0B, S::input_status, 0xFF00, 0, 0},
    {0x21, 0x0C, S::flush_then_read, 0xFFFF, 0, 0x00FF},
    // Files.
    {0x21, 0x0E, S::select_drive, 0xFF00, 0, 0x00FF},
    {0x21, 0x19, S::current_drive, 0xFF00, 0, 0},
    {0x21, 0x1A, S::set_dta, 0xFF00, 0, 0xFFFF},
    {0x21, 0x2F, S::get_dta, 0xFF00, 0, 0},
    {0x21, 0x3C, S::create_file, 0xFF00, 0, 0xFFFF},
    {0x21, 0x3D, S::open_file, 0xFFFF, 0, 0xFFFF},
    {0x21, 0x3E, S::close_file, 0xFF00, 0xFFFF, 0},
    {0x21, 0x3F, S::read_file, 0xFF00, 0xFFFF, 0xFFFF},
    {0x21, 0x40, S::write_file, 0xFF00, 0xFFFF, 0xFFFF},
    {0x21, 0x41, S::delete_file, 0xFF00, 0, 0xFFFF},
    {0x21, 0x42, S::seek_file, 0xFFFF, 0xFFFF, 0xFFFF},
    {0x21, 0x43, S::file_attributes, 0xFFFF, 0, 0xFFFF},
    {0x21, 0x44, S::device_info, 0xFFFF, 0xFFFF, 0},
    {0x21, 0x47, S::current_dir, 0xFF00, 0, 0x00FF},
    {0x21, 0x4E, S::find_first, 0xFF00, 0, 0xFFFF},
    {0x21, 0x4F, S::find_next, 0xFF00, 0, 0},
    // Memory.
    {0x21, 0x48, S::allocate, 0xFF00, 0xFFFF, 0},
    {0x21, 0x49, S::free_block, 0xFF00, 0, 0},
    {0x21, 0x4A, S::resize_block, 0xFF00, 0xFFFF, 0},
    {0x21, 0x62, S::get_psp, 0xFF00, 0, 0},
    // The machine's own handlers at the vectors a program replaces, reached
    // by its handler chaining to the old value: the BIOS's of the retrace
    // interrupt, DOS's of a break.
    {0x0A, ANY_FUNCTION, S::retrace_interrupt, 0, 0, 0},
    {0x23, ANY_FUNCTION, S::break_default, 0, 0, 0},
    // Vectors.
    {0x21, 0x25, S::set_vector, 0xFFFF, 0, 0xFFFF},
    {0x21, 0x35, S::get_vector, 0xFFFF, 0, 0},
    // The system.
    {0x21, 0x2A, S::get_date, 0xFF00, 0, 0},
    {0x21, 0x2C, S::get_time, 0xFF00, 0, 0},
    {0x21, 0x30, S::dos_version, 0xFF00, 0, 0},
    {0x21, 0x33, S::break_flag, 0xFFFF, 0, 0x00FF},
};

const ServiceRow* service_for(uint8_t vector, uint8_t ah)
{
    for (const ServiceRow& row : SERVICES)
        if (row.vector == vector && (row.ah == ANY_FUNCTION || row.ah == ah)) return &row;
    return nullptr;
}

}  // namespace

void Services::start_dos(Machine& m)
{
    MachineState& s = st(m);
    const MachineConfig& c = config(m);
    for (DosHandle& h : s.handles) h = DosHandle{HandleKind::Free, DosAccess::Read, false, -1, 0};
    for (int i = 0; i < 3; i++) s.handles[i].kind = HandleKind::Console;
    s.handles[3].kind = HandleKind::Aux;
    s.handles[4].kind = HandleKind::Printer;
    s.dta_segment = c.psp_segment;
    s.dta_offset = 0x80;
    s.blocks[0] =
        MemoryBlock{c.psp_segment, (uint16_t)(c.memory_top - c.psp_segment), c.psp_segment};
    s.block_count = 1;
}

bool Machine::serves(uint8_t n) const
{
    for (const ServiceRow& row : SERVICES)
        if (row.vector == n) return true;
    return false;
}

Machine::Run Machine::interrupt(uint8_t vector, Regs& r)
{
    if (st().run != Run::Going) return st().run;
    const uint8_t ah = (uint8_t)(r.ax >> 8);
    const ServiceRow* row = service_for(vector, ah);
    Event e{};
    e.kind = Ev::Int;
    e.pos = vector;
    if (row) {
        e.a = r.ax & row->ax_in;
        e.b = r.bx & row->bx_in;
        e.d = r.dx & row->dx_in;
        e.c = r.cx & row->cx_in;
        row->fn(*this, r);
    } else {
        Services::unserved(*this, vector, ah);
    }
    e.value = r.ax;
    st().bus_events++;
    if (observer_count_) note(e);
    return st().run;
}

// A fault: `what` (so far) goes to the program's handler at `vector`, which
// the host build cannot run.
static void fail_to_handler(Machine& m, char (&what)[160], uint32_t vector)
{
    append(what, sizeof what, " handler at ");
    append_hex(what, sizeof what, vector >> 16, 4);
    append(what, sizeof what, ":");
    append_hex(what, sizeof what, vector & 0xFFFF, 4);
    append(what, sizeof what, ", which the host build cannot run");
    m.fail(what);
}

Machine::Run Machine::native_interrupt(uint8_t vector, Regs& r)
{
    char what[160] = "";
    if (program_vector(vector)) {
        append(what, sizeof what, "int ");
        append_hex(what, sizeof what, vector, 2);
        append(what, sizeof what, "h goes to the program's");
        fail_to_handler(*this, what, st().vectors[vector]);
        return st().run;
    }
    interrupt(vector, r);
    if (take_handler_break()) {
        append(what, sizeof what, "a break goes to the program's int 23h");
        fail_to_handler(*this, what, st().vectors[0x23]);
    }
    return st().run;
}

void Services::unserved(Machine& m, uint8_t vector, uint8_t ah, int al)
{
    char what[96] = "int ";
    append_hex(what, sizeof what, vector, 2);
    if (vector != 0x20) {
        append(what, sizeof what, "h with AH=");
        append_hex(what, sizeof what, ah, 2);
    }
    if (al >= 0) {
        append(what, sizeof what, "h AL=");
        append_hex(what, sizeof what, (uint8_t)al, 2);
    }
    append(what, sizeof what, "h, which the machine does not serve");
    m.fail(what);
}

uint8_t* Services::buffer(Machine& m, const char* call, uint16_t seg, uint16_t off, uint32_t n,
                          bool write)
{
    char what[160] = "";
    append(what, sizeof what, call);
    if (!m.memory_) {
        append(what, sizeof what,
               " takes a buffer in the program's memory, which the host build's"
               " programs do not have (run the .COM under pc98emu)");
        m.fail(what);
        return nullptr;
    }
    if ((uint32_t)off + n > 0x10000u) {
        append(what, sizeof what, ": the buffer at ");
    } else if (uint8_t* p = m.memory_->span(seg, off, n ? n : 1, write)) {
        return p;
    } else {
        append(what, sizeof what, ": the buffer at ");
    }
    append_hex(what, sizeof what, seg, 4);
    append(what, sizeof what, ":");
    append_hex(what, sizeof what, off, 4);
    append(what, sizeof what, " (");
    append_decimal(what, sizeof what, n);
    append(what, sizeof what,
           (uint32_t)off + n > 0x10000u ? " bytes) runs past the end of its segment"
                                        : " bytes) is not in the program's memory");
    m.fail(what);
    return nullptr;
}

int Services::asciiz(Machine& m, const char* call, uint16_t seg, uint16_t off, char* out,
                     uint32_t max)
{
    for (uint32_t i = 0; i < max && off + i < 0x10000u; i++) {
        const uint8_t* p = buffer(m, call, seg, (uint16_t)(off + i), 1, false);
        if (!p) return -1;
        out[i] = (char)*p;
        if (!*p) return 1;
    }
    out[0] = 0;
    return 0;
}

}  // namespace pc98
