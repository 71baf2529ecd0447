#include "decoder.h"

namespace pc98 {

Decoder16::Decoder16(bool detail)
{
    if (cs_open(CS_ARCH_X86, CS_MODE_16, &cs) != CS_ERR_OK) {
        cs = 0;
        return;
    }
    if (detail && cs_option(cs, CS_OPT_DETAIL, CS_OPT_ON) != CS_ERR_OK) return;
    insn = cs_malloc(cs);
}

Decoder16::~Decoder16()
{
    if (insn) cs_free(insn, 1);
    if (cs) cs_close(&cs);
}

}  // namespace pc98
