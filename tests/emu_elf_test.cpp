// The ELF beside a .COM, as a hostile or a wrong file would have it: the
// reader checks every count and offset against the file and refuses what
// does not lie in it, or passes its caps, with a message; the runner then
// runs the program unmarked, in bounded memory, and refuses the profile.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "elf_maker.h"
#include "emu_support.h"
#include "scratch.h"
#include "sim/emu/elf.h"
#include "sim/emu/marks.h"

namespace {

using pc98test::ElfMaker;

// HELLO.COM's own ELF as a linker leaves one: its image as .text and its
// symbols, plus `labels` untyped labels inside fill_box (a mark, by its name,
// when `marks`).
std::string hello_elf(int labels = 0, bool marks = true)
{
    pc98::ElfFile real;
    std::string error;
    EXPECT_TRUE(pc98::read_elf(HELLO_ELF_PATH, real, error)) << error;
    ElfMaker e;
    e.text(pc98test::read_file(HELLO_COM_PATH));
    const pc98::ElfSymbol* fill = nullptr;
    for (const pc98::ElfSymbol& s : real.symbols) {
        e.symbol(s.name, s.value, s.type, s.size);
        if (s.plain == "fill_box") fill = &s;
    }
    EXPECT_TRUE(fill && fill->size > 16);
    for (int i = 0; fill && i < labels; i++)
        e.symbol((marks ? "pc98_mark_" : "label_") + std::to_string(1 + i % 0xFFFF) + "_" +
                     std::to_string(i),
                 fill->value + 1 + (uint32_t)i % (fill->size - 1));
    return e.bytes();
}

std::string as_text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The index of a made file's section header by its order: 1 .text, then
// .symtab, .strtab, .shstrtab.
enum : unsigned { TEXT = 1, SYMTAB = 2, STRTAB = 3, SHSTRTAB = 4 };

size_t field(const std::string& f, unsigned section, size_t offset)
{
    return ElfMaker::section_header_at(f, section) + offset;
}

const size_t SH_OFFSET = offsetof(Elf32_Shdr, sh_offset), SH_SIZE = offsetof(Elf32_Shdr, sh_size),
             SH_LINK = offsetof(Elf32_Shdr, sh_link), SH_TYPE = offsetof(Elf32_Shdr, sh_type);

struct Bent {
    const char* what;
    std::function<void(std::string&)> bend;
    const char* says;  // "" when the file is read
};

const Bent BENT[] = {
    {"a section's size past the end of the file",
     [](std::string& f) {
         ElfMaker::set<uint32_t>(f, field(f, TEXT, SH_SIZE), (uint32_t)f.size());
     },
     "section 1 lies outside the file"},
    {"a section's bytes starting past the end",
     [](std::string& f) {
         ElfMaker::set<uint32_t>(f, field(f, STRTAB, SH_OFFSET), (uint32_t)f.size() + 1);
     },
     "section 3 lies outside the file"},
    {"a section's offset and size wrapping 32 bits",
     [](std::string& f) {
         ElfMaker::set<uint32_t>(f, field(f, TEXT, SH_OFFSET), 0xFFFFFF00u);
         ElfMaker::set<uint32_t>(f, field(f, TEXT, SH_SIZE), 0x200u);
     },
     "section 1 lies outside the file"},
    {"the section headers past the end",
     [](std::string& f) {
         ElfMaker::set<uint32_t>(f, offsetof(Elf32_Ehdr, e_shoff), (uint32_t)f.size() - 20);
     },
     "its section headers lie outside the file"},
    {"section headers smaller than one",
     [](std::string& f) { ElfMaker::set<uint16_t>(f, offsetof(Elf32_Ehdr, e_shentsize), 8); },
     "fewer than an ELF32 section header's"},
    {"65 535 sections",
     [](std::string& f) { ElfMaker::set<uint16_t>(f, offsetof(Elf32_Ehdr, e_shnum), 65535); },
     "65535 sections, more than the 4096"},
    {"the symbol table's strings in no section",
     [](std::string& f) { ElfMaker::set<uint32_t>(f, field(f, SYMTAB, SH_LINK), 999); },
     "no symbol table"},
    {"the symbol table's strings in a table that is not one",
     [](std::string& f) { ElfMaker::set<uint32_t>(f, field(f, SYMTAB, SH_LINK), TEXT); },
     "no symbol table"},
    {"no symbol table",
     [](std::string& f) { ElfMaker::set<uint32_t>(f, field(f, SYMTAB, SH_TYPE), SHT_PROGBITS); },
     "no symbol table"},
    {"the section names in no section",
     [](std::string& f) { ElfMaker::set<uint16_t>(f, offsetof(Elf32_Ehdr, e_shstrndx), 999); }, ""},
    {"the string table cut before its last NUL",
     [](std::string& f) {
         const size_t at = field(f, STRTAB, SH_SIZE);
         uint32_t size;
         std::memcpy(&size, &f[at], sizeof size);
         ElfMaker::set<uint32_t>(f, at, size - 1);
     },
     ""},
    {"a header cut short", [](std::string& f) { f.resize(30); },
     "not a 32-bit little-endian ELF file"},
    {"an ARM file",
     [](std::string& f) { ElfMaker::set<uint16_t>(f, offsetof(Elf32_Ehdr, e_machine), 40); },
     "not i386"},
};

// Each bent field is refused with what is wrong, or read within the file.
TEST(ElfReader, RefusesWhatDoesNotLieInTheFileAndReadsTheRestWithinIt)
{
    const pc98test::ScratchDir dir;
    for (const Bent& b : BENT) {
        std::string f = hello_elf();
        b.bend(f);
        dir.write("x.elf", f);
        pc98::ElfFile elf;
        std::string error;
        const bool read = pc98::read_elf(dir.at("x.elf").c_str(), elf, error);
        if (!*b.says) {
            EXPECT_TRUE(read) << b.what << ": " << error;
            EXPECT_EQ(elf.file.size(), f.size()) << b.what;
            for (const pc98::ElfSymbol& s : elf.symbols)
                EXPECT_LT(s.name.size(), f.size()) << b.what;
            continue;
        }
        EXPECT_FALSE(read) << b.what;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.what << ": " << error;
        EXPECT_NE(error.find("x.elf"), std::string::npos) << b.what << ": " << error;
        EXPECT_TRUE(elf.sections.empty() && elf.symbols.empty()) << b.what;
    }
    // Within the file, the last string cut: the symbol named by it is left
    // out, and no other.
    std::string f = hello_elf();
    dir.write("x.elf", f);
    pc98::ElfFile whole, cut;
    std::string error;
    ASSERT_TRUE(pc98::read_elf(dir.at("x.elf").c_str(), whole, error)) << error;
    BENT[10].bend(f);
    dir.write("x.elf", f);
    ASSERT_TRUE(pc98::read_elf(dir.at("x.elf").c_str(), cut, error)) << error;
    ASSERT_EQ(cut.symbols.size() + 1, whole.symbols.size());
    EXPECT_EQ(cut.find(whole.symbols.back().name.c_str()), -1);
    EXPECT_EQ(cut.symbols.back().name, whole.symbols[whole.symbols.size() - 2].name);
}

// The ELF beside a .COM is found by the name's last extension only.
TEST(ElfReader, TheElfBesideAComIsItsNameWithTheExtensionReplaced)
{
    const struct {
        const char *com, *elf;
    } cases[] = {
        {"DEMO.COM", "DEMO.elf"},
        {"./DEMO.COM", "./DEMO.elf"},
        {"../b/DEMO.com", "../b/DEMO.elf"},
        {"v1.2/DEMO.COM", "v1.2/DEMO.elf"},
        {"v1.2/DEMO", "v1.2/DEMO.elf"},
        {"DEMO", "DEMO.elf"},
        {"a.b.COM", "a.b.elf"},
        {"/x.y/z.COM", "/x.y/z.elf"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc98::elf_beside(c.com), c.elf) << c.com;
}

// The number of marks a run can be cut at: more are refused, with the count,
// and the program runs unmarked, not with some of them dropped.
TEST(ElfMarks, MoreMarksThanARunIsCutAtAreRefusedWithTheirCount)
{
    const std::vector<uint8_t> image = pc98test::read_file(HELLO_COM_PATH);
    const pc98test::ScratchDir dir;
    for (const int marks : {(int)pc98::COM_MAX_MARKS, pc98::COM_MAX_MARKS + 1, 20, 10000}) {
        dir.write("x.elf", hello_elf(marks));
        std::vector<pc98::ComMark> out;
        std::string error;
        const bool read = pc98::read_com_marks(dir.at("x.elf").c_str(), image.data(), image.size(),
                                               "HELLO.COM", out, error);
        if (marks <= pc98::COM_MAX_MARKS) {
            EXPECT_TRUE(read) << error;
            EXPECT_EQ(out.size(), (size_t)marks);
            continue;
        }
        EXPECT_FALSE(read) << marks;
        EXPECT_TRUE(out.empty()) << marks;
        EXPECT_NE(error.find(std::to_string(marks) + " marks, more than the 15"), std::string::npos)
            << error;
    }
}

// Hostile and wrong ELF files beside a .COM: the run goes on unmarked with
// the reason (asked for its digest, where the marks matter), in bounded memory, and --profile is
// refused before it runs where the file gives no symbols of that program. The instruction bound is
// the program's own count: the files cost it no instruction.
TEST(ElfBesideACom, AHostileOrWrongElfIsNamedAndTheRunGoesOnUnmarked)
{
    const pc98test::ScratchDir dir;
    ASSERT_EQ(dir.shell("cp '" HELLO_COM_PATH "' P.COM"), 0);
    ASSERT_EQ(dir.run(PC98EMU_PATH, "--no-png --count P.COM").code, 0);
    const std::string count = dir.read("stdout.txt").substr(sizeof "instructions");
    const std::string bound = "--max-instructions " + count.substr(0, count.find('\n'));
    std::string whole = hello_elf();
    {
        // Each of the most sections claiming the whole file, read once.
        ElfMaker e;
        for (unsigned i = 0; i + 5 < pc98::ELF_MAX_SECTIONS; i++)
            e.section(".x", SHT_PROGBITS, 0, 0, "");
        e.text(pc98test::read_file(HELLO_COM_PATH));
        whole = e.bytes();
        for (unsigned i = 1; i + 5 < pc98::ELF_MAX_SECTIONS; i++) {
            ElfMaker::set<uint32_t>(whole, ElfMaker::section_header_at(whole, i) + SH_OFFSET, 0);
            ElfMaker::set<uint32_t>(whole, ElfMaker::section_header_at(whole, i) + SH_SIZE,
                                    (uint32_t)whole.size());
        }
    }
    std::string many = hello_elf();
    BENT[5].bend(many);
    std::string past = hello_elf();
    BENT[0].bend(past);
    ElfMaker symbols;  // one more than the reader takes (beside the null symbol)
    symbols.text(pc98test::read_file(HELLO_COM_PATH));
    for (uint32_t i = 0; i < pc98::ELF_MAX_SYMBOLS; i++) symbols.symbol("s", 0x100);
    const struct {
        const char* what;
        std::string elf;
        const char* says;  // "" when the run is marked as it would be
        bool profiled;     // --profile takes it
    } cases[] = {
        {"the most sections, each the whole file", whole, "", true},
        {"65 535 sections", many, "65535 sections", false},
        {"a section past the end", past, "section 1 lies outside the file", false},
        {"more symbols than the reader takes", symbols.bytes(),
         "262145 symbols, more than the 262144 this reader takes", false},
        {"another program's", as_text(pc98test::read_file(DEMO_ELF_PATH)),
         "not the ELF that image was made from", false},
        {"20 marks", hello_elf(20), "20 marks, more than the 15", true},
        {"10 000 marks", hello_elf(10000), "10000 marks, more than the 15", true},
    };
    for (const auto& c : cases) {
        dir.write("P.elf", c.elf);
        for (const bool profile : {false, true}) {
            const std::string args =
                bound + " --no-png --digest " + (profile ? "--profile p.txt " : "");
            const pc98test::ToolRun r = dir.run(PC98EMU_PATH, args + "P.COM");
            const std::string err = dir.read("stderr.txt");
            const std::string what = std::string(c.what) + (profile ? ", --profile" : "");
            EXPECT_TRUE(r.exited) << what << ": signal " << r.code;
            EXPECT_EQ(r.code, profile && !c.profiled ? 64 : 0) << what << ": " << err;
            EXPECT_LT(r.max_rss_kb, 160 * 1024) << what;
            if (*c.says) {
                EXPECT_NE(err.find(c.says), std::string::npos) << what << ": " << err;
                EXPECT_NE(err.find("P.elf"), std::string::npos) << what << ": " << err;
            }
            if (!profile || c.profiled) {
                EXPECT_EQ(err.find("not marked") == std::string::npos, !*c.says)
                    << what << ": " << err;
            }
        }
    }
}

// Labels inside a function start no function of the profile, however many:
// ten thousand of them give the table the file gives without them.
TEST(ElfBesideACom, LabelsInsideFunctionsLeaveTheProfileAsItIs)
{
    const pc98test::ScratchDir dir;
    ASSERT_EQ(dir.shell("cp '" HELLO_COM_PATH "' P.COM"), 0);
    std::string profiles[2];
    for (const int labels : {0, 10000}) {
        dir.write("P.elf", hello_elf(labels, false));
        ASSERT_EQ(dir.run(PC98EMU_PATH, "--no-png --cpu 486 --profile p.txt P.COM").code, 0)
            << dir.read("stderr.txt");
        profiles[labels != 0] = dir.read("p.txt");
    }
    EXPECT_NE(profiles[0].find("fill_box"), std::string::npos) << profiles[0];
    EXPECT_EQ(profiles[1], profiles[0]);
}

// Two marks inside one block: each segment ends with the instructions and
// the clocks before its mark, not with the whole block.
TEST(ElfMarks, MarksInsideOneBlockSplitItsCounts)
{
    // nop; [mark 1] nop; nop; [mark 2] nop; mov ax, 4C00h; int 21h
    const std::vector<uint8_t> image = {0x90, 0x90, 0x90, 0x90, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    ElfMaker e;
    e.text(image);
    e.symbol("pc98_mark_1_0", 0x101);
    e.symbol("pc98_mark_2_1", 0x103);
    const pc98test::ScratchDir dir;
    dir.write("P.COM", image);
    dir.write("P.elf", e.bytes());
    // Each segment's own, on the 486: a nop is a clock, mov 1, int 30.
    const struct {
        const char* cpu;
        const char* segments;
    } cases[] = {
        {"486",
         "segment 0 instructions 1 clocks 1 ;segment 1 instructions 2 clocks 2 ;"
         "segment 2 instructions 3 clocks 32 ;"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(
            dir.run(PC98EMU_PATH, std::string("--no-png --digest --cpu ") + c.cpu + " P.COM").code,
            0)
            << dir.read("stderr.txt");
        std::string got;
        std::istringstream lines(dir.read("stdout.txt"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("segment ", 0) == 0 && line.find(" instructions ") != std::string::npos)
                got += line.substr(0, line.find("seconds")) + ";";
        EXPECT_EQ(got, c.segments) << c.cpu;
    }
}

}  // namespace
