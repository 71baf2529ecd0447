// Calls into the real binary: arguments and results under both conventions,
// the data area, the clock figure, the trace of a call, the calls that must
// be stopped, and the images that must not load.
#include <gtest/gtest.h>

#include <elf.h>
#include <stddef.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu_support.h"
#include "scratch.h"
#include "sim/emu/call.h"

namespace {

using pc98::Arg;

class CountingSink final : public pc98::TraceSink {
public:
    void event(const pc98::Event& e) override
    {
        if (e.kind == pc98::Ev::VramWrite) writes++;
        last = e;
    }
    int writes = 0;
    pc98::Event last{};
};

class EmuCallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lib_ = new pc98::DosLibrary;
        std::string error;
        ASSERT_TRUE(lib_->load(GFXCALL_COM_PATH, GFXCALL_ELF_PATH, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete lib_;
        lib_ = nullptr;
    }
    static pc98::CallOptions flags(uint32_t eflags)
    {
        pc98::CallOptions o;
        o.eflags = eflags;
        return o;
    }
    static pc98::DosLibrary* lib_;
};

pc98::DosLibrary* EmuCallTest::lib_ = nullptr;

TEST_F(EmuCallTest, FindsRoutinesByTheirPlainNames)
{
    EXPECT_TRUE(lib_->has("fill_box"));
    EXPECT_TRUE(lib_->has("probe_sum"));
    EXPECT_TRUE(lib_->has("probe_cdecl"));
    EXPECT_FALSE(lib_->has("fill"));
    EXPECT_FALSE(lib_->has("_Z8fill_boxtttttt"));
    // A global label of plain assembly, without .type, is a routine too.
    auto m = pc98test::new_machine();
    const pc98::CallResult untyped = lib_->call(*m, "probe_untyped", {2, 3});
    EXPECT_TRUE(untyped.ok) << untyped.error;
    EXPECT_EQ(untyped.ax, 5);
    // A name that is none is refused, not thrown.
    pc98::CallResult none;
    EXPECT_NO_THROW(none = lib_->call(*m, nullptr, {}));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "(null)(): no routine named");
}

TEST_F(EmuCallTest, PassesArgumentsInRegistersThenStackSlotsAndCountsTheCallersSequence)
{
    auto m = pc98test::new_machine();
    const pc98::CallResult r = lib_->call(*m, "probe_sum", {1, 20, 300, 4000, 50000});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.ax, 54321);
    // Two pushes, three loads and the call, then the routine's five.
    EXPECT_EQ(r.instructions, 6u + 5u);
    EXPECT_EQ(r.clocks, r.instructions);  // no processor: a clock an instruction
    EXPECT_EQ(r.vram_stores + r.bank_writes + r.other_stores, 0u);  // its stack is its own
}

TEST_F(EmuCallTest, WidensEachArgumentByItsTypeAndReturnsEdxEax)
{
    auto m = pc98test::new_machine();
    const pc98::CallResult mul =
        lib_->call(*m, "probe_mul", {Arg::u32(0x12345678), Arg::u32(0x100)});
    ASSERT_TRUE(mul.ok) << mul.error;
    EXPECT_EQ(mul.eax, 0x34567800u);
    EXPECT_EQ(mul.edx, 0x12u);
    EXPECT_EQ(mul.ax, 0x7800);
    EXPECT_EQ(mul.dx, 0x12);

    const struct {
        std::vector<Arg> args;
        uint32_t sum;
    } cases[] = {
        {{Arg::u32(0x12345678), Arg::u8(0x9A), Arg::s16(-2), Arg::u16(0xFFFF)},
         0x12345678u + 0x9A - 2 + 0xFFFF},
        {{Arg::u32(0xFFFFFFFF), Arg::s8(-1), Arg::s16(-32768), 1}, 0xFFFFFFFFu + 0xFF - 32768 + 1},
    };
    pc98::CallOptions cdecl;
    cdecl.convention = pc98::Convention::Cdecl;
    for (const auto& c : cases) {
        const pc98::CallResult r =
            lib_->call(*m, "probe_cdecl", c.args.data(), c.args.size(), cdecl);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.eax, c.sum);
    }
}

