// draw_line(x1, y1, x2, y2, colour, page) of graphics/graphics.h; its portable
// form is graphics/draw_line.cpp, access for access: its set-up, its four
// walks and the caller's flags kept round them.
//
// The walk's error term E (the term after the add of minor) decides the
// move after each pixel, diagonal when E is not negative, and each move's
// update makes the next E at once: + minor after a straight move,
// - (major - minor) after a diagonal one. The register holds F = -E - 1
// (DX), so it starts at major - minor, the same as the distance kept for the
// diagonal update (SI), and the update's carry is the decision: after the
// straight one's subtraction of minor it is set when the next move is
// diagonal, after the diagonal one's addition when it is straight (exact
// while |F| and major stay below 32768). decw keeps the carry, so the move
// and its test of bit 15, the update and the count fit between two
// decisions. The count is major - 1, down to -1 (js).
//
// Of the two moves one never comes twice in a row (the diagonal one when
// 2 minor <= major, else the straight one), so each direction has two walks,
// one for each rare move. The common move has a chain: a move with its bank
// test, update and count, then seven pixels (store, the branch to the rare
// move, the move and the rest) that run on into each other and round again.
// The rare move's entry is its move, update and count, then a store and the
// common move with no decision, run on into the chain: a rare move costs one
// taken branch and one decision fewer. A bank step goes back to its move's
// update. DS is the windows' segment for the walk (no segment prefix on a
// store), DI the position, AL the colour.
#include "gfx_call.inc"
#include "first_pixel.inc"

// DI on by STEP: right (1), left (-1), down (640), down-right (641) or
// down-left (639).
.macro move step
  .if \step == 1
        incw    %di
  .elseif \step == -1
        decw    %di
  .else
        addw    $\step, %di
  .endif
.endm

// F's update after a move of chain C, the straight one (s) by minor (M), the
// diagonal one (d) by the distance in SI.
.macro update c, m
  .ifc \c, s
        subw    \m, %dx
  .else
        addw    %si, %dx
  .endif
.endm

// One pixel of chain C of walk W, OTHER the other chain: the store, the
// branch there when the decision says so, this chain's move by STEP, its test
// of bit 15, the update and the count N. The last of the chain's seven goes
// round to the first.
.macro pixel w, c, other, n, m, step, last=0
        movb    %al, (%di)
        jc      .L\w\()_\other\()_entry
        move    \step
        js      .L\w\()_\c\()_bank
        update  \c, \m
        decw    \n
  .if \last
        jns     .L\w\()_\c
  .else
        js      .L\w\()_end
  .endif
.endm

// A move of STEP that set bit 15: bank_down after a move left, else bank_up;
// then back to the move's update.
.macro bank_step w, c, step, back
.L\w\()_\c\()_bank:
  .if \step == -1
        bank_down %di
  .else
        bank_up %di
  .endif
        jmp     \back
.endm

.macro line_end
        popw    %ds
        popw    %bx
        popw    %di
        popw    %si
        popfw
        retl    $12
.endm

// A fast block's pixels: BLOCK stored between two checks.
BLOCK = 16

// The check before a fast block of walk W, where a move has been made and
// tested and its update not yet: at least BLOCK stores left in N, and the
// position far enough from both ends of window A that BLOCK moves cannot
// leave it (the walk's reach, fast_blocks); then BLOCK taken off N. If not,
// the chain goes on at the update of move U, the one just made.
.macro fast_check w, n, u
        cmpw    $BLOCK, \n
        jb      .L\w\()_\u\()_update
        cmpw    $0x8000 - \w\()_ahead, %di
        jae     .L\w\()_\u\()_update
  .if \w\()_back
        cmpw    $\w\()_back, %di
        jb      .L\w\()_\u\()_update
  .endif
        subw    $BLOCK, \n
.endm

// Pixel K of a fast block: its store, its branch to the rare move, its
// common move and its update, which the last pixel leaves to the check.
.macro fast_pixel w, c, m, step_c, k
.L\w\()_f\k:
        movb    %al, (%di)
        jc      .L\w\()_fr\k
        move    \step_c
  .if \k < BLOCK - 1
        update  \c, \m
  .endif
.endm

