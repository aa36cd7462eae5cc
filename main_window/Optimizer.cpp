#include "main_window/Optimizer.h"

#include <algorithm>
#include <cstring>

namespace pellmar {

void OptimizeMeshData(TWad& wad, const std::vector<int32_t>& blockStarts, const std::function<void()>& pump) {
    auto step = [&] {
        if (pump) pump();
    };
    const size_t pointers = std::min(CountOf(wad.NumMeshPointers), wad.MeshPointers.size());
    const size_t taken = std::min(pointers, blockStarts.size());
    if (taken == 0) return;

    // Distinct block starts in ascending order.
    std::vector<int32_t> starts(blockStarts.begin(), blockStarts.begin() + static_cast<std::ptrdiff_t>(taken));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // Repeats are told apart from a last kept start of -1, so a start of -1
    // never makes a block.
    if (starts.front() == -1) starts.erase(starts.begin());
    step();

    // Each block runs to the next start or the end of the data, never beyond it.
    const int64_t dataBytes = static_cast<int64_t>(wad.MeshData.size());
    auto clamp = [&](int64_t offset) { return std::clamp<int64_t>(offset, 0, dataBytes); };
    std::vector<TMeshBlock> blocks(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const int64_t end = i + 1 < starts.size() ? starts[i + 1] : dataBytes;
        blocks[i].Start = starts[i];
        blocks[i].Length = static_cast<int32_t>(std::max<int64_t>(0, clamp(end) - clamp(starts[i])));
    }
    step();

    // A block is used when some mesh pointer of the record names its start.
    std::vector<int32_t> used(wad.MeshPointers.begin(), wad.MeshPointers.begin() + static_cast<std::ptrdiff_t>(pointers));
    std::sort(used.begin(), used.end());
    int32_t order = 0;
    for (TMeshBlock& b : blocks)
        if (std::binary_search(used.begin(), used.end(), b.Start)) b.Order = order++;
    step();

    int64_t total = 0;
    for (TMeshBlock& b : blocks) {
        if (b.Order < 0) continue;
        b.NewStart = static_cast<int32_t>(total);
        total += b.Length;
    }
    // A pointer equal to a block start moves with its block; others keep their value.
    for (size_t p = 0; p < pointers; ++p) {
        int32_t& ptr = wad.MeshPointers[p];
        auto it = std::lower_bound(starts.begin(), starts.end(), ptr);
        if (it != starts.end() && *it == ptr) ptr = blocks[static_cast<size_t>(it - starts.begin())].NewStart;
    }
    step();

    wad.MeshDataSize = static_cast<int32_t>(total / 2);
    std::vector<uint8_t> data(static_cast<size_t>(wad.MeshDataSize) * 2);
    for (const TMeshBlock& b : blocks) {
        if (b.Order < 0 || b.Length == 0) continue;
        // Bytes past the new array (an odd total) are not copied.
        const int64_t n = std::min<int64_t>(b.Length, static_cast<int64_t>(data.size()) - b.NewStart);
        if (n > 0) std::memcpy(data.data() + b.NewStart, wad.MeshData.data() + clamp(b.Start), static_cast<size_t>(n));
    }
    wad.MeshData = std::move(data);
}

}  // namespace pellmar
