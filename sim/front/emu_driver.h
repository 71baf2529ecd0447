// The CPU emulator as a run's driver: a loaded .COM executed under Unicorn
// (sim/emu/emu.h), its emulated time the clock model's estimate. After the
// run: --count's line, the clocks on the summary line and per segment,
// --clocks-json, and the profile by function.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "../emu/emu.h"
#include "../emu/profile.h"
#include "run.h"

namespace pc98 {

class EmuDriver final : public Driver {
public:
    // `image` (of `size` bytes, as load_com read it), `o` and `profile` (for
    // --profile and --profile-json; may be null) outlive the driver.
    EmuDriver(const RunOptions& o, const uint8_t* image, size_t size, const char* tool,
              Profiler* profile = nullptr)
        : o_(o), image_(image), size_(size), tool_(tool), profile_(profile)
    {
    }
    // The program's marks and its segments' names from the ELF beside it
    // (once; run() does it when not done), unless --split-at cuts the
    // segments instead: `watch` names the segments as the ELF does (null
    // when it gives no names). Says so on stderr when the run is unmarked.
    // `elf`, when not null, is that ELF read already.
    void read_marks(WatchOptions& watch, const ElfFile* elf = nullptr);
    const ClockConfig* clock() const override { return &o_.clock; }
    int run(Machine& m, const TimeTick& tick) override;
    bool finish(const Machine& m, char* extra, size_t n) override;
    const EmuResult& result() const { return result_; }
    // Whether the program's ELF gave its marks (after run()).
    bool marked() const { return !marks_.empty(); }

private:
    const RunOptions& o_;
    const uint8_t* image_;
    size_t size_;
    const char* tool_;
    Profiler* profile_;
    EmuResult result_ = {};
    bool marks_read_ = false;
    std::vector<ComMark> marks_;
    std::vector<std::string> names_;
    std::vector<const char*> name_texts_;  // into names_, for the watcher
};

}  // namespace pc98