// The rare move after pixel K's store, then pixel K + 1 (NEXT - 1) stored
// and moved with no decision, and on at pixel NEXT.
.macro fast_rare w, m, c, r, step_c, step_r, k, next
.L\w\()_fr\k:
        move    \step_r
        update  \r, \m
        movb    %al, (%di)
        move    \step_c
  .if \next < BLOCK
        update  \c, \m
        jmp     .L\w\()_f\next
  .else
        jmp     .L\w\()_check
  .endif
.endm

// How far BLOCK moves of walk W reach, of which at most half are the rare
// move: forward, all common when it is the longer forward move, else half of
// each (half the rare one alone when the common one goes back); back, by the
// move of -1, all of them when it is the common one, else half. Set before
// the walk's first check.
.macro fast_reach w, step_c, step_r
  .if \step_c < 0
    .set \w\()_ahead, BLOCK / 2 * \step_r
    .set \w\()_back, BLOCK
  .elseif \step_r < 0
    .set \w\()_ahead, BLOCK * \step_c
    .set \w\()_back, BLOCK / 2
  .elseif \step_c >= \step_r
    .set \w\()_ahead, BLOCK * \step_c
    .set \w\()_back, 0
  .else
    .set \w\()_ahead, BLOCK / 2 * (\step_c + \step_r)
    .set \w\()_back, 0
  .endif
.endm

// The fast blocks of walk W: BLOCK pixels at a time with no bank test and no
// count, while the count leaves BLOCK stores and BLOCK moves cannot leave
// window A (fast_check, at HI and LO). The check stands after the common
// move of the block's last pixel and closes the loop with the next block's
// first store and decision. The rare move of the last pixel has a check of
// its own before its update, and then stores pixel 0 of the next block.
.macro fast_blocks w, n, m, c, r, step_c, step_r
.L\w\()_f0_move:
        move    \step_c
        update  \c, \m
  .irp k, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        fast_pixel \w, \c, \m, \step_c, \k
  .endr
.L\w\()_check:
        fast_check \w, \n, \c
        update  \c, \m
        movb    %al, (%di)
        jnc     .L\w\()_f0_move
  .irp pair, "0 2", "1 3", "2 4", "3 5", "4 6", "5 7", "6 8", "7 9", "8 10", "9 11", "10 12", "11 13", "12 14", "13 15", "14 16"
        fast_rare \w, \m, \c, \r, \step_c, \step_r, \pair
  .endr
.L\w\()_fr15:
        move    \step_r
        fast_check \w, \n, \r
        update  \r, \m
        movb    %al, (%di)
        move    \step_c
        update  \c, \m
        jmp     .L\w\()_f1
.endm

// One walk W (the count in N, minor in M, F and SI set, the first pixel
// stored), whose move R never comes twice in a row, its other C the common
// one. Its start, and every bank step, go on to the fast blocks' check
// (fast_blocks): R's entry, its move, update and count, and then, with no
// decision, a pixel of C (the walk's own start when C is the straight move:
// its first move is always straight). A check that fails goes on in C's
// chain, where the position is near the end of window A or few pixels are
// left: R's entry from a pixel of the chain, its move, update and count, a
// pixel of C with no decision, then the chain of seven pixels, each with
// its branch to R's entry, and round again, until the next bank step or the
// end. STEP_C and STEP_R are the moves.
.macro walk w, n, m, c, r, step_c, step_r
        fast_reach \w, \step_c, \step_r
.L\w\()_\r\()_start:
        move    \step_r
        js      .L\w\()_\r\()_bank
.L\w\()_\r\()_stepped:
        update  \r, \m
        decw    \n
        js      .L\w\()_end
        movb    %al, (%di)
.L\w\()_\c\()_start:
        move    \step_c
        js      .L\w\()_\c\()_bank
.L\w\()_enter:                         // the fast blocks' check from the walk's start and its bank steps
        fast_check \w, \n, \c
        update  \c, \m
        movb    %al, (%di)
        jnc     .L\w\()_f0_move
        jmp     .L\w\()_fr0
.L\w\()_\r\()_entry:
        move    \step_r
        js      .L\w\()_\r\()_bank
.L\w\()_\r\()_update:
        update  \r, \m
        decw    \n
        js      .L\w\()_end
        movb    %al, (%di)
.L\w\()_\c\()_entry:
        move    \step_c
        js      .L\w\()_\c\()_bank
.L\w\()_\c\()_update:
        update  \c, \m
        decw    \n
        js      .L\w\()_end
.L\w\()_\c:
  .rept 6
        pixel   \w, \c, \r, \n, \m, \step_c
  .endr
        pixel   \w, \c, \r, \n, \m, \step_c, 1
