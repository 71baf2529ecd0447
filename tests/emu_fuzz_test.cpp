// Fuzzed programs under pc98emu, each in a child process, every case made
// from its own number, so that one is replayed alone (PC98_FUZZ_CASE=N):
// mutated DEMO.COM and HELLO.COM, random bytes, streams of instructions of
// every form the runner accepts (run under --cpu, whose clock model must
// price each), chains of far transfers that must end with their own exit
// code, programs calling the services with random registers and buffers on
// a drive beside a folder they must not reach, and runs whose output fails
// (exit 73). Each must end without a crash, within its instruction and time
// limits, with an exit code the runner documents: the program's own, as its
// summary says, a break, 130, or a fault, 70; with nothing on stderr but the
// runner's own words, and in bounded memory; a third of the services' cases
// run twice, the same. PC98_FUZZ_SCALE=K runs K times as many cases,
// PC98_FUZZ_CASES=N about N in all; PC98_FUZZ_CPU=486 runs every case under
// that processor; PC98_FUZZ_LOG=FILE appends a line a case (its number, kind,
// exit code and fault), so that two runs can be compared case by case.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "emu_support.h"
#include "instruction_stream.h"
#include "rng.h"
#include "scratch.h"

namespace {

const int SHARDS = 10;
const int CASES_PER_SHARD = 30;
const int KINDS = 6;  // of fuzz_case
const uint64_t MAX_INSTRUCTIONS = 3000000;
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's shadow and its quarantine of freed blocks come on top.
const long MAX_RSS_KB = 768 * 1024;
#else
const long MAX_RSS_KB = 160 * 1024;  // a run takes about 20 MB
#endif

using pc98test::Rng;
using pc98test::StreamMaker;

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint16_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

// A chain of far transfers, each of a random form through a random segment
// and offset that name the next hop; the last hop exits with the number of
// hops when SP is back where it started and CS is what the last transfer
// named, else with 99.
Bytes far_chain(Rng& rng, int& hops)
{
    hops = 1 + (int)rng.below(8);
    Bytes b(0x1000, 0x90);
    const auto hop_at = [](int i) { return (uint16_t)(0x0200 + 0x80 * i); };
    uint16_t cs = 0x1000;
    // jmp to hop 0
    b[0] = 0xE9;
    b[1] = (uint8_t)(hop_at(0) - 0x103);
    b[2] = (uint8_t)((hop_at(0) - 0x103) >> 8);
    bool called = false;  // the hop was entered by a far call: its return address to drop
    for (int i = 0; i < hops; i++) {
        Bytes h;
        if (called) h.insert(h.end(), {0x83, 0xC4, 0x04});  // add sp, 4
        called = false;
        // The next hop through CS = 1000h - d, IP = its offset + 16d (down to
        // CS = 0100h, where the target Unicorn alone would take lies in the
        // program's memory).
        const uint16_t d = (uint16_t)(rng.below(2) ? rng.below(0x100) : rng.below(0xF00));
        const uint16_t next_cs = (uint16_t)(0x1000 - d),
                       next_ip = (uint16_t)(hop_at(i + 1) + 16 * d);
        const uint16_t pointer = (uint16_t)(0x0F00 + 8 * i);  // DS:pointer, DS = 1000h
        b[pointer - 0x100] = (uint8_t)next_ip;
        b[pointer - 0x100 + 1] = (uint8_t)(next_ip >> 8);
        b[pointer - 0x100 + 2] = (uint8_t)next_cs;
        b[pointer - 0x100 + 3] = (uint8_t)(next_cs >> 8);
        switch (rng.below(8)) {
        case 0:  // push cs; push ip; retf
            h.push_back(0x68), put16(h, next_cs), h.push_back(0x68), put16(h, next_ip);
            h.push_back(0xCB);
            break;
        case 1: {  // two words below, retf 4
            h.insert(h.end(), {0x6A, 0x11, 0x6A, 0x22});
            h.push_back(0x68), put16(h, next_cs), h.push_back(0x68), put16(h, next_ip);
            h.insert(h.end(), {0xCA, 0x04, 0x00});
            break;
        }
        case 2:  // jmp far direct
            h.push_back(0xEA), put16(h, next_ip), put16(h, next_cs);
            break;
        case 3:  // jmp far [pointer]
            h.insert(h.end(), {0xFF, 0x2E}), put16(h, pointer);
            break;
        case 4:  // call far direct
            h.push_back(0x9A), put16(h, next_ip), put16(h, next_cs);
            called = true;
            break;
        case 5:  // call far [pointer]
            h.insert(h.end(), {0xFF, 0x1E}), put16(h, pointer);
            called = true;
            break;
        case 6:  // pushf; push cs; push ip; iret
            h.push_back(0x9C), h.push_back(0x68), put16(h, next_cs), h.push_back(0x68);
            put16(h, next_ip), h.push_back(0xCF);
            break;
        default:  // push dword cs; push dword ip; retfd
            h.insert(h.end(), {0x66, 0x68}), put16(h, next_cs), put16(h, 0);
            h.insert(h.end(), {0x66, 0x68}), put16(h, next_ip), put16(h, 0);
            h.insert(h.end(), {0x66, 0xCB});
            break;
        }
        for (size_t k = 0; k < h.size(); k++) b[hop_at(i) - 0x100 + k] = h[k];
        cs = next_cs;
    }
    // The end: drop a call's return address; cmp sp, FFFEh; jne bad; mov ax, cs;
    // cmp ax, CS; jne bad; mov ax, 4C00h + hops; int 21h; bad: mov ax, 4C63h; int 21h
    Bytes e;
    if (called) e.insert(e.end(), {0x83, 0xC4, 0x04});
    e.insert(e.end(), {0x81, 0xFC, 0xFE, 0xFF, 0x75, 0x0C, 0x8C, 0xC8, 0x3D});
    put16(e, cs);
    e.insert(e.end(),
             {0x75, 0x05, 0xB8, (uint8_t)hops, 0x4C, 0xCD, 0x21, 0xB8, 0x63, 0x4C, 0xCD, 0x21});
    for (size_t k = 0; k < e.size(); k++) b[hop_at(hops) - 0x100 + k] = e[k];
    return b;
}

// A program that calls the DOS and BIOS services with random registers:
// each call's segments, registers and function picked from what careless or
// hostile programs pass (buffers at and past the ends of segments and of
// memory, paths that leave the drive, handles past the table, odd sizes of
// memory, vectors and the DTA anywhere), with display port writes and
// stores into the vectors and text memory between them. Its data (paths, a
// text, a line's buffer, random bytes) lies at DATA.
class ServiceMaker {
public:
    enum : uint16_t {
        DATA = 0x2000,
        TEXT = DATA + 0x200,
        LINE = DATA + 0x300,
        RANDOM = DATA + 0x400
    };
    enum : uint32_t { SIZE = DATA + 0x800 - 0x100 };

