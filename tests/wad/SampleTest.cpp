/*
 * Checks the sample record generator. The Demo sample must hold every kind of data this test
 * knows: all four mesh tree flag values, frame rates 1 to 3, command types 1 to 6 and both
 * rotation forms. The Large sample must have the stated sizes, with each array as long as its
 * count. Each kind and scale must give the same bytes every time.
 */
#include <gtest/gtest.h>
#include <set>

#include "tests/support/WadBuilders.h"
#include "wad/Wad.h"
#include "wad/WadSample.h"

namespace pellmar {
namespace {

TEST(SampleTest, DemoExercisesEveryKindOfData) {
    const TWad w = MakeSampleWad(TSampleKind::Demo);
    ASSERT_EQ(w.NumMovables, 1);
    EXPECT_EQ(w.NumStaticMeshes, 0);
    EXPECT_EQ(w.Movables[0].Animation, 0);
    EXPECT_EQ(w.Movables[0].NumMeshes, w.NumMeshPointers);
    EXPECT_EQ(w.MeshPointers[0], 0);
    // Mesh pointers start at 0 and strictly ascend, and the last stays below twice MeshDataSize.
    for (size_t m = 1; m < w.MeshPointers.size(); ++m) EXPECT_LT(w.MeshPointers[m - 1], w.MeshPointers[m]);
    EXPECT_LT(w.MeshPointers.back(), w.MeshDataSize * 2);
    EXPECT_GT(w.TextureSize, 0);

    std::set<int32_t> flags;
    // Each MeshTree link is four words with its flags first, so stepping by 4 collects the flags
    // of every link.
    for (size_t k = 0; k < w.MeshTree.size(); k += 4) flags.insert(w.MeshTree[k]);
    EXPECT_EQ(flags, (std::set<int32_t>{0, 1, 2, 3}));

    std::set<int> rates, commandTypes;
    bool meshOneAndTwoWords = false;
    for (const TWadAnimation& a : w.Animations) {
        rates.insert(a.FrameRate);
        for (int i = 0, at = a.AnimCom; i < a.NumAnimCom; ++i) {
            const uint16_t type = SafeAt(w.AnimCommands, at);
            commandTypes.insert(type);
            // Moves past the whole command, type word included: type 1 takes 4 words, types 2 and
            // 5 or above take 3, and the others take 1. For example, a type 1 command at word 10
            // moves at to 14.
            at += type == 1 ? 4 : (type == 2 || type >= 5) ? 3 : 1;
        }
        // Mesh 0's rotation form across the animation's keyframes.
        std::set<bool> forms;
        for (int f = 0; f < KeyframeCount(a); ++f)
            forms.insert(IsTwoWordRotation(SafeAt(w.FrameData, KeyframeWord(a, f) + 9)));
        // True once any single animation has keyframes of both forms.
        meshOneAndTwoWords |= forms.size() == 2;
    }
    EXPECT_EQ(rates, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(commandTypes, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(meshOneAndTwoWords);
    EXPECT_GT(w.NumStateChanges, 0);
    EXPECT_GT(w.NumAnimDispatches, 0);
}

TEST(SampleTest, LargeHasTheAdvertisedSizeAndEveryArrayMatchesItsCount) {
    const TWad w = MakeSampleWad(TSampleKind::Large, 1);
    EXPECT_EQ(w.NumMeshPointers, 40);
    EXPECT_EQ(w.NumAnimations, 2000);
    int64_t keyframes = 0;
    for (const TWadAnimation& a : w.Animations) keyframes += KeyframeCount(a);
    // Across 2000 animations the keyframes must come to 100000, give or take 5000.
    EXPECT_NEAR(static_cast<double>(keyframes), 100000.0, 5000.0);
    EXPECT_EQ(w.FrameData.size(), CountOf(w.NumFrameWords));
    EXPECT_EQ(w.AnimCommands.size(), CountOf(w.NumAnimCommands));
    EXPECT_EQ(w.StateChanges.size(), CountOf(w.NumStateChanges));
    EXPECT_EQ(w.AnimDispatches.size(), CountOf(w.NumAnimDispatches));
    EXPECT_EQ(w.MeshTree.size(), CountOf(w.NumMeshTree));
}

TEST(SampleTest, SameKindAndScaleGiveTheSameBytes) {
    EXPECT_EQ(test::WadBytes(MakeSampleWad(TSampleKind::Demo)), test::WadBytes(MakeSampleWad(TSampleKind::Demo)));
    EXPECT_TRUE(test::WadBytes(MakeSampleWad(TSampleKind::Large, 2)) ==
                test::WadBytes(MakeSampleWad(TSampleKind::Large, 2)));
}

}  // namespace
}  // namespace pellmar
