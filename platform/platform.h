// The one door to the hardware: video memory windows, bank registers, BIOS
// work area, display controller port, the string direction, the caller's
// processor flags and the BIOS/DOS calls.
//
// This header is the contract; the build chooses the backend that keeps it:
//   PC98_DOS   real-mode MS-DOS (.COM), g++ -m16 -march=i386: platform/dos/
//   otherwise  the simulated PC-9821 of sim/machine/machine.h (host build): platform/host/
//
// Conventions shared by every backend:
// - A write position is the 16-bit offset in segment A800h: 0000h-7FFFh is
//   window A, 8000h-FFFFh window B.
// - A routine that touches video memory or the bank registers calls
//   set_video_segments() first (DOS: FS = A800h, GS = E000h). Nothing else in
//   the program uses FS or GS; DS = ES stay the program's own.
// - String stores (vram_stos32, and the backend's own loops between
//   vram_string_begin and vram_string_end) move as the direction flag says;
//   the routine that uses them clears it (cld) inside a frame that keeps the
//   caller's flags (PF_KEEP_FLAGS2, PF_KEEP_FLAGS_N).
//
// Accessors every backend defines, each one operation:
//   set_video_segments()                     FS/GS, or nothing
//   vram_wr8(pos, v), vram_rd8(pos)          a byte of window A or B
//   vram_stos32(pos, v, count) -> pos        count 32-bit string stores
//   vram_wr32(pos, v), vram_rd32(pos)        a 32-bit store or read, pos divisible by 4
//   far_rd8(p, i), far_rd32(p, i)            byte or dword i of a main-memory buffer
//   far_wr8(p, i, v), far_wr32(p, i, v)      (a far_ptr, far_ptr.h)
//   far_add(p, n) -> p                       the pointer n bytes on (n 32-bit)
//   vram_string_begin(), vram_string_end()   around a backend's string-store loop
//   bank_wr16, bank_wr8, bank_rd16           bank registers (BANK_A, BANK_B)
//   bank_inc8, bank_dec8, bank_add16         in-place steps: a read, then a write
//   rdwork8(off), wrwork8(off, v)            BIOS work area, segment 0000h
//   outb(v, port), inb(port)                 an I/O port
//   gfxreg_wr8(off, v), gfxreg_rd8(off)      a byte of the E000h block beyond the bank
//                                            registers (after set_video_segments)
//   set_text_segments()                      FS = A000h (text video memory), or nothing
//   text_wr16(off, v), text_wr8(off, v)      text video memory, after set_text_segments
//   cld()                                    string direction ascending
//   intcall<Vector>(in, out)                 one BIOS or DOS call
//   intcall_flags<Vector>(in, out) -> flags  the same, and the FLAGS it returned (FLAG_CF,
//                                            FLAG_ZF)
//   trace_mark(id)                           a segment mark; DOS: a label, no code
//   trace_mark_first(id, first)              the same at a loop's top, `first` its first pass
//   trace_segment_names("a", "b", ...);      at namespace scope, once a program: the names of
//                                            its segments, in order; DOS: kept in the ELF
//                                            (section .pc98.marks), not in the .COM
// and two frames for a library routine that keeps the caller's flags:
//   PF_KEEP_FLAGS2(routine, work)   routine(a, b): two arguments
//   PF_KEEP_FLAGS_N(routine, work, (a, b, ...), A a, B b, C c, ...) { body }
//                                   four or more arguments, of any types
// Each declares `work` (the routine's parameters) and gives `routine` the
// frame: save the caller's flags, run work, restore them as the last thing
// before the return. After PF_KEEP_FLAGS2 the source defines `work`, without
// `static`: the declaration gives its linkage; PF_KEEP_FLAGS_N opens the
// definition itself, whose body follows, and its parenthesised names are the
// arguments as the host backend's frame passes them on. The host backend's
// frame is C++; the DOS backend's is a routine of assembly
// (platform/dos/routines/<routine>.S).
//
// The routines that DOS runs as assembly whole are not written against this
// contract there: their portable C++ (graphics/<routine>.cpp) is the host
// build's, and the DOS build assembles platform/dos/routines/<routine>.S in
// its place (platform/dos/dos.cmake).
#pragma once

#include <stdint.h>

#include "../hw/memory_map.h"
#include "far_ptr.h"

#if defined(__GNUC__)
#define PF_INLINE static inline __attribute__((always_inline))
#else
#define PF_INLINE static inline
#endif

// Registers of one BIOS or DOS call, as in Linux's boot code: one struct in,
// one struct out.
struct biosregs {
    union {
        uint16_t ax;
        struct {
            uint8_t al, ah;
        };
    };
    union {
        uint16_t bx;
        struct {
            uint8_t bl, bh;
        };
    };
    union {
        uint16_t cx;
        struct {
            uint8_t cl, ch;
        };
    };
    union {
        uint16_t dx;
        struct {
            uint8_t dl, dh;
        };
    };
};

// The machine's numbers the contract uses (hw/memory_map.h): the bank
// registers' offsets in segment E000h, the work-area bytes in segment 0000h,
// the display controller's command port and its two commands.
using pc98::BANK_A;
using pc98::BANK_B;
using pc98::GDC_COMMAND;
using pc98::GDC_START;
using pc98::GDC_STOP;
using pc98::WORK_EGC_FLAGS;
using pc98::WORK_GDC_FLAGS;
// The display's other ports and registers: the mode register, the page
// shown, the palette, the graphics controller's status and its retrace bit,
// the packed-pixel select (E000h) and text video memory's attributes (A000h).
using pc98::GDC_STATUS;
using pc98::MODE_REGISTER;
using pc98::PACKED_SELECT;
using pc98::PAGE_SHOWN;
using pc98::PALETTE_BLUE;
using pc98::PALETTE_GREEN;
using pc98::PALETTE_INDEX;
using pc98::PALETTE_RED;
using pc98::STATUS_VERTICAL_RETRACE;
using pc98::TEXT_ATTRIBUTES;

enum : uint16_t {
    FLAG_CF = 0x0001,  // carry: a DOS call that failed, AX its error code
    FLAG_ZF = 0x0040,  // zero: function 06h's "no key waiting", among others
    FLAG_DF = 0x0400,  // string direction: set = descending
};

#if defined(PC98_DOS)
#include "dos/dos.h"
#else
#include "host/host.h"
#endif
