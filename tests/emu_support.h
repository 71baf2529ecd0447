// Fixtures of the emulator runner's tests: programs as bytes, runs of a .COM
// in-process on a fresh machine, and traces compared without keeping them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/emu/emu.h"
#include "sim/host/host_run.h"
#include "sim/machine/machine.h"
#include "sim/machine/observer.h"
#include "sim/front/session.h"
#include "exits.h"
#include "recorder.h"

namespace pc98test {

inline std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<uint8_t> demo_com() { return read_bytes(DEMO_COM_PATH); }

// Keeps a hash of every 2^16 events (marks left out: only the host has them)
// and, when asked, the events of one such chunk, so that two runs of twenty
// million events can be compared and their first difference shown.
class ChunkTrace final : public pc98::TraceSink {
public:
    enum : uint64_t { CHUNK = 1u << 16 };
    explicit ChunkTrace(int64_t capture_chunk = -1) : capture_(capture_chunk) {}

    void event(const pc98::Event& e) override
    {
        if (e.kind == pc98::Ev::Mark) return;
        uint64_t h = running_;
        const uint64_t words[] = {(uint64_t)e.kind | (uint64_t)e.width << 8 |
                                      (uint64_t)e.pos << 16 | (uint64_t)e.bank_a << 32 |
                                      (uint64_t)e.bank_b << 48,
                                  (uint64_t)e.linear | (uint64_t)e.value << 32,
                                  (uint64_t)e.a | (uint64_t)e.b << 16 | (uint64_t)e.d << 32};
        for (uint64_t w : words) h = (h ^ w) * 0x100000001B3ull ^ (h >> 31);
        running_ = h;
        if ((int64_t)(count_ / CHUNK) == capture_) captured.push_back(e);
        if (++count_ % CHUNK == 0) finish_chunk();
    }
    void close()
    {
        if (count_ % CHUNK) finish_chunk();
    }
    uint64_t count() const { return count_; }
    void set_count(uint64_t n) { count_ = n; }  // of a run recorded elsewhere

    std::vector<uint64_t> chunks;
    std::vector<pc98::Event> captured;

private:
    void finish_chunk()
    {
        chunks.push_back(running_);
        running_ = 0xCBF29CE484222325ull;
    }
    int64_t capture_;
    uint64_t count_ = 0;
    uint64_t running_ = 0xCBF29CE484222325ull;
};

inline bool same_event(const pc98::Event& x, const pc98::Event& y)
{
    return x.kind == y.kind && x.width == y.width && x.pos == y.pos && x.bank_a == y.bank_a &&
           x.bank_b == y.bank_b && x.linear == y.linear && x.value == y.value && x.a == y.a &&
           x.b == y.b && x.d == y.d;
}

inline std::string event_text(const pc98::Event& e)
{
    char buf[128];
    pc98::format_event(e, buf, sizeof buf);
    return buf;
}

// A fresh machine (heap: half a megabyte of video memory).
inline std::unique_ptr<pc98::Machine> new_machine(
    const pc98::MachineConfig& config = pc98::MachineConfig())
{
    return std::unique_ptr<pc98::Machine>(new pc98::Machine(config));
}

// Runs a .COM in-process on `m`.
inline pc98::EmuResult emulate(pc98::Machine& m, const std::vector<uint8_t>& image,
                               uint64_t max_instructions = pc98::COM_MAX_INSTRUCTIONS_DEFAULT)
{
    pc98::EmuOptions o;
    o.max_instructions = max_instructions;
    return pc98::run_com(m, image.data(), image.size(), o);
}

}  // namespace pc98test