TEST_F(EmuCallTest, SetsTheFlagsBeforeTheCallAndHandsThemBack)
{
    auto m = pc98test::new_machine();
    for (uint32_t f : {0x0002u, 0x0CD7u, 0x0403u}) {
        const pc98::CallResult r = lib_->call(*m, "probe_flags", {}, flags(f));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.ax, f);
        EXPECT_EQ(r.eflags, f);
    }
}

TEST_F(EmuCallTest, RunsTheLibrarysRoutinesOnTheMachineWithTheObserverSeeingThem)
{
    auto m = pc98test::new_machine();
    CountingSink sink;
    pc98::Observer observer(pc98test::tracing(sink));
    m->attach(&observer);
    pc98::CallOptions keep;
    keep.keep_stores = true;
    const pc98::CallResult put = lib_->call(*m, "put_pixel", {639, 479, 0x1A5, 0}, keep);
    ASSERT_TRUE(put.ok) << put.error;
    EXPECT_EQ(m->vram[479 * 640 + 639], 0xA5);
    EXPECT_EQ(sink.writes, 1);
    EXPECT_EQ(sink.last.linear, 479u * 640 + 639);
    // The bank register, then the pixel through its window.
    ASSERT_FALSE(put.store_log.empty());
    // One pixel: one store into video memory, the bank switch counted apart.
    EXPECT_EQ(put.vram_stores, 1u);
    EXPECT_EQ(put.bank_writes, 1u);
    EXPECT_EQ(put.other_stores, 0u);
    EXPECT_EQ(put.store_log.size(), 2u);
    const pc98::Store& px = put.store_log.back();
    EXPECT_EQ(px.size, 1);
    EXPECT_EQ(px.value & 0xFF, 0xA5u);
    EXPECT_GE(px.linear, 0xA8000u);
    EXPECT_LT(px.linear, 0xB8000u);
    EXPECT_EQ(px.linear & 0x7FFF, (479u * 640 + 639) & 0x7FFF);
    const pc98::CallResult get = lib_->call(*m, "get_pixel", {639, 479, 0});
    ASSERT_TRUE(get.ok) << get.error;
    EXPECT_EQ(get.ax, 0xA5);

    const pc98::CallResult box = lib_->call(*m, "fill_box", {10, 20, 17, 21, 7, 0});
    ASSERT_TRUE(box.ok) << box.error;
    EXPECT_EQ(sink.writes, 1 + 2 * 5);   // a row: two lead bytes, one aligned dword, two tail bytes
    EXPECT_TRUE(box.store_log.empty());  // not asked for
    EXPECT_EQ(lib_->call(*m, "has_extended_graphics", {}).ax, 0x40);
}

TEST_F(EmuCallTest, PricesTheCallOnTheProcessorAskedWithItsWaitStates)
{
    auto m = pc98test::new_machine();
    const auto clocks = [&](const char* routine, pc98::Cpu cpu, unsigned wait) {
        pc98::CallOptions o;
        o.clock.cpu = cpu;
        o.clock.vram_wait = wait;
        const std::initializer_list<Arg> box = {40, 100, 71, 131, 5, 0};
        lib_->call(*m, routine, box, o);  // the same call before it
        const pc98::CallResult r = lib_->call(*m, routine, box, o);
        EXPECT_TRUE(r.ok) << r.error;
        return r.clocks;
    };
    const uint64_t i486 = clocks("fill_box", pc98::Cpu::I486, 0);
    EXPECT_EQ(clocks("fill_box", pc98::Cpu::I486, 0), i486);  // the same call, the same price
    EXPECT_NE(clocks("fill_box", pc98::Cpu::I386, 0), i486);
    EXPECT_NE(clocks("fill_box", pc98::Cpu::Pentium, 0), i486);
    // The box's 32 rows of eight dwords go by rep stosl on the 386, 5 clocks
    // a dword: from 4 wait states on, a store's cycle (6, 8 clocks) is the
    // longer and the bus the limit, so that 2 wait states more add 2 clocks
    // to each store but a row's last, which the row's end hides in part.
    const uint64_t none = clocks("fill_box", pc98::Cpu::I386, 0);
    const uint64_t two = clocks("fill_box", pc98::Cpu::I386, 2);
    const uint64_t four = clocks("fill_box", pc98::Cpu::I386, 4);
    const uint64_t six = clocks("fill_box", pc98::Cpu::I386, 6);
    EXPECT_GT(two, none);
    EXPECT_GT(four, two);
    EXPECT_GE(six - four, 2u * 7 * 32);
}

