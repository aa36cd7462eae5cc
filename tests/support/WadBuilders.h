// Small builders for hand-made test WADs, and file helpers shared by tests.
#pragma once

#include <filesystem>
#include <string>

#include "wad/Wad.h"

namespace pellmar::test {

// Sets every section count from its array's size.
void SyncCounts(TWad& wad);

// An animation record with the given frame range, rate and keyframe size;
// NextAnimation and NextFrame point at its own start.
TWadAnimation MakeAnimation(uint16_t frameStart, uint16_t frameEnd, uint8_t frameRate = 1, uint8_t frameSize = 1);

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The file bytes SaveWad writes for a record.
std::string WadBytes(const TWad& wad);

}  // namespace pellmar::test
