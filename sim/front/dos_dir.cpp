#include "dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace pc98 {

namespace {

std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= path.size()) {
        const size_t end = std::min(path.find('\\', begin), path.size());
        parts.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

std::string join(const std::string& folder, const std::string& name)
{
    return folder == "." ? name : folder + "/" + name;
}

// What the program gets for a host error: the path leads out of the folder
// (EXDEV, a link), or is refused, or is not there.
uint16_t dos_error(int e)
{
    switch (e) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_FILES;
    default: return DOS_ACCESS_DENIED;  // EXDEV, ELOOP, EACCES, EPERM, EISDIR, EROFS, ...
    }
}

DosStamp stamp_of(time_t t)
{
    struct tm tm {};
    gmtime_r(&t, &tm);
    if (tm.tm_year < 80) return DosStamp{(0 << 9) | (1 << 5) | 1, 0};  // before 1980: its start
    if (tm.tm_year > 207) tm.tm_year = 207;
    return DosStamp{(uint16_t)((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday),
                    (uint16_t)(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2)};
}

time_t time_of(const DosStamp& s)
{
    struct tm tm {};
    tm.tm_year = (s.date >> 9) + 80;
    tm.tm_mon = ((s.date >> 5) & 15) - 1;
    tm.tm_mday = s.date & 31;
    tm.tm_hour = s.time >> 11;
    tm.tm_min = (s.time >> 5) & 63;
    tm.tm_sec = (s.time & 31) * 2;
    return timegm(&tm);
}

// Whether fd is a regular file (not a folder, a device or a pipe), and, to
// be written, not read-only: the mode's write bits are DOS's attribute,
// whoever runs the program (root included).
bool regular(int fd, bool to_write)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!to_write || (st.st_mode & 0222));
}

uint8_t attr_of(const struct stat& st)
{
    if (S_ISDIR(st.st_mode)) return ATTR_DIRECTORY;
    return (uint8_t)(ATTR_ARCHIVE | ((st.st_mode & 0222) ? 0 : ATTR_READ_ONLY));
}

}  // namespace

DosDir::~DosDir()
{
    for (const Open& f : files_)
        if (f.fd >= 0) ::close(f.fd);
    if (root_ >= 0) ::close(root_);
}

bool DosDir::open(const std::string& folder, std::string& error)
{
    root_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0) {
        error = "--dir " + folder + ": " + std::strerror(errno);
        return false;
    }
    const int probe = open_beneath(".", O_PATH | O_DIRECTORY);
    if (probe < 0) {
        error = "--dir " + folder + ": " +
                (errno == ENOSYS ? std::string("the folder needs openat2 (Linux 5.6 or later) to be"
                                               " kept apart from the rest of the host")
                                 : std::string(std::strerror(errno)));
        return false;
    }
    ::close(probe);
    return true;
}

std::string DosDir::dos_name(const std::string& host)
{
    if (host == "." || host == "..") return "";
    std::string out;
    size_t dot = std::string::npos;
    for (size_t i = 0; i < host.size(); i++) {
        unsigned char c = (unsigned char)host[i];
        if (c == '.') {
            if (dot != std::string::npos || i == 0 || i > 8) return "";
            dot = i;
        } else if (c <= 0x20 || c >= 0x7F || std::strchr("\"*+,/:;<=>?[\\]|", c)) {
            return "";
        }
        out += (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    const size_t name = dot == std::string::npos ? host.size() : dot;
    const size_t ext = dot == std::string::npos ? 0 : host.size() - dot - 1;
    if (!name || name > 8 || ext > 3 || (dot != std::string::npos && !ext)) return "";
    return out;
}

int DosDir::open_beneath(const std::string& host, int flags, unsigned mode) const
{
    struct open_how how {};
    how.flags = (uint64_t)(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return (int)syscall(SYS_openat2, root_, host.c_str(), &how, sizeof how);
}

int DosDir::open_plain(const std::string& host, int flags) const
{
    const int probe = open_beneath(host, O_PATH);
    if (probe < 0) return -1;
    struct stat st {};
    const bool plain = fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
    ::close(probe);
    if (!plain) {
        errno = EACCES;
        return -1;
    }
    return open_beneath(host, flags | O_NONBLOCK | O_NOCTTY);
}

bool DosDir::list(const std::string& host_dir, std::vector<Entry>& out)
{
    out.clear();
    const int fd = open_beneath(host_dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = readdir(d)) {
        // A link out of the folder is named too: what goes through it is refused.
        const std::string dos = dos_name(e->d_name);
        if (!dos.empty()) out.push_back(Entry{dos, e->d_name});
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.dos != b.dos ? a.dos < b.dos : a.host < b.host;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Entry& a, const Entry& b) { return a.dos == b.dos; }),
              out.end());
    return true;
}

uint16_t DosDir::resolve(const std::string& dos, std::string& host, std::string* missing)
{
    host = ".";
    if (dos.empty()) return DOS_OK;
    const std::vector<std::string> parts = split(dos);
    std::vector<Entry> entries;
    for (size_t i = 0; i < parts.size(); i++) {
        const bool last = i + 1 == parts.size();
        if (!list(host, entries)) return DOS_PATH_NOT_FOUND;
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.dos == parts[i]; });
        if (found == entries.end()) {
            if (!last) return DOS_PATH_NOT_FOUND;
            if (missing) *missing = parts[i];
            return DOS_FILE_NOT_FOUND;
        }
        host = join(host, found->host);
    }
    return DOS_OK;
}

