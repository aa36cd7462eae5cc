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
    // A full disk, a full quota and a file size limit all mean no room left.
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) return "Disk full";
    return std::strerror(err);
}

namespace {

[[noreturn]] void ThrowErrno(int err) { throw EInOutError(InOutErrorText(err)); }

}  // namespace

TAtomicFile::~TAtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool TAtomicFile::Open(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    target_ = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Renaming would replace a file we may not write; refuse as a create would.
    if (exists && ::access(target_.c_str(), W_OK) != 0) return false;

    const size_t slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (base.empty()) {
        errno = EISDIR;
        return false;
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = dir + "." + base + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = name;
            if (exists) ::fchmod(fd_, st.st_mode & 07777);  // keep the replaced file's permissions
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void TAtomicFile::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size < kWritebackBytes ? size : kWritebackBytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) ThrowErrno(ENOSPC);
        p += n;
        size -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
#ifdef SYNC_FILE_RANGE_WRITE
        // Start the disk on what is written so far while the rest is still
        // coming, so the flush in Commit has little left to wait for. Only a
        // hint: a failure shows up at the flush.
        if (written_ - started_ >= kWritebackBytes) {
            ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                              SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
#endif
    }
}

void TAtomicFile::Commit() {
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowErrno(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) ThrowErrno(errno);
    committed_ = true;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    TAtomicFile file;
    if (!file.Open(path)) return false;
    file.Write(data, size);
    file.Commit();
    return true;
}

}  // namespace pellmar
