// Whole-file writes that replace their target only once every byte is on
// disk, so a failed save never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/InOutError.h"

namespace pellmar {

// A file written in pieces beside its target and renamed over it on Commit;
// until then an existing file stays as it was, and a file never committed is
// removed.
class TAtomicFile {
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    // Creates the temporary file. False, with errno set, when the target
    // cannot be created: folder missing, no access, path names a folder or a
    // read-only file. A symbolic link is written through to the file it names.
    bool Open(const std::string& path);
    // Both throw EInOutError when the write, flush or rename fails.
    void Write(const void* data, size_t size);
    void Commit();

private:
    static constexpr size_t kWritebackBytes = size_t{8} << 20;
    int fd_ = -1;
    uint64_t written_ = 0, started_ = 0;  // bytes written; bytes handed to the disk
    std::string temp_, target_;
    bool committed_ = false;
};

// A whole buffer written through TAtomicFile: false when the file cannot be
// created, EInOutError when writing it fails.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);
inline bool WriteFileAtomically(const std::string& path, std::string_view data) {
    return WriteFileAtomically(path, data.data(), data.size());
}

}  // namespace pellmar