int DosDir::fd_of(int32_t file) const
{
    return file >= 0 && (size_t)file < files_.size() ? files_[(size_t)file].fd : -1;
}

int32_t DosDir::adopt(int fd, bool read_only_at_close)
{
    size_t i = 0;
    while (i < files_.size() && files_[i].fd >= 0) i++;
    if (i == files_.size()) files_.push_back(Open{});
    files_[i] = Open{fd, read_only_at_close};
    return (int32_t)i;
}

uint16_t DosDir::open(const char* path, DosAccess access, int32_t& file)
{
    std::string host;
    if (const uint16_t e = resolve(path, host)) return e;
    const int flags = access == DosAccess::Read    ? O_RDONLY
                      : access == DosAccess::Write ? O_WRONLY
                                                   : O_RDWR;
    const int fd = open_plain(host, flags);
    if (fd < 0) return dos_error(errno);
    if (!regular(fd, access != DosAccess::Read)) {
        ::close(fd);
        return DOS_ACCESS_DENIED;
    }
    file = adopt(fd, false);
    return DOS_OK;
}

uint16_t DosDir::create(const char* path, uint8_t attr, int32_t& file)
{
    std::string host, missing;
    const uint16_t e = resolve(path, host, &missing);
    int fd;
    bool existed = e == DOS_OK;
    if (existed) {
        fd = open_plain(host, O_RDWR);  // emptied once it may be
    } else if (e == DOS_FILE_NOT_FOUND && !missing.empty()) {
        if (dos_name(missing) != missing)
            return DOS_ACCESS_DENIED;  // not a host name DOS finds again
        fd = open_beneath(join(host, missing), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    } else {
        return e;
    }
    if (fd < 0) return dos_error(errno);
    if (!regular(fd, true) || (existed && ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return DOS_ACCESS_DENIED;
    }
    file = adopt(fd, (attr & ATTR_READ_ONLY) != 0);
    return DOS_OK;
}

void DosDir::close(int32_t file, const DosStamp* written)
{
    const int fd = fd_of(file);
    if (fd < 0) return;
    Open& f = files_[(size_t)file];
    if (written) date(file, *written);
    struct stat st {};
    if (f.read_only_at_close && fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~0222u & 07777u);
    ::close(fd);
    f = Open{};
}

void DosDir::date(int32_t file, const DosStamp& when)
{
    const int fd = fd_of(file);
    const struct timespec times[2] = {{time_of(when), 0}, {time_of(when), 0}};
    if (fd >= 0) futimens(fd, times);
}

uint16_t DosDir::read(int32_t file, uint32_t pos, uint8_t* to, uint16_t n, uint16_t& got)
{
    got = 0;
    const int fd = fd_of(file);
    if (fd < 0) return DOS_INVALID_HANDLE;
    while (got < n) {
        const ssize_t r = pread(fd, to + got, n - got, (off_t)pos + got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return DOS_ACCESS_DENIED;
        if (r == 0) break;
        got = (uint16_t)(got + r);
    }
    return DOS_OK;
}

uint16_t DosDir::write(int32_t file, uint32_t pos, const uint8_t* from, uint16_t n, uint16_t& wrote)
{
    wrote = 0;
    const int fd = fd_of(file);
    if (fd < 0) return DOS_INVALID_HANDLE;
    while (wrote < n) {
        const ssize_t w = pwrite(fd, from + wrote, n - wrote, (off_t)pos + wrote);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == ENOSPC || errno == EFBIG)) break;  // DOS: fewer bytes, no error
        if (w < 0) return DOS_ACCESS_DENIED;
        wrote = (uint16_t)(wrote + w);
    }
    return DOS_OK;
}

uint16_t DosDir::resize(int32_t file, uint32_t size)
{
    const int fd = fd_of(file);
    if (fd < 0) return DOS_INVALID_HANDLE;
    return ftruncate(fd, (off_t)size) == 0 ? (uint16_t)DOS_OK : (uint16_t)DOS_ACCESS_DENIED;
}

uint16_t DosDir::size(int32_t file, uint32_t& size)
{
    const int fd = fd_of(file);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return DOS_INVALID_HANDLE;
    size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)st.st_size;
    return DOS_OK;
}

