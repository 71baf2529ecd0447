#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc98 {

bool OutputFile::open(const char* path, char* error, size_t error_size)
{
    discard();
    failed_ = false;
    errno_ = 0;
    std::snprintf(path_, sizeof path_, "%s", path);
    struct stat st;
    const bool exists = stat(path, &st) == 0;
    direct_ = exists && !S_ISREG(st.st_mode);
    // A link to a file: the file it names is replaced, beside itself, and the link stays.
    struct stat link;
    char target[PATH_MAX];
    if (exists && !direct_ && lstat(path, &link) == 0 && S_ISLNK(link.st_mode) &&
        realpath(path, target))
        std::snprintf(path_, sizeof path_, "%s", target);
    path = path_;
    if (direct_) {
        f_ = std::fopen(path, "wb");
    } else {
        const char* slash = std::strrchr(path, '/');
        const int dir_len = slash ? (int)(slash - path + 1) : 0;
        const int n = std::snprintf(temp_, sizeof temp_, "%.*s.%s.XXXXXX", dir_len, path,
                                    slash ? slash + 1 : path);
        errno = ENAMETOOLONG;
        const int fd = n > 0 && (size_t)n < sizeof temp_ ? mkstemp(temp_) : -1;
        if (fd >= 0) {
            // mkstemp makes it 0600; a file the runner creates is as open as umask allows.
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(fd, 0666 & ~mask);
            f_ = fdopen(fd, "wb");
            if (!f_) {
                const int e = errno;
                close(fd);
                unlink(temp_);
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
    temp_[0] = 0;
    return !failed_;
}

void OutputFile::discard()
{
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (temp_[0]) unlink(temp_);
    temp_[0] = 0;
}

bool check_stdout(const char* tool)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool,
                 std::strerror(errno ? errno : EIO));
    return false;
}

}  // namespace pc98
