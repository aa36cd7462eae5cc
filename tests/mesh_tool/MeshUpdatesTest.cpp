// The update routines on generated WADs: what moves, what stays, and hostile
// records that must neither crash nor give a WAD that fails to load or list.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "main_window/WadTree.h"
#include "mesh_tool/MeshUpdates.h"
#include "tests/mesh_tool/ToolWads.h"
#include "wad/WadSample.h"

namespace pellmar {
namespace {

using namespace tooltest;
using test::WadBytes;

// Four meshes with rotations of both forms; mesh 1's rotation is two words in
// some keyframes and one in others, so keyframes differ in length.
TToolWadLayout MixedSpec() {
    TToolWadLayout s;
    // Mesh sizes in bytes give pointers 0, 6, 16 and 20 and 28 bytes of data in all. That total is
    // even, so MakeToolWad adds no pad byte.
    s.MeshBytes = {6, 10, 4, 8};
    // Link flags for meshes 1, 2 and 3, one for each link row of four words. Mesh 0 has no row.
    s.LinkFlags = {0, 2, 1};
    // Animation 0 has three keyframes of 5, 6 and 4 rotation words, so its FrameSize is 9 + 6 = 15
    // and keyframes 0 and 2 carry filler. Animation 1 has one keyframe of 8 words, FrameSize 17,
    // starting at word 45 (byte offset 90).
    s.Animations = {
        {{{0x4010}, {0x1234, 0x5678}, {0x8020}, {0xC030}},
         {{0x0001, 0x0002}, {0x4444}, {0x0003, 0x0004}, {0x8888}},
         {{0xC000}, {0xC001}, {0xC002}, {0xC003}}},
        {{{0x0100, 0x0200}, {0x0300, 0x0400}, {0x0500, 0x0600}, {0x0700, 0x0800}}},
    };
    return s;
}

// An order that keeps every mesh or animation in place: n = 4 gives {0, 1, 2, 3}.
std::vector<int32_t> Identity(int32_t n) {
    std::vector<int32_t> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// The record with the given sections put back from another, for checking
// that a routine touched nothing else.
TWad WithSectionsOf(TWad w, const TWad& from, bool meshes, bool tree, bool frames, bool animations) {
    if (meshes) {
        w.MeshPointers = from.MeshPointers;
        w.MeshData = from.MeshData;
    }
    if (tree) w.MeshTree = from.MeshTree;
    if (frames) w.FrameData = from.FrameData;
    if (animations) w.Animations = from.Animations;
    // Counts are re-synced with the arrays just copied in, so the byte comparison sees only
    // section contents.
    test::SyncCounts(w);
    return w;
}

TEST(MeshTreeChanges, IdentityOrderWithoutFlagChangesLeavesTheWadUnchanged) {
    const std::vector<std::pair<const char*, TWad>> cases = {
        {"hand-built", MakeToolWad(MixedSpec())},
        {"demo sample", MakeSampleWad(TSampleKind::Demo)},
        {"large sample", MakeSampleWad(TSampleKind::Large, 1)},
    };
    for (const auto& [name, L] : cases) {
        SCOPED_TRACE(name);
        // An identity order with the record's own tree must reproduce the input byte for byte, on
        // the hand-built record and on both samples.
        const TWad D = ApplyMeshTreeChanges(L, Identity(MovableMeshCount(L)), L.MeshTree);
        EXPECT_EQ(WadBytes(D), WadBytes(L));
    }
}

TEST(MeshTreeChanges, ReorderMovesDataLinksAndRotationsWithTheirMeshes) {
    const TWad L = MakeToolWad(MixedSpec());
    // Position p takes mesh order[p], so meshes come out as 0, 2, 3, 1, with mesh 0 staying first.
    const std::vector<int32_t> order = {0, 2, 3, 1};
    std::vector<int32_t> work = L.MeshTree;
    // Rows are indexed (mesh - 1) * 4 because mesh 0 has no link. After these flips, mesh 1 has
    // flags 2, mesh 2 flags 3 and mesh 3 flags 1.
    work[(2 - 1) * 4] ^= 1;  // mesh 2: push -> push and pop
    work[(1 - 1) * 4] ^= 2;  // mesh 1: 0 -> push
    const TWad D = ApplyMeshTreeChanges(L, order, work);

    const std::vector<int32_t> bytes = MixedSpec().MeshBytes;
    ASSERT_EQ(D.NumMeshPointers, 4);
    // The data is only rearranged: 6 + 10 + 4 + 8 = 28 bytes before and after.
    EXPECT_EQ(D.MeshData.size(), L.MeshData.size());
    for (int p = 0; p < 4; ++p) EXPECT_EQ(MeshDataOf(D, p), ExpectedMeshData(order[p], bytes[order[p]])) << p;

    ASSERT_EQ(D.MeshTree.size(), L.MeshTree.size());
    // Each link row travels with its mesh and carries the edited flags from work, not the flags in
    // L.
    for (int p = 1; p < 4; ++p)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(D.MeshTree[(p - 1) * 4 + k], work[(order[p] - 1) * 4 + k]);
    EXPECT_EQ(D.MeshTree[(1 - 1) * 4], 3);  // mesh 2 now first, pop and push

    // Every keyframe keeps its place and length; only its rotations move.
    EXPECT_EQ(D.FrameData.size(), L.FrameData.size());
    // Reordering only permutes rotations inside a keyframe, so its word count, FrameSize and
    // FrameOffset cannot change.
    for (size_t a = 0; a < L.Animations.size(); ++a) {
        EXPECT_EQ(D.Animations[a].FrameOffset, L.Animations[a].FrameOffset);
        EXPECT_EQ(D.Animations[a].FrameSize, L.Animations[a].FrameSize);
        for (int f = 0; f < KeyframeCount(L.Animations[a]); ++f) {
            const TKeyframe before = ReadKeyframe(L, a, f, 4), after = ReadKeyframe(D, a, f, 4);
            for (int p = 0; p < 4; ++p) EXPECT_EQ(after[p], before[order[p]]) << a << "/" << f << "/" << p;
            const int64_t start = KeyframeWord(L.Animations[a], f);
            // The nine box and offset words at the head of each keyframe are left alone.
            for (int j = 0; j < 9; ++j) EXPECT_EQ(D.FrameData[start + j], L.FrameData[start + j]);
            size_t words = 0;
            for (const TRotation& r : before) words += r.size();
            // The words after the rotations are filler. In animation 0, keyframe 2 has 4 rotation
            // words, so words 13 and 14 of its 15 must be unchanged.
            for (int64_t j = start + 9 + words; j < start + L.Animations[a].FrameSize; ++j)
                EXPECT_EQ(D.FrameData[j], L.FrameData[j]);  // words after the rotations
        }
    }
    // Putting back meshes, tree and frames while keeping D's animation records must give L
    // exactly. So the routine changed no animation record and no other section.
    EXPECT_EQ(WadBytes(WithSectionsOf(D, L, true, true, true, false)), WadBytes(L));
}

TEST(MeshTreeChanges, ReversedOrderOnTheDemoSampleMovesEveryRotation) {
    const TWad L = MakeSampleWad(TSampleKind::Demo);
    const int32_t n = MovableMeshCount(L);
    // With fewer than three meshes, reversing meshes 1..n-1 would leave the order unchanged.
    ASSERT_GE(n, 3);
    std::vector<int32_t> order = {0};
    // Mesh 0 stays first and the rest reverse: n = 5 gives {0, 4, 3, 2, 1}.
    for (int32_t m = n - 1; m >= 1; --m) order.push_back(m);
    const TWad D = ApplyMeshTreeChanges(L, order, L.MeshTree);
    for (size_t a = 0; a < L.Animations.size(); ++a)
        for (int f = 0; f < KeyframeCount(L.Animations[a]); ++f) {
            const TKeyframe before = ReadKeyframe(L, a, f, n), after = ReadKeyframe(D, a, f, n);
            for (int p = 0; p < n; ++p) ASSERT_EQ(after[p], before[order[p]]) << a << "/" << f << "/" << p;
        }
    // Applying the inverse order brings the record back.
    std::vector<int32_t> inverse(n);
    // Setting inverse[order[p]] = p undoes the move. A reversal like this one is its own inverse.
    for (int p = 0; p < n; ++p) inverse[order[p]] = p;
    // D's own tree is passed so the link rows also travel back.
    EXPECT_EQ(WadBytes(ApplyMeshTreeChanges(D, inverse, D.MeshTree)), WadBytes(L));
}

TEST(MeshAddition, CopyOfMeshZeroOnAOneMeshMovable) {
    TToolWadLayout s;
    s.MeshBytes = {6};
    // This is one 6-byte mesh. Animation 0 has keyframes of 1 and 2 rotation words (FrameSize 11,
    // keyframe 0 padded by one filler). Animation 1 has one keyframe of 1 word (FrameSize 10), for
    // 32 frame words in all.
    s.Animations = {{{{0x4004}}, {{0x0010, 0x0020}}}, {{{0x8000}}}};
    const TWad L = MakeToolWad(s);
    TWad D;
    std::string why;
    ASSERT_TRUE(ApplyMeshAddition(L, 0, D, why)) << why;

    EXPECT_EQ(D.Movables[0].NumMeshes, 2);
    // The copy is appended after mesh 0's 6 bytes.
    EXPECT_EQ(D.MeshPointers, (std::vector<int32_t>{0, 6}));
    // MeshDataSize counts two-byte words, so 12 bytes of data give 6.
    EXPECT_EQ(D.MeshDataSize, 6);
    EXPECT_EQ(MeshDataOf(D, 1), ExpectedMeshData(0, 6));
    // The new mesh's link row is all zero, flags and offset alike.
    EXPECT_EQ(D.MeshTree, (std::vector<int32_t>{0, 0, 0, 0}));
    // One word is added per keyframe, three keyframes in all.
    EXPECT_EQ(D.NumFrameWords, L.NumFrameWords + 3);
    // Keyframes back to back from 0, one word longer, the new rotation last.
    EXPECT_EQ(D.Animations[0].FrameOffset, 0);
    EXPECT_EQ(D.Animations[0].FrameSize, L.Animations[0].FrameSize + 1);
    // Byte offset: 2 keyframes of 12 words, at 2 bytes a word, gives 48.
    EXPECT_EQ(D.Animations[1].FrameOffset, 2 * 2 * D.Animations[0].FrameSize);
    EXPECT_EQ(ReadKeyframe(D, 0, 0, 2), (TKeyframe{{0x4004}, {0x4000}}));
    EXPECT_EQ(ReadKeyframe(D, 0, 1, 2), (TKeyframe{{0x0010, 0x0020}, {0x4000}}));
    EXPECT_EQ(ReadKeyframe(D, 1, 0, 2), (TKeyframe{{0x8000}, {0x4000}}));
    // Keyframe 1 now starts at word 12 rather than 11, yet its box words came with it.
    for (int j = 0; j < 9; ++j) EXPECT_EQ(D.FrameData[KeyframeWord(D.Animations[0], 1) + j], BoxWord(0, 1, j));
    // The word after $4000 in the shorter keyframe is not written: it keeps
    // what the stream held at that index.
    const int64_t after = KeyframeWord(D.Animations[0], 0) + 11;
    EXPECT_EQ(D.FrameData[after], L.FrameData[after]);
    TWad expected = L;
    expected.Movables[0].NumMeshes = 2;
    // With all four sections restored, only NumMeshes can differ, so the routine changed nothing
    // else outside those sections.
    EXPECT_EQ(WadBytes(WithSectionsOf(D, L, true, true, true, true)), WadBytes(expected));
}

TEST(MeshAddition, AddsAfterEveryMeshAndKeepsTheLinks) {
    const TWad L = MakeToolWad(MixedSpec());
    TWad D;
    std::string why;
    ASSERT_TRUE(ApplyMeshAddition(L, 2, D, why)) << why;
    EXPECT_EQ(D.NumMeshPointers, 5);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(MeshDataOf(D, p), ExpectedMeshData(p, MixedSpec().MeshBytes[p]));
    // The copy of mesh 2 (4 bytes) comes last, after the four originals, at position 4.
    EXPECT_EQ(MeshDataOf(D, 4), ExpectedMeshData(2, 4));
    EXPECT_EQ(D.NumMeshTree, 16);
    for (int w = 0; w < 12; ++w) EXPECT_EQ(D.MeshTree[w], L.MeshTree[w]);
    // The fifth mesh's link row, words 12 to 15, is all zero.
    for (int w = 12; w < 16; ++w) EXPECT_EQ(D.MeshTree[w], 0);
    int64_t keyframes = 0;
    for (size_t a = 0; a < L.Animations.size(); ++a)
        for (int f = 0; f < KeyframeCount(L.Animations[a]); ++f, ++keyframes) {
            TKeyframe expected = ReadKeyframe(L, a, f, 4);
            expected.push_back({0x4000});
            EXPECT_EQ(ReadKeyframe(D, a, f, 5), expected);
        }
    // MixedSpec has four keyframes, so there are four words more. Animation 0 grows from 15 to 16
    // words a keyframe, animation 1 from 17 to 18.
    EXPECT_EQ(D.NumFrameWords, L.NumFrameWords + keyframes);
}

TEST(MeshAddition, RefusesWhatItCannotDoAndChangesNothing) {
    TWad fullFrames = MakeToolWad(MixedSpec());
    // A keyframe already at FrameSize 255 has to be refused rather than grown.
    fullFrames.Animations[1].FrameSize = 255;
    const std::vector<std::tuple<const char*, TWad, int32_t, const char*>> cases = {
        {"FrameSize 255", fullFrames, 1, "255"},
        {"source past the meshes", MakeToolWad(MixedSpec()), 4, "mesh 4"},
        {"negative source", MakeToolWad(MixedSpec()), -1, "mesh -1"},
    };
    for (const auto& [name, L, source, reason] : cases) {
        SCOPED_TRACE(name);
        TWad out = MakeToolWad(MixedSpec());
        // A prefilled output with a marked Version shows that a refused call left the output
        // untouched.
        out.Version = 77;  // marks the untouched output
        std::string why;
        EXPECT_FALSE(ApplyMeshAddition(L, source, out, why));
        // The reason must name the cause: the size, or the bad mesh number.
        EXPECT_NE(why.find(reason), std::string::npos) << why;
        EXPECT_EQ(out.Version, 77);
    }
}

TEST(MeshDeletion, LastAndMiddleMeshesWithMixedRotationForms) {
    const TWad L = MakeToolWad(MixedSpec());
    const std::vector<int32_t> bytes = MixedSpec().MeshBytes;
    // These delete the last mesh and two middle ones. Mesh 0 is refused, as the next test shows.
    for (int32_t q : {3, 2, 1}) {
        SCOPED_TRACE(q);
        TWad D;
        std::string why;
        ASSERT_TRUE(ApplyMeshDeletion(L, q, D, why)) << why;
        std::vector<int32_t> kept;
        for (int32_t m = 0; m < 4; ++m)
            if (m != q) kept.push_back(m);

        EXPECT_EQ(D.Movables[0].NumMeshes, 3);
        ASSERT_EQ(D.NumMeshPointers, 3);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(MeshDataOf(D, p), ExpectedMeshData(kept[p], bytes[kept[p]]));
        // For example, deleting mesh 1 keeps 6 + 4 + 8 = 18 bytes, so MeshDataSize is 9.
        EXPECT_EQ(D.MeshData.size(), 2 * size_t(D.MeshDataSize));
        ASSERT_EQ(D.NumMeshTree, 8);
        for (int p = 1; p < 3; ++p)  // each survivor keeps its own link
            EXPECT_EQ(std::vector<int32_t>(D.MeshTree.begin() + (p - 1) * 4, D.MeshTree.begin() + p * 4),
                      std::vector<int32_t>(L.MeshTree.begin() + (kept[p] - 1) * 4, L.MeshTree.begin() + kept[p] * 4));

        // This is a running word total of the rebuilt animations, which lie back to back from word
        // 0.
        int64_t offset = 0;
        for (size_t a = 0; a < L.Animations.size(); ++a) {
            size_t longest = 0;
            for (int f = 0; f < KeyframeCount(L.Animations[a]); ++f) {
                size_t words = 0;
                const TKeyframe before = ReadKeyframe(L, a, f, 4);
                for (int p = 0; p < 3; ++p) words += before[kept[p]].size();
                longest = std::max(longest, words);
            }
            // FrameSize shrinks to the longest surviving keyframe. Deleting mesh 1 leaves
            // animation 0 with 3, 5 and 3 words, so FrameSize 14, and animation 1 with 6 words,
            // FrameSize 15.
            EXPECT_EQ(D.Animations[a].FrameSize, 9 + longest);
            // Continuing that case, animation 1 starts at word 3 * 14 = 42, which is byte 84.
            EXPECT_EQ(D.Animations[a].FrameOffset, offset * 2);
            for (int f = 0; f < KeyframeCount(L.Animations[a]); ++f) {
                const TKeyframe before = ReadKeyframe(L, a, f, 4);
                TKeyframe expected;
                for (int p = 0; p < 3; ++p) expected.push_back(before[kept[p]]);
                EXPECT_EQ(ReadKeyframe(D, a, f, 3), expected) << a << "/" << f;
                for (int j = 0; j < 9; ++j) EXPECT_EQ(D.FrameData[KeyframeWord(D.Animations[a], f) + j], BoxWord(a, f, j));
            }
            offset += D.Animations[a].FrameSize * KeyframeCount(L.Animations[a]);
        }
        // That case gives 57 words: 42 + 15.
        EXPECT_EQ(D.NumFrameWords, offset);
        // Keyframe range and chaining are not renumbered by a deletion.
        EXPECT_EQ(D.Animations[0].FrameStart, L.Animations[0].FrameStart);
        EXPECT_EQ(D.Animations[0].NextAnimation, L.Animations[0].NextAnimation);
    }
}

TEST(MeshDeletion, RefusesMeshZeroAndNumbersPastTheMovable) {
    const TWad L = MakeToolWad(MixedSpec());
    // Here 0 is the first mesh, 4 and 70000 are past the four meshes, and -1 is negative.
    for (int32_t q : {0, 4, -1, 70000}) {
        TWad out;
        out.Version = 77;
        std::string why;
        EXPECT_FALSE(ApplyMeshDeletion(L, q, out, why)) << q;
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(out.Version, 77);
    }
}

TEST(MeshAdditionAndDeletion, AddingThenDeletingTheCopyRestoresTheMeshes) {
    const TWad L = MakeSampleWad(TSampleKind::Demo);
    const int32_t n = MovableMeshCount(L);
    TWad added, back;
    std::string why;
    ASSERT_TRUE(ApplyMeshAddition(L, 1, added, why)) << why;
    // The copy was appended at position n, so deleting n removes exactly it.
    ASSERT_TRUE(ApplyMeshDeletion(added, n, back, why)) << why;
    EXPECT_EQ(back.MeshPointers, L.MeshPointers);
    EXPECT_EQ(back.MeshData, L.MeshData);
    // Only the first n - 1 link rows are compared, one per original mesh after mesh 0.
    EXPECT_EQ(back.MeshTree, std::vector<int32_t>(L.MeshTree.begin(), L.MeshTree.begin() + (n - 1) * 4));
    for (size_t a = 0; a < L.Animations.size(); ++a)
        for (int f = 0; f < KeyframeCount(L.Animations[a]); ++f)
            ASSERT_EQ(ReadKeyframe(back, a, f, n), ReadKeyframe(L, a, f, n)) << a << "/" << f;
}

TEST(AnimationChanges, CopiesAndDeletesRecordsAndTouchesNothingElse) {
    const TWad L = MakeSampleWad(TSampleKind::Demo);
    ASSERT_GE(L.NumAnimations, 4);
    std::vector<int32_t> order = Identity(L.NumAnimations);
    // Entry k of order says what lands at position k. DeletedAnimation drops it, a plain number
    // keeps that animation, and a negative number adds a copy of its absolute value.
    order[0] = DeletedAnimation;
    order.push_back(-3);  // a copy of animation 3
    order.push_back(0);   // a copy of animation 0 (0 stays 0)
    const TWad D = ApplyAnimationChanges(L, order);
    // The result is N - 1 survivors plus two copies.
    ASSERT_EQ(D.NumAnimations, L.NumAnimations + 1);
    // Dropping animation 0 shifts each survivor down one. Each record is wrapped alone in a record
    // so the bytes compare it field by field.
    for (int32_t k = 0; k + 1 < L.NumAnimations; ++k)
        EXPECT_EQ(WadBytes([&] { TWad x; x.Animations = {D.Animations[k]}; test::SyncCounts(x); return x; }()),
                  WadBytes([&] { TWad x; x.Animations = {L.Animations[k + 1]}; test::SyncCounts(x); return x; }()));
    // Position N - 1 holds the copy of animation 3, which points at the same keyframes.
    EXPECT_EQ(D.Animations[L.NumAnimations - 1].FrameOffset, L.Animations[3].FrameOffset);
    // The copy of animation 0 at position N keeps its NextAnimation.
    EXPECT_EQ(D.Animations[L.NumAnimations].NextAnimation, L.Animations[0].NextAnimation);
    // Only the animation section may differ from L.
    EXPECT_EQ(WadBytes(WithSectionsOf(D, L, false, false, false, true)), WadBytes(L));

    std::vector<int32_t> none(L.NumAnimations, DeletedAnimation);
    // Deleting every entry leaves zero animations and every other section as it was.
    const TWad empty = ApplyAnimationChanges(L, none);
    EXPECT_EQ(empty.NumAnimations, 0);
    EXPECT_TRUE(empty.Animations.empty());
    EXPECT_EQ(WadBytes(WithSectionsOf(empty, L, false, false, false, true)), WadBytes(L));
}

TEST(AnimationChanges, AnAddedCopyOfAnimation32768IsNotTakenForADeletedEntry) {
    TWad L;
    // There are 32769 records so that animation 32768 exists; StateId 99 marks it.
    L.Animations.resize(32769);
    L.Animations[32768].StateId = 99;
    test::SyncCounts(L);
    // The entry -32768 asks for a copy of animation 32768, which must be added like any other
    // copy.
    const TWad D = ApplyAnimationChanges(L, {0, -32768});
    ASSERT_EQ(D.NumAnimations, 2);
    EXPECT_EQ(D.Animations[1].StateId, 99);
}

// Hostile records: each routine gives a record whose counts match its arrays,
// whose mesh pointers lie in its data, which saves and loads back the same
// and which the tree lists.
TEST(UpdateRoutines, HostileRecordsGiveWadsThatLoadAndList) {
    using TMutate = std::function<void(TWad&)>;
    // Each case bends one part of MixedSpec's record: keyframe offsets or sizes, mesh pointers,
    // mesh counts, link rows or section counts.
    const std::vector<std::pair<const char*, TMutate>> cases = {
        {"shared keyframes", [](TWad& w) { w.Animations[1].FrameOffset = w.Animations[0].FrameOffset; }},
        {"overlapping keyframes", [](TWad& w) { w.Animations[1].FrameOffset = w.Animations[0].FrameOffset + 6; }},
        {"keyframes past the stream", [](TWad& w) { w.FrameData.resize(w.FrameData.size() - 7); test::SyncCounts(w); }},
        {"offset far past the stream", [](TWad& w) { w.Animations[0].FrameOffset = 0x7FFFFFFE; }},
        {"negative offset", [](TWad& w) { w.Animations[1].FrameOffset = -9; }},
        {"FrameSize below 9", [](TWad& w) { w.Animations[0].FrameSize = 3; }},
        {"FrameSize 0", [](TWad& w) { w.Animations[1].FrameSize = 0; }},
        {"FrameSize 255", [](TWad& w) { w.Animations[1].FrameSize = 255; }},
        {"rotations past FrameSize", [](TWad& w) { w.Animations[0].FrameSize = 12; }},
        {"many keyframes", [](TWad& w) { w.Animations[1].FrameEnd = 2000; }},
        {"pointer past the data", [](TWad& w) { w.MeshPointers[2] = 100000; }},
        {"negative pointer", [](TWad& w) { w.MeshPointers[1] = -40; }},
        {"pointers descending", [](TWad& w) { w.MeshPointers = {20, 6, 16, 0}; }},
        {"pointers shared", [](TWad& w) { w.MeshPointers = {0, 6, 6, 6}; }},
        {"odd pointers", [](TWad& w) { w.MeshPointers = {0, 5, 15, 19}; }},
        {"fewer pointers than meshes", [](TWad& w) { w.MeshPointers.pop_back(); test::SyncCounts(w); }},
        {"more meshes than pointers", [](TWad& w) { w.Movables[0].NumMeshes = 7; }},
        {"no mesh tree", [](TWad& w) { w.MeshTree.clear(); w.NumMeshTree = -5; }},
        {"bad flags", [](TWad& w) { w.MeshTree[4] = 9; }},
        {"negative counts", [](TWad& w) { w.NumStaticMeshes = -3; w.NumAnimCommands = -1; w.AnimCommands.clear(); }},
        {"odd mesh data", [](TWad& w) { w.MeshPointers = {0, 7, 13, 17}; }},
    };
    // One file is overwritten for every result.
    test::TTempDir dir;
    for (const auto& [name, mutate] : cases) {
        SCOPED_TRACE(name);
        TWad L = MakeToolWad(MixedSpec());
        mutate(L);
        const int32_t n = MovableMeshCount(L);

        std::vector<TWad> results;
        results.push_back(ApplyMeshTreeChanges(L, Identity(n), L.MeshTree));
        std::vector<int32_t> reversed = {0};
        for (int32_t m = n - 1; m >= 1; --m) reversed.push_back(m);
        // A 40-word tree of flags 3, longer than the rows the links need, checks that extra rows
        // and any flag value are handled.
        results.push_back(ApplyMeshTreeChanges(L, reversed, std::vector<int32_t>(40, 3)));
        // Additions may be refused (the FrameSize 255 case is), so only successful ones are
        // checked. The deletions below must always succeed.
        for (int32_t s : {0, 1, n - 1}) {
            TWad D;
            std::string why;
            if (ApplyMeshAddition(L, s, D, why)) results.push_back(std::move(D));
        }
        for (int32_t q : {1, n - 1}) {
            TWad D;
            std::string why;
            ASSERT_TRUE(ApplyMeshDeletion(L, q, D, why)) << why;
            results.push_back(std::move(D));
        }
        // This mixes a kept animation, a deletion, a copy and entries 5 and 7, which lie past the
        // record's two animations.
        results.push_back(ApplyAnimationChanges(L, {1, DeletedAnimation, -1, 5, -7}));

        for (size_t r = 0; r < results.size(); ++r) {
            SCOPED_TRACE(r);
            TWad& D = results[r];
            ASSERT_TRUE(CountsMatch(D));
            for (int32_t p : D.MeshPointers)
                if (r != 0 && r + 1 != results.size()) {  // laid out afresh
                    EXPECT_GE(p, 0);
                    EXPECT_LE(static_cast<size_t>(p), D.MeshData.size());
                }
            const std::string file = dir.File("out.wad");
            // Every result must save, load back to the same bytes, and give a non-empty text
            // listing.
            ASSERT_TRUE(SaveWad(D, file));
            TWad back;
            ASSERT_TRUE(LoadWad(back, file));
            EXPECT_EQ(WadBytes(back), WadBytes(D));
            EXPECT_FALSE(DumpWadText(back, false).empty());
        }
    }
}

}  // namespace
}  // namespace pellmar
