// int 21h AH=48h/49h/4Ah/62h: the memory arena from the program's PSP to
// the top of memory its PSP states, as DOS keeps it (a header paragraph
// before each block, first fit), and the PSP itself.
#include "services.h"

namespace pc98 {

namespace {

// Block i takes in the block behind it, and that block's header paragraph.
void absorb_next(MachineState& s, int i)
{
    s.blocks[i].size = (uint16_t)(s.blocks[i].size + s.blocks[i + 1].size + 1);
    for (int k = i + 1; k + 1 < s.block_count; k++) s.blocks[k] = s.blocks[k + 1];
    s.block_count--;
}

// The free blocks from block i on joined into it, as DOS joins them when it
// walks the arena.
void join_free(MachineState& s, int i)
{
    while (i + 1 < s.block_count && !s.blocks[i + 1].owner) absorb_next(s, i);
}

// Block i cut to `size` paragraphs, the rest a free block behind it; false
// after a fault when the arena holds as many blocks as the machine keeps.
bool split(Machine& m, MachineState& s, int i, uint16_t size)
{
    MemoryBlock& b = s.blocks[i];
    if (b.size == size) return true;
    if (s.block_count >= MAX_BLOCKS) {
        m.fail("more memory blocks than the machine keeps (64)");
        return false;
    }
    for (int k = s.block_count; k > i + 1; k--) s.blocks[k] = s.blocks[k - 1];
    s.blocks[i + 1] =
        MemoryBlock{(uint16_t)(b.segment + size + 1), (uint16_t)(b.size - size - 1), 0};
    b.size = size;
    s.block_count++;
    return true;
}

int block_at(const MachineState& s, uint16_t segment)
{
    for (int i = 0; i < s.block_count; i++)
        if (s.blocks[i].segment == segment) return i;
    return -1;
}

}  // namespace

void Services::allocate(Machine& m, Regs& r)
{
    MachineState& s = st(m);
    uint16_t largest = 0;
    for (int i = 0; i < s.block_count; i++) {
        if (s.blocks[i].owner) continue;
        join_free(s, i);
        if (s.blocks[i].size >= r.bx) {
            if (!split(m, s, i, r.bx)) return;
            s.blocks[i].owner = config(m).psp_segment;
            r.ax = s.blocks[i].segment;
            return ok(r);
        }
        if (s.blocks[i].size > largest) largest = s.blocks[i].size;
    }
    error(r, DOS_NO_MEMORY);
    r.bx = largest;
}

void Services::free_block(Machine& m, Regs& r)
{
    MachineState& s = st(m);
    const int i = block_at(s, r.es);
    if (i < 0) return error(r, DOS_BAD_BLOCK);
    s.blocks[i].owner = 0;
    ok(r);
}

void Services::resize_block(Machine& m, Regs& r)
{
    MachineState& s = st(m);
    const int i = block_at(s, r.es);
    if (i < 0) return error(r, DOS_BAD_BLOCK);
    join_free(s, i + 1 < s.block_count && !s.blocks[i + 1].owner ? i + 1 : i);
    const bool next_free = i + 1 < s.block_count && !s.blocks[i + 1].owner;
    const uint32_t most = s.blocks[i].size + (next_free ? s.blocks[i + 1].size + 1u : 0u);
    if (r.bx > most) {
        error(r, DOS_NO_MEMORY);
        r.bx = (uint16_t)most;
        return;
    }
    if (r.bx > s.blocks[i].size) absorb_next(s, i);  // into the free block behind it
    if (!split(m, s, i, r.bx)) return;
    ok(r);
}

void Services::get_psp(Machine& m, Regs& r) { r.bx = config(m).psp_segment; }

void Machine::make_psp(uint8_t* psp) const
{
    for (int i = 0; i < 256; i++) psp[i] = 0;
    psp[0x00] = 0xCD;  // int 20h, where a near return from the top of the stack lands
    psp[0x01] = 0x20;
    psp[0x02] = (uint8_t)config_.memory_top;
    psp[0x03] = (uint8_t)(config_.memory_top >> 8);
    const uint32_t kept[] = {st().vectors[0x22], st().vectors[0x23], st().vectors[0x24]};
    for (int k = 0; k < 3; k++)
        for (int b = 0; b < 4; b++) psp[0x0A + 4 * k + b] = (uint8_t)(kept[k] >> (8 * b));
    psp[0x16] = (uint8_t)config_.psp_segment;  // the parent: none, itself
    psp[0x17] = (uint8_t)(config_.psp_segment >> 8);
    // The handle table: CON, CON, CON, AUX, PRN as DOS's files 1, 1, 1, 0, 2.
    const uint8_t table[] = {1, 1, 1, 0, 2};
    for (int i = 0; i < (int)MAX_HANDLES; i++) psp[0x18 + i] = i < 5 ? table[i] : 0xFF;
    psp[0x32] = MAX_HANDLES;
    psp[0x34] = 0x18;  // the table's address: PSP:0018h
    psp[0x36] = (uint8_t)config_.psp_segment;
    psp[0x37] = (uint8_t)(config_.psp_segment >> 8);
    psp[0x50] = 0xCD;  // int 21h; retf
    psp[0x51] = 0x21;
    psp[0x52] = 0xCB;
    for (int i = 0; i < 11; i++) psp[0x5D + i] = psp[0x6D + i] = ' ';  // two empty FCBs
    psp[0x80] = config_.tail_length;
    for (int i = 0; i < config_.tail_length; i++) psp[0x81 + i] = config_.tail[i];
    psp[0x81 + config_.tail_length] = 0x0D;
}

}  // namespace pc98
