// The simulated machine itself: what its bus accesses do, what it refuses,
// and what its digest tells apart.
#include "recorder.h"
#include "rng.h"

using pc98::Ev;
using pc98::Machine;
using pc98test::MachineTest;

namespace {

TEST_F(MachineTest, BankRegistersReadBackWordsAndKeepTheOtherByte)
{
    m().bank_write(4, 2, 0x1203);  // word write
    m().bank_write(4, 1, 0x0A);    // low byte alone
    EXPECT_EQ(m().bank_read(4, 2), 0x120A);
    m().bank_write(7, 1, 0x34);  // high byte of register B alone
    m().bank_write(6, 1, 0xFF);
    EXPECT_EQ(m().bank_read(6, 2), 0x34FF);
    EXPECT_EQ(m().bank_read(5, 1), 0x12);
    EXPECT_EQ(m().run(), Machine::Run::Going);
}

TEST_F(MachineTest, WindowsShowTheBankOfTheRegistersLowFourBits)
{
    m().bank[0] = 0x0013;  // bank 3
    m().bank[1] = 0x00FA;  // bank 10
    m().vram_write(0x0010, 1, 0xAB);
    m().vram_write(0x8010, 1, 0xCD);
    EXPECT_EQ(m().vram[3 * 32768 + 0x10], 0xAB);
    EXPECT_EQ(m().vram[10 * 32768 + 0x10], 0xCD);
    EXPECT_EQ(m().vram_read8(0x0010), 0xAB);
}

TEST_F(MachineTest, StoresRunOnFromWindowAIntoWindowB)
{
    // Banks apart in video memory, so that a store running on past bank 4's
    // end instead of into window B shows.
    m().bank[0] = 4;
    m().bank[1] = 9;
    m().vram_write(0x7FFE, 4, 0x44332211);  // two bytes each side of the seam
    EXPECT_EQ(m().vram[4 * 32768 + 0x7FFE], 0x11);
    EXPECT_EQ(m().vram[4 * 32768 + 0x7FFF], 0x22);
    EXPECT_EQ(m().vram[9 * 32768 + 0x0000], 0x33);
    EXPECT_EQ(m().vram[9 * 32768 + 0x0001], 0x44);
    EXPECT_EQ(m().vram[5 * 32768 + 0x0000], 0x00);
    EXPECT_EQ(m().vram[5 * 32768 + 0x0001], 0x00);
    EXPECT_EQ(m().misaligned_32(), 1u);  // 7FFEh is not divisible by four
    auto w = rec.of(Ev::VramWrite);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].linear, 4u * 32768 + 0x7FFE);
    EXPECT_EQ(w[0].bank_a, 4);
}