uint16_t DosDir::remove(const char* path)
{
    std::string host;
    if (const uint16_t e = resolve(path, host)) return e;
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash);
    const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
    const int dir = open_beneath(folder, O_RDONLY | O_DIRECTORY);
    if (dir < 0) return DOS_PATH_NOT_FOUND;
    struct stat st {};
    uint16_t e = DOS_OK;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        e = dos_error(errno);
    } else if (S_ISLNK(st.st_mode)) {
        // DOS sees what a link leads to inside the folder, as the other calls
        // do: one leading out of it, or to nothing, is refused, one to a
        // folder is a folder. Only the link itself is ever removed.
        const int target = open_beneath(host, O_PATH);
        if (target < 0 || fstat(target, &st) != 0)
            e = target < 0 ? dos_error(errno) : (uint16_t)DOS_ACCESS_DENIED;
        if (target >= 0) ::close(target);
    }
    if (!e && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & 0222))))
        e = DOS_ACCESS_DENIED;  // a folder, a read-only file
    else if (!e && unlinkat(dir, name.c_str(), 0) != 0)
        e = dos_error(errno);
    ::close(dir);
    return e;
}

uint16_t DosDir::attributes(const char* path, uint8_t& attr)
{
    std::string host;
    if (const uint16_t e = resolve(path, host)) return e;
    const int fd = open_beneath(host, O_PATH);
    if (fd < 0) return dos_error(errno);
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return DOS_ACCESS_DENIED;
    attr = attr_of(st);
    return DOS_OK;
}

uint16_t DosDir::set_attributes(const char* path, uint8_t attr)
{
    std::string host;
    if (const uint16_t e = resolve(path, host)) return e;
    const int fd = open_plain(host, O_RDONLY);
    if (fd < 0) return dos_error(errno);
    struct stat st {};
    uint16_t e = DOS_OK;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        e = DOS_ACCESS_DENIED;
    else if (fchmod(fd,
                    (attr & ATTR_READ_ONLY) ? st.st_mode & 07555u : (st.st_mode | 0200u) & 07777u))
        e = dos_error(errno);
    ::close(fd);
    return e;
}

uint16_t DosDir::entry(const char* dir, uint16_t index, DosEntry& e)
{
    // The folder's listing, made anew where a search starts (index 0) and
    // kept for its find-nexts: searches going on side by side in other
    // folders each keep theirs, so that none lists its folder at every step.
    Listing* l = nullptr;
    for (Listing& k : listings_)
        if (k.dir == dir) l = &k;
    if (!l || index == 0) {
        if (!l) {
            if (listings_.size() < LISTINGS_KEPT) listings_.emplace_back();
            l = &listings_.front();  // the one used longest ago
            for (Listing& k : listings_)
                if (k.used < l->used) l = &k;
        }
        l->dir = "\x01";  // none, until listed
        l->entries.clear();
        std::string host;
        std::vector<Entry> entries;
        if (resolve(dir, host) || !list(host, entries)) return DOS_PATH_NOT_FOUND;
        auto add = [&](const std::string& dos, const std::string& at) {
            const int fd = open_beneath(at, O_PATH);
            struct stat st {};
            const bool ok = fd >= 0 && fstat(fd, &st) == 0;
            if (fd >= 0) ::close(fd);
            if (!ok) return;
            DosEntry d{};
            std::snprintf(d.name, sizeof d.name, "%s", dos.c_str());
            d.attr = attr_of(st);
            d.stamp = stamp_of(st.st_mtime);
            d.size = S_ISDIR(st.st_mode)       ? 0
                     : st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                               : (uint32_t)st.st_size;
            l->entries.push_back(d);
        };
        if (*dir) {  // a folder below the root: itself and its parent first
            add(".", host);
            const size_t slash = host.rfind('/');
            add("..", slash == std::string::npos ? "." : host.substr(0, slash));
        }
        for (const Entry& en : entries) add(en.dos, join(host, en.host));
        l->dir = dir;
    }
    l->used = ++listings_used_;
    if (index >= l->entries.size()) return DOS_NO_MORE_FILES;
    e = l->entries[index];
    return DOS_OK;
}

}  // namespace pc98
