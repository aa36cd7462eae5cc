// The mesh data optimiser: drops the blocks of mesh data that no mesh pointer
// uses any more, packs the others in their old order and renumbers the
// pointers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "wad/Wad.h"

namespace pellmar {

// One block of the old mesh data.
struct TMeshBlock {
    int32_t Start = 0;     // byte offset in the old data (the block start as given)
    int32_t Length = 0;    // bytes, clamped to the data
    int32_t Order = -1;    // number among the kept blocks; -1: dropped
    int32_t NewStart = -1; // byte offset in the new data; -1: dropped
};

// Block boundaries come from the first NumMeshPointers entries of blockStarts
// (the pointers as loaded); whether a block is used, from the record's
// pointers now. Block ends are clamped to the data, so nothing beyond it is
// read. A record without mesh pointers, or an empty list, is left unchanged.
// Pumps once after each main phase (four times).
void OptimizeMeshData(TWad& wad, const std::vector<int32_t>& blockStarts, const std::function<void()>& pump = {});

}  // namespace pellmar
