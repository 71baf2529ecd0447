// Fuzzed programs under pc98emu, each in a child process: mutated DEMO.COM
// and HELLO.COM and random bytes, every case made from its own number, so
// that one is replayed alone (PC98_FUZZ_CASE=N); PC98_FUZZ_SCALE=K runs K
// times as many. Each must end without a
// crash, within its instruction and time limits, with an exit code the
// runner documents: the program's own, as its summary says, or a fault, 70;
// and in bounded memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "scratch.h"
#include "emu_support.h"

namespace {

const int SHARDS = 10;
const int CASES_PER_SHARD = 30;
const uint64_t MAX_INSTRUCTIONS = 3000000;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow and its quarantine of freed blocks come on top.
const long MAX_RSS_KB = 768 * 1024;
#else
const long MAX_RSS_KB = 160 * 1024;  // a run takes about 20 MB
#endif

struct Rng {
    uint64_t s;
    uint64_t next()  // splitmix64
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return (uint32_t)(next() % n); }
};

// Case n: a third each of mutated DEMO.COM, mutated HELLO.COM, random bytes.
std::vector<uint8_t> fuzz_case(int n, const char** kind)
{
    Rng rng{0x98210000ull + (uint64_t)n * 0x100000001B3ull};
    std::vector<uint8_t> b;
    if (n % 3 == 2) {
        *kind = "random";
        b.resize(1 + rng.below(2048));
        for (auto& x : b) x = (uint8_t)rng.next();
        return b;
    }
    *kind = n % 3 ? "mutated HELLO.COM" : "mutated DEMO.COM";
    b = pc98test::read_bytes(n % 3 ? HELLO_COM_PATH : DEMO_COM_PATH);
    if (b.empty()) return b;
    // Opcode bytes that reach the emulator's edges: prefixes, 0Fh, int, far jumps, 0.
    static const uint8_t edges[] = {0x00, 0xFF, 0x0F, 0x66, 0x67, 0xCD, 0xEA, 0xC3, 0x8E, 0xF3};
    for (uint32_t k = 1 + rng.below(16); k--;) {
        const uint32_t at = rng.below((uint32_t)b.size());
        b[at] = rng.below(2) ? (uint8_t)rng.next() : edges[rng.below(sizeof edges)];
    }
    if (rng.below(8) == 0) b.resize(1 + rng.below((uint32_t)b.size()));
    return b;
}

class EmuFuzzTest : public ::testing::TestWithParam<int> {};

TEST_P(EmuFuzzTest, NoCrashNoRunPastItsLimitsOnlyDocumentedExits)
{
    const char* only = std::getenv("PC98_FUZZ_CASE");
    const char* scale = std::getenv("PC98_FUZZ_SCALE");
    const int per_shard = CASES_PER_SHARD * (scale && std::atoi(scale) > 0 ? std::atoi(scale) : 1);
    const int first = GetParam() * per_shard;
    pc98test::ScratchDir dir;
    std::map<int, int> codes;
    int ran = 0;
    for (int n = first; n < first + per_shard; n++) {
        if (only && std::atoi(only) != n) continue;
        const char* kind;
        const std::vector<uint8_t> image = fuzz_case(n, &kind);
        ASSERT_FALSE(image.empty()) << "no program to mutate";
        dir.write("F.COM", image);
        const pc98test::ToolRun r =
            dir.run(PC98EMU_PATH, "--no-png --count --max-instructions " +
                                      std::to_string(MAX_INSTRUCTIONS) + " F.COM");
        ran++;
        const std::string err = dir.read("stderr.txt");
        const std::string replay = "case " + std::to_string(n) + " (" + kind +
                                   "; replay: PC98_FUZZ_CASE=" + std::to_string(n) + "): ";
        if (!r.exited) {
            // Kept for a look beside the replay.
            const std::string kept = "/tmp/pc98emu-fuzz-" + std::to_string(n) + ".com";
            std::system(("cp '" + dir.path() + "/F.COM' '" + kept + "'").c_str());
            ADD_FAILURE() << replay << "killed by signal " << r.code << " (the program: " << kept
                          << ")\n"
                          << err;
            continue;
        }
        codes[r.code]++;
        unsigned long long insns = 0;
        const std::string out = dir.read("stdout.txt");  // the console first, as written
        const size_t count_at = out.rfind("instructions ");
        EXPECT_TRUE(count_at != std::string::npos &&
                    std::sscanf(out.c_str() + count_at, "instructions %llu", &insns) == 1)
            << replay << out;
        // Counted a block at a time: the last block may pass the limit.
        EXPECT_LE(insns, MAX_INSTRUCTIONS + 4096) << replay;
        EXPECT_LT(r.max_rss_kb, MAX_RSS_KB) << replay;
        const std::string summary =
            r.code == 70 ? "pc98emu: fault 70;" : "pc98emu: exit " + std::to_string(r.code) + ";";
        EXPECT_NE(err.find(summary), std::string::npos) << replay << "exit " << r.code << "\n"
                                                        << err;
    }
    std::string figures;
    for (const auto& c : codes)
        figures += " " + std::to_string(c.first) + ":" + std::to_string(c.second);
    std::printf("fuzz cases %d-%d: %d run; exit codes (code:cases)%s\n", first,
                first + per_shard - 1, ran, figures.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, EmuFuzzTest, ::testing::Range(0, SHARDS));

}  // namespace