// fill_box keeps in its own data the rows' loops it chose for the processor
// on its first wide box (the 386's are not the others'): a call on another
// processor finds that data as loaded and chooses again, one on the same
// processor does not.
TEST_F(EmuCallTest, ACallOnAnotherProcessorFindsTheRoutinesOwnDataAsLoaded)
{
    auto m = pc98test::new_machine();
    struct Calls {
        uint64_t first, second;
    };
    const auto twice = [&](pc98::Cpu cpu) {
        pc98::CallOptions o;
        o.clock.cpu = cpu;
        const std::initializer_list<Arg> box = {41, 99, 72, 130, 5, 0};
        const pc98::CallResult a = lib_->call(*m, "fill_box", box, o);
        const pc98::CallResult b = lib_->call(*m, "fill_box", box, o);
        EXPECT_TRUE(a.ok && b.ok) << a.error << b.error;
        return Calls{a.instructions, b.instructions};
    };
    const Calls i486 = twice(pc98::Cpu::I486), i386 = twice(pc98::Cpu::I386);
    EXPECT_GT(i386.first, i386.second);  // it chose again
    EXPECT_NE(i386.second, i486.second);
    const Calls again = twice(pc98::Cpu::I486);
    EXPECT_EQ(again.first, i486.first);
    EXPECT_EQ(again.second, i486.second);
    const Calls none = twice(pc98::Cpu::None);  // the 386's instruction set, its data kept
    EXPECT_GT(none.first, none.second);
    EXPECT_EQ(none.second, i386.second);
    EXPECT_EQ(twice(pc98::Cpu::I386).first, i386.second);
}

TEST_F(EmuCallTest, HandsTheRoutineItsBufferInTheDataAreaAndStopsAStoreBesideIt)
{
    const pc98::DataRange area = lib_->data_area();
    ASSERT_GE(area.size, 4096u);
    EXPECT_EQ(area.offset % 4096, 0u);
    const uint16_t buf = area.offset;
    const uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(lib_->write(buf, before, sizeof before));
    EXPECT_FALSE(lib_->write((uint16_t)(area.offset + area.size - 4), before, sizeof before));
    EXPECT_FALSE(lib_->write(0x0100, before, 1)) << "the image stays as it was loaded";

    auto m = pc98test::new_machine();
    pc98::CallOptions o;
    o.buffer = {buf, 8};
    o.keep_stores = true;
    const pc98::CallResult r = lib_->call(*m, "probe_fill", {(uint16_t)(buf + 2), 4, 0xAB}, o);
    ASSERT_TRUE(r.ok) << r.error;
    uint8_t after[8];
    ASSERT_TRUE(lib_->read(buf, after, sizeof after));
    const uint8_t expected[8] = {1, 2, 0xAB, 0xAB, 0xAB, 0xAB, 7, 8};
    EXPECT_EQ(std::vector<uint8_t>(after, after + 8), std::vector<uint8_t>(expected, expected + 8));
    ASSERT_EQ(r.store_log.size(), 4u);
    EXPECT_EQ(r.store_log[0].linear, 0x10000u + buf + 2);

    char stray[16];
    std::snprintf(stray, sizeof stray, "1000:%04X", buf + 8);
    const struct {
        pc98::DataRange buffer;
        const char* says;
    } strays[] = {
        {{buf, 8}, "outside its buffer"},
        {{}, "outside its stack"},
    };
    for (const auto& s : strays) {
        auto m2 = pc98test::new_machine();
        o.buffer = s.buffer;
        const pc98::CallResult bad = lib_->call(*m2, "probe_fill", {(uint16_t)(buf + 6), 4, 1}, o);
        EXPECT_FALSE(bad.ok);
        const std::string e = bad.error;
        EXPECT_EQ(e.rfind("probe_fill(", 0), 0u) << e;
        EXPECT_NE(e.find(s.says), std::string::npos) << e;
        EXPECT_NE(e.find(s.buffer.size ? stray : "1000:"), std::string::npos) << e;
    }
}

