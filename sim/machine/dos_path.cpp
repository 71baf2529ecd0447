#include "dos_path.h"

#include "machine.h"
#include "shift_jis.h"

namespace pc98 {

namespace {

bool separator(uint8_t c) { return c == '\\' || c == '/'; }

// Characters DOS refuses in a name (the wildcards apart).
bool refused(uint8_t c)
{
    if (c < 0x20) return true;
    for (const char* s = " \"+,.:;<=>[]|\\/"; *s; s++)
        if (c == (uint8_t)*s) return true;
    return false;
}

const char* const DEVICES[] = {"CON",  "AUX",  "PRN",  "NUL",  "COM1", "COM2",
                               "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

bool is_device(const char* fcb)
{
    for (const char* d : DEVICES) {
        int i = 0;
        for (; i < 8 && d[i]; i++)
            if (fcb[i] != d[i]) break;
        if (!d[i] && (i == 8 || fcb[i] == ' ')) return true;
    }
    return false;
}

// One name of a path (`n` bytes) into the 11 bytes of `fcb`: each part cut
// to its length as DOS cuts it (a double-byte character that does not fit
// is left out whole). False for a name DOS does not take; `wild` tells of
// wildcards.
bool parse_name(const uint8_t* s, uint32_t n, char* fcb, bool& wild)
{
    wild = false;
    for (int i = 0; i < 11; i++) fcb[i] = ' ';
    int part = 0, at = 0;  // part 0: the name (8), 1: the extension (3)
    const int size[] = {8, 3};
    bool any = false;
    for (uint32_t i = 0; i < n; i++) {
        uint8_t c = s[i];
        if (c == '.') {
            if (part == 1 || !any) return false;
            part = 1;
            at = 0;
            continue;
        }
        char* field = fcb + (part ? 8 : 0);
        if (is_lead_byte(c) && i + 1 < n) {
            if (at + 2 <= size[part]) {
                field[at++] = (char)c;
                field[at++] = (char)s[i + 1];
            } else {
                at = size[part];
            }
            i++;
            any = true;
            continue;
        }
        if (c == '*') {
            for (; at < size[part]; at++) field[at] = '?';
            wild = true;
            any = true;
            continue;
        }
        if (c == '?') wild = true;
        if (c != '?' && refused(c)) return false;
        if (c >= 'a' && c <= 'z') c = (uint8_t)(c - 'a' + 'A');
        if (at < size[part]) field[at++] = (char)c;
        any = true;
    }
    return any;
}

// The canonical form of an 11-byte name: "NAME.EXT", no padding.
uint32_t unpad(const char* fcb, char* out)
{
    uint32_t n = 0;
    for (int i = 0; i < 8 && fcb[i] != ' '; i++) out[n++] = fcb[i];
    if (fcb[8] != ' ') {
        out[n++] = '.';
        for (int i = 8; i < 11 && fcb[i] != ' '; i++) out[n++] = fcb[i];
    }
    return n;
}

}  // namespace

uint16_t canonical_path(const char* path, char* out, char* fcb)
{
    const uint8_t* p = (const uint8_t*)path;
    uint32_t len = 0;
    while (p[len]) len++;
    if (len >= 2 && p[1] == ':') {
        if (p[0] != 'A' && p[0] != 'a') return DOS_PATH_NOT_FOUND;  // the one drive is A:
        p += 2;
        len -= 2;
    }
    uint32_t n = 0;  // of out
    out[0] = 0;
    uint32_t i = 0;
    if (i < len && separator(p[i])) i++;  // from the root, which is the current folder too
    for (;;) {
        const uint32_t begin = i;
        while (i < len && !separator(p[i])) i += is_lead_byte(p[i]) && i + 1 < len ? 2 : 1;
        const uint32_t size = i - begin;
        const bool last = i >= len;
        if (!size) return DOS_PATH_NOT_FOUND;  // an empty name: "A\\B", "A\", ""
        if (size == 1 && p[begin] == '.') {
            if (last && fcb) return DOS_PATH_NOT_FOUND;
        } else if (size == 2 && p[begin] == '.' && p[begin + 1] == '.') {
            if (!n) return DOS_PATH_NOT_FOUND;  // the root has no parent
            while (n && out[n - 1] != '\\') n--;
            if (n) n--;  // the separator before it
            out[n] = 0;
            if (last && fcb) return DOS_PATH_NOT_FOUND;
        } else {
            char name[11];
            bool wild;
            if (!parse_name(p + begin, size, name, wild)) return DOS_PATH_NOT_FOUND;
            if (last && fcb) {
                for (int k = 0; k < 11; k++) fcb[k] = name[k];
                return DOS_OK;
            }
            if (wild) return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
            if (last && is_device(name)) return DOS_DEVICE_NAME;
            char part[13];
            const uint32_t m = unpad(name, part);
            if (n + (n ? 1 : 0) + m + 1 > DOS_PATH_MAX) return DOS_PATH_NOT_FOUND;
            if (n) out[n++] = '\\';
            for (uint32_t k = 0; k < m; k++) out[n++] = part[k];
            out[n] = 0;
        }
        if (last) break;
        i++;  // the separator
    }
    return fcb ? DOS_PATH_NOT_FOUND : DOS_OK;
}

void fcb_name(const char* name, char* fcb)
{
    for (int i = 0; i < 11; i++) fcb[i] = ' ';
    int at = 0;
    for (; *name && *name != '.' && at < 8; name++) fcb[at++] = *name;
    while (*name && *name != '.') name++;
    if (*name == '.') name++;
    for (at = 8; *name && at < 11; name++) fcb[at++] = *name;
}

bool fcb_matches(const char* fcb_template, const char* name)
{
    char fcb[11];
    fcb_name(name, fcb);
    for (int i = 0; i < 11; i++)
        if (fcb_template[i] != '?' && fcb_template[i] != fcb[i]) return false;
    return true;
}

}  // namespace pc98
