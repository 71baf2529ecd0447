// The program's drive on the host: a folder (--dir) served to the machine
// as its DOS drive (sim/machine/dos_drive.h), with no way out of it.
//
// A DOS name reaches a host entry of that name, upper-case or not, when the
// host name is a valid 8.3 name of ASCII characters (others are not seen);
// a file the program creates takes its DOS name, upper case. Every path is
// resolved from the folder at the moment of the call with openat2 and
// RESOLVE_BENEATH: `..`, an absolute link, or any link leading out of the
// folder (one made after the run started included) is refused, never
// followed. Only files inside the folder are ever opened, read, written,
// looked at or removed; time stamps are read and written as UTC, so that a
// run does not depend on the host's time zone.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "../machine/dos_drive.h"

namespace pc98 {

class DosDir final : public DosDrive {
public:
    DosDir() = default;
    ~DosDir();
    DosDir(const DosDir&) = delete;
    DosDir& operator=(const DosDir&) = delete;

    // The folder as the drive's root; false with `error` set.
    bool open(const std::string& folder, std::string& error);

    uint16_t open(const char* path, DosAccess access, int32_t& file) override;
    uint16_t create(const char* path, uint8_t attr, int32_t& file) override;
    void close(int32_t file, const DosStamp* written) override;
    void date(int32_t file, const DosStamp& when) override;
    uint16_t read(int32_t file, uint32_t pos, uint8_t* to, uint16_t n, uint16_t& got) override;
    uint16_t write(int32_t file, uint32_t pos, const uint8_t* from, uint16_t n,
                   uint16_t& wrote) override;
    uint16_t resize(int32_t file, uint32_t size) override;
    uint16_t size(int32_t file, uint32_t& size) override;
    uint16_t remove(const char* path) override;
    uint16_t attributes(const char* path, uint8_t& attr) override;
    uint16_t set_attributes(const char* path, uint8_t attr) override;
    uint16_t entry(const char* dir, uint16_t index, DosEntry& e) override;

    // The DOS name of a host name ("hello.txt" -> "HELLO.TXT"), or "" when
    // DOS cannot name it.
    static std::string dos_name(const std::string& host_name);

private:
    struct Entry {
        std::string dos, host;
    };
    struct Open {
        int fd = -1;
        bool read_only_at_close = false;
    };
    // The host path (from the root, '/'-separated, "." for the root) of a
    // canonical DOS path; DOS_OK, DOS_PATH_NOT_FOUND or, for the last name
    // alone, DOS_FILE_NOT_FOUND (then `host` is its folder's path and
    // `missing` its DOS name).
    uint16_t resolve(const std::string& dos, std::string& host, std::string* missing = nullptr);
    // The entries of a host folder DOS can name, in order of their DOS
    // names; false when it is no folder inside the root.
    bool list(const std::string& host_dir, std::vector<Entry>& out);
    // openat2 from the root, beneath it; -1 with errno.
    int open_beneath(const std::string& host, int flags, unsigned mode = 0) const;
    // An existing plain file opened as `flags` say; anything else (a
    // device, a pipe, a folder) is only looked at, never opened, so that
    // opening it does nothing: -1 with EACCES.
    int open_plain(const std::string& host, int flags) const;
    int fd_of(int32_t file) const;
    // An open file kept under the lowest free file number.
    int32_t adopt(int fd, bool read_only_at_close);

    int root_ = -1;
    std::vector<Open> files_;  // by the machine's file number
    // The folders find-next goes on in, each listed when a search starts
    // there: as many as the machine's searches going on side by side.
    enum : size_t { LISTINGS_KEPT = 8 };
    struct Listing {
        std::string dir = "\x01";  // none: "" is the root
        std::vector<DosEntry> entries;
        uint64_t used = 0;
    };
    std::vector<Listing> listings_;
    uint64_t listings_used_ = 0;
};

}  // namespace pc98