TEST_F(EmuCallTest, StopsCallsThatBreakTheConventionNamingTheCall)
{
    pc98::CallOptions cdecl;
    cdecl.convention = pc98::Convention::Cdecl;
    const struct {
        const char* routine;
        std::vector<Arg> args;
        pc98::Convention convention;
        const char* says;
    } cases[] = {
        {"probe_spin",
         {},
         pc98::Convention::Library,
         "probe_spin(): the run did not end within 10000 instructions"},
        {"probe_poke", {}, pc98::Convention::Library, "write of 1 bytes at 1000:"},
        {"probe_skew",
         {1, 2, 3, 4},
         pc98::Convention::Library,
         "probe_skew(1, 2, 3, 4): returned with ESP = 0000FFEC"},
        {"probe_sum",
         {1, 2, 3, 4, 5},
         pc98::Convention::Cdecl,
         "probe_sum(1, 2, 3, 4, 5): returned with ESP = 0000FFE4 where a cdecl routine leaves"},
        {"probe_clobber", {}, pc98::Convention::Library, "returned with EBX"},
        {"probe_fs", {}, pc98::Convention::Library, "read of 1 bytes at linear F0000"},
        {"no_such",
         {Arg::u32(0x10000), Arg::u8(7)},
         pc98::Convention::Library,
         "no_such(0x10000, 7): no such routine"},
    };
    for (const auto& c : cases) {
        auto m = pc98test::new_machine();
        pc98::CallOptions o;
        o.max_instructions = 10000;
        o.convention = c.convention;
        const pc98::CallResult r = lib_->call(*m, c.routine, c.args.data(), c.args.size(), o);
        EXPECT_FALSE(r.ok) << c.routine;
        EXPECT_NE(std::string(r.error).find(c.says), std::string::npos)
            << c.routine << ": " << r.error;
        if (lib_->has(c.routine)) {
            EXPECT_EQ(m->run(), pc98::Machine::Run::Failed) << c.routine;
            const pc98::CallResult again = lib_->call(*m, "probe_sum", {1, 2, 3, 4, 5});
            EXPECT_FALSE(again.ok) << c.routine << ": a stopped machine runs nothing";
        }
    }
    // The direction flag as the caller had it: kept by probe_flags either way,
    // set by probe_std.
    for (const uint32_t f : {0x0002u, 0x0402u}) {
        auto m = pc98test::new_machine();
        EXPECT_TRUE(lib_->call(*m, "probe_flags", {}, flags(f)).ok) << f;
    }
    {
        auto m = pc98test::new_machine();
        const pc98::CallResult r = lib_->call(*m, "probe_std", {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error,
                  "probe_std(): returned with the direction flag set, where the caller had it "
                  "clear");
    }
    // Each register the convention keeps, changed alone; the 32-bit ones in
    // their high half alone too.
    const char* const high[] = {"EBX = 5EB1B0B5", "ESI = 51525151", "EDI = D1D2D1D1",
                                "EBP = 0B0C0B0B"};
    for (uint16_t n = 0; n < 4; n++) {
        auto m = pc98test::new_machine();
        const pc98::CallResult r = lib_->call(*m, "probe_high", {n});
        EXPECT_FALSE(r.ok) << high[n];
        EXPECT_NE(r.error.find(std::string("returned with ") + high[n]), std::string::npos)
            << high[n] << ": " << r.error;
    }
    // Each register the convention keeps, changed alone.
    const char* const kept[] = {"EBX", "ESI", "EDI", "EBP", "DS", "ES"};
    for (uint16_t n = 0; n < 6; n++) {
        auto m = pc98test::new_machine();
        const pc98::CallResult r = lib_->call(*m, "probe_change", {n});
        EXPECT_FALSE(r.ok) << kept[n];
        EXPECT_NE(std::string(r.error).find(std::string("returned with ") + kept[n] + " = "),
                  std::string::npos)
            << kept[n] << ": " << r.error;
    }
    // The image is untouched and the engine still serves calls.
    auto m = pc98test::new_machine();
    const pc98::CallResult r = lib_->call(*m, "probe_sum", {1, 2, 3, 4, 5});
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.ax, 15);
}

