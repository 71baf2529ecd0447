// vram_fill_rows of graphics/box.cpp as one loop of inline assembly.
#pragma once

#define PF_HAVE_VRAM_FILL_ROWS

// The end of a row in both loops below: DI to the next row's first pixel
// ([next] bytes on), bank_up when that sets bit 15, and the row count.
#define PF_ASM_NEXT_ROW \
    "addw %[next], %w[di]\n\t" \
    "js 3f\n\t"                \
    "decw %w[n]\n\t"           \
    "jnz 1b\n\t"               \
    "jmp 9f\n"                  \
    "3:\n\t"                   \
    PF_ASM_BANK_UP("%w[di]")   \
    "decw %w[n]\n\t"           \
    "jnz 1b\n"                  \
    "9:"

// The rows of box.cpp, store for store, with the direction flag clear: the
// Lead bytes by movb through FS at fixed displacements, the groups, the Tail
// bytes by movb again, then the step to the next row and its test of bit 15,
// the bank step through GS. A movb costs less than a stosb on every
// processor from the 386 on (486: 2 clocks against 5).
//
// Up to eight groups (the rows of the demonstration's boxes) are stored by
// movl through FS, entered by a jump into a run of eight at the first store
// needed: fewer clocks than rep stosl on the 386 and the 486 (486: 5 + 3 a
// group against 7 + 4). For the jump DI stands 4 * (8 - groups) bytes
// before the row's first group, so that the run's fixed displacements land
// where the row needs them; the step to the next row brings DI to the row's
// start again before its test of bit 15.
template <int Lead, int Tail>
PF_INLINE void pf_fill_rows_unrolled(uint16_t pos, uint16_t rows, uint16_t groups, uint32_t pattern)
{
    uint16_t di = pos, n = rows, entry;
    const uint16_t to_groups = (uint16_t)(Lead - 4 * (8 - groups));
    const uint16_t to_next = (uint16_t)(640 - to_groups);
    const uint16_t skip = (uint16_t)(4 * (8 - groups));  // bytes of the stores left out
    asm volatile(
        "movw $2f, %w[entry]\n\t"
        "addw %[skip], %w[entry]\n\t"
        "pushw %%ds\n\t"
        "pushw %%fs\n\t"
        "popw %%ds\n"
        "1:\n\t"
        ".irp k, 0, 1, 2\n\t"
        ".if \\k < %c[lead]\n\tmovb %%al, \\k(%w[di])\n\t.endif\n\t"
        ".endr\n\t"
        "addw %[to_groups], %w[di]\n\t"
        "jmp *%w[entry]\n"
        "2:\n\t"
        "%{disp8%} movl %%eax, 0(%w[di])\n\t"
        ".irp k, 4, 8, 12, 16, 20, 24, 28\n\t"
        "movl %%eax, \\k(%w[di])\n\t"
        ".endr\n\t"
        ".irp k, 0, 1, 2\n\t"
        ".if \\k < %c[tail]\n\tmovb %%al, 32+\\k(%w[di])\n\t.endif\n\t"
        ".endr\n\t" PF_ASM_NEXT_ROW "\n\t"
        "popw %%ds"
        : [di] "+&D"(di), [n] "+&r"(n), [entry] "=&r"(entry)
        : [skip] "rmi"(skip), [to_groups] "ri"(to_groups), [next] "ri"(to_next),
          "a"(pattern), [lead] "i"(Lead), [tail] "i"(Tail), PF_ASM_BANK_OPERANDS
        : "memory", "cc");
}

// Wider rows: the groups by rep stosl through ES = A800h
// (vram_string_begin).
template <int Lead, int Tail>
PF_INLINE void pf_fill_rows_rep(uint16_t pos, uint16_t rows, uint16_t groups, uint32_t pattern)
{
    uint16_t di = pos, n = rows, cx;
    const uint16_t to_next = (uint16_t)(640 - Lead - 4 * groups);
    asm volatile(
        "1:\n\t"
        ".irp k, 0, 1, 2\n\t"
        ".if \\k < %c[lead]\n\tmovb %%al, %%fs:\\k(%w[di])\n\t.endif\n\t"
        ".endr\n\t"
        ".if %c[lead]\n\taddw %[lead], %w[di]\n\t.endif\n\t"
        "movw %[g], %[cx]\n\t"
        "rep stosl\n\t"
        ".irp k, 0, 1, 2\n\t"
        ".if \\k < %c[tail]\n\tmovb %%al, %%fs:\\k(%w[di])\n\t.endif\n\t"
        ".endr\n\t" PF_ASM_NEXT_ROW
        : [di] "+&D"(di), [n] "+&r"(n), [cx] "=&c"(cx)
        : [g] "rm"(groups), [next] "rmi"(to_next), "a"(pattern), [lead] "i"(Lead), [tail] "i"(Tail),
          PF_ASM_BANK_OPERANDS
        : "memory", "cc");
}

template <int Lead, int Tail>
PF_INLINE void vram_fill_rows(uint16_t pos, uint16_t rows, uint16_t groups, uint32_t pattern)
{
    if (groups <= 8)
        pf_fill_rows_unrolled<Lead, Tail>(pos, rows, groups, pattern);
    else
        pf_fill_rows_rep<Lead, Tail>(pos, rows, groups, pattern);
}