// Each access the machine does not have stops the run, and the first fault
// is the one reported.
TEST(MachineFaults, AccessesOutsideTheModelStopTheRun)
{
    const struct {
        const char* name;
        void (*act)(Machine&);
        const char* says;
    } cases[] = {
        {"bank read at 0", [](Machine& m) { m.bank_read(0, 2); }, "bank register read"},
        {"bank word at odd offset", [](Machine& m) { m.bank_write(5, 2, 1); },
         "bank register write"},
        {"bank dword", [](Machine& m) { m.bank_write(4, 4, 1); }, "bank register write"},
        // The block's edges: 0004h is its first byte, 0007h its last.
        {"bank word at the last byte", [](Machine& m) { m.bank_write(7, 2, 1); },
         "bank register write"},
        {"bank word read at the last byte", [](Machine& m) { m.bank_read(7, 2); },
         "bank register read"},
        {"bank byte past the block", [](Machine& m) { m.bank_write(8, 1, 1); },
         "bank register write"},
        {"bank byte before the block", [](Machine& m) { m.bank_read(3, 1); }, "bank register read"},
        {"work-area byte 0500h", [](Machine& m) { m.work_read(0x500); }, "work-area read"},
        {"write to 045Ch", [](Machine& m) { m.work_write(0x45C, 0); }, "work-area write"},
        {"port 40h", [](Machine& m) { m.port_out(0x40, 0x21); }, "output to port 40h"},
        {"port 1234h", [](Machine& m) { m.port_out(0x1234, 0); }, "output to port 1234h"},
        {"mode register 0Ah", [](Machine& m) { m.port_out(0x6A, 0x0A); }, "value 0Ah"},
        {"reading the mode register", [](Machine& m) { m.port_in(0x6A); }, "written, not read"},
        {"input from port 41h", [](Machine& m) { m.port_in(0x41); }, "input from port 41h"},
        {"planar pixels", [](Machine& m) { m.bank_write(0x100, 1, 1); }, "planar"},
        {"linear frame buffer", [](Machine& m) { m.bank_write(0x102, 1, 1); }, "linear frame"},
        {"text memory past its end", [](Machine& m) { m.text_write(0x3FFF, 2, 0); },
         "text video memory write"},
        {"controller reset", [](Machine& m) { m.port_out(0x00, 0x11); }, "command 11h"},
        {"GDC command 40h", [](Machine& m) { m.port_out(0xA2, 0x40); }, "other than 0Ch/0Dh"},
        {"int 18h AH=43h",
         [](Machine& m) {
             pc98::Regs r{0x4300, 0, 0, 0};
             m.interrupt(0x18, r);
         },
         "int 18h with AH=43h"},
        {"int 21h AH=4Bh",
         [](Machine& m) {
             pc98::Regs r{0x4B00, 0, 0, 0};
             m.interrupt(0x21, r);
         },
         "int 21h with AH=4Bh"},
        {"a buffer on the host build",
         [](Machine& m) {
             pc98::Regs r{0x0900, 0, 0, 0x0100};
             m.interrupt(0x21, r);
         },
         "int 21h AH=09h takes a buffer in the program's memory"},
        {"int 10h",
         [](Machine& m) {
             pc98::Regs r{0x0000, 0, 0, 0};
             m.interrupt(0x10, r);
         },
         "int 10h"},
        {"mode 30h with BH=11h",
         [](Machine& m) {
             pc98::Regs r{0x300C, 0x1100, 0, 0};
             m.interrupt(0x18, r);
         },
         "mode other than"},
        {"key wait with no key",
         [](Machine& m) {
             pc98::Regs r{0x0800, 0, 0, 0};
             m.interrupt(0x21, r);
         },
         "no key is left"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Machine> m(new Machine);
        c.act(*m);
        EXPECT_EQ(m->run(), Machine::Run::Failed) << c.name;
        EXPECT_NE(std::string(m->error()).find(c.says), std::string::npos)
            << c.name << ": " << m->error();
        m->port_out(0x70, 0);  // a later fault does not replace the first
        EXPECT_NE(std::string(m->error()).find(c.says), std::string::npos) << c.name;
    }
}

TEST(MachineDigest, TellsRunsApartAndCutsSegmentsWhereAsked)
{
    auto run = [](uint8_t value, uint64_t split) {
        std::unique_ptr<Machine> m(new Machine);
        pc98::ObserverConfig oc;
        oc.digest = true;
        if (split) {
            oc.split_at[0] = split;
            oc.split_count = 1;
        }
        pc98::Observer o(oc);
        m->attach(&o);
        m->bank_write(4, 2, 3);
        m->vram_write(0x10, 1, value);
        m->vram_write(0x11, 1, 7);
        o.end_segment();
        return std::vector<uint64_t>{o.digest(), o.events(), (uint64_t)o.segment_count(),
                                     o.segment(0).digest, o.segment(0).end};
    };
    EXPECT_EQ(run(5, 0), run(5, 0));
    EXPECT_NE(run(5, 0)[0], run(6, 0)[0]);
    const auto cut = run(5, 2);
    EXPECT_EQ(cut[0], run(5, 0)[0]);  // the whole digest does not depend on the cut
    EXPECT_EQ(cut[2], 2u);
    EXPECT_EQ(cut[4], 2u);  // the first segment ends after the second event
    EXPECT_NE(cut[3], run(5, 0)[3]);
}

TEST(MachineConfig, SetsTheWorkAreaTheFaultsAndTheKeys)
{
    pc98::MachineConfig c;
    c.work_egc_flags = 0xFF;
    c.no_extended_graphics = true;
    c.work_gdc_flags = 0x12;
    c.fail_480 = {true, 0x3001};
    EXPECT_TRUE(c.add_key('a'));
    EXPECT_TRUE(c.add_key(pc98::KEY_BREAK));
    std::unique_ptr<Machine> m(new Machine(c));
    EXPECT_EQ(m->work_read(0x45C), 0xBF);  // bit 6 cleared, the rest as given
    EXPECT_EQ(m->work_read(0x54C), 0x12);
    pc98::Regs r{0x300C, 0x3100, 0, 0};
    m->interrupt(0x18, r);
    EXPECT_EQ(r.ax, 0x3001);
    EXPECT_EQ(m->display.lines, 400);  // a failed switch leaves the mode
    r = {0x3008, 0x2100, 0, 0};
    m->interrupt(0x18, r);
    EXPECT_EQ(r.ax, 0x0500);  // the other switch still works
    r = {0x0800, 0, 0, 0};
    EXPECT_EQ(m->interrupt(0x21, r), Machine::Run::Going);
    EXPECT_EQ(r.ax, 0x0861);
    EXPECT_EQ(m->interrupt(0x21, r), Machine::Run::Broken);
    EXPECT_EQ(m->keys_read(), 2);
    EXPECT_EQ(m->error(), std::string());

    pc98::MachineConfig full;
    for (uint32_t i = 0; i < pc98::MAX_KEYS; i++) EXPECT_TRUE(full.add_key('x'));
    EXPECT_FALSE(full.add_key('x'));
}

// Function 08h checks for Ctrl-C: the character 03h, scripted (--key 0x03)
// or typed, is a break as KEY_BREAK is; its neighbours are characters.
TEST(Machine, Character03hReadByFunction08hIsABreak)
{
    for (const bool typed : {false, true}) {
        pc98::MachineConfig c;
        c.add_key(0x02);
        if (!typed) c.add_key(0x03);
        std::unique_ptr<Machine> m(new Machine(c));
        if (typed) m->type_key(0x03);
        pc98::Regs r{0x0800, 0, 0, 0};
        EXPECT_EQ(m->interrupt(0x21, r), Machine::Run::Going) << typed;
        EXPECT_EQ(r.ax, 0x0802) << typed;
        r = {0x0800, 0, 0, 0};
        EXPECT_EQ(m->interrupt(0x21, r), Machine::Run::Broken) << typed;
        EXPECT_EQ(r.ax, 0x0803) << typed;
    }
}

// The console keeps its first bytes for tests and gives every byte to the
// runner as it is written, however many there are.
TEST(MachineConsole, StreamsEveryByteAndKeepsTheFirst)
{
    std::string streamed;
    pc98::MachineConfig c;
    c.add_console({[](void* ctx, uint8_t b) { static_cast<std::string*>(ctx)->push_back((char)b); },
                   &streamed});
    std::unique_ptr<Machine> m(new Machine(c));
    std::string written;
    for (int i = 0; i < 5000; i++) {
        const uint8_t b = (uint8_t)('a' + i % 26);
        pc98::Regs r{0x0600, 0, 0, b};
        ASSERT_EQ(m->interrupt(0x21, r), Machine::Run::Going);
        written.push_back((char)b);
    }
    EXPECT_EQ(streamed, written);
    EXPECT_EQ(m->console_written(), 5000u);
    ASSERT_EQ(m->console_kept(), (uint32_t)pc98::CONSOLE_KEPT);
    EXPECT_EQ(std::string((const char*)m->console(), m->console_kept()),
              written.substr(0, pc98::CONSOLE_KEPT));
}

struct Counts {
    int key_waits = 0, marks = 0, consoles = 0;
};

TEST(MachineSnapshot, CopiesTheStateAndDetachLeavesNothingOutside)
{
    Counts n;
    pc98test::Recorder rec;
    pc98::MachineConfig c;
    c.add_key('k');
    c.add_key('l');
    c.add_key_wait({[](void* ctx, const Machine&) { static_cast<Counts*>(ctx)->key_waits++; }, &n});
    c.add_mark({[](void* ctx, uint16_t) { static_cast<Counts*>(ctx)->marks++; }, &n});
    c.add_console({[](void* ctx, uint8_t) { static_cast<Counts*>(ctx)->consoles++; }, &n});
    std::unique_ptr<Machine> m(new Machine(c));
    pc98::ObserverConfig oc;
    oc.sink = &rec;
    pc98::Observer o(oc);
    m->attach(&o);

    m->bank_write(4, 2, 7);
    m->vram_write(0x0005, 1, 0x5A);
    pc98::Regs r{0x0600, 0, 0, 'Q'};
    m->interrupt(0x21, r);
    r = {0x0800, 0, 0, 0};
    m->interrupt(0x21, r);
    m->mark(1);
    r = {0x4C2A, 0, 0, 0};
    m->interrupt(0x21, r);

    std::unique_ptr<pc98::Snapshot> s(new pc98::Snapshot);
    m->snapshot(*s);
    EXPECT_EQ(s->vram[7 * 32768 + 5], 0x5A);
    EXPECT_EQ(s->bank[0], 7);
    EXPECT_EQ(s->run, Machine::Run::Exited);
    EXPECT_EQ(s->exit_code, 0x2A);
    EXPECT_EQ(s->version, (uint32_t)pc98::MACHINE_STATE_VERSION);
    EXPECT_EQ(s->keys_read, 1);
    EXPECT_EQ(s->script_next, 1) << "the second key is typed when the program reads it";
    EXPECT_EQ(s->keys_waiting, 0);
    EXPECT_EQ(s->console_written, 1u);
    EXPECT_EQ(s->console[0], 'Q');
    EXPECT_STREQ(s->error, "");
    EXPECT_EQ(n.key_waits, 1);
    EXPECT_EQ(n.marks, 1);
    EXPECT_EQ(n.consoles, 1);
    const size_t events = rec.events.size();
    EXPECT_EQ(events, 6u);  // bank, vram, two calls, the mark, the exit

    std::unique_ptr<Machine> d(new Machine(c));
    d->attach(&o);
    d->detach();
    d->vram_write(0, 1, 1);
    d->mark(2);
    r = {0x0641, 0, 0, 'A'};
    d->interrupt(0x21, r);
    r = {0x0800, 0, 0, 0};
    d->interrupt(0x21, r);
    EXPECT_EQ(d->keys_read(), 1);  // the keys are the machine's own and stay
    EXPECT_EQ(n.key_waits, 1);
    EXPECT_EQ(n.marks, 1);
    EXPECT_EQ(n.consoles, 1);
    EXPECT_EQ(rec.events.size(), events);
}

// Each part of a runner adds its own callbacks and observer: every one is
// told, in the order added, and none hides another.
TEST(MachineListeners, EveryCallbackAndObserverIsToldInTheOrderAdded)
{
    std::string log;
    pc98::MachineConfig c;
    c.add_key('k');
    ASSERT_TRUE(c.add_key_wait({[](void* x, const Machine&) { *(std::string*)x += "W1"; }, &log}));
    ASSERT_TRUE(c.add_key_wait({[](void* x, const Machine&) { *(std::string*)x += "W2"; }, &log}));
    ASSERT_TRUE(c.add_mark({[](void* x, uint16_t) { *(std::string*)x += "M1"; }, &log}));
    ASSERT_TRUE(c.add_mark({[](void* x, uint16_t) { *(std::string*)x += "M2"; }, &log}));
    ASSERT_TRUE(c.add_console({[](void* x, uint8_t) { *(std::string*)x += "C1"; }, &log}));
    ASSERT_TRUE(c.add_console({[](void* x, uint8_t) { *(std::string*)x += "C2"; }, &log}));
    std::unique_ptr<Machine> m(new Machine(c));
    pc98test::Recorder first, second;
    pc98::ObserverConfig oc1, oc2;
    oc1.sink = &first;
    oc2.sink = &second;
    pc98::Observer o1(oc1), o2(oc2);
    ASSERT_TRUE(m->attach(&o1));
    ASSERT_TRUE(m->attach(&o2));

    pc98::Regs r{0x0641, 0, 0, 'A'};
    m->interrupt(0x21, r);
    r = {0x0800, 0, 0, 0};
    m->interrupt(0x21, r);
    m->mark(1);
    m->vram_write(0, 1, 7);
    EXPECT_EQ(log, "C1C2W1W2M1M2");
    EXPECT_EQ(first.events.size(), 4u);  // the two calls, the mark, the store
    EXPECT_EQ(second.events.size(), first.events.size());

    std::vector<pc98::Observer> spare(pc98::MAX_LISTENERS, pc98::Observer(oc1));
    int attached = 2;
    for (pc98::Observer& o : spare)
        if (m->attach(&o)) attached++;
    EXPECT_EQ(attached, (int)pc98::MAX_LISTENERS) << "a full list refuses";
    for (int i = 2; i < pc98::MAX_LISTENERS; i++) c.add_mark({[](void*, uint16_t) {}, nullptr});
    EXPECT_FALSE(c.add_mark({[](void*, uint16_t) {}, nullptr}));
}

// A window's keys fill the queue while the program draws; the break its
// close types still ends the run at the key wait.
TEST(MachineKeys, ABreakTypedBehindAFullQueueIsNotDropped)
{
    std::unique_ptr<Machine> m(new Machine);
    int taken = 0;
    for (int i = 0; i < 20; i++) taken += m->type_key((uint16_t)('a' + i));
    EXPECT_EQ(taken, (int)pc98::KEY_BUFFER) << "the keyboard's buffer keeps what it holds";
    EXPECT_TRUE(m->type_key(pc98::KEY_BREAK));
    pc98::Regs r{0x0800, 0, 0, 0};
    EXPECT_EQ(m->interrupt(0x21, r), Machine::Run::Broken);
    EXPECT_EQ(r.ax, 0x0803);
}

// The first fault is kept whole up to ERROR_KEPT - 1 bytes; a longer one is
// cut there and says so.
TEST(MachineFaults, AFaultPastTheBufferIsCutVisibly)
{
    const size_t room = pc98::ERROR_KEPT - 1;
    const struct {
        size_t length;
        std::string kept;
    } cases[] = {
        {room, std::string(room - 1, 'a') + "z"},
        {room + 1, std::string(room - 3, 'a') + "..."},
        {4 * room, std::string(room - 3, 'a') + "..."},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Machine> m(new Machine);
        m->fail((std::string(c.length - 1, 'a') + "z").c_str());
        EXPECT_EQ(m->error(), c.kept) << c.length;
    }
}

TEST(MachineFaults, UnservedCallsAreNamedWithTheirVectorAndFunction)
{
    std::unique_ptr<Machine> m(new Machine);
    pc98::Regs r{0xAB00, 0, 0, 0};
    m->interrupt(0x1F, r);
    EXPECT_STREQ(m->error(), "int 1Fh with AH=ABh, which the machine does not serve");
}

// The host build cannot enter the program's code: an int that would go to a
// handler of the program's is a fault that says so, a break's included.
TEST(MachineHost, AHandlerOfTheProgramsIsAFaultThatSaysSo)
{
    const struct {
        uint8_t vector;
        pc98::Regs call;
        const char* says;
    } cases[] = {
        {0x60, {0, 0, 0, 0}, "int 60h goes to the program's handler at 1000:0200"},
        {0x23, {0x0800, 0, 0, 0}, "a break goes to the program's int 23h handler at 1000:0200"},
    };
    for (const auto& c : cases) {
        pc98::MachineConfig config;
        config.add_key(0x03);
        std::unique_ptr<Machine> m(new Machine(config));
        pc98::Regs set{(uint16_t)(0x2500 | c.vector), 0, 0, 0x0200, 0, 0, 0x1000, 0};
        ASSERT_EQ(m->native_interrupt(0x21, set), Machine::Run::Going);
        EXPECT_TRUE(m->program_vector(c.vector));
        pc98::Regs r = c.call;
        EXPECT_EQ(m->native_interrupt(c.call.ax ? 0x21 : c.vector, r), Machine::Run::Failed);
        EXPECT_NE(std::string(m->error()).find(c.says), std::string::npos) << m->error();
    }
}

// The calls of the host build (registers only, through native_interrupt)
// with random registers, in random order with the display's ports and text
// memory, on machines with random keys: whatever a sequence does, the
// machine's own state stays whole (the vectors only as 25h set them, the
// cursor in text memory, the text rows the mode's), and a run that stops
// says why. The sanitizers watch every access on the way.
TEST(MachineHost, RandomCallsLeaveTheMachinesOwnStateWhole)
{
    static const uint8_t BIOS[] = {0x00, 0x01, 0x02, 0x05, 0x0C, 0x0D, 0x11, 0x12,
                                   0x13, 0x16, 0x30, 0x31, 0x40, 0x41, 0x42, 0x4D};
    static const uint8_t DOS[] = {0x01, 0x02, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x0E, 0x19,
                                  0x25, 0x2A, 0x2C, 0x30, 0x33, 0x35, 0x3E, 0x3F, 0x40,
                                  0x42, 0x44, 0x48, 0x49, 0x4A, 0x4D, 0x62};
    static const uint8_t CONSOLE[] = {0x1B, 0x1B, 0x1B, '[',  '=',  '*',  ';',  '>',  '0',  '1',
                                      '5',  '9',  'H',  'J',  'K',  'm',  'h',  'l',  'A',  'f',
                                      0x81, 0xE0, 0xFC, 0x40, 0x9F, '\r', '\n', '\b', '\t', 'x'};
    static const uint8_t PORTS[] = {0x6A, 0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE, 0x64, 0x02, 0x00};
    static const uint8_t MODES[] = {0x00, 0x01, 0x04, 0x05, 0x06, 0x07, 0x20, 0x21, 0x68, 0x69};
    pc98test::Rng rng{0x484F5354ull};
    for (int sequence = 0; sequence < 400; sequence++) {
        pc98::MachineConfig config;
        for (uint32_t k = rng.below(40); k--;)
            config.add_key((uint16_t)(rng.below(3) ? rng.next() & 0xFF : rng.next()));
        std::unique_ptr<Machine> m(new Machine(config));
        uint32_t vectors[256];
        for (int n = 0; n < 256; n++) vectors[n] = m->vector((uint8_t)n);
        for (uint32_t calls = rng.below(300); calls-- && m->run() == Machine::Run::Going;) {
            pc98::Regs r{(uint16_t)rng.next(), (uint16_t)rng.next(), (uint16_t)rng.next(),
                         (uint16_t)rng.next()};
            const uint32_t what = rng.below(10);
            if (what < 4) {
                const uint8_t ah = BIOS[rng.below(sizeof BIOS)];
                r.ax = (uint16_t)(ah << 8 | (r.ax & 0xFF));
                if (ah == 0x30) r.ax = rng.below(2) ? 0x300C : 0x3008;
                if (ah == 0x30) r.bx = r.ax == 0x300C ? 0x3100 : 0x2100;
                if (ah == 0x4D) r.cx = (uint16_t)(rng.below(2) << 8);
                if (ah == 0x13 && rng.below(2)) r.dx = (uint16_t)(0x1F00 + rng.below(0x100));
                m->native_interrupt(0x18, r);
            } else if (what < 8) {
                const uint8_t ah = DOS[rng.below(sizeof DOS)];
                r.ax = (uint16_t)(ah << 8 | (r.ax & 0xFF));
                if (ah == 0x33) r.ax = (uint16_t)(0x3300 | "\x00\x01\x05\x06"[rng.below(4)]);
                if (ah == 0x44) r.ax = 0x4400;
                if (ah == 0x42) r.ax = (uint16_t)(0x4200 | rng.below(3));
                if (ah == 0x3F || ah == 0x40) r.cx = 0;
                if (ah >= 0x3E && ah <= 0x44) r.bx = (uint16_t)rng.below(24);
                if ((ah == 0x02 || ah == 0x06) && rng.below(2))
                    r.dx = CONSOLE[rng.below(sizeof CONSOLE)];
                if (ah == 0x25) vectors[(uint8_t)r.ax] = (uint32_t)r.ds << 16 | r.dx;
                m->native_interrupt(0x21, r);
            } else if (what == 8) {
                const uint8_t port = PORTS[rng.below(sizeof PORTS)];
                uint8_t v = (uint8_t)rng.next();
                if (port == 0x6A) v = MODES[rng.below(sizeof MODES)];
                if (port == 0x00) v = rng.below(2) ? 0x20 : (uint8_t)(0x60 + rng.below(8));
                m->port_out(port, v);
            } else {
                const uint16_t off = (uint16_t)(rng.below(0x4000) & ~3u);
                m->text_write(off, 1 << rng.below(3), (uint32_t)rng.next());
            }
            m->take_interrupt();
        }
        for (int n = 0; n < 256; n++)
            ASSERT_EQ(m->vector((uint8_t)n), vectors[n])
                << "sequence " << sequence << ", vector " << n;
        EXPECT_LT(m->video.cursor, pc98::TEXT_ATTRIBUTES / 2) << sequence;
        EXPECT_EQ(m->video.text_rows, m->display.lines == 480 ? 30 : 25) << sequence;
        if (m->run() == Machine::Run::Failed) {
            EXPECT_NE(m->error()[0], 0) << sequence;
        }
    }
}

}  // namespace