// A call that fails, however it fails, leaves the library as it was: the
// next call runs as on a library that never saw it, and the same call on a
// fresh machine fails the same way each time.
TEST_F(EmuCallTest, AFailedCallLeavesTheLibraryForTheNext)
{
    const struct {
        const char* routine;
        std::vector<Arg> args;
        const char* error;  // "" when the call is a good one
    } cases[] = {
        {"probe_locked", {}, "probe_locked(): F0 A6 at 1000:"},
        {"probe_far_ax", {}, "probe_far_ax(): FF E8 at 1000:"},
        {"probe_divide", {}, "probe_divide(): CPU exception 0 (divide error)"},
        {"probe_exit",
         {1, 2, 3},
         "probe_exit(1, 2, 3): ended the program through DOS function 4Ch (code 1) instead of "
         "returning"},
        {"probe_std", {}, "probe_std(): returned with the direction flag set"},
        {"probe_spin", {}, "probe_spin(): the run did not end within 10000 instructions"},
        {"probe_jump_back", {}, ""},  // a return by other means than ret is one
    };
    pc98::CallOptions o;
    o.max_instructions = 10000;
    for (const auto& c : cases) {
        for (int i = 0; i < 10; i++) {
            auto m = pc98test::new_machine();
            const pc98::CallResult r = lib_->call(*m, c.routine, c.args.data(), c.args.size(), o);
            EXPECT_EQ(r.ok, !*c.error) << c.routine << " " << i << ": " << r.error;
            EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.routine << " " << i << ": " << r.error;
        }
        if (!*c.error) {  // its count as a `ret`'s would be: the calll, its pop and its jump
            auto m = pc98test::new_machine();
            EXPECT_EQ(lib_->call(*m, c.routine, c.args.data(), c.args.size(), o).instructions, 3u);
        }
        auto m = pc98test::new_machine();
        const pc98::CallResult sum = lib_->call(*m, "probe_sum", {3, 4, 5, 6, 7});
        EXPECT_TRUE(sum.ok) << "after " << c.routine << ": " << sum.error;
        EXPECT_EQ(sum.ax, 25) << "after " << c.routine;
        const pc98::CallResult mul = lib_->call(*m, "probe_mul", {3, 4});
        EXPECT_TRUE(mul.ok) << "after " << c.routine << ": " << mul.error;
        EXPECT_EQ(mul.ax, 12) << "after " << c.routine;
    }
}

// The data area is the routine's to its last byte, and no further.
TEST_F(EmuCallTest, TheDataAreaReachesItsLastByte)
{
    const pc98::DataRange area = lib_->data_area();
    const uint16_t last = (uint16_t)(area.offset + area.size - 1);
    const uint8_t two[2] = {0x11, 0x22};
    EXPECT_TRUE(lib_->write(last, two, 1));
    EXPECT_FALSE(lib_->write(last, two, 2));
    pc98::CallOptions o;
    o.buffer = {last, 1};
    auto m = pc98test::new_machine();
    const pc98::CallResult r = lib_->call(*m, "probe_fill", {last, 1, 0xCD}, o);
    ASSERT_TRUE(r.ok) << r.error;
    uint8_t back = 0;
    ASSERT_TRUE(lib_->read(last, &back, 1));
    EXPECT_EQ(back, 0xCD);
    o.buffer = {(uint16_t)(last - 1), 1};
    auto m2 = pc98test::new_machine();
    EXPECT_FALSE(lib_->call(*m2, "probe_fill", {last, 1, 0xCD}, o).ok);
}

// In a folder of this run's own: suites run beside each other share no file.
std::string scratch(const char* name)
{
    static const pc98test::ScratchDir dir;
    return dir.at(std::string("pc98_call_") + name);
}

