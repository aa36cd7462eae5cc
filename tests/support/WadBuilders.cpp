/*
 * Helpers shared by WAD tests. SyncCounts brings a record's count fields into line after a test
 * edits its vectors by hand, and MakeAnimation builds animation records. TTempDir gives each test
 * a private folder that is deleted with its contents. WadBytes turns a record into the exact bytes
 * SaveWad writes, so two records can be compared file for file.
 */
#include "tests/support/WadBuilders.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace pellmar::test {

void SyncCounts(TWad& w) {
    auto n = [](const auto& v) { return static_cast<int32_t>(v.size()); };
    w.NumTextures = n(w.TextureTable);
    w.TextureSize = n(w.TextureBitmap);
    w.NumMeshPointers = n(w.MeshPointers);
    // The mesh data count is half the element count, using integer division: 10 elements give 5.
    w.MeshDataSize = n(w.MeshData) / 2;
    w.NumAnimations = n(w.Animations);
    w.NumStateChanges = n(w.StateChanges);
    w.NumAnimDispatches = n(w.AnimDispatches);
    w.NumAnimCommands = n(w.AnimCommands);
    w.NumMeshTree = n(w.MeshTree);
    w.NumFrameWords = n(w.FrameData);
    w.NumMovables = n(w.Movables);
    w.NumStaticMeshes = n(w.StaticMeshes);
}

TWadAnimation MakeAnimation(uint16_t frameStart, uint16_t frameEnd, uint8_t frameRate, uint8_t frameSize) {
    TWadAnimation a;
    a.FrameStart = frameStart;
    a.FrameEnd = frameEnd;
    a.FrameRate = frameRate;
    a.FrameSize = frameSize;
    // NextFrame points at the animation's own first frame unless a test changes it.
    a.NextFrame = frameStart;
    return a;
}

TTempDir::TTempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    // Up to 100 random names are tried. create_directory returns false when the name already
    // exists, so a clash just moves on to another number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("pellmar-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TTempDir::~TTempDir() {
    std::error_code ec;
    // Owner rights are added back first because tests chmod the folder to 0555, and its files
    // could not be removed otherwise. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string WadBytes(const TWad& wad) {
    // A failed save throws rather than returning an empty string, which would make two failed
    // records compare equal.
    TTempDir dir;
    if (!SaveWad(wad, dir.File("w.wad"))) throw std::runtime_error("cannot save");
    return ReadFileBytes(dir.File("w.wad"));
}

}  // namespace pellmar::test
