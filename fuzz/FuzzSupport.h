// Helpers shared by the fuzz targets: loading a WAD from bytes without
// touching the disk, a private folder for saves, and the work bound that keeps
// a single run short.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "wad/Wad.h"

namespace pellmar::fuzz {

// Loads bytes through LoadWad itself: they go into an anonymous in-memory
// file whose /proc name LoadWad opens like any other path. Returns false when
// the loader refused or threw (both are fine outcomes for hostile bytes).
inline bool LoadFromBytes(TWad& wad, const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("pellmar-fuzz", MFD_CLOEXEC);
    if (fd < 0) std::abort();  // the harness itself is broken, not the code under test
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    bool ok = false;
    try {
        ok = LoadWad(wad, "/proc/self/fd/" + std::to_string(fd));
    } catch (const EInOutError&) {
        ok = false;
    }
    ::close(fd);
    return ok;
}

// A folder of this process for files the targets save; created once.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("pellmar-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("pellmar-fuzz-" + std::to_string(::getpid())),
                                        ec);
        });
        return d.string();
    }();
    return dir;
}

// Keyframe words an input makes the pipeline touch; inputs above the bound
// are skipped so each run stays in the millisecond range. The loader already
// ties every allocation to the file's size; what is left unbounded are the
// references (65536 keyframes of an animation, 65535 meshes of a movable).
inline int64_t WorkUnits(const TWad& w) {
    int64_t units = 0;
    int64_t meshes = 0;
    int64_t depthTabs = 0;
    for (const TWadMovable& m : w.Movables) {
        meshes += m.NumMeshes;
        // Links past MeshTree read as flags 0, a chain: the dump then writes
        // about NumMeshes^2 / 2 tabs (1 GB for 45,000 meshes).
        depthTabs += int64_t{m.NumMeshes} * m.NumMeshes / 2;
    }
    const int64_t columns = 12 + 3 * (w.Movables.empty() ? 0 : w.Movables[0].NumMeshes);
    for (const TWadAnimation& a : w.Animations) {
        const int64_t k = KeyframeCount(a);
        units += k * (a.FrameSize + columns + 16);
        units += a.NumAnimCom;
        // The rebuild gives every animation its own copy of its state changes
        // and of their dispatches, so shared ones count once per animation.
        for (int64_t j = 0; j < a.NumStateChanges; ++j)
            units += 1 + SafeAt(w.StateChanges, int64_t{a.StateChange} + j).NumAnimDispatch;
    }
    return units + 8 * meshes + depthTabs / 64 + CountOf(w.NumMeshPointers) + CountOf(w.MeshDataSize) / 64;
}

}  // namespace pellmar::fuzz
