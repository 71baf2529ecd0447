// An output file written whole or not at all: the bytes go to a temporary
// file beside the destination, renamed into place when every write and the
// close succeeded, removed otherwise, so that a full disk leaves no truncated
// file and an existing one as it was. A destination that is not a regular
// file (/dev/stdout, a pipe, /dev/full) is written directly.
#pragma once

#include <stddef.h>

#include <cstdio>

namespace pc98 {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with a message in `error` when nothing can be created.
    bool open(const char* path, char* error, size_t error_size);
    std::FILE* file() const { return f_; }
    // Writes n bytes; false (and the file failed) when they are not all written.
    bool write(const void* p, size_t n);
    bool failed() const { return failed_; }
    // Flushes, syncs and closes the file and renames it into place. False with
    // a message in `error` when any write, the close or the rename failed; the
    // temporary file is gone either way.
    bool commit(char* error, size_t error_size);
    // Removes the temporary file, written or not.
    void discard();

private:
    void fail_with(int e);

    std::FILE* f_ = nullptr;
    bool direct_ = false;  // the destination itself, not a temporary file
    bool failed_ = false;
    int errno_ = 0;  // of the first failed write
    char path_[4096] = "";
    char temp_[4096] = "";
};

// Removes the temporary file of every OutputFile still being written, for a
// run stopped before its outputs are in place (the old files stay as they
// were). Safe in a signal handler: it only unlinks.
void remove_temporary_outputs();

// Tells check_stdout why a write to standard output failed as it went (the
// first reason told is kept): the flush at the end no longer knows.
void stdout_write_failed(int error);

// Flushes standard output and checks every write to it. False with a message
// on stderr (prefixed by `tool`) when any failed.
bool check_stdout(const char* tool);

}  // namespace pc98