    Bytes make(Rng& rng)
    {
        Bytes b;
        for (uint32_t k = 4 + rng.below(40); k--;) {
            const uint32_t what = rng.below(16);
            if (what == 0)
                port(b, rng);
            else if (what == 1)
                store(b, rng);
            else
                call(b, rng);
        }
        b.insert(b.end(), {0xB8, 0x5A, 0x4C, 0xCD, 0x21});  // mov ax, 4C5Ah; int 21h
        b.resize(DATA - 0x100, 0x90);
        for (const char* path : PATHS) b.insert(b.end(), path, path + std::strlen(path) + 1);
        b.resize(TEXT - 0x100, 0);
        for (const char* c = "text\x1b[2;3H\x1b[7m\x8a\xbf\r\n\x1b[>1l\x1b[K$"; *c; c++)
            b.push_back((uint8_t)*c);
        b.resize(LINE - 0x100, 0);
        b.push_back((uint8_t)rng.below(4) == 0 ? 0 : (uint8_t)rng.next());  // the line's room
        b.resize(RANDOM - 0x100, 0);
        while (b.size() < SIZE) b.push_back((uint8_t)rng.next());
        return b;
    }

private:
    static constexpr const char* PATHS[] = {"A.TXT",
                                            "b.txt",
                                            "SUB\\C.TXT",
                                            "*.*",
                                            "SUB\\*.*",
                                            "NEW.TXT",
                                            "LINK.TXT",
                                            "LINKDIR\\X.TXT",
                                            "..\\OUT\\SECRET.TXT",
                                            "\\..\\X",
                                            "C:\\X",
                                            "/etc/passwd",
                                            "SUB",
                                            ".",
                                            "..",
                                            "\\\\SRV\\X",
                                            "CON",
                                            "NUL.TXT",
                                            "?*.?",
                                            "VERYLONGNAME.EXTENSION",
                                            "A B",
                                            "\x81\\X",
                                            "SUB\\..\\..\\X",
                                            "A:",
                                            "A:\\SUB\\"};