.L\w\()_end:
        line_end
        bank_step \w, \c, \step_c, .L\w\()_enter
        bank_step \w, \r, \step_r, .L\w\()_\r\()_stepped
        fast_blocks \w, \n, \m, \c, \r, \step_c, \step_r
.endm

// Both walks of a direction W, the carry from shallow's or steep's compare:
// set when 2 minor <= major, where no two diagonal moves come in a row (the
// error term stays below minor), clear when 2 minor > major, where no two
// straight ones do (from the first move on it stays at or above
// -(major - minor)). Each walk starts at its straight move's entry.
.macro walks w, n, m, straight, diagonal
        jb      .L\w\()d_s_start
        walk    \w\()s, \n, \m, d, s, \diagonal, \straight
        walk    \w\()d, \n, \m, s, d, \straight, \diagonal
.endm

// The walk's registers from the columns less one (CX) and the rows less one
// (BX), for a direction: more rows than columns is steep (the borrow of
// columns - rows, to STEEP's walk), the walk along the columns, minor the
// rows.
.macro shallow steep
        movw    %cx, %dx
        subw    %bx, %dx
        jb      .L\steep\()_walk
        cmpw    %dx, %bx                // the carry: minor <= F, 2 minor <= major
        incw    %bx                     // minor: the rows
        movw    %dx, %si
.endm

// The steep walk's: along the rows, minor the columns.
.macro steep steep
.L\steep\()_walk:
        negw    %dx
        cmpw    %dx, %cx                // the carry: minor <= F, 2 minor <= major
        incw    %cx                     // minor: the columns
        movw    %dx, %si
.endm

// The routine: x1 in AX, y1 in DX, x2 in CX; y2, the colour and the page in
// the stack slots above the return address, popped by the return. The
// caller's flags saved first and restored last, with 16-bit pushes: only the
// low halves of SI, DI and BX are used. Ordered by y, the upper end (xu, yu)
// is in AX and DX, the lower one's x in CX and the rows less one in BX. The
// bank as put_pixel forms it (16-bit arithmetic; from row 12800 on by the
// carries, out of line) and the bank registers written as early as they can
// be; then the position and, once, the direction: rightward when the lower x
// is above the upper one. Every clock before the walk's first store is one
// the bus waits at 4 wait states.
        routine_begin _Z9draw_linetttttt, 4
        pushfw
        pushw   %si
        pushw   %di
        pushw   %bx
        movw    $PC98_BANK_SEGMENT, %si // between the push and the load through SP
        movw    12(%esp), %bx           // y2
        subw    %dx, %bx
        movw    %si, %gs
        jae     .Lordered
        addw    %bx, %dx                // y2 above y1: the ends exchanged
        negw    %bx
        movw    %ax, %si                // by moves through SI, free until the bank is formed
        movw    %cx, %ax                // (they pair on the Pentium, where xchg does not)
        movw    %si, %cx
.Lordered:
        cmpb    $0x32, %dh
        jae     .Lfar_row
        leaw    (%edx,%edx,4), %di      // 5yu
        movw    20(%esp), %dx           // the page
        movw    %ax, %si
        shrw    $7, %si
        addw    %di, %si
        shlw    $3, %dx
        shrw    $8, %si                 // the bank in the page
.Lbanks:
        addw    %dx, %si                // the bank
        movw    %si, %gs:PC98_BANK_A
        incw    %si
        movw    %si, %gs:PC98_BANK_B
        window_offset                   // the position
        pushw   %ds
        movw    $PC98_VRAM_SEGMENT, %dx
        movw    %dx, %ds
        subw    %ax, %cx
        movb    18(%esp), %al           // the colour, past DS
        movb    %al, (%di)              // the first pixel
        jbe     .Lleftward
        shallow tr                      // rightward
        walks   sr, %cx, %bx, 1, 641    // right, down-right
        steep   tr
        walks   tr, %bx, %cx, 640, 641  // down, down-right
.Lleftward:
        negw    %cx
        shallow tl
        walks   sl, %cx, %bx, -1, 639   // left, down-left
        steep   tl
        walks   tl, %bx, %cx, 640, 639  // down, down-left
.Lfar_row:
        far_row_bank %si
        movw    %dx, %si
        movw    20(%esp), %dx
        shlw    $3, %dx
        jmp     .Lbanks
        routine_end _Z9draw_linetttttt
