// The keys: the PC-98 keyboard's scan codes, the keys typed ahead and the
// script typed in turn, and int 18h's keyboard functions.
#include "services.h"

#include "text.h"

namespace pc98 {

namespace {

// The characters of the main keys by scan code, unshifted and shifted (0:
// none), as the PC-98 keyboard (JIS layout) has them.
const char MAIN_KEYS[][2] = {
    {0x1B, 0},   {'1', '!'}, {'2', '"'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '&'},
    {'7', '\''}, {'8', '('}, {'9', ')'}, {'0', 0},   {'-', '='}, {'^', '~'}, {'\\', '|'},
    {0x08, 0},   {0x09, 0},  {'q', 'Q'}, {'w', 'W'}, {'e', 'E'}, {'r', 'R'}, {'t', 'T'},
    {'y', 'Y'},  {'u', 'U'}, {'i', 'I'}, {'o', 'O'}, {'p', 'P'}, {'@', '`'}, {'[', '{'},
    {0x0D, 0},   {'a', 'A'}, {'s', 'S'}, {'d', 'D'}, {'f', 'F'}, {'g', 'G'}, {'h', 'H'},
    {'j', 'J'},  {'k', 'K'}, {'l', 'L'}, {';', '+'}, {':', '*'}, {']', '}'}, {'z', 'Z'},
    {'x', 'X'},  {'c', 'C'}, {'v', 'V'}, {'b', 'B'}, {'n', 'N'}, {'m', 'M'}, {',', '<'},
    {'.', '>'},  {'/', '?'}, {'_', 0},   {' ', 0},
};
const uint8_t SCAN_DEL = 0x39;

int scan_of(uint8_t c)
{
    for (int s = 0; s < (int)(sizeof MAIN_KEYS / sizeof MAIN_KEYS[0]); s++)
        if ((uint8_t)MAIN_KEYS[s][0] == c || (MAIN_KEYS[s][1] && (uint8_t)MAIN_KEYS[s][1] == c))
            return s;
    return -1;
}

}  // namespace

uint16_t key_for(uint16_t k)
{
    if (k > 0xFF) return k;
    const uint8_t c = (uint8_t)k;
    int scan = scan_of(c);
    if (scan < 0 && c < 0x20) scan = scan_of((uint8_t)(c | 0x40));  // CTRL with the key
    if (c == 0x7F) scan = SCAN_DEL;
    return (uint16_t)((scan < 0 ? 0 : scan) << 8 | c);  // a byte with no key: scan code 00h
}

bool Machine::type_key(uint16_t k)
{
    MachineState& s = st();
    k = key_for(k);
    if (k == KEY_BREAK) {
        s.break_typed = true;
        return true;
    }
    if (s.keys_waiting >= KEY_BUFFER) return false;
    s.key_buffer[(s.key_head + s.keys_waiting++) % KEY_BUFFER] = k;
    return true;
}

bool Services::next_key(Machine& m, bool take, uint16_t& key)
{
    MachineState& s = st(m);
    const MachineConfig& c = config(m);
    if (s.break_typed) {
        key = KEY_BREAK;
        if (take) s.break_typed = false;
    } else if (s.script_next < c.key_count) {  // the script's keys come first, each as it is read
        key = c.keys[s.script_next];
        if (take) s.script_next++;
    } else if (s.keys_waiting) {
        key = s.key_buffer[s.key_head];
        if (take) {
            s.key_head = (uint8_t)((s.key_head + 1) % KEY_BUFFER);
            s.keys_waiting--;
        }
    } else {
        if (s.keys_missed != ~(uint32_t)0) s.keys_missed++;
        return false;
    }
    if (take) {
        s.keys_read++;
        s.keys_missed = 0;
    }
    return true;
}

bool Services::wait_key(Machine& m, const char* call, uint16_t& key)
{
    for (const KeyWaitCallback& c : config(m).on_key_wait)
        if (c.fn) c.fn(c.ctx, m);
    if (next_key(m, true, key)) return true;
    char what[120] = "";
    append(what, sizeof what, call);
    append(what, sizeof what, " waits for a key, and no key is left (--key, --keys)");
    m.fail(what);
    return false;
}

void Services::bios_key_read(Machine& m, Regs& r)
{
    uint16_t key;
    if (wait_key(m, "int 18h AH=00h", key)) r.ax = key;
}

// 01h, 05h: whether a key waits (BH), and which (AX), taken or left.
static void key_waiting(Machine& m, Regs& r, bool take)
{
    uint16_t key;
    const bool waiting = Services::next_key(m, take, key);
    r.bx = (uint16_t)((r.bx & 0x00FF) | (waiting ? 0x0100 : 0));
    if (waiting) r.ax = key;
}

void Services::bios_key_sense(Machine& m, Regs& r) { key_waiting(m, r, false); }
void Services::bios_key_take(Machine& m, Regs& r) { key_waiting(m, r, true); }

// No shift key is held: the keys come with their characters already.
void Services::bios_shift(Machine&, Regs& r) { r.ax &= 0xFF00; }

}  // namespace pc98
