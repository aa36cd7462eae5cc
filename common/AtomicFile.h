// Whole-file writes that replace their target only once every byte is on
// disk, so a failed save never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/InOutError.h"

namespace pellmar {

// Writes data to a temporary file in the target's folder, flushes it and
// renames it over path. Returns false when the file cannot be created (folder
// missing, no access, path names a folder or a read-only file); throws
// EInOutError when a write, flush or the final rename fails. On any failure
// an existing file at path is left as it was and the temporary file removed.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);
inline bool WriteFileAtomically(const std::string& path, std::string_view data) {
    return WriteFileAtomically(path, data.data(), data.size());
}

}  // namespace pellmar
