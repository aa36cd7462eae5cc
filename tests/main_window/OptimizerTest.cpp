/*
 * Tests OptimizeMeshData, which gets a wad and its mesh pointers as they were before editing. It
 * treats each distinct old offset as the start of a block that runs to the next offset or to the
 * end of the data. It keeps only the blocks a current pointer still names, packs them and rewrites
 * the pointers. Pointers are byte offsets into MeshData, while MeshDataSize counts two-byte words.
 * Each test builds a wad with MeshWad, copies it, optimizes one copy and compares bytes, pointers
 * and sizes.
 */
#include <gtest/gtest.h>

#include "main_window/Optimizer.h"
#include "tests/main_window/MainTestWads.h"

namespace pellmar::test {
namespace {

// Mesh data whose every byte tells where it came from.
TWad MeshWad(std::vector<int32_t> pointers, int32_t words) {
    TWad w;
    w.Loaded = true;
    w.MeshPointers = std::move(pointers);
    // Two bytes per word, so words=700 gives 1400 bytes.
    w.MeshData.resize(2 * static_cast<size_t>(words));
    // Byte 250 holds 252 and byte 300 holds 303 cut to 47.
    for (size_t i = 0; i < w.MeshData.size(); ++i) w.MeshData[i] = static_cast<uint8_t>(i / 100 + i);
    SyncCounts(w);
    w.MeshDataSize = words;
    return w;
}

// The caller keeps from+n within MeshData.
std::vector<uint8_t> Bytes(const TWad& w, size_t from, size_t n) {
    return {w.MeshData.begin() + static_cast<std::ptrdiff_t>(from), w.MeshData.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

TEST(Optimizer, DropsUnusedBlocksAndRenumbers) {
    TWad old = MeshWad({0, 400, 400, 1000}, 700);
    TWad w = old;
    // Old blocks are 0..400, 400..1000 and 1000..1400. Only 0 and 1000 are still named, so 800
    // bytes survive and the block at 1000 moves to 400.
    w.MeshPointers = {0, 0, 0, 1000};  // the second and third were edited
    int pumps = 0;
    OptimizeMeshData(w, {0, 400, 400, 1000}, [&] { ++pumps; });
    EXPECT_EQ(w.MeshPointers, (std::vector<int32_t>{0, 0, 0, 400}));
    EXPECT_EQ(w.MeshDataSize, 400);
    ASSERT_EQ(w.MeshData.size(), 800u);
    EXPECT_EQ(Bytes(w, 0, 400), Bytes(old, 0, 400));
    EXPECT_EQ(Bytes(w, 400, 400), Bytes(old, 1000, 400));
    EXPECT_EQ(w.NumMeshPointers, 4);
    // Four pointers, four callbacks.
    EXPECT_EQ(pumps, 4);
}

TEST(Optimizer, OrderOfTheListDoesNotMatter) {
    TWad a = MeshWad({1000, 400, 400, 0}, 700);
    a.MeshPointers = {1000, 0, 0, 0};
    TWad b = a;
    OptimizeMeshData(a, {1000, 400, 400, 0});
    // Both calls see the same blocks, so both wads must come out identical.
    OptimizeMeshData(b, {0, 400, 400, 1000});
    EXPECT_EQ(WadBytes(a), WadBytes(b));
    EXPECT_EQ(a.MeshPointers, (std::vector<int32_t>{400, 0, 0, 0}));
}

TEST(Optimizer, AllPointersEqualKeepOneBlockToTheEnd) {
    TWad old = MeshWad({300, 300, 300}, 500);
    TWad w = old;
    OptimizeMeshData(w, w.MeshPointers);
    EXPECT_EQ(w.MeshPointers, (std::vector<int32_t>{0, 0, 0}));
    // The one block runs 300..1000, which is 700 bytes or 350 words. Bytes before 300 belong to no
    // block and are dropped.
    EXPECT_EQ(w.MeshDataSize, 350);
    EXPECT_EQ(Bytes(w, 0, 700), Bytes(old, 300, 700));
}

TEST(Optimizer, FullyUsedDataFromZeroIsUnchanged) {
    TWad w = MeshWad({0, 200, 600}, 500);
    const std::string before = WadBytes(w);
    OptimizeMeshData(w, w.MeshPointers);
    EXPECT_EQ(WadBytes(w), before);
    // A second pass over data that is already packed must also leave it unchanged.
    OptimizeMeshData(w, w.MeshPointers);
    EXPECT_EQ(WadBytes(w), before);
}

TEST(Optimizer, NoPointersOrNoListChangesNothing) {
    TWad w = MeshWad({}, 100);
    const std::string before = WadBytes(w);
    // With no pointers or no old list there are no blocks, and the wad is left as it is.
    OptimizeMeshData(w, {});
    EXPECT_EQ(WadBytes(w), before);
    TWad v = MeshWad({0, 50}, 100);
    const std::string vBefore = WadBytes(v);
    OptimizeMeshData(v, {});
    EXPECT_EQ(WadBytes(v), vBefore);
}

TEST(Optimizer, PointersOutsideTheDataReadNothingBeyondIt) {
    TWad old = MeshWad({0, 150, 5000, -40}, 100);  // 200 bytes
    TWad w = old;
    OptimizeMeshData(w, w.MeshPointers);
    // Blocks: -40 (clamped to nothing before 0 ... 0), 0..150, 150..200, 5000 (empty).
    EXPECT_EQ(w.MeshDataSize, 100);
    // All 200 bytes are named, so nothing moves.
    EXPECT_EQ(Bytes(w, 0, 200), Bytes(old, 0, 200));
    EXPECT_EQ(w.MeshPointers, (std::vector<int32_t>{0, 150, 200, 0}));
}

TEST(Optimizer, ListShorterThanThePointersIsReadToItsEnd) {
    TWad w = MeshWad({0, 100, 200}, 150);
    OptimizeMeshData(w, {0, 200});
    // Blocks 0..200 and 200..300; the pointer 100 names no block and stays.
    EXPECT_EQ(w.MeshPointers, (std::vector<int32_t>{0, 100, 200}));
    // Nothing is dropped, so the size stays at 150 words.
    EXPECT_EQ(w.MeshDataSize, 150);
}

}  // namespace
}  // namespace pellmar::test
