// DOS's console on the text layer: each byte written to the console goes
// into text video memory at the cursor, as DOS's console driver puts it
// there: Shift-JIS pairs as one full-width character in two cells, the
// control characters, scrolling, and the escape sequences DOS always reads.
#include "machine.h"
#include "shift_jis.h"

namespace pc98 {

namespace {

// Shift-JIS to the cell code of a full-width character: (JIS2 << 8) |
// (JIS1 - 20h).
uint16_t full_width_code(uint8_t lead, uint8_t trail)
{
    uint8_t j1 = (uint8_t)(((lead - (lead >= 0xE0 ? 0xB0 : 0x70)) << 1) - 1);
    uint8_t j2 = trail;
    if (trail >= 0x9F) {
        j1++;
        j2 = (uint8_t)(trail - 0x7E);
    } else {
        j2 = (uint8_t)(trail - (trail >= 0x80 ? 0x20 : 0x1F));
    }
    return (uint16_t)(j2 << 8 | (uint8_t)(j1 - 0x20));
}

// The attribute a list of ESC[...m parameters makes from `a`: 0 plain white,
// 4 underline, 5 blink, 7 reverse, 8 secret, 30-37 the colour, 40-47 the
// colour reversed. ANSI's colour number has red in bit 0 and green in bit 1;
// the attribute holds G, R and B in bits 7, 6 and 5.
uint8_t with_colour(uint8_t a, int n)
{
    const uint8_t grb = (uint8_t)((n & 2) << 6 | (n & 1) << 6 | (n & 4) << 3);
    return (uint8_t)((a & 0x1F) | grb);
}

}  // namespace

// The console's rows: the text layer's, less the function-key row when shown.
static int console_rows(const VideoState& v)
{
    return v.text_rows - (v.function_row_shown ? 1 : 0);
}

static void put_cell(VideoState& v, int cell, uint16_t code, uint8_t attribute)
{
    v.text[cell * 2] = (uint8_t)code;
    v.text[cell * 2 + 1] = (uint8_t)(code >> 8);
    v.text[TEXT_ATTRIBUTES + cell * 2] = attribute;
}

static void clear_cells(VideoState& v, int from, int to)
{
    for (int c = from; c < to; c++) put_cell(v, c, ' ', ATTR_WHITE);
}

// The function-key row, when shown: the ten keys' fields reversed, unlabelled.
static void draw_function_row(VideoState& v)
{
    const int row = (v.text_rows - 1) * TEXT_COLUMNS;
    clear_cells(v, row, row + TEXT_COLUMNS);
    if (!v.function_row_shown) return;
    for (int k = 0; k < 10; k++)
        for (int i = 0; i < 6; i++)
            put_cell(v, row + 2 + k * 7 + (k >= 5 ? 4 : 0) + i, ' ', ATTR_WHITE | ATTR_REVERSE);
}

static void new_line(VideoState& v)
{
    const int rows = console_rows(v);
    int row = v.cursor / TEXT_COLUMNS + 1;
    if (row >= rows) {
        // Scroll the console's rows up by one.
        for (int c = 0; c < (rows - 1) * TEXT_COLUMNS; c++) {
            v.text[c * 2] = v.text[(c + TEXT_COLUMNS) * 2];
            v.text[c * 2 + 1] = v.text[(c + TEXT_COLUMNS) * 2 + 1];
            v.text[TEXT_ATTRIBUTES + c * 2] = v.text[TEXT_ATTRIBUTES + (c + TEXT_COLUMNS) * 2];
        }
        clear_cells(v, (rows - 1) * TEXT_COLUMNS, rows * TEXT_COLUMNS);
        row = rows - 1;
    }
    v.cursor = (uint16_t)(row * TEXT_COLUMNS + v.cursor % TEXT_COLUMNS);
}

static void put_char(VideoState& v, uint16_t code, int cells)
{
    if (v.cursor % TEXT_COLUMNS + cells >
        TEXT_COLUMNS) {  // a full-width character at the last column
        v.cursor = (uint16_t)(v.cursor - v.cursor % TEXT_COLUMNS);
        new_line(v);
    }
    for (int i = 0; i < cells; i++) put_cell(v, v.cursor + i, code, v.console_attribute);
    v.cursor = (uint16_t)(v.cursor + cells);
    if (v.cursor % TEXT_COLUMNS == 0) {
        v.cursor = (uint16_t)(v.cursor - TEXT_COLUMNS);
        new_line(v);
        v.cursor = (uint16_t)(v.cursor - v.cursor % TEXT_COLUMNS);
    }
}

// Numbers of an escape sequence's parameters, separated by ';'; `skip`
// bytes after ESC[ are not numbers ('>').
static int parameters(const VideoState& v, int skip, int* out, int most)
{
    int n = 0, value = -1;
    for (int i = 2 + skip; i + 1 < v.escape_length; i++) {
        const uint8_t b = v.escape[i];
        if (b >= '0' && b <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (b - '0');
            if (value > 999) value = 999;
        } else if (b == ';') {
            if (n < most) out[n++] = value;
            value = -1;
        }
    }
    if (n < most && (value >= 0 || n > 0)) out[n++] = value;
    return n;
}

static void set_cursor(VideoState& v, int row, int column)
{
    const int rows = console_rows(v);
    if (row < 0) row = 0;
    if (row >= rows) row = rows - 1;
    if (column < 0) column = 0;
    if (column >= TEXT_COLUMNS) column = TEXT_COLUMNS - 1;
    v.cursor = (uint16_t)(row * TEXT_COLUMNS + column);
}

// The sequence in v.escape is whole: do it.
static void run_escape(VideoState& v)
{
    const uint8_t* s = v.escape;
    const int len = v.escape_length;
    const int row = v.cursor / TEXT_COLUMNS, column = v.cursor % TEXT_COLUMNS;
    if (s[1] == '*') {
        clear_cells(v, 0, console_rows(v) * TEXT_COLUMNS);
        v.cursor = 0;
        return;
    }
    if (s[1] == '=') {
        set_cursor(v, s[2] - 0x20, s[3] - 0x20);
        return;
    }
    const uint8_t final = s[len - 1];
    int p[8];
    if (s[2] == '>') {
        const int n = parameters(v, 1, p, 8);
        const bool set = final == 'h';
        if (n && p[0] == 1) {
            v.function_row_shown = !set;
            draw_function_row(v);
            if (v.cursor / TEXT_COLUMNS >= console_rows(v))
                set_cursor(v, console_rows(v) - 1, column);
        } else if (n && p[0] == 5) {
            v.cursor_shown = !set;
        }
        return;
    }
    const int n = parameters(v, 0, p, 8);
    const int first = n && p[0] >= 0 ? p[0] : 0;
    const int count = first ? first : 1;
    switch (final) {
    case 'J':
        if (first == 2) {
            clear_cells(v, 0, console_rows(v) * TEXT_COLUMNS);
            v.cursor = 0;
        } else if (first == 0) {
            clear_cells(v, v.cursor, console_rows(v) * TEXT_COLUMNS);
        } else if (first == 1) {
            clear_cells(v, 0, v.cursor + 1);
        }
        break;
    case 'K':
        if (first == 0) clear_cells(v, v.cursor, (row + 1) * TEXT_COLUMNS);
        if (first == 1) clear_cells(v, row * TEXT_COLUMNS, v.cursor + 1);
        if (first == 2) clear_cells(v, row * TEXT_COLUMNS, (row + 1) * TEXT_COLUMNS);
        break;
    case 'H':
    case 'f':
        set_cursor(v, (n > 0 && p[0] > 0 ? p[0] : 1) - 1, (n > 1 && p[1] > 0 ? p[1] : 1) - 1);
        break;
    case 'A': set_cursor(v, row - count, column); break;
    case 'B': set_cursor(v, row + count, column); break;
    case 'C': set_cursor(v, row, column + count); break;
    case 'D': set_cursor(v, row, column - count); break;
    case 's': v.cursor_saved = v.cursor; break;
    case 'u': set_cursor(v, v.cursor_saved / TEXT_COLUMNS, v.cursor_saved % TEXT_COLUMNS); break;
    case 'm':
        if (!n) v.console_attribute = ATTR_WHITE;
        for (int i = 0; i < n; i++) {
            const int a = p[i] < 0 ? 0 : p[i];
            uint8_t& at = v.console_attribute;
            if (a == 0) at = ATTR_WHITE;
            if (a == 4) at |= ATTR_UNDERLINE;
            if (a == 5) at |= ATTR_BLINK;
            if (a == 7) at |= ATTR_REVERSE;
            if (a == 8) at &= (uint8_t)~ATTR_VISIBLE;
            if (a >= 30 && a <= 37) at = with_colour(at, a - 30);
            if (a >= 40 && a <= 47) at = (uint8_t)(with_colour(at, a - 40) | ATTR_REVERSE);
        }
        break;
    default: break;  // DOS ignores what it does not know
    }
}

void Machine::console_text(uint8_t b)
{
    VideoState& v = video;
    // The CRT BIOS may have put the cursor anywhere in text memory (int 18h
    // AH=13h), or a mode switch taken rows away: DOS writes within its rows.
    if (v.cursor >= console_rows(v) * TEXT_COLUMNS)
        set_cursor(v, console_rows(v) - 1, v.cursor % TEXT_COLUMNS);
    if (v.escape_length) {
        if (v.escape_length < ESCAPE_MAX) v.escape[v.escape_length++] = b;
        const bool csi = v.escape[1] == '[';
        const bool whole =
            v.escape_length >= 2 &&
            ((!csi && v.escape[1] != '=') || (v.escape[1] == '=' && v.escape_length == 4) ||
             (csi && v.escape_length > 2 && b >= 0x40 && b <= 0x7E));
        if (v.escape_length == 2 && v.escape[1] != '[' && v.escape[1] != '=' &&
            v.escape[1] != '*') {
            v.escape_length = 0;  // not a sequence DOS reads: dropped
            return;
        }
        if (whole || v.escape_length == ESCAPE_MAX) {
            if (whole) run_escape(v);
            v.escape_length = 0;
        }
        return;
    }
    if (v.lead_byte) {
        const uint8_t lead = v.lead_byte;
        v.lead_byte = 0;
        if (b >= 0x40 && b <= 0xFC && b != 0x7F) {
            put_char(v, full_width_code(lead, b), 2);
            return;
        }
        put_char(v, lead, 1);  // not a pair: the lead byte alone
    }
    if (is_lead_byte(b)) {
        v.lead_byte = b;
        return;
    }
    switch (b) {
    case 0x1B:
        v.escape[0] = b;
        v.escape_length = 1;
        break;
    case '\r': v.cursor = (uint16_t)(v.cursor - v.cursor % TEXT_COLUMNS); break;
    case '\n': new_line(v); break;
    case 0x08:
        if (v.cursor % TEXT_COLUMNS) v.cursor--;
        break;
    case 0x07: break;  // the bell
    case '\t':
        do put_char(v, ' ', 1);
        while (v.cursor % 8);
        break;
    default: put_char(v, b, 1);
    }
}

}  // namespace pc98
