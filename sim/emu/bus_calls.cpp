#include "bus_calls.h"

namespace pc98 {

namespace {

// The instruction's one memory operand (a ModR/M or absolute one), -1 for
// none, -2 for more than one.
int memory_operand(const cs_x86& x)
{
    int at = -1;
    for (uint8_t i = 0; i < x.op_count; i++) {
        if (x.operands[i].type != X86_OP_MEM) continue;
        if (at != -1) return -2;
        at = i;
    }
    return at;
}

}  // namespace

uint8_t bus_calls(const cs_insn& insn)
{
    if (!insn.detail) return BUS_CALLS_UNSURE;
    const cs_x86& x = insn.detail->x86;
    // A locked read-modify-write is an atomic operation of the emulator's.
    if (x.prefix[0] == X86_PREFIX_LOCK) return BUS_CALLS_UNSURE;
    const int mem = memory_operand(x);
    switch (insn.id) {
    // The stack: a push or pop each, a memory operand's access besides.
    case X86_INS_PUSH:
    case X86_INS_POP:
    case X86_INS_CALL: return mem >= 0 ? 2 : 1;
    case X86_INS_PUSHF:
    case X86_INS_PUSHFD:
    case X86_INS_POPF:
    case X86_INS_POPFD:
    case X86_INS_RET:
    case X86_INS_LEAVE: return 1;
    case X86_INS_PUSHAW:
    case X86_INS_PUSHAL: return 8;
    case X86_INS_POPAW:
    case X86_INS_POPAL: return 7;  // SP's slot is skipped, not read
    case X86_INS_RETF: return 2;   // IP, then CS
    case X86_INS_ENTER:            // BP pushed; a nesting level copies frame pointers
        return x.op_count == 2 && x.operands[1].type == X86_OP_IMM && x.operands[1].imm == 0
                   ? 1
                   : BUS_CALLS_UNSURE;
    // Strings: one iteration's.
    case X86_INS_MOVSB:
    case X86_INS_MOVSW:
    case X86_INS_MOVSD:
    case X86_INS_CMPSB:
    case X86_INS_CMPSW:
    case X86_INS_CMPSD: return 2;
    case X86_INS_STOSB:
    case X86_INS_STOSW:
    case X86_INS_STOSD:
    case X86_INS_LODSB:
    case X86_INS_LODSW:
    case X86_INS_LODSD:
    case X86_INS_SCASB:
    case X86_INS_SCASW:
    case X86_INS_SCASD:
    case X86_INS_XLATB: return 1;
    // A far pointer: its offset, then its selector.
    case X86_INS_LDS:
    case X86_INS_LES:
    case X86_INS_LFS:
    case X86_INS_LGS:
    case X86_INS_LSS: return mem >= 0 ? 2 : BUS_CALLS_UNSURE;
    case X86_INS_JMP: return mem >= 0 ? 1 : 0;
    // No access of the emulator's: the bus serves the int itself.
    case X86_INS_INT:
    case X86_INS_LEA:
    case X86_INS_NOP: return 0;
    // Far transfers, iret, bound and the exceptions: the emulator's helpers.
    case X86_INS_LCALL:
    case X86_INS_LJMP:
    case X86_INS_IRET:
    case X86_INS_IRETD:
    case X86_INS_INT3:
    case X86_INS_INTO:
    case X86_INS_BOUND: return BUS_CALLS_UNSURE;
    // With memory, the emulator's atomic exchange.
    case X86_INS_XCHG: return mem == -1 ? 0 : BUS_CALLS_UNSURE;
    default: break;
    }
    if (mem == -1) return 0;  // registers and immediates alone
    if (mem < 0) return BUS_CALLS_UNSURE;
    const bool into_memory = mem == 0;  // the destination
    switch (insn.id) {
    // One read or one write.
    case X86_INS_MOV:
    case X86_INS_MOVZX:
    case X86_INS_MOVSX:
    case X86_INS_CMP:
    case X86_INS_TEST:
    case X86_INS_BT:
    case X86_INS_BSF:
    case X86_INS_BSR:
    case X86_INS_IMUL:
    case X86_INS_MUL:
    case X86_INS_DIV:
    case X86_INS_IDIV:
    case X86_INS_SETAE:
    case X86_INS_SETA:
    case X86_INS_SETBE:
    case X86_INS_SETB:
    case X86_INS_SETE:
    case X86_INS_SETGE:
    case X86_INS_SETG:
    case X86_INS_SETLE:
    case X86_INS_SETL:
    case X86_INS_SETNE:
    case X86_INS_SETNO:
    case X86_INS_SETNP:
    case X86_INS_SETNS:
    case X86_INS_SETO:
    case X86_INS_SETP:
    case X86_INS_SETS: return 1;
    // Arithmetic: a read, and a write when memory is the destination.
    case X86_INS_ADD:
    case X86_INS_OR:
    case X86_INS_ADC:
    case X86_INS_SBB:
    case X86_INS_AND:
    case X86_INS_SUB:
    case X86_INS_XOR: return into_memory ? 2 : 1;
    // Read, modified and written back (a shift by 0 writes it too).
    case X86_INS_INC:
    case X86_INS_DEC:
    case X86_INS_NOT:
    case X86_INS_NEG:
    case X86_INS_BTS:
    case X86_INS_BTR:
    case X86_INS_BTC:
    case X86_INS_SHL:
    case X86_INS_SAL:
    case X86_INS_SHR:
    case X86_INS_SAR:
    case X86_INS_ROL:
    case X86_INS_ROR:
    case X86_INS_RCL:
    case X86_INS_RCR:
    case X86_INS_SHLD:
    case X86_INS_SHRD: return into_memory ? 2 : BUS_CALLS_UNSURE;
    default: return BUS_CALLS_UNSURE;
    }
}

}  // namespace pc98
