#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellmar {

std::string InOutErrorText(int err) {
    if (err == ENOSPC || err == EDQUOT) return "Disk full";
    return std::strerror(err);
}

namespace {

[[noreturn]] void ThrowErrno(int err) { throw EInOutError(InOutErrorText(err)); }

// Closes and removes the temporary file unless the write went through.
struct TempFile {
    int fd = -1;
    std::string name;
    bool keep = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && !name.empty()) ::unlink(name.c_str());
    }
};

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    if (path.empty()) return false;
    // Write through a symbolic link to the file it names, not over the link.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0)) return false;

    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return false;

    static std::atomic<unsigned> counter{0};
    TempFile tmp;
    for (int attempt = 0; attempt < 100 && tmp.fd < 0; ++attempt) {
        std::string name = (slash == std::string::npos ? std::string() : dir) + "." + base + ".tmp" +
                           std::to_string(::getpid()) + "-" + std::to_string(counter++);
        tmp.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (tmp.fd >= 0) tmp.name = name;
        else if (errno != EEXIST) return false;
    }
    if (tmp.fd < 0) return false;
    if (exists) ::fchmod(tmp.fd, st.st_mode & 07777);  // keep the replaced file's permissions

    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(tmp.fd, p, left < (size_t{1} << 30) ? left : (size_t{1} << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) ThrowErrno(ENOSPC);
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(tmp.fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
    int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0) ThrowErrno(errno);
    if (::rename(tmp.name.c_str(), target.c_str()) != 0) ThrowErrno(errno);
    tmp.keep = true;
    return true;
}

}  // namespace pellmar
