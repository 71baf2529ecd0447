// The host backend's own processor: string stores move as its direction
// flag says.
#include "recorder.h"

#include "platform/platform.h"

using pc98::Ev;
using pc98test::MachineTest;

namespace {

TEST_F(MachineTest, StringStoresFollowTheDirectionFlag)
{
    EXPECT_EQ(vram_stos32(0x0100, 0x01010101, 3), 0x010C);
    host_flags |= FLAG_DF;
    EXPECT_EQ(vram_stos32(0x0100, 0x02020202, 2), 0x00F8);
    host_flags &= ~(uint32_t)FLAG_DF;
    auto w = rec.of(Ev::VramWrite);
    ASSERT_EQ(w.size(), 5u);
    const uint16_t want[] = {0x0100, 0x0104, 0x0108, 0x0100, 0x00FC};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(w[i].pos, want[i]) << i;
        EXPECT_EQ(w[i].width, 4) << i;
    }
}

}  // namespace
