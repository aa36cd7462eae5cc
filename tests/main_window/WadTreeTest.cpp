/*
 * Tests that BuildWadTreeNodes turns a TWad record into a TTreeView with a single "WAD" root over
 * sixteen section headers, each filled with element nodes whose texts and Data values reflect the
 * record. TBuilt wires the three build hooks to counters and a flag, so tests can count message
 * pumps and reported quick fixes and can switch on quick mode, which leaves four lists empty.
 * Further tests trace mesh-tree placement from link flags, keyframe reads against the bounds of
 * the frame data, the node limit, and the tab-indented text written by DumpWadText.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "main_window/WadTree.h"
#include "wad/WadSample.h"
#include "tests/main_window/MainTestWads.h"

namespace pellmar::test {
namespace {

// Records what the hooks report: pumps counts PumpMessages calls, fixes counts ReportQuickFix
// calls, and quick is returned from every QuickMode query, so a test sets it before calling Build.
struct TBuilt {
    TTreeView tree;
    int pumps = 0;
    int fixes = 0;
    bool quick = false;
    // Takes the record by non-const reference because the build can repair it in place, as the
    // FrameEnd test checks; calling Build again reuses the same tree.
    void Build(TWad& wad) {
        TTreeBuildHooks hooks;
        hooks.QuickMode = [this] { return quick; };
        hooks.PumpMessages = [this] { ++pumps; };
        hooks.ReportQuickFix = [this] { ++fixes; };
        BuildWadTreeNodes(wad, tree, hooks);
    }
};

TEST(WadTree, SixteenSectionsInOrderWithRootExpandedAndSelected) {
    TWad wad = SmallWad();
    TBuilt b;
    b.Build(wad);
    // FirstChild(NoNode) gives the first top-level node, and the next line checks that it is the
    // only one.
    TNodeId root = b.tree.FirstChild(NoNode);
    EXPECT_EQ(b.tree.Text(root), "WAD");
    EXPECT_EQ(b.tree.NextSibling(root), NoNode);
    EXPECT_EQ(ChildTexts(b.tree, root),
              (std::vector<std::string>{"Version: 3", "# Textures: 1", "Texture Table: ***", "Texture Size: 4",
                                        "Texture Bitmap: ***", "# Mesh Pointers: 4", "Mesh Data Size: 1400",
                                        "Mesh Data: ***", "# Animations: 2", "# State Changes: 1",
                                        "# AnimDispatch Changes: 1", "# AnimCommands: 1", "# Mesh Tree: 20",
                                        "# Frames: 64", "# Movables: 1", "# StaticMesh: 0"}));
    EXPECT_TRUE(b.tree.Expanded(root));
    EXPECT_EQ(b.tree.Selected(), root);
    // Only the root is expanded; every section header starts out collapsed.
    for (TNodeId s = b.tree.FirstChild(root); s != NoNode; s = b.tree.NextSibling(s)) EXPECT_FALSE(b.tree.Expanded(s));
}

TEST(WadTree, ElementNodesCarryTheirTextsAndIndices) {
    TWad wad = SmallWad();
    TBuilt b;
    b.Build(wad);
    const TTreeView& t = b.tree;

    TNodeId ptrs = FindNode(t, "# Mesh Pointers");
    EXPECT_EQ(ChildTexts(t, ptrs), (std::vector<std::string>{"~Mesh 0000: 0", "~Mesh 0001: 400", "~Mesh 0002: 400",
                                                             "~Mesh 0003: 1000"}));
    // An element's Data holds its index within the section, here pointer 3.
    EXPECT_EQ(t.Data(FindNode(t, "~Mesh 0003: 1000")), 3);

    TNodeId anim1 = FindNode(t, "Animation 0001");
    EXPECT_EQ(t.Text(anim1), "Animation 0001:   1 Real frames");
    EXPECT_EQ(t.Data(anim1), 1);
    auto fields = ChildTexts(t, FindNode(t, "Animation 0000"));
    EXPECT_EQ(fields, (std::vector<std::string>{"~FrameOffset: 0", "~FrameRate: 1", "~FrameSize: 16", "~StateId: 5",
                                                "~Unknown 0: 0", "~Speed: 7", "~AccelLo: 0", "~AccelHi: 0",
                                                "~Unknown 1: 0", "~Unknown 2: 0", "~Unknown 3: 0", "~Unknown 4: 0",
                                                "~FrameStart: 0", "~FrameEnd: 2", "~NextAnimation: 1",
                                                "~NextFrame: 3", "~NumStateChanges: 1", "~StateChange: 0",
                                                "~NumAnimCom: 1", "~AnimCom: 0"}));
    // Field nodes carry their animation's index as Data, not their own position among the fields.
    EXPECT_EQ(t.Data(t.FirstChild(anim1)), 1);

    EXPECT_EQ(ChildTexts(t, FindNode(t, "StateChange 0000")),
              (std::vector<std::string>{"StateId: 2", "NumAnimDispatch: 1", "AnimDispatch: 0"}));
    EXPECT_EQ(ChildTexts(t, FindNode(t, "AnimDispatch 0000")),
              (std::vector<std::string>{"Low: 0", "High: 2", "NextAnimation: 1", "NextFrame: 3"}));
    EXPECT_NE(FindNode(t, "AnimCommands 000: 3"), NoNode);
    EXPECT_EQ(ChildTexts(t, FindNode(t, "Movable 0")),
              (std::vector<std::string>{"ObjectId: 0", "NumMeshes: 6", "StartMesh: 0", "MeshTree: 0",
                                        "FrameOffset: 0", "Animation: 0"}));
}

TEST(WadTree, QuickFixRepairsFrameEndOnceAndReportsIt) {
    TWad wad = SmallWad();
    TBuilt b;
    b.Build(wad);
    // The repair lands in the record itself, not only in the node text, and is reported exactly
    // once.
    EXPECT_EQ(wad.Animations[1].FrameEnd, 3);
    EXPECT_EQ(b.fixes, 1);
    EXPECT_NE(FindNode(b.tree, "~FrameEnd: 3"), NoNode);
}

TEST(WadTree, FrameStartOfFFFFIsReportedInBothSections) {
    TWad wad = SmallWad();
    // Setting FrameStart to 0xFFFF raises the number of reported fixes from one to two.
    wad.Animations[1].FrameStart = 0xFFFF;
    TBuilt b;
    b.Build(wad);
    EXPECT_EQ(b.fixes, 2);
}

TEST(WadTree, QuickModeLeavesOutTheFourLists) {
    TWad wad = SmallWad();
    TBuilt b;
    b.quick = true;
    b.Build(wad);
    // In quick mode these four headers get no children, while the other lists are still filled.
    for (const char* s : {"# State Changes", "# AnimDispatch Changes", "# AnimCommands", "# Frames"})
        EXPECT_FALSE(b.tree.HasChildren(FindNode(b.tree, s))) << s;
    for (const char* s : {"# Mesh Pointers", "# Animations", "# Mesh Tree", "# Movables"})
        EXPECT_TRUE(b.tree.HasChildren(FindNode(b.tree, s))) << s;
}

TEST(WadTree, QuickModeIsReadAgainPerAnimationOfTheFramesSection) {
    TWad wad = SmallWad();
    TBuilt b;
    int asked = 0;
    TTreeBuildHooks hooks;
    // Off for the three lists and the frames section, on from the first animation.
    hooks.QuickMode = [&] { return ++asked > 5; };
    BuildWadTreeNodes(wad, b.tree, hooks);
    TNodeId frames = FindNode(b.tree, "# Frames");
    // Both animations get nodes under # Frames, but only the first, built before the query turned
    // true, lists its three frames.
    EXPECT_EQ(b.tree.ChildCount(frames), 2);
    EXPECT_EQ(b.tree.ChildCount(b.tree.FirstChild(frames)), 3);
    EXPECT_FALSE(b.tree.HasChildren(b.tree.Child(frames, 1)));
}

TEST(WadTree, KeyframesShowBoxOffsetAndRotations) {
    TWad wad = SmallWad();
    TBuilt b;
    b.Build(wad);
    const TTreeView& t = b.tree;
    // FindNode matches on a text prefix, so this finds a node whose text begins "Frame 01".
    TNodeId frame = FindNode(t, "Frame 01");
    ASSERT_NE(frame, NoNode);
    // A keyframe node has three children, in this order: bounding box, offset, rotations.
    TNodeId box = t.FirstChild(frame);
    EXPECT_EQ(ChildTexts(t, box),
              (std::vector<std::string>{"X1: -9", "X2: 11", "Y1: -20", "Y2: 20", "Z1: -30", "Z2: 30"}));
    EXPECT_EQ(ChildTexts(t, t.NextSibling(box)), (std::vector<std::string>{"X: 1", "Y: -2", "Z: 4"}));
    auto rotations = ChildTexts(t, t.NextSibling(t.NextSibling(box)));
    ASSERT_EQ(rotations.size(), 6u);
    // Each rotation shows its raw words in hex and its angles in degrees; a one-word rotation
    // leaves blank the axes it does not set.
    EXPECT_EQ(rotations[0], "Mesh 00: $1008x0300 - X=090 Y=180 Z=270");
    EXPECT_EQ(rotations[1], "Mesh 01: $4400      - X=090            ");
    EXPECT_EQ(rotations[5], "Mesh 05: $C000      -             Z=000");
}

TEST(WadTree, FrameNumbersShowTwoDigits) {
    TWad wad = SmallWad();
    wad.Animations[0].FrameEnd = 120;
    TBuilt b;
    b.Build(wad);
    TNodeId anim = b.tree.FirstChild(FindNode(b.tree, "# Frames"));
    // FrameStart 0 through FrameEnd 120, inclusive, gives 121 frame nodes.
    ASSERT_EQ(b.tree.ChildCount(anim), 121);
    EXPECT_EQ(b.tree.Text(b.tree.Child(anim, 99)), "Frame 99");
    // Frame labels keep only the last two digits: frame 100 reads "00" and frame 120 reads "20".
    EXPECT_EQ(b.tree.Text(b.tree.Child(anim, 100)), "Frame 00");
    EXPECT_EQ(b.tree.Text(b.tree.Child(anim, 120)), "Frame 20");
}

TEST(WadTree, RotationsStopAtTheEndOfFrameData) {
    TWad wad = SmallWad();
    // Animation 1's keyframe starts at word 48; cut the data inside its rotations.
    wad.FrameData.resize(60);
    // NumFrameWords is kept equal to the shortened vector so both describe the same 60 words.
    wad.NumFrameWords = 60;
    TBuilt b;
    b.Build(wad);
    TNodeId anim = b.tree.Child(FindNode(b.tree, "# Frames"), 1);
    TNodeId frame = b.tree.FirstChild(anim);
    TNodeId rotations = b.tree.Child(frame, 2);
    // Words 57 (two-word, its second word at 58) and 59 lie inside.
    EXPECT_EQ(ChildTexts(b.tree, rotations),
              (std::vector<std::string>{"Mesh 00: $1008x0300 - X=090 Y=180 Z=270",
                                        "Mesh 01: $4400      - X=090            "}));
}

TEST(WadTree, KeyframesOutsideFrameDataReadAsZeroWithoutRotations) {
    TWad wad = SmallWad();
    // One offset lies far below the data and one far above it; both keyframes must read as zeros
    // instead of indexing outside the vector.
    wad.Animations[0].FrameOffset = -1000;
    wad.Animations[1].FrameOffset = 1 << 30;
    TBuilt b;
    b.Build(wad);
    TNodeId frames = FindNode(b.tree, "# Frames");
    for (int a = 0; a < 2; ++a) {
        TNodeId frame = b.tree.FirstChild(b.tree.Child(frames, a));
        // The first box field reads zero, and the rotations node has no children.
        EXPECT_EQ(b.tree.Text(b.tree.FirstChild(b.tree.FirstChild(frame))), "X1: 0");
        EXPECT_FALSE(b.tree.HasChildren(b.tree.Child(frame, 2)));
    }
}

// The parent of each mesh's node, by mesh number ("" when it has no node).
std::vector<std::string> MeshParents(const TTreeView& t, int meshes) {
    std::vector<std::string> out;
    for (int m = 0; m < meshes; ++m) {
        char head[16];
        // Mesh 0 of a movable heads its own node ("Mesh NNNN (...)"), while later meshes are link
        // nodes ("~Mesh NNNN:"); "~Mesh %04d:" is 11 characters plus the terminator, so it fits in
        // 16.
        std::snprintf(head, sizeof head, m == 0 ? "Mesh %04d" : "~Mesh %04d:", m);
        // The search starts under # Mesh Tree so that the Mesh Pointers entries, which also begin
        // with "~Mesh", are not matched.
        TNodeId n = FindNode(t, head, FindNode(t, "# Mesh Tree"));
        // The first 11 characters of the parent's text are enough to tell # Mesh Tree, a movable
        // head and a link node apart.
        out.push_back(n == NoNode ? "" : std::string(t.Text(t.Parent(n)).substr(0, 11)));
    }
    return out;
}

TEST(WadTree, MeshTreePlacementFollowsTheFlags) {
    TWad wad = SmallWad();
    TBuilt b;
    b.Build(wad);
    EXPECT_EQ(MeshParents(b.tree, 6), (std::vector<std::string>{"# Mesh Tree", "Mesh 0000 (", "~Mesh 0001:",
                                                                 "~Mesh 0002:", "~Mesh 0001:", "~Mesh 0004:"}));
    // A link's text shows its four words, flag first, and its Data is the link's word offset into
    // MeshTree, four words per link: link 1 is at 0 and link 5 at (5 - 1) * 4 = 16.
    TNodeId first = FindNode(b.tree, "~Mesh 0001: (");
    EXPECT_EQ(b.tree.Text(first), "~Mesh 0001: (0,0,-120,4)");
    EXPECT_EQ(b.tree.Data(first), 0);
    EXPECT_EQ(b.tree.Data(FindNode(b.tree, "~Mesh 0005: (")), 16);
}

// One parameter row: flags are the link flags of a single movable, and parents is the expected
// MeshParents result, one entry longer than flags because mesh 0 has no link.
struct TPlacementCase {
    const char* name;
    std::vector<int32_t> flags;
    std::vector<std::string> parents;
};

class MeshTreePlacement : public testing::TestWithParam<TPlacementCase> {};

TEST_P(MeshTreePlacement, PlacesEachLink) {
    TWad wad = LinkWad(GetParam().flags);
    TBuilt b;
    b.Build(wad);
    EXPECT_EQ(MeshParents(b.tree, static_cast<int>(GetParam().flags.size()) + 1), GetParam().parents);
}

// The lambda turns each row's name into the suffix of the generated test's name.
INSTANTIATE_TEST_SUITE_P(
    Flags, MeshTreePlacement,
    testing::Values(
        // Nothing remembered yet: beside the movable node.
        TPlacementCase{"ThreeFirst", {3, 0}, {"# Mesh Tree", "# Mesh Tree", "~Mesh 0001:"}},
        // A pop to depth 1, then a 3 gets no node; the next mesh still counts it.
        TPlacementCase{"ThreeAfterPop", {1, 3, 0}, {"# Mesh Tree", "# Mesh Tree", "", "~Mesh 0001:"}},
        // Above 3 is placed as 0.
        TPlacementCase{"LargeFlags", {7, -1}, {"# Mesh Tree", "Mesh 0000 (", "~Mesh 0001:"}},
        // Push, keep, pop.
        TPlacementCase{"PushKeepPop", {2, 3, 1, 0}, {"# Mesh Tree", "Mesh 0000 (", "Mesh 0000 (", "Mesh 0000 (", "~Mesh 0003:"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WadTree, MovableWithoutMeshesUsesUpAMeshNumber) {
    TWad wad = LinkWad({0});
    // The empty movable goes first and uses up mesh number 0; the linked movable then takes meshes
    // 1 and 2, and the one-mesh movable takes mesh 3.
    TWadMovable empty;
    TWadMovable second;
    second.NumMeshes = 1;
    second.ObjectId = 12;
    wad.Movables.insert(wad.Movables.begin(), empty);
    wad.Movables.push_back(second);
    // Brings the record's stored counts in line with the edited Movables vector before the build.
    SyncCounts(wad);
    TBuilt b;
    b.Build(wad);
    EXPECT_EQ(ChildTexts(b.tree, FindNode(b.tree, "# Mesh Tree")),
              (std::vector<std::string>{"Mesh 0001 (Id000)", "Mesh 0003 (Id012)"}));
}

TEST(WadTree, PushesBeyondTheTableStayAtLevelHundred) {
    // 150 push links in a row; the deepest link node still sits at level 100.
    TWad wad = LinkWad(std::vector<int32_t>(150, 2));
    TBuilt b;
    b.Build(wad);
    int32_t deepest = 0, links = 0;
    for (int32_t i = 0; i < b.tree.Count(); ++i) {
        TNodeId n = b.tree.NodeAtAbsoluteIndex(i);
        if (b.tree.Text(n).substr(0, 6) != "~Mesh ") continue;
        ++links;
        deepest = std::max(deepest, b.tree.Level(n));
    }
    EXPECT_EQ(links, 150);
    EXPECT_EQ(deepest, 100);
}

TEST(WadTree, LinksOutsideTheMeshTreeSectionReadAsZero) {
    TWad wad = LinkWad({2, 1});
    wad.Movables[0].MeshTree = 6;  // second link runs past the 8 words
    TBuilt b;
    b.Build(wad);
    // Words past the end of the section read as zero.
    EXPECT_EQ(b.tree.Text(FindNode(b.tree, "~Mesh 0002")), "~Mesh 0002: (0,0,0,0)");
    // With this offset, the first link's Data reads -1 instead of a word position; the rebuild
    // reuses the same tree.
    wad.Movables[0].MeshTree = 0xFFFFFFF0u;
    b.Build(wad);
    EXPECT_EQ(b.tree.Data(FindNode(b.tree, "~Mesh 0001")), -1);
}

TEST(WadTree, PumpsOncePerStep) {
    TWad wad = SmallWad();
    TBuilt b;
    b.Build(wad);
    // 1 before the root, 4 pointers, 2 animations, 1 state change, 1
    // dispatch, 1 command, 1 + 4 * 5 mesh tree steps, 4 keyframes with 6
    // rotations each, 1 movable.
    EXPECT_EQ(b.pumps, 1 + 4 + 2 + 1 + 1 + 1 + 21 + 4 * 7 + 1);
}

TEST(WadTree, DumpWritesLevelsAsTabsAndCrLf) {
    TWad wad = SmallWad();
    // true gives the quick dump, which leaves out the Frame nodes, as the line after next checks.
    const std::string dump = DumpWadText(wad, true);
    // The root has no indent, each level adds one tab, and every line ends in CR LF.
    EXPECT_EQ(dump.substr(0, 19), "WAD\r\n\tVersion: 3\r\n\t");
    EXPECT_NE(dump.find("\r\n\t\t\t~FrameRate: 1\r\n"), std::string::npos);
    EXPECT_EQ(dump.find("Frame 00"), std::string::npos);
    EXPECT_NE(DumpWadText(wad, false).find("\t\t\tFrame 00\r\n"), std::string::npos);
}

TEST(WadTree, EmptyRecordGivesOnlySectionNodes) {
    TWad wad;
    // A default record with a negative animation count still gives the root and its sixteen
    // headers, 17 nodes, and no element nodes.
    wad.NumAnimations = -3;
    TBuilt b;
    b.Build(wad);
    EXPECT_EQ(b.tree.Count(), 17);
}

}  // namespace
}  // namespace pellmar::test

namespace pellmar::test {
namespace {

TEST(WadTree, ListsStopAtTheNodeLimitAndSaySo) {
    TWad wad = MakeSampleWad(TSampleKind::Demo);
    TTreeView tree;
    TTreeBuildHooks hooks;
    // Without a limit the build returns true, and the size of the full tree then sets the limit
    // for the second run.
    EXPECT_TRUE(BuildWadTreeNodes(wad, tree, hooks));
    const int32_t whole = tree.Count();
    hooks.MaxNodes = whole / 2;
    // With a limit of half the full tree, the build returns false and the same tree is rebuilt
    // shorter.
    EXPECT_FALSE(BuildWadTreeNodes(wad, tree, hooks));
    // Every section header is still there; only the long lists were cut.
    EXPECT_LT(tree.Count(), whole);
    EXPECT_EQ(tree.ChildCount(tree.FirstChild(NoNode)), 16);
}

}  // namespace
}  // namespace pellmar::test
