// The calls the machine serves: one handler each, found by vector and
// function in one table (services.cpp), grouped by service in files of their
// own: the CRT BIOS (crt_bios.cpp), the keyboard BIOS and the keys
// (keyboard.cpp), DOS's console (console.cpp), files (files.cpp, with the
// paths in dos_path.cpp), memory (memory.cpp), vectors (vectors.cpp), and
// the process and the system (system.cpp). Private to the machine.
#pragma once

#include "machine.h"

namespace pc98 {

struct Services {
    using Handler = void (*)(Machine& m, Regs& r);

    static MachineState& st(Machine& m) { return m.st(); }
    static const MachineConfig& config(const Machine& m) { return m.config_; }
    static void console_out(Machine& m, uint8_t b) { m.console_out(b); }

    // --- What every service shares. ---
    static void ok(Regs& r)
    {
        r.flags &= (uint16_t)~FLAG_CARRY;
        r.returned |= FLAG_CARRY;
    }
    static void error(Regs& r, uint16_t code)
    {
        r.ax = code;
        r.flags |= FLAG_CARRY;
        r.returned |= FLAG_CARRY;
    }
    // A fault that names the call: "int 21h with AH=44h AL=05h, which the
    // machine does not serve" (no AL when al < 0).
    static void unserved(Machine& m, uint8_t vector, uint8_t ah, int al = -1);
    // The program's n bytes at seg:off for `call` ("int 21h AH=09h"), or
    // null after a fault that says why (no program memory: the host build;
    // not the program's; past the end of the segment).
    static uint8_t* buffer(Machine& m, const char* call, uint16_t seg, uint16_t off, uint32_t n,
                           bool write);
    // The ASCIIZ text at seg:off, at most `max` bytes with its NUL, into
    // `out`: 1; 0 when no NUL ends it within them (DOS finds no such path);
    // -1 after a fault (not the program's memory).
    static int asciiz(Machine& m, const char* call, uint16_t seg, uint16_t off, char* out,
                      uint32_t max);

    // --- Set-up (machine.cpp calls it). ---
    static void start_dos(Machine& m);

    // --- int 18h: the CRT BIOS. ---
    static void text_screen(Machine& m, Regs& r);  // 0Ch on, 0Dh off
    static void crt_mode(Machine& m, Regs& r);     // 30h

    // --- int 18h: the display (video.cpp). ---
    static void cursor_shown(Machine& m, Regs& r);     // 11h shown, 12h hidden
    static void cursor_at(Machine& m, Regs& r);        // 13h
    static void text_fill(Machine& m, Regs& r);        // 16h
    static void crt_mode_sense(Machine& m, Regs& r);   // 31h
    static void graphics_screen(Machine& m, Regs& r);  // 40h on, 41h off
    static void page_select(Machine& m, Regs& r);      // 42h
    static void colour_mode(Machine& m, Regs& r);      // 4Dh

    // --- int 18h and the keys. ---
    static void bios_key_read(Machine& m, Regs& r);   // 00h
    static void bios_key_sense(Machine& m, Regs& r);  // 01h
    static void bios_shift(Machine& m, Regs& r);      // 02h
    static void bios_key_take(Machine& m, Regs& r);   // 05h
    // The next key, taken (or only looked at), typing the script's next key
    // when none is waiting; false when there is none.
    static bool next_key(Machine& m, bool take, uint16_t& key);
    // A blocking read: the key-wait callbacks, then the key; false after a
    // fault when no key is left.
    static bool wait_key(Machine& m, const char* call, uint16_t& key);

    // --- int 21h: the console. ---
    static void read_echo(Machine& m, Regs& r);        // 01h
    static void write_char(Machine& m, Regs& r);       // 02h
    static void console_io(Machine& m, Regs& r);       // 06h
    static void read_raw(Machine& m, Regs& r);         // 07h
    static void read_no_echo(Machine& m, Regs& r);     // 08h
    static void write_string(Machine& m, Regs& r);     // 09h
    static void read_line(Machine& m, Regs& r);        // 0Ah
    static void input_status(Machine& m, Regs& r);     // 0Bh
    static void flush_then_read(Machine& m, Regs& r);  // 0Ch
    // A break where DOS checks for one: the program ends as DOS's own
    // handling ends it, or (its own int 23h set) the call is to be made again
    // from that handler, `in` its registers.
    static void take_break(Machine& m, Regs& r, const Regs& in);
    // Handle reads of the console: a line typed, echoed, then CR LF.
    static uint16_t console_read(Machine& m, Regs& r, uint8_t* to, uint16_t n);

    // --- int 21h: files. ---
    static void current_drive(Machine& m, Regs& r);  // 19h
    static void select_drive(Machine& m, Regs& r);   // 0Eh
    static void set_dta(Machine& m, Regs& r);        // 1Ah
    static void get_dta(Machine& m, Regs& r);        // 2Fh
    static void create_file(Machine& m, Regs& r);    // 3Ch
    static void open_file(Machine& m, Regs& r);      // 3Dh
    static void close_file(Machine& m, Regs& r);     // 3Eh
    // Every file the program left open closed, as DOS closes them when a
    // program ends.
    static void close_files(Machine& m);
    static void read_file(Machine& m, Regs& r);        // 3Fh
    static void write_file(Machine& m, Regs& r);       // 40h
    static void delete_file(Machine& m, Regs& r);      // 41h
    static void seek_file(Machine& m, Regs& r);        // 42h
    static void file_attributes(Machine& m, Regs& r);  // 43h
    static void device_info(Machine& m, Regs& r);      // 44h 00h
    static void current_dir(Machine& m, Regs& r);      // 47h
    static void find_first(Machine& m, Regs& r);       // 4Eh
    static void find_next(Machine& m, Regs& r);        // 4Fh

    // --- int 21h: memory. ---
    static void allocate(Machine& m, Regs& r);      // 48h
    static void free_block(Machine& m, Regs& r);    // 49h
    static void resize_block(Machine& m, Regs& r);  // 4Ah
    static void get_psp(Machine& m, Regs& r);       // 62h

    // --- int 21h: vectors. ---
    static void set_vector(Machine& m, Regs& r);         // 25h
    static void get_vector(Machine& m, Regs& r);         // 35h
    static void retrace_interrupt(Machine& m, Regs& r);  // int 0Ah: the BIOS's handler

    // --- int 20h, int 21h: the process and the system. ---
    // The program ends (Exited with its code, or Broken): its files closed.
    static void end_process(Machine& m, Machine::Run how, uint8_t code);
    static void terminate(Machine& m, Regs& r);      // int 20h, int 21h AH=00h
    static void exit_process(Machine& m, Regs& r);   // 4Ch
    static void child_code(Machine& m, Regs& r);     // 4Dh
    static void break_default(Machine& m, Regs& r);  // int 23h: DOS's own, the program ends
    static void get_date(Machine& m, Regs& r);       // 2Ah
    static void get_time(Machine& m, Regs& r);       // 2Ch
    static void dos_version(Machine& m, Regs& r);    // 30h
    static void break_flag(Machine& m, Regs& r);     // 33h
};

}  // namespace pc98
