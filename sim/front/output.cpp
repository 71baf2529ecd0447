#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "stop_signals.h"

namespace pc98 {

namespace {

// The temporary files being written, for remove_temporary_outputs(): each
// slot the name inside an OutputFile, set once the file exists and cleared
// once it is renamed or removed.
const char* volatile temporary_files[16];

void hold_temporary(const char* name)
{
    for (const char* volatile& slot : temporary_files)
        if (!slot) {
            slot = name;
            return;
        }
}

void forget_temporary(const char* name)
{
    for (const char* volatile& slot : temporary_files)
        if (slot == name) slot = nullptr;
}

// The file `path` names through any chain of symbolic links, whether it
// exists or not: each link's target read, relative to the link's own
// directory. False (errno ELOOP or ENAMETOOLONG) when it cannot be found.
bool follow_links(const char* path, char* out, size_t size)
{
    char at[4096];
    if ((size_t)std::snprintf(at, sizeof at, "%s", path) >= sizeof at) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (int links = 0; links < 40; links++) {
        struct stat st;
        char target[4096];
        const ssize_t len = lstat(at, &st) == 0 && S_ISLNK(st.st_mode)
                                ? readlink(at, target, sizeof target - 1)
                                : -1;
        if (len < 0) {
            if ((size_t)std::snprintf(out, size, "%s", at) < size) return true;
            errno = ENAMETOOLONG;
            return false;
        }
        target[len] = 0;
        const char* slash = std::strrchr(at, '/');
        const int dir_len = target[0] != '/' && slash ? (int)(slash - at + 1) : 0;
        char next[4096];
        if ((size_t)std::snprintf(next, sizeof next, "%.*s%s", dir_len, at, target) >=
            sizeof next) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(at, next, sizeof at);
    }
    errno = ELOOP;
    return false;
}

}  // namespace

void remove_temporary_outputs()
{
    for (const char* volatile& slot : temporary_files)
        if (const char* name = slot) unlink(name);
}

bool OutputFile::open(const char* path, char* error, size_t error_size)
{
    discard();
    failed_ = false;
    errno_ = 0;
    // Through symbolic links, the file they name is written, beside itself,
    // and the links stay; made where they point when it does not exist yet.
    if (!follow_links(path, path_, sizeof path_)) {
        std::snprintf(error, error_size, "cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    path = path_;
    struct stat st;
    direct_ = stat(path, &st) == 0 && !S_ISREG(st.st_mode);
    if (direct_) {
        f_ = std::fopen(path, "wb");
    } else {
        const char* slash = std::strrchr(path, '/');
        const int dir_len = slash ? (int)(slash - path + 1) : 0;
        // As long as the directory takes: the destination's own name may be.
        char dir[4096];
        std::snprintf(dir, sizeof dir, "%.*s", dir_len, dir_len ? path : ".");
        long name_max = pathconf(dir, _PC_NAME_MAX);
        if (name_max <= 0 || name_max > NAME_MAX) name_max = NAME_MAX;
        const int keep = (int)name_max - 8;  // '.', the name, '.XXXXXX'
        const int n = std::snprintf(temp_, sizeof temp_, "%.*s.%.*s.XXXXXX", dir_len, path, keep,
                                    slash ? slash + 1 : path);
        errno = ENAMETOOLONG;
        const StopGuard made_and_known;
        const int fd = n > 0 && (size_t)n < sizeof temp_ ? mkstemp(temp_) : -1;
        if (fd >= 0) {
            hold_temporary(temp_);
            // mkstemp makes it 0600; a file the runner creates is as open as umask allows.
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(fd, 0666 & ~mask);
            f_ = fdopen(fd, "wb");
            if (!f_) {
                const int e = errno;
                close(fd);
                discard();
                errno = e;
            }
        }
        if (!f_) temp_[0] = 0;
    }
    if (!f_) {
        std::snprintf(error, error_size, "cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    return true;
}

void OutputFile::fail_with(int e)
{
    if (!failed_) errno_ = e ? e : EIO;
    failed_ = true;
}

bool OutputFile::write(const void* p, size_t n)
{
    if (!f_ || failed_) return false;
    if (std::fwrite(p, 1, n, f_) != n) fail_with(errno);
    return !failed_;
}

bool OutputFile::commit(char* error, size_t error_size)
{
    if (!f_) {
        std::snprintf(error, error_size, "cannot write %s: not open", path_);
        return false;
    }
    if (std::fflush(f_) != 0 || std::ferror(f_)) fail_with(errno);
    if (!failed_ && !direct_ && fsync(fileno(f_)) != 0) fail_with(errno);
    if (std::fclose(f_) != 0) fail_with(errno);
    f_ = nullptr;
    if (!failed_ && !direct_ && std::rename(temp_, path_) != 0) fail_with(errno);
    if (failed_) {
        if (temp_[0]) unlink(temp_);
        std::snprintf(error, error_size, "cannot write %s: %s", path_, std::strerror(errno_));
    }
    forget_temporary(temp_);
    temp_[0] = 0;
    return !failed_;
}

void OutputFile::discard()
{
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (temp_[0]) unlink(temp_);
    forget_temporary(temp_);
    temp_[0] = 0;
}

namespace {
int stdout_error = 0;
}  // namespace

void stdout_write_failed(int error)
{
    if (!stdout_error) stdout_error = error;
}

bool check_stdout(const char* tool)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    if (errno) stdout_write_failed(errno);
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool,
                 std::strerror(stdout_error ? stdout_error : EIO));
    return false;
}

}  // namespace pc98