void write_file(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

std::vector<char> read_file(const char* path)
{
    const std::vector<uint8_t> bytes = pc98test::read_file(path);
    return std::vector<char>(bytes.begin(), bytes.end());
}

// An ELF that is not the image's is refused with a message, nothing thrown,
// and the library stays unloaded.
TEST(EmuCallLoad, RefusesAnElfThatIsNotTheImages)
{
    const std::string dir = scratch("dir");
    mkdir(dir.c_str(), 0700);
    std::vector<char> arm = read_file(GFXCALL_ELF_PATH);
    ASSERT_GT(arm.size(), 20u);
    arm[18] = 40;  // e_machine: ARM
    const std::string arm_path = scratch("arm.elf");
    write_file(arm_path, arm);
    std::vector<char> patched = read_file(GFXCALL_ELF_PATH);
    const std::vector<char> com = read_file(GFXCALL_COM_PATH);
    // The same ELF with one byte of its code changed, where the .COM has it.
    const std::string needle(com.begin() + 0x40, com.begin() + 0x60);
    const size_t at = std::string(patched.begin(), patched.end()).find(needle);
    ASSERT_NE(at, std::string::npos);
    patched[at + 5] ^= 0x01;
    const std::string patched_path = scratch("patched.elf");
    write_file(patched_path, patched);
    // Its header claiming 65 535 sections.
    std::vector<char> hostile = read_file(GFXCALL_ELF_PATH);
    hostile[offsetof(Elf32_Ehdr, e_shnum)] = (char)0xFF;
    hostile[offsetof(Elf32_Ehdr, e_shnum) + 1] = (char)0xFF;
    const std::string hostile_path = scratch("hostile.elf");
    write_file(hostile_path, hostile);

    const struct {
        std::string elf;
        const char* says;
    } cases[] = {
        {dir, "cannot read"},
        {scratch("missing.elf"), "cannot read"},
        {GFXCALL_COM_PATH, "not a 32-bit little-endian ELF"},
        {"/proc/self/exe", "not a 32-bit little-endian ELF"},
        {arm_path, "not i386"},
        {HELLO_ELF_PATH, "not the ELF that image was made from"},
        {patched_path, "differs from"},
        {hostile_path, "65535 sections, more than the 4096"},
    };
    for (const auto& c : cases) {
        pc98::DosLibrary lib;
        std::string msg;
        bool loaded = true;
        EXPECT_NO_THROW(loaded = lib.load(GFXCALL_COM_PATH, c.elf.c_str(), msg)) << c.elf;
        EXPECT_FALSE(loaded) << c.elf;
        EXPECT_NE(msg.find(c.says), std::string::npos) << c.elf << ": " << msg;
        EXPECT_FALSE(lib.has("fill_box")) << c.elf;
        auto m = pc98test::new_machine();
        EXPECT_FALSE(lib.call(*m, "fill_box", {1, 2, 3, 4, 5, 0}).ok) << c.elf;
    }
    rmdir(dir.c_str());
    std::remove(arm_path.c_str());
    std::remove(patched_path.c_str());
}

// From a checkout far down a tree, the message names both files whole: a
// path of 200 characters each, and the reason after them.
TEST(EmuCallLoad, NamesDeepPathsWhole)
{
    pc98test::ScratchDir dir;
    std::string deep = dir.path();
    while (deep.size() < 200) {
        deep += "/a-folder-name-of-some-length";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep;
    }
    const std::string com = deep + "/GFXCALL.COM", elf = deep + "/HELLO.elf";
    write_file(com, read_file(GFXCALL_COM_PATH));
    write_file(elf, read_file(HELLO_ELF_PATH));
    pc98::DosLibrary lib;
    std::string error;
    ASSERT_FALSE(lib.load(com.c_str(), elf.c_str(), error));
    EXPECT_EQ(error.find(elf + ": section "), 0u) << error;
    EXPECT_NE(error.find(" " + com), std::string::npos) << error;
    const std::string end = "not the ELF that image was made from";
    EXPECT_EQ(error.substr(error.size() - end.size()), end) << error;
}

}  // namespace