    static void imm16(Bytes& b, uint8_t op, uint16_t v) { b.push_back(op), put16(b, v); }

    // A segment: mostly the program's, else one at an edge of its memory or a device's.
    static uint16_t segment(Rng& rng)
    {
        static const uint16_t EDGES[] = {0x0000, 0x0FFF, 0x1FFF, 0x2000, 0x9000, 0x9FFF,
                                         0xA000, 0xA800, 0xE000, 0xF000, 0xFFFF};
        if (rng.below(10) < 7) return 0x1000;
        return rng.below(4) ? EDGES[rng.below(sizeof EDGES / sizeof EDGES[0])]
                            : (uint16_t)rng.next();
    }
    // An offset: the data's, or one at an edge.
    static uint16_t offset(Rng& rng)
    {
        static const uint16_t EDGES[] = {0x0000, 0x0080, 0x0100, 0xFF00, 0xFFD5, 0xFFF0,
                                         0xFFFE, 0xFFFF, LINE,   TEXT,   RANDOM};
        switch (rng.below(5)) {
        case 0: return EDGES[rng.below(sizeof EDGES / sizeof EDGES[0])];
        case 1: return (uint16_t)rng.next();
        default: {  // a path: the paths lie back to back from DATA
            uint16_t at = DATA;
            for (uint32_t k = rng.below(sizeof PATHS / sizeof PATHS[0]); k--;)
                at = (uint16_t)(at + std::strlen(PATHS[k]) + 1);
            return at;
        }
        }
    }
    static uint16_t number(Rng& rng)
    {
        static const uint16_t EDGES[] = {0,    1,    2,      5,      6,      19,     20,    0x7F,
                                         0x80, 0xFF, 0x1000, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
        return rng.below(2) ? EDGES[rng.below(sizeof EDGES / sizeof EDGES[0])]
                            : (uint16_t)rng.next();
    }

    static void call(Bytes& b, Rng& rng)
    {
        static const uint8_t DOS[] = {0x01, 0x02, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                      0x0E, 0x19, 0x1A, 0x25, 0x2A, 0x2C, 0x2F, 0x30, 0x33,
                                      0x35, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43,
                                      0x44, 0x47, 0x48, 0x49, 0x4A, 0x4D, 0x4E, 0x4F, 0x62};
        static const uint8_t BIOS[] = {0x00, 0x01, 0x02, 0x05, 0x0C, 0x0D, 0x11, 0x12,
                                       0x13, 0x16, 0x30, 0x31, 0x40, 0x41, 0x42, 0x4D};
        const bool bios = rng.below(4) == 0;
        const uint8_t ah = bios ? BIOS[rng.below(sizeof BIOS)] : DOS[rng.below(sizeof DOS)];
        uint8_t al = (uint8_t)rng.next();
        uint16_t bx = number(rng), cx = number(rng), dx = offset(rng);
        uint16_t ds = segment(rng), es = segment(rng);
        if (!bios) {
            if (ah == 0x3D || ah == 0x42 || ah == 0x43) al = (uint8_t)rng.below(ah == 0x3D ? 8 : 3);
            if (ah == 0x44) al = 0;
            if (ah == 0x33) al = "\x00\x01\x05\x06"[rng.below(4)];
            if (ah == 0x0C) al = "\x01\x06\x07\x08\x0A\x02"[rng.below(6)];
            if (ah == 0x25 || ah == 0x35)
                al = (uint8_t)(rng.below(20) ? 0x60 + rng.below(8) : rng.next());
            if (ah == 0x3C || ah == 0x43)
                cx = rng.below(8) ? (uint16_t) "\x00\x01\x20\x21"[rng.below(4)] : cx;
            if (ah >= 0x3E && ah <= 0x44 && rng.below(4)) bx = (uint16_t)rng.below(12);
            if (ah == 0x3F && rng.below(2)) bx = 0;  // the console's line
            if (ah == 0x3F || ah == 0x40) cx = rng.below(3) ? (uint16_t)rng.below(600) : cx;
            if (ah == 0x49 || ah == 0x4A)
                es = rng.below(2) ? (uint16_t)(0x1000 + rng.below(0x3000)) : es;
            if (ah == 0x0A || ah == 0x09)
                dx = rng.below(4) ? (uint16_t)(ah == 0x0A ? LINE : TEXT) : dx;
        } else {
            if (ah == 0x30) {
                const bool l480 = rng.below(2);
                al = l480 ? 0x0C : 0x08;
                bx = l480 ? 0x3100 : 0x2100;
            }
            if (ah == 0x4D) cx = (uint16_t)(rng.below(8) ? rng.below(2) << 8 : cx);
            if (ah == 0x13 && rng.below(2)) dx = (uint16_t)(0x1F00 + rng.below(0x100));
        }
        imm16(b, 0xB8, ds), b.insert(b.end(), {0x8E, 0xD8});  // mov ax, ds; mov ds, ax
        imm16(b, 0xB8, es), b.insert(b.end(), {0x8E, 0xC0});  // mov es, ax
        imm16(b, 0xBB, bx), imm16(b, 0xB9, cx), imm16(b, 0xBA, dx);
        imm16(b, 0xBE, offset(rng)), imm16(b, 0xBF, offset(rng));
        imm16(b, 0xB8, (uint16_t)(ah << 8 | al));
        b.insert(b.end(), {0xCD, (uint8_t)(bios ? 0x18 : 0x21)});
    }
    // mov al, v; out port, al: the display's ports with values they take.
    static void port(Bytes& b, Rng& rng)
    {
        static const uint8_t PORTS[] = {0x6A, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE, 0x64, 0x02, 0x00};
        static const uint8_t MODES[] = {0x00, 0x01, 0x04, 0x05, 0x06, 0x07, 0x20, 0x21, 0x68, 0x69};
        const uint8_t p = PORTS[rng.below(sizeof PORTS)];
        uint8_t v = (uint8_t)rng.next();
        if (p == 0x6A) v = MODES[rng.below(sizeof MODES)];
        if (p == 0x00) v = rng.below(2) ? 0x20 : (uint8_t)(0x60 + rng.below(8));
        b.insert(b.end(), {0xB0, v, 0xE6, p});
    }
    // mov ax, seg; mov es, ax; mov word [es:off], v: a vector (0000h) or a text cell (A000h).
    static void store(Bytes& b, Rng& rng)
    {
        const bool vector = rng.below(3) == 0;
        imm16(b, 0xB8, vector ? 0x0000 : 0xA000), b.insert(b.end(), {0x8E, 0xC0});
        const uint16_t off = vector ? (uint16_t)(4 * (0x60 + rng.below(16)) + 2 * rng.below(2))
                                    : (uint16_t)(rng.below(0x2000) & ~1u);
        b.insert(b.end(), {0x26, 0xC7, 0x06}), put16(b, off), put16(b, (uint16_t)rng.next());
    }
};

// Case n: mutated DEMO.COM and HELLO.COM, random bytes, a stream of the
// accepted forms, a chain of far transfers, calls of the services. `expect`
// is the exit code the case must end with, or -1 when any documented one
// will do.
Bytes fuzz_case(int n, const char** kind, int& expect)
{
    static StreamMaker streams;
    static ServiceMaker services;
    Rng rng{0x98210000ull + (uint64_t)n * 0x100000001B3ull};
    Bytes b;
    expect = -1;
    switch (n % KINDS) {
    case 5: *kind = "services"; return services.make(rng);
    case 2:
        *kind = "random";
        b.resize(1 + rng.below(2048));
        for (auto& x : b) x = (uint8_t)rng.next();
        return b;
    case 3: *kind = "stream"; return streams.make(rng);
    case 4: {
        *kind = "far chain";
        int hops = 0;
        b = far_chain(rng, hops);
        expect = hops;
        return b;
    }
    default: break;
    }
    *kind = n % KINDS ? "mutated HELLO.COM" : "mutated DEMO.COM";
    b = pc98test::read_file(n % KINDS ? HELLO_COM_PATH : DEMO_COM_PATH);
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

// The services' drive, made anew for each of their cases: files of both
// cases, a folder, links out of it to a folder beside it that no program may
// reach, every stamp fixed so that a rerun finds the same.
const char* const DRIVE =
    "rm -rf d out && mkdir -p d/SUB out && printf a > d/A.TXT && printf bb > d/b.txt && "
    "printf c > d/SUB/C.TXT && printf secret > out/SECRET.TXT && "
    "ln -s ../out/SECRET.TXT d/LINK.TXT && ln -s ../out d/LINKDIR && "
    "touch -h -d @946684800 d/* d/SUB/* d/SUB d";
const char* const DRIVE_SEEN =
    "test \"$(ls out)\" = SECRET.TXT && test \"$(cat out/SECRET.TXT)\" "
    "= secret && test \"$(ls | tr '\\n' ' ')\" = "
    "'F.COM d out stderr.txt stdout.txt '";

// The keys a services case types (--key each), from its number.
std::string service_keys(int n)
{
    Rng rng{0x4B455953ull + (uint64_t)n};
    static const uint8_t KEYS[] = {'a', 'b', 'y', ' ', '\r', 0x03, 0x08, 0x1B, 0x81};
    std::string args;
    for (uint32_t k = rng.below(12); k--;) {
        char key[16];
        std::snprintf(key, sizeof key, "--key 0x%02X ", KEYS[rng.below(sizeof KEYS)]);
        args += key;
    }
    return args;
}

class EmuFuzzTest : public ::testing::TestWithParam<int> {};

TEST_P(EmuFuzzTest, NoCrashNoRunPastItsLimitsOnlyDocumentedExits)
{
    const char* only = std::getenv("PC98_FUZZ_CASE");
    const char* scale = std::getenv("PC98_FUZZ_SCALE");
    const char* cases = std::getenv("PC98_FUZZ_CASES");
    const char* cpu = std::getenv("PC98_FUZZ_CPU");
    const char* log = std::getenv("PC98_FUZZ_LOG");
    int per_shard = CASES_PER_SHARD * (scale && std::atoi(scale) > 0 ? std::atoi(scale) : 1);
    if (cases && std::atoi(cases) > 0) per_shard = (std::atoi(cases) + SHARDS - 1) / SHARDS;
    const int first = GetParam() * per_shard;
    static const char* const CPUS[] = {"386", "486", "pentium"};
    pc98test::ScratchDir dir;
    std::map<int, int> codes;
    int ran = 0;
    for (int n = first; n < first + per_shard; n++) {
        if (only && std::atoi(only) != n) continue;
        const char* kind;
        int expect;
        const std::vector<uint8_t> image = fuzz_case(n, &kind, expect);
        ASSERT_FALSE(image.empty()) << "no program to mutate";
        dir.write("F.COM", image);
        // The streams and chains under a processor's clock model; one case
        // in seven with an output that cannot be written.
        std::string args =
            "--no-png --count --max-instructions " + std::to_string(MAX_INSTRUCTIONS) + " ";
        if (cpu)
            args += std::string("--cpu ") + cpu + " ";
        else if (n % KINDS >= 3)
            args += std::string("--cpu ") + CPUS[n / KINDS % 3] + " ";
        const bool output_fails = n % 7 == 6;
        if (output_fails) args += "--vram /dev/full ";
        const bool services = n % KINDS == 5;
        if (services) {
            ASSERT_EQ(dir.shell(DRIVE), 0);
            args += "--dir d " + service_keys(n);
        }
        const pc98test::ToolRun r = dir.run(PC98EMU_PATH, args + "F.COM");
        ran++;
        const std::string err = dir.read("stderr.txt");
        // The replay names the case with the settings that put it in its shard.
        const std::string replay = "case " + std::to_string(n) + " (" + kind +
                                   "; replay: PC98_FUZZ_CASE=" + std::to_string(n) +
                                   (scale ? std::string(" PC98_FUZZ_SCALE=") + scale : "") +
                                   (cases ? std::string(" PC98_FUZZ_CASES=") + cases : "") +
                                   (cpu ? std::string(" PC98_FUZZ_CPU=") + cpu : "") + "): ";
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
        // In the runner's own words alone.
        for (size_t at = 0, end; at < err.size(); at = end + 1) {
            end = err.find('\n', at);
            if (end == std::string::npos) end = err.size();
            EXPECT_TRUE(end == at || err.compare(at, 9, "pc98emu: ") == 0)
                << replay << err.substr(at, end - at);
        }
        if (services) {
            EXPECT_EQ(dir.shell(DRIVE_SEEN), 0) << replay << "a file outside the drive touched";
            if (n % 3 == 0) {  // the same run again: the same console, summary and exit
                ASSERT_EQ(dir.shell(DRIVE), 0);
                const pc98test::ToolRun again = dir.run(PC98EMU_PATH, args + "F.COM");
                EXPECT_EQ(again.code, r.code) << replay;
                EXPECT_EQ(dir.read("stdout.txt"), out) << replay;
                EXPECT_EQ(dir.read("stderr.txt"), err) << replay;
            }
        }
        const size_t count_at = out.rfind("instructions ");
        EXPECT_TRUE(count_at != std::string::npos &&
                    std::sscanf(out.c_str() + count_at, "instructions %llu", &insns) == 1)
            << replay << out;
        EXPECT_LE(insns, MAX_INSTRUCTIONS) << replay;
        EXPECT_LT(r.max_rss_kb, MAX_RSS_KB) << replay;
        EXPECT_EQ(err.find(" timing for "), std::string::npos) << replay << err;
        const size_t fault_at = err.find("pc98emu: fault: ");
        const std::string fault = fault_at == std::string::npos
                                      ? ""
                                      : err.substr(fault_at, err.find('\n', fault_at) - fault_at);
        if (output_fails) {
            EXPECT_EQ(r.code, 73) << replay << err;
            EXPECT_NE(err.find("; an output failed: exit 73"), std::string::npos) << replay << err;
        } else {
            const std::string summary = r.code == 70
                                            ? "pc98emu: fault 70;"
                                            : "pc98emu: exit " + std::to_string(r.code) + ";";
            EXPECT_TRUE(err.find(summary) != std::string::npos ||
                        (r.code == 130 &&
                         err.find("pc98emu: break at the key wait 130;") != std::string::npos))
                << replay << "exit " << r.code << "\n"
                << err;
            if (expect >= 0) {
                EXPECT_EQ(r.code, expect) << replay << err;
            }
        }
        if (log) {
            if (std::FILE* f = std::fopen(log, "a")) {
                std::fprintf(f, "%d\t%s\t%d\t%s\n", n, kind, r.code, fault.c_str());
                std::fclose(f);
            }
        }
    }
    std::string figures;
    for (const auto& c : codes)
        figures += " " + std::to_string(c.first) + ":" + std::to_string(c.second);
    std::printf("fuzz cases %d-%d: %d run; exit codes (code:cases)%s\n", first,
                first + per_shard - 1, ran, figures.c_str());
}

INSTANTIATE_TEST_SUITE_P(Shards, EmuFuzzTest, ::testing::Range(0, SHARDS));

}  // namespace
