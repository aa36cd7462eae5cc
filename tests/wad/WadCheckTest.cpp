// The consistency check: silent on canonical samples, and each kind of
// inconsistency reported on the element that has it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/WadBuilders.h"
#include "wad/WadCheck.h"
#include "wad/WadSample.h"

namespace pellmar {
namespace {

// Joins each finding's Line() text, one per line, for the failure messages below.
std::string Lines(const TWadCheck& c) {
    std::string s;
    for (const TWadFinding& f : c.Findings) s += f.Line() + "\n";
    return s;
}

TEST(WadCheck, CanonicalSamplesAreClean) {
    for (const TWad& w : {MakeSampleWad(TSampleKind::Demo), MakeSampleWad(TSampleKind::Large, 1)}) {
        const TWadCheck c = CheckWad(w);
        EXPECT_TRUE(c.Findings.empty()) << Lines(c);
        EXPECT_FALSE(c.Incomplete);
    }
}

TEST(WadCheck, RebuiltSampleStaysClean) {
    TWad w = MakeSampleWad(TSampleKind::Demo);
    w.Animations[0].FrameEnd = 0xFFFF;  // repaired by the rebuild's quick fix
    // RebuildWad runs QuickFixAnimations before it rewrites the sections, so the record it leaves
    // passes the check.
    RebuildWad(w);
    EXPECT_TRUE(CheckWad(w).Findings.empty()) << Lines(CheckWad(w));
}

// One way to break the Demo sample, and the finding it must cause. The section and index name the
// element, and what only has to appear somewhere in the finding's text. Besides -1, index -2 means
// the first animation with commands, and -3 means the AnimCommands word where that animation's
// commands start.
struct TBrokenCase {
    const char* name;
    std::function<void(TWad&)> breakIt;
    const char* section;
    int64_t index;  // -1: the last element of the section
    const char* what;
};

// Reads the last index from the record's count for that section, so it follows any count the break
// changed. Other section names give -1.
int64_t LastIndex(const TWad& w, const std::string& section) {
    if (section == "Animations") return w.NumAnimations - 1;
    if (section == "StateChanges") return w.NumStateChanges - 1;
    if (section == "AnimDispatches") return w.NumAnimDispatches - 1;
    if (section == "MeshPointers") return w.NumMeshPointers - 1;
    if (section == "Movables") return w.NumMovables - 1;
    return -1;
}

// Index of the first animation that has commands.
int32_t AnimWithCommands(const TWad& w) {
    // Gives -1 when no animation has commands. The Demo sample has commands of every type, so the
    // cases that use this always find one.
    for (int32_t a = 0; a < w.NumAnimations; ++a)
        if (w.Animations[a].NumAnimCom > 0) return a;
    return -1;
}

const TBrokenCase kBroken[] = {
    {"KeyframesPastFrameData", [](TWad& w) { w.Animations.back().FrameOffset = 2 * w.NumFrameWords; }, "Animations", -1,
     "reach outside FrameData"},
    {"KeyframesBeforeFrameData", [](TWad& w) { w.Animations[1].FrameOffset = -4; }, "Animations", 1, "is negative"},
    {"OddFrameOffset", [](TWad& w) { w.Animations[0].FrameOffset += 1; }, "Animations", 0, "is odd"},
    {"FrameRateZero", [](TWad& w) { w.Animations[2].FrameRate = 0; }, "Animations", 2, "FrameRate is 0"},
    {"FrameEnd0xFFFF", [](TWad& w) { w.Animations[1].FrameEnd = 0xFFFF; }, "Animations", 1, "would be repaired"},
    {"FrameEndBelowStart",
     [](TWad& w) { w.Animations.back().FrameEnd = static_cast<uint16_t>(w.Animations.back().FrameStart - 1); },
     "Animations", -1, "would be repaired"},
    {"StateChangesPastSection",
     [](TWad& w) {
         // Two state changes that start at the last one reach one past the end. For example, with
         // 5 state changes the range is 4 and 5, and 5 does not exist.
         w.Animations[0].NumStateChanges = 2;
         w.Animations[0].StateChange = static_cast<uint16_t>(w.NumStateChanges - 1);
     },
     "Animations", 0, "reach outside StateChanges"},
    {"NextAnimationOutOfRange", [](TWad& w) { w.Animations[0].NextAnimation = 999; }, "Animations", 0,
     "NextAnimation 999 is out of range"},
    {"CommandsPastSection",
     [](TWad& w) { w.Animations[AnimWithCommands(w)].AnimCom = static_cast<uint16_t>(w.NumAnimCommands); },
     "Animations", -2, "outside AnimCommands"},
    {"CommandOperandsPastSection",
     [](TWad& w) {
         // A type 1 command (4 words) as the section's last word.
         const int32_t a = AnimWithCommands(w);
         // The last word becomes a type 1 command, which needs 4 words. Starting there, its 3
         // operands lie past the end of the section.
         w.AnimCommands.back() = 1;
         w.Animations[a].AnimCom = static_cast<uint16_t>(w.NumAnimCommands - 1);
         w.Animations[a].NumAnimCom = 1;
     },
     "Animations", -2, "reaches outside AnimCommands"},
    {"UnknownCommandType",
     [](TWad& w) { w.AnimCommands[w.Animations[AnimWithCommands(w)].AnimCom] = 9; }, "AnimCommands", -3,
     "unknown command type 9"},
    {"DispatchesPastSection",
     [](TWad& w) { w.StateChanges.back().AnimDispatch = static_cast<uint16_t>(w.NumAnimDispatches); }, "StateChanges",
     -1, "reach outside AnimDispatches"},
    {"DispatchTargetOutOfRange",
     [](TWad& w) { w.AnimDispatches.back().NextAnimation = static_cast<uint16_t>(w.NumAnimations); },
     "AnimDispatches", -1, "is out of range"},
    {"OddMeshPointer", [](TWad& w) { w.MeshPointers[1] += 1; }, "MeshPointers", 1, "is odd"},
    {"MeshPointersNotAscending", [](TWad& w) { std::swap(w.MeshPointers[1], w.MeshPointers[2]); }, "MeshPointers", 2,
     "not above the previous pointer"},
    {"MeshPointerPastData", [](TWad& w) { w.MeshPointers.back() = 2 * w.MeshDataSize; }, "MeshPointers", -1,
     "outside the mesh data"},
    {"NegativeMeshPointer", [](TWad& w) { w.MeshPointers[0] = -2; }, "MeshPointers", 0, "outside the mesh data"},
    {"NumMeshesDiffers", [](TWad& w) { w.Movables[0].NumMeshes -= 1; }, "Movables", 0,
     "differs from NumMeshPointers"},
    {"MeshTreeLinksPastSection", [](TWad& w) { w.Movables[0].MeshTree = 8; }, "Movables", 0,
     "reach outside MeshTree"},
    {"FlagsAbove3", [](TWad& w) { w.MeshTree[4] = 4; }, "MeshTree", 4, "flags 4 above 3"},
    {"NegativeFlags", [](TWad& w) { w.MeshTree[0] = -1; }, "MeshTree", 0, "flags 4294967295 above 3"},
    {"PopWithNothingPushed", [](TWad& w) { w.MeshTree[0] = 1; }, "MeshTree", 0, "pops with nothing pushed"},
    {"PopPushWithNothingPushed", [](TWad& w) { w.MeshTree[0] = 3; }, "MeshTree", 0, "with nothing pushed"},
    {"MovableAnimationOutOfRange", [](TWad& w) { w.Movables[0].Animation = static_cast<int16_t>(w.NumAnimations); },
     "Movables", 0, "Animation"},
};

// Lets gtest print each case by its name instead of its raw bytes.
void PrintTo(const TBrokenCase& c, std::ostream* os) { *os << c.name; }

class WadCheckBroken : public ::testing::TestWithParam<TBrokenCase> {};

TEST_P(WadCheckBroken, ReportsTheElementThatHasIt) {
    const TBrokenCase& c = GetParam();
    TWad w = MakeSampleWad(TSampleKind::Demo);
    c.breakIt(w);
    test::SyncCounts(w);
    // The markers are resolved on the broken record, after breakIt. The cases that change AnimCom
    // leave NumAnimCom alone, so AnimWithCommands still picks the animation that was broken.
    int64_t index = c.index;
    if (index == -1) index = LastIndex(w, c.section);
    if (index == -2) index = AnimWithCommands(w);
    if (index == -3) index = w.Animations[AnimWithCommands(w)].AnimCom;
    const TWadCheck check = CheckWad(w);
    bool found = false;
    for (const TWadFinding& f : check.Findings)
        found |= f.Section == c.section && f.Index == index && f.What.find(c.what) != std::string::npos;
    EXPECT_TRUE(found) << "wanted " << c.section << " " << index << ": ..." << c.what << "...\ngot:\n" << Lines(check);
}

// Uses each case's name as the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(EachKind, WadCheckBroken, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WadCheck, PushThenPopIsBalanced) {
    TWad w = MakeSampleWad(TSampleKind::Demo);
    // Four meshes give at least three links, at words 0, 4 and 8, which the next line sets.
    ASSERT_GE(w.Movables[0].NumMeshes, 4);
    // The flags on the first three links are 2, 3 and 1, which push, pop and push, then pop. The
    // stack ends empty, and the remaining links get flags 0.
    w.MeshTree[0] = 2, w.MeshTree[4] = 3, w.MeshTree[8] = 1;
    for (size_t i = 12; i < w.MeshTree.size(); i += 4) w.MeshTree[i] = 0;
    EXPECT_TRUE(CheckWad(w).Findings.empty()) << Lines(CheckWad(w));
    // The link at word 12 belongs to mesh 4, since the link at word 4k is for mesh k+1. It pops
    // from an empty stack, which gives exactly the finding below.
    w.MeshTree[12] = 1;  // one pop too many
    const TWadCheck c = CheckWad(w);
    ASSERT_EQ(c.Findings.size(), 1u) << Lines(c);
    EXPECT_EQ(c.Findings[0].Line(), "MeshTree 12: pops with nothing pushed (movable 0, mesh 4)");
}

TEST(WadCheck, ManyMovablesCompareTheirMeshSum) {
    TWad w = MakeSampleWad(TSampleKind::Demo);
    // Both movables have NumMeshes equal to NumMeshPointers, so their sum is twice that count.
    // That mismatch is the only finding.
    w.Movables.push_back(w.Movables[0]);  // shares the links and animations: fine
    test::SyncCounts(w);
    const TWadCheck c = CheckWad(w);
    ASSERT_EQ(c.Findings.size(), 1u) << Lines(c);
    EXPECT_EQ(c.Findings[0].Section, "Movables");
    EXPECT_NE(c.Findings[0].What.find("more than NumMeshPointers"), std::string::npos);
}

TEST(WadCheck, HostileRecordStopsAtItsBounds) {
    // Many movables walking the same 65535 links, every one of them flagged:
    // the check stops at its bounds instead of running for minutes.
    TWad w;
    // 70000 links whose flags are all 7, which is above 3, so every link visited is a finding.
    w.MeshTree.assign(4 * 70000, 7);
    w.Movables.assign(2000, TWadMovable{0, 0xFFFF, 0, 0, 0, -1});
    test::SyncCounts(w);
    // The second argument caps the findings, and reaching 1000 sets Incomplete. In the next call
    // the findings are all but unbounded, and the third argument, 5000, still stops the walk, with
    // at most 5002 findings.
    const TWadCheck c = CheckWad(w, 1000, 1 << 20);
    EXPECT_TRUE(c.Incomplete);
    EXPECT_EQ(c.Findings.size(), 1000u);
    const TWadCheck steps = CheckWad(w, 1u << 30, 5000);
    EXPECT_TRUE(steps.Incomplete);
    EXPECT_LE(steps.Findings.size(), 5000u + 2);
}

TEST(WadCheck, EmptyRecordIsClean) {
    TWad w;
    w.NumAnimations = -5;  // negative counts are empty sections
    // A default record with a negative animation count gives no findings.
    EXPECT_TRUE(CheckWad(w).Findings.empty());
}

}  // namespace
}  // namespace pellmar
