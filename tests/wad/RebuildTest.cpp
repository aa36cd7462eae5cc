/*
 * Tests RebuildWad and QuickFixAnimations on hand-built and sample WAD records. Each case fills
 * the vectors directly, calls SyncCounts so the count fields match, rebuilds, then checks fields
 * or compares WadBytes output. The expected results cover these behaviours: frames are renumbered
 * from zero per movable and keyframes repacked in animation order, and NextFrame and dispatch
 * frames follow the animation they belong to or name. Shared state changes are copied, the first
 * operand of frame commands is shifted, out-of-range references read as zeros, and oversized
 * results are refused with the record left intact.
 */
#include <gtest/gtest.h>
#include <stdexcept>

#include "tests/support/WadBuilders.h"
#include "wad/Wad.h"
#include "wad/WadSample.h"

namespace pellmar {
namespace {

using test::MakeAnimation;
using test::SyncCounts;
using test::WadBytes;

// The movable's animations begin at index animation, and a negative index gives it none. meshTree
// is a word index into MeshTree.
TWadMovable Movable(int16_t animation, uint16_t meshes = 1, uint32_t meshTree = 0) {
    TWadMovable m;
    m.NumMeshes = meshes;
    m.MeshTree = meshTree;
    m.Animation = animation;
    return m;
}

std::vector<uint16_t> StartsOf(const TWad& w) {
    std::vector<uint16_t> starts;
    for (const TWadAnimation& a : w.Animations) starts.push_back(a.FrameStart);
    return starts;
}

class SampleRebuildTest : public ::testing::TestWithParam<TSampleKind> {};

// A sample already in rebuilt form must come out byte-identical, and the rebuild must not clear
// Loaded.
TEST_P(SampleRebuildTest, CanonicalSampleIsLeftUnchangedByteForByte) {
    TWad w = MakeSampleWad(GetParam());
    w.Loaded = true;
    const std::string before = WadBytes(w);
    RebuildWad(w);
    EXPECT_TRUE(w.Loaded);
    EXPECT_TRUE(WadBytes(w) == before);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleRebuildTest, ::testing::Values(TSampleKind::Demo, TSampleKind::Large),
                         [](const auto& info) { return info.param == TSampleKind::Demo ? "Demo" : "Large"; });

// The demo's frames stay below 65535; where a movable's numbering wraps, an
// animation that ends up across the wrap is repaired by the next rebuild.
TEST(RebuildTest, SecondRebuildOfADisorderedWadChangesNothing) {
    TWad w = MakeSampleWad(TSampleKind::Demo);
    // Disorder it as editing does: move frames, share and swap references.
    w.Animations[1].FrameStart += 7;
    w.Animations[1].FrameEnd += 7;
    std::swap(w.Animations[2].FrameOffset, w.Animations[3].FrameOffset);
    w.Animations[4].StateChange = w.Animations[0].StateChange;
    w.Animations[4].NumStateChanges = w.Animations[0].NumStateChanges;
    std::swap(w.Animations[5].AnimCom, w.Animations[6].AnimCom);
    // 0xFFFF is an impossible end, which the rebuild repairs to FrameStart, as the check below
    // expects.
    w.Animations[6].FrameEnd = 0xFFFF;
    RebuildWad(w);
    const std::string once = WadBytes(w);
    // A second rebuild must change nothing, because the first pass already settled every order and
    // reference.
    RebuildWad(w);
    EXPECT_TRUE(WadBytes(w) == once);
    EXPECT_EQ(w.Animations[6].FrameEnd, w.Animations[6].FrameStart);
    // Animation 4 shared animation 0's state changes. It receives its own copy, placed right after
    // animation 3's.
    EXPECT_EQ(w.Animations[4].StateChange, w.Animations[3].StateChange + w.Animations[3].NumStateChanges);
}

TEST(RebuildTest, RenumbersFramesFromZeroAndMovesNextFrameAndKeyframes) {
    TWad w;
    // Animation 0 spans 11 frames (10..20) and animation 1 spans six (0..5). Renumbered in order,
    // they become 0..10 and 11..16.
    w.Animations = {MakeAnimation(10, 20), MakeAnimation(0, 5)};
    w.Animations[0].NextAnimation = 1;
    // NextFrame 3 lies three frames into animation 1, which moves from 0 to 11, so it becomes 14.
    // Likewise animation 1's NextFrame 2 becomes 13.
    w.Animations[0].NextFrame = 3;
    w.Animations[0].FrameOffset = 12;  // stored after animation 1's keyframes
    w.Animations[1].NextAnimation = 1;
    w.Animations[1].NextFrame = 2;
    // Animation 1's six words come first, then animation 0's eleven. FrameOffset counts bytes, so
    // 12 skips six words.
    for (uint16_t i = 0; i < 6; ++i) w.FrameData.push_back(100 + i);
    for (uint16_t i = 0; i < 11; ++i) w.FrameData.push_back(200 + i);
    w.Movables = {Movable(0)};
    SyncCounts(w);
    RebuildWad(w);

    EXPECT_EQ(w.Animations[0].FrameStart, 0);
    EXPECT_EQ(w.Animations[0].FrameEnd, 10);
    EXPECT_EQ(w.Animations[1].FrameStart, 11);
    EXPECT_EQ(w.Animations[1].FrameEnd, 16);
    EXPECT_EQ(w.Animations[0].NextFrame, 14);
    EXPECT_EQ(w.Animations[1].NextFrame, 13);
    EXPECT_EQ(w.Animations[0].FrameOffset, 0);
    // Animation 0's eleven one-word keyframes are now written first, which puts animation 1 at
    // byte 22.
    EXPECT_EQ(w.Animations[1].FrameOffset, 22);
    std::vector<uint16_t> expected;
    for (uint16_t i = 0; i < 11; ++i) expected.push_back(200 + i);
    for (uint16_t i = 0; i < 6; ++i) expected.push_back(100 + i);
    EXPECT_EQ(w.FrameData, expected);
    EXPECT_EQ(w.NumFrameWords, 17);
}

TEST(RebuildTest, QuickFixRepairsImpossibleFrameEnds) {
    TWad w;
    w.Animations = {MakeAnimation(5, 0xFFFF), MakeAnimation(5, 4), MakeAnimation(5, 5), MakeAnimation(0, 0xFFFE)};
    SyncCounts(w);
    // Two records are impossible: an end of 0xFFFF and an end before its start. Both become
    // FrameStart, while 5..5 and 0..0xFFFE are left alone.
    EXPECT_EQ(QuickFixAnimations(w), 2);
    EXPECT_EQ(w.Animations[0].FrameEnd, 5);
    EXPECT_EQ(w.Animations[1].FrameEnd, 5);
    EXPECT_EQ(w.Animations[3].FrameEnd, 0xFFFE);
}

TEST(RebuildTest, FrameEndFFFFKeepsOneKeyframe) {
    TWad w;
    // This uses rate 2 and three-word keyframes. An end of 0xFFFF counts as a single frame, so
    // only the first three words survive.
    w.Animations = {MakeAnimation(7, 0xFFFF, 2, 3)};
    w.FrameData = {1, 2, 3, 4, 5, 6};
    w.Movables = {Movable(0)};
    SyncCounts(w);
    RebuildWad(w);
    EXPECT_EQ(w.Animations[0].FrameStart, 0);
    EXPECT_EQ(w.Animations[0].FrameEnd, 0);
    EXPECT_EQ(w.FrameData, (std::vector<uint16_t>{1, 2, 3}));
}

TEST(RebuildTest, DispatchToNoAnimationLeadsToItsOwnAnimation) {
    TWad w;
    // Ten one-frame animations are renumbered to frames 0..9, so animation i owns frame i.
    for (int i = 0; i < 10; ++i) w.Animations.push_back(MakeAnimation(0, 0, 1, 0));
    w.Animations[3].NumStateChanges = 1;
    w.StateChanges = {TWadStateChange{1, 1, 0}};
    // NextAnimation 999 names no animation, so the dispatch is pointed back at its owner,
    // animation 3. NextFrame, Low and High become that animation's single frame, 3.
    w.AnimDispatches = {TWadAnimDispatch{0, 0, 999, 0}};
    w.Movables = {Movable(0)};
    SyncCounts(w);
    RebuildWad(w);
    ASSERT_EQ(w.NumAnimDispatches, 1);
    EXPECT_EQ(w.AnimDispatches[0].NextAnimation, 3);
    EXPECT_EQ(w.AnimDispatches[0].NextFrame, 3);
    EXPECT_EQ(w.AnimDispatches[0].Low, 3);
    EXPECT_EQ(w.AnimDispatches[0].High, 3);
    EXPECT_EQ(w.Animations[3].StateChange, 0);
    EXPECT_EQ(w.Animations[4].StateChange, 1);
}

TEST(RebuildTest, SharedStateChangesGetSeparateCopiesWithTheirDispatches) {
    TWad w;
    w.Animations = {MakeAnimation(0, 4, 1, 0), MakeAnimation(0, 4, 1, 0)};
    for (TWadAnimation& a : w.Animations) a.NumStateChanges = 2;  // both from state change 0
    w.StateChanges = {TWadStateChange{10, 1, 0}, TWadStateChange{11, 2, 1}};
    // The fields are Low, High, NextAnimation and NextFrame, relative to frames 0..4, which both
    // animations share before the rebuild.
    w.AnimDispatches = {TWadAnimDispatch{1, 2, 1, 0}, TWadAnimDispatch{3, 4, 0, 1}, TWadAnimDispatch{0, 4, 1, 4}};
    w.Movables = {Movable(0)};
    SyncCounts(w);
    RebuildWad(w);

    EXPECT_EQ(w.Animations[0].StateChange, 0);
    // Animation 1 gets its own pair of state changes at index 2, pointing at dispatch copies 3 and
    // 4..5.
    EXPECT_EQ(w.Animations[1].StateChange, 2);
    ASSERT_EQ(w.NumStateChanges, 4);
    const uint16_t expectedChanges[][3] = {{10, 1, 0}, {11, 2, 1}, {10, 1, 3}, {11, 2, 4}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(w.StateChanges[j].StateId, expectedChanges[j][0]);
        EXPECT_EQ(w.StateChanges[j].NumAnimDispatch, expectedChanges[j][1]);
        EXPECT_EQ(w.StateChanges[j].AnimDispatch, expectedChanges[j][2]);
    }
    // Animation 1 moved to frames 5..9: its copies move with it, and every
    // NextFrame follows the animation it names.
    const uint16_t expectedDispatches[][4] = {{1, 2, 1, 5}, {3, 4, 0, 1}, {0, 4, 1, 9},
                                              {6, 7, 1, 5}, {8, 9, 0, 1}, {5, 9, 1, 9}};
    // Low and High shift by the owner's move (+5 for animation 1's copies), while NextFrame shifts
    // by the named animation's move. NextAnimation 1 adds 5 everywhere, and NextAnimation 0
    // changes nothing.
    ASSERT_EQ(w.NumAnimDispatches, 6);
    for (int d = 0; d < 6; ++d) {
        const TWadAnimDispatch& dp = w.AnimDispatches[d];
        EXPECT_EQ((std::vector<uint16_t>{dp.Low, dp.High, dp.NextAnimation, dp.NextFrame}),
                  (std::vector<uint16_t>(expectedDispatches[d], expectedDispatches[d] + 4)))
            << d;
    }
}

// Commands of an animation that moves from frames 30..40 to 0..10.
struct CommandCase {
    // words holds animation 0's command words, numCommands its NumAnimCom, and expected the words
    // the rebuild should leave.
    const char* name;
    std::vector<uint16_t> words;
    uint16_t numCommands;
    std::vector<uint16_t> expected;
};
class CommandShiftTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandShiftTest, FirstOperandFollowsTheFrames) {
    const CommandCase& c = GetParam();
    TWad w;
    w.Animations = {MakeAnimation(30, 40, 1, 0), MakeAnimation(0, 0, 1, 0)};
    w.Animations[0].NumAnimCom = c.numCommands;
    w.AnimCommands = c.words;
    w.AnimCommands.push_back(4);  // animation 1: one command after them
    w.Animations[1].NumAnimCom = 1;
    // AnimCom is a word index, so animation 1's single command starts right after animation 0's
    // words, both before and after compaction.
    w.Animations[1].AnimCom = static_cast<uint16_t>(c.words.size());
    w.Movables = {Movable(0)};
    SyncCounts(w);
    RebuildWad(w);
    std::vector<uint16_t> expected = c.expected;
    expected.push_back(4);
    EXPECT_EQ(w.AnimCommands, expected);
    EXPECT_EQ(w.NumAnimCommands, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(w.Animations[0].NumAnimCom, c.numCommands);
    EXPECT_EQ(w.Animations[0].AnimCom, 0);
    EXPECT_EQ(w.Animations[1].AnimCom, c.expected.size());
}

// The word after the type is shifted by -30. The cases give operand counts of three for type 1,
// two for types 2, 5 and 6, and none for types 3 and 4. 12 - 30 wraps to 65518 in 16 bits. An
// unknown type or type 0 ends the list, dropping every word from that point on.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandShiftTest,
    ::testing::Values(CommandCase{"SoundFrame", {5, 35, 7}, 1, {5, 5, 7}},
                      CommandCase{"WrapsBelowZero", {5, 12, 9}, 1, {5, 65518, 9}},
                      CommandCase{"PositionFirstOperand", {1, 40, 2, 3}, 1, {1, 10, 2, 3}},
                      CommandCase{"Jump", {2, 31, 4}, 1, {2, 1, 4}},
                      CommandCase{"EffectFrame", {6, 30, 1}, 1, {6, 0, 1}},
                      CommandCase{"NoOperands", {3, 4}, 2, {3, 4}},
                      CommandCase{"UnknownTypeDropsItAndLaterOnes", {3, 9, 5, 35, 7}, 3, {3}},
                      CommandCase{"TypeZeroDropsAll", {0, 5, 35, 7}, 2, {}},
                      CommandCase{"AllKnownInARow", {1, 30, 0, 0, 2, 30, 0, 3, 4, 5, 40, 1, 6, 31, 2}, 6,
                                  {1, 0, 0, 0, 2, 0, 0, 3, 4, 5, 10, 1, 6, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RebuildTest, EachMovableIsNumberedFromZeroAndKeyframesStoredOnce) {
    TWad w;
    w.FrameData.assign(42, 0);
    for (uint16_t i = 0; i < 7; ++i) {
        w.Animations.push_back(MakeAnimation(100, 102, 1, 2));  // 3 keyframes of 2 words
        w.Animations.back().FrameOffset = (6 - i) * 12;        // stored in reverse order
        for (uint16_t k = 0; k < 6; ++k) w.FrameData[(6 - i) * 6 + k] = static_cast<uint16_t>(i * 10 + k);
    }
    // Movables begin at animations 0 and 4, so animations 0..3 and 4..6 are numbered separately.
    // At three frames each, the starts are 0, 3, 6, 9 and then 0, 3, 6.
    w.Movables = {Movable(0), Movable(4)};
    SyncCounts(w);
    RebuildWad(w);
    EXPECT_EQ(StartsOf(w), (std::vector<uint16_t>{0, 3, 6, 9, 0, 3, 6}));
    ASSERT_EQ(w.NumFrameWords, 42);
    for (uint16_t i = 0; i < 7; ++i) {
        // Each animation has 6 words, or 12 bytes, repacked in animation order, so word i*6 holds
        // animation i's first value, i*10.
        EXPECT_EQ(w.Animations[i].FrameOffset, i * 12);
        EXPECT_EQ(w.FrameData[i * 6], i * 10) << i;
        EXPECT_EQ(w.FrameData[i * 6 + 5], i * 10 + 5) << i;
    }
}

TEST(RebuildTest, AnimationsOutsideEveryMovableKeepTheirFramesAndLoseTheirKeyframes) {
    TWad w;
    w.Animations = {MakeAnimation(5, 6, 1, 1), MakeAnimation(20, 22, 1, 1), MakeAnimation(40, 41, 1, 1)};
    w.Animations[2].FrameOffset = 10;
    w.FrameData.assign(12, 1);
    w.Movables = {Movable(-1), Movable(1), Movable(2)};  // negative: none; 1 ends where 2 begins
    SyncCounts(w);
    RebuildWad(w);
    // Animation 0 belongs to no movable, so it keeps FrameStart 5 but gets FrameOffset 0 and no
    // words. The other two restart at 0, and their 3 + 2 words are packed, placing animation 2 at
    // byte 6.
    EXPECT_EQ(StartsOf(w), (std::vector<uint16_t>{5, 0, 0}));
    EXPECT_EQ(w.Animations[0].FrameOffset, 0);
    EXPECT_EQ(w.Animations[2].FrameOffset, 6);
    EXPECT_EQ(w.NumFrameWords, 3 + 2);
}

TEST(RebuildTest, ReferencesPastTheirSectionsReadAsZeros) {
    TWad w;
    w.Animations = {MakeAnimation(0, 1, 1, 2), MakeAnimation(0, 0, 1, 0)};
    w.Animations[0].FrameOffset = -4;  // two words before the section
    w.Animations[1].NumStateChanges = 1;
    w.Animations[1].StateChange = 5;   // past the one state change
    w.Animations[1].NumAnimCom = 2;
    w.Animations[1].AnimCom = 50;      // past the commands
    w.Animations[1].NextAnimation = 7; // names no animation
    w.Animations[1].NextFrame = 42;
    w.FrameData = {11, 12};
    w.StateChanges = {TWadStateChange{1, 1, 9}};  // its dispatch is past the section too
    w.MeshTree = {1, 2, 3, 4};
    w.Movables = {Movable(0, 3, 2)};  // 8 tree words from word 2
    SyncCounts(w);
    RebuildWad(w);
    // Four words are read from byte -4: the two before the section read as 0, followed by 11 and
    // 12.
    EXPECT_EQ(w.FrameData, (std::vector<uint16_t>{0, 0, 11, 12}));
    // Three meshes take eight tree words from word 2. Words 3 and 4 exist, and the remaining six
    // read as 0.
    EXPECT_EQ(w.MeshTree, (std::vector<int32_t>{3, 4, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(w.NumStateChanges, 1);
    // State change 5 does not exist, so the copy made for animation 1 is all zeros and brings no
    // dispatches. Commands past the section read as zeros, and a type-0 command keeps none.
    EXPECT_EQ(w.StateChanges[0].StateId, 0);
    EXPECT_EQ(w.StateChanges[0].NumAnimDispatch, 0);
    EXPECT_EQ(w.NumAnimDispatches, 0);
    EXPECT_EQ(w.NumAnimCommands, 0);
    // NextFrame is left as it is when NextAnimation names no animation.
    EXPECT_EQ(w.Animations[1].NextFrame, 42);
    EXPECT_EQ(w.StateChanges.size(), CountOf(w.NumStateChanges));
    EXPECT_EQ(w.MeshTree.size(), CountOf(w.NumMeshTree));
}

TEST(RebuildTest, SectionsTooLargeForTheFileAreRefusedAndTheRecordKept) {
    TWad w;
    w.Animations.assign(40000, MakeAnimation(0, 0, 1, 0));
    // 40000 animations with 65535 state changes each would need about 2.6 billion entries.
    for (TWadAnimation& a : w.Animations) a.NumStateChanges = 0xFFFF;  // 2.6e9 state changes
    w.Animations[0].FrameEnd = 0xFFFF;  // its repair is undone too
    SyncCounts(w);
    const std::string before = WadBytes(w);
    // The refusal must come before anything is written back. The bytes still match the record as
    // it was, including the unrepaired FrameEnd.
    EXPECT_THROW(RebuildWad(w), std::length_error);
    EXPECT_TRUE(WadBytes(w) == before);
}

}  // namespace
}  // namespace pellmar
