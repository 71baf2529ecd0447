// The program's console output as the runner shows it, byte by byte as the
// program writes it: raw, or decoded from Shift-JIS to UTF-8 for a UTF-8
// terminal (a lead byte waits for the byte after it; a byte that does not
// decode goes out as it is).
#pragma once

#include <stdint.h>

#include <cstdio>

namespace pc98 {

class ConsoleStream {
public:
    ConsoleStream(std::FILE* out, bool decode);
    ~ConsoleStream();
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

    void put(uint8_t b);
    // Writes out a lead byte still waiting, and flushes.
    void finish();

    uint64_t count() const { return count_; }  // bytes the program wrote
    bool ends_line() const { return last_ == '\n'; }

private:
    void convert();

    std::FILE* out_;
    void* cd_ = nullptr;  // the iconv descriptor, when decoding
    uint8_t pending_[2];
    int pending_count_ = 0;
    uint64_t count_ = 0;
    uint8_t last_ = 0;
    bool failed_ = false;  // a write failed
};

// Whether the terminal's character set (LC_CTYPE from the environment) is UTF-8.
bool terminal_is_utf8();

}  // namespace pc98
