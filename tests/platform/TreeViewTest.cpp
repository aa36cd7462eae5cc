/*
 * Tests TTreeView, a tree store that also keeps view state. Structure tests add the same nodes to
 * TTreeView and to a plain vector model, then compare every query against the model's depth-first
 * order. Event tests route selection, expand and edit calls through handlers that log what they
 * see and can refuse changes. Dump tests check the tab-per-level, CRLF text that is written to a
 * string, a file or a sink. File tests check that a failed save leaves the old file whole with no
 * temporary beside it, and memory tests bound MemoryUsage per node.
 */
#include "platform/TreeView.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/WadBuilders.h"
#include "wad/Wad.h"

namespace pellmar {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// A plain pointer-free model of the same tree, to check the store against.
struct ModelTree {
    // parent[i] is node i's parent, or -1 for a top-level node; ids are dense, so one id indexes
    // parent, text and (shifted by one) children alike.
    std::vector<int> parent;
    std::vector<std::vector<int>> children;  // index 0: top level, i + 1: node i
    std::vector<std::string> text;

    // Hands out the next dense id, the same way TTreeView numbers nodes, which the tests assert.
    // children grows to id + 2 so the new node's own slot id + 1 exists. For example, the first
    // Add(-1, "A") returns 0, resizes children to 2 and makes children[0] = {0}.
    int Add(int p, std::string t) {
        int id = int(parent.size());
        parent.push_back(p);
        text.push_back(std::move(t));
        children.resize(id + 2);
        children[p + 1].push_back(id);
        return id;
    }
    // Pre-order walk from p (-1 for the whole tree) that emits each child and then its subtree,
    // recording depth. This is the order the fully expanded view shows, so position in out is the
    // expected AbsoluteIndex. Recursion goes as deep as the tree.
    void Order(int p, std::vector<int>& out, std::vector<int>& level, int depth) const {
        for (int c : children[p + 1]) {
            out.push_back(c);
            level[c] = depth;
            Order(c, out, level, depth + 1);
        }
    }
};

// SaveToString fills a string passed by reference; this wraps it so results compare directly.
std::string Dump(const TTreeView& tree) {
    std::string s;
    tree.SaveToString(s);
    return s;
}

// Checks every query of the store against the model.
void ExpectSameTree(const TTreeView& tree, const ModelTree& model) {
    // An ASSERT here only returns from this helper, so callers that must stop on failure wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(tree.Count(), int(model.parent.size()));
    // level is sized by node count because Order writes level[c] by id.
    std::vector<int> order, level(model.parent.size());
    model.Order(-1, order, level, 0);
    std::string dump;
    for (size_t pos = 0; pos < order.size(); ++pos) {
        int n = order[pos];
        // Checked both ways, id to row and row to id, so the store's index must be a true inverse.
        ASSERT_EQ(tree.AbsoluteIndex(n), int(pos)) << "node " << n;
        ASSERT_EQ(tree.NodeAtAbsoluteIndex(int(pos)), n);
        // Expected dump line: one tab per level, then the text, then CRLF; a depth-1 node "A1"
        // gives "\tA1\r\n".
        dump += std::string(level[n], '\t') + model.text[n] + "\r\n";
    }
    for (int n = 0; n < tree.Count(); ++n) {
        ASSERT_EQ(tree.Text(n), model.text[n]);
        ASSERT_EQ(tree.Parent(n), model.parent[n]);
        ASSERT_EQ(tree.Level(n), level[n]);
    }
    // Starting at -1 also checks the top level, which the store addresses as NoNode and the model
    // keeps in children[0].
    for (int p = -1; p < tree.Count(); ++p) {
        const std::vector<int>& kids = model.children[p + 1];
        ASSERT_EQ(tree.ChildCount(p), int(kids.size()));
        // NoNode never reports children, even when top-level nodes exist; only a real node with
        // kids does.
        ASSERT_EQ(tree.HasChildren(p), p >= 0 && !kids.empty());
        // The sibling chain must list the model's children in order and end in NoNode.
        TNodeId walk = tree.FirstChild(p);
        for (size_t r = 0; r < kids.size(); ++r) {
            ASSERT_EQ(walk, kids[r]);
            ASSERT_EQ(tree.Row(kids[r]), int(r));
            walk = tree.NextSibling(walk);
        }
        ASSERT_EQ(walk, NoNode);
        // Random access, backwards so the sequential cursor does not help.
        for (size_t r = kids.size(); r-- > 0;) ASSERT_EQ(tree.Child(p, int(r)), kids[r]);
        // Rows one past the end and below zero must both answer NoNode.
        ASSERT_EQ(tree.Child(p, int(kids.size())), NoNode);
        ASSERT_EQ(tree.Child(p, -1), NoNode);
    }
    EXPECT_EQ(tree.NodeAtAbsoluteIndex(tree.Count()), NoNode);
    EXPECT_EQ(tree.NodeAtAbsoluteIndex(-1), NoNode);
    EXPECT_EQ(Dump(tree), dump);
}

// Ids follow the order of AddChild calls whatever the parent; Data is -1 when no value is passed.
TEST(TreeViewStore, LinksLevelsRowsAndData) {
    TTreeView tree;
    TNodeId a = tree.AddChild(NoNode, "A", 7);
    TNodeId a1 = tree.AddChild(a, "A1");
    TNodeId a1a = tree.AddChild(a1, "A1a", 42);
    TNodeId a2 = tree.AddChild(a, "A2");
    TNodeId b = tree.AddChild(NoNode, "B");
    EXPECT_EQ((std::vector<TNodeId>{a, a1, a1a, a2, b}), (std::vector<TNodeId>{0, 1, 2, 3, 4}));
    EXPECT_EQ(tree.Count(), 5);
    EXPECT_EQ(tree.FirstChild(NoNode), a);
    EXPECT_EQ(tree.NextSibling(a), b);
    EXPECT_EQ(tree.NextSibling(b), NoNode);
    EXPECT_EQ(tree.FirstChild(a), a1);
    EXPECT_EQ(tree.NextSibling(a1), a2);
    EXPECT_EQ(tree.NextSibling(a2), NoNode);
    EXPECT_EQ(tree.FirstChild(a1a), NoNode);
    EXPECT_EQ(tree.Level(a), 0);
    EXPECT_EQ(tree.Level(a1), 1);
    EXPECT_EQ(tree.Level(a1a), 2);
    EXPECT_EQ(tree.Parent(a1a), a1);
    EXPECT_EQ(tree.Parent(a), NoNode);
    EXPECT_EQ(tree.Data(a), 7);
    EXPECT_EQ(tree.Data(a1), -1);
    EXPECT_EQ(tree.Data(a1a), 42);
    // Row is the position among siblings: a2 is a's second child and b the second top-level node,
    // so both are 1.
    EXPECT_EQ(tree.Row(a2), 1);
    EXPECT_EQ(tree.Row(b), 1);
    EXPECT_EQ(tree.Child(NoNode, 1), b);
    EXPECT_EQ(tree.ChildCount(a), 2);
    EXPECT_TRUE(tree.HasChildren(a1));
    EXPECT_FALSE(tree.HasChildren(a2));
    // An unknown parent throws, and the next check shows the failed add leaves Count at 5.
    EXPECT_THROW(tree.AddChild(99, "x"), std::out_of_range);
    EXPECT_EQ(tree.Count(), 5);
}

// Ids outside [0, Count) are tried below zero, exactly one past the end (1 with a single node) and
// far past it. Getters answer empty, NoNode, 0, -1 or false, and setters change nothing, so
// selection and dump stay as before.
TEST(TreeViewStore, InvalidIdsAnswerEmpty) {
    TTreeView tree;
    tree.AddChild(NoNode, "only");
    for (TNodeId bad : {-5, 1, 1000}) {
        EXPECT_EQ(tree.Text(bad), "");
        EXPECT_EQ(tree.Parent(bad), NoNode);
        EXPECT_EQ(tree.FirstChild(bad), NoNode);
        EXPECT_EQ(tree.NextSibling(bad), NoNode);
        EXPECT_EQ(tree.ChildCount(bad), 0);
        EXPECT_EQ(tree.Child(bad, 0), NoNode);
        EXPECT_EQ(tree.Row(bad), -1);
        EXPECT_EQ(tree.AbsoluteIndex(bad), -1);
        EXPECT_FALSE(tree.Expanded(bad));
        EXPECT_FALSE(tree.BeginEdit(bad));
        tree.SetText(bad, "x");
        tree.Expand(bad, true);
        tree.Select(bad);
    }
    EXPECT_EQ(tree.Selected(), NoNode);
    EXPECT_EQ(Dump(tree), "only\r\n");
}

// Nodes added under an earlier parent put tree order out of id order.
TEST(TreeViewStore, OutOfOrderAddsKeepTreeOrder) {
    TTreeView tree;
    ModelTree model;
    // Adds to store and model together and requires the same id from both.
    auto add = [&](int p, const std::string& t) {
        int id = tree.AddChild(p, t);
        EXPECT_EQ(id, model.Add(p, t));
        return id;
    };
    int a = add(-1, "A");
    int a1 = add(a, "A1");
    int b = add(-1, "B");
    add(b, "B1");
    ExpectSameTree(tree, model);  // still in id order
    add(a, "A2");                 // goes before B
    ExpectSameTree(tree, model);
    add(a1, "A1a");               // under an earlier node again, index already built
    int c = add(-1, "C");         // appended at the end of tree order
    ExpectSameTree(tree, model);
    int c1 = add(c, "C1");
    add(c1, "C1a");
    ExpectSameTree(tree, model);
}

// Random shapes, including parents with hundreds of children whose own
// subtrees the row bisection has to step over.
TEST(TreeViewStore, RandomTreesMatchModel) {
    // A fixed seed keeps every round's shape reproducible.
    std::mt19937 rng(12345);
    for (int round = 0; round < 12; ++round) {
        TTreeView tree;
        ModelTree model;
        // Even rounds add only at the top level (5%) or on the path to the last node, so tree
        // order stays id order. Odd rounds send picks of 60 and over (40%) to any earlier node,
        // which forces an explicit order.
        bool mostlyInOrder = round % 2 == 0;
        // From 200 nodes in round 0 up to 200 + 11 * 150 = 1850 in round 11.
        int nodes = 200 + round * 150;
        std::vector<int> path;  // ancestors of the last node, for in-order adds
        for (int i = 0; i < nodes; ++i) {
            int p;
            int pick = int(rng() % 100);
            if (model.parent.empty() || pick < 5) p = -1;
            else if (mostlyInOrder || pick < 60) {
                // a node on the path to the last node: stays in id order
                int last = int(model.parent.size()) - 1;
                path.clear();
                // path[0] is the last node itself, followed by its ancestors up to the top level.
                for (int x = last; x != -1; x = model.parent[x]) path.push_back(x);
                // Below 40 the new node goes under the last node and deepens the chain; otherwise
                // it goes under a random ancestor.
                p = pick < 40 ? path[0] : path[rng() % path.size()];
                // Below 30 this overrides the pick with the last node's parent, so the new node
                // becomes its sibling; runs of these build the wide parents.
                if (pick < 30 && model.parent[last] != -1) p = model.parent[last];  // wide parents
            } else p = int(rng() % model.parent.size());
            std::string text = "n" + std::to_string(i) + std::string(rng() % 5, 'x');
            ASSERT_EQ(tree.AddChild(p, text, i), model.Add(p, text));
            if (i % 97 == 0) (void)tree.AbsoluteIndex(i);  // an index built mid-way must follow later adds
            // Checks every 400 adds mid-build; ASSERT_NO_FATAL_FAILURE ends the round when the
            // helper fails.
            if (i % 400 == 399) {
                ASSERT_NO_FATAL_FAILURE(ExpectSameTree(tree, model));
            }
        }
        ExpectSameTree(tree, model);
    }
}

TEST(TreeViewStore, SetTextInPlaceAndMoved) {
    TTreeView tree;
    TNodeId a = tree.AddChild(NoNode, "alpha");
    TNodeId b = tree.AddChild(a, "beta");
    // TextRevision must rise once texts change; its value is only compared.
    uint64_t rev = tree.TextRevision();
    tree.SetText(a, "al");                      // fits in place
    EXPECT_EQ(tree.Text(a), "al");
    tree.SetText(a, std::string(300, 'L'));     // longer: moved, longer size prefix
    EXPECT_EQ(tree.Text(a), std::string(300, 'L'));
    tree.SetText(b, tree.Text(b).substr(1));    // a view into its own text
    EXPECT_EQ(tree.Text(b), "eta");
    tree.SetText(a, tree.Text(b));              // a view into another node's text
    EXPECT_EQ(tree.Text(a), "eta");
    tree.SetText(b, "");
    EXPECT_EQ(tree.Text(b), "");
    EXPECT_GT(tree.TextRevision(), rev);
    // b now has empty text, so its line is only its single tab and CRLF.
    EXPECT_EQ(Dump(tree), "eta\r\n\t\r\n");
}

// Nodes 0, 7, ..., 98 (15 of them) are rewritten 400 times with lengths 100 to 499, so each final
// text is 100 + 399 = 499 characters.
TEST(TreeViewStore, ManyReplacedTextsAreReclaimed) {
    TTreeView tree;
    for (int i = 0; i < 100; ++i) tree.AddChild(NoNode, "node " + std::to_string(i));
    tree.Expand(0);
    for (int round = 0; round < 400; ++round)
        for (int i = 0; i < 100; i += 7) tree.SetText(i, std::string(100 + round, char('a' + i % 26)));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(tree.Text(i), i % 7 == 0 ? std::string(499, char('a' + i % 26)) : "node " + std::to_string(i));
    // 15 nodes each replaced 400 times would hold ~1.8 MB without reclaiming.
    EXPECT_LT(tree.MemoryUsage(), size_t(1) << 20);
}

// 20000 nodes in groups of ten: each multiple of 10 is top level and the next nine are its
// children.
TEST(TreeViewStore, ChangedLengthsKeepNeighboursThroughCompaction) {
    TTreeView tree;
    constexpr int kNodes = 20000;
    for (int i = 0; i < kNodes; ++i) tree.AddChild(i % 10 == 0 ? NoNode : i - i % 10, "n" + std::to_string(i));
    // Expansion flags on the first and the last group head must survive the edits and compaction,
    // checked further down.
    tree.Expand(0);
    tree.Expand(kNodes - 10);
    // Every third node gets 0 to 6 'x' characters; most are shorter than "n" plus the index, and
    // some are empty.
    auto expected = [](int i) { return i % 3 == 0 ? std::string(i % 7, 'x') : "n" + std::to_string(i); };
    // Enough edits to fold the replaced texts back into the arena at least once.
    for (int i = 0; i < kNodes; i += 3) {
        tree.SetText(i, expected(i));
        // After each edit the next node, or the previous one at the end, is read back, so a
        // replaced text that spills into its neighbour fails at once.
        ASSERT_EQ(tree.Text(i + 1 < kNodes ? i + 1 : i - 1), expected(i + 1 < kNodes ? i + 1 : i - 1));
    }
    for (int i = 0; i < kNodes; ++i) ASSERT_EQ(tree.Text(i), expected(i)) << i;
    EXPECT_TRUE(tree.Expanded(0));
    EXPECT_TRUE(tree.Expanded(kNodes - 10));
    EXPECT_FALSE(tree.Expanded(10));
    // An add after compaction still takes the next id, kNodes, and leaves the last old node
    // readable.
    tree.AddChild(NoNode, "last");
    EXPECT_EQ(tree.Text(kNodes), "last");
    EXPECT_EQ(tree.Text(kNodes - 1), expected(kNodes - 1));
}

// Clear must also drop the explicit order built by the out-of-order add: after it, AbsoluteIndex
// follows the new ids again.
TEST(TreeViewStore, ClearStartsOver) {
    TTreeView tree;
    TNodeId a = tree.AddChild(NoNode, "A");
    tree.AddChild(NoNode, "B");
    tree.AddChild(a, "A1");  // out of order
    tree.Select(2);
    tree.ReadOnly = false;
    ASSERT_TRUE(tree.BeginEdit(1));
    uint64_t rev = tree.StructureRevision();
    tree.Clear();
    EXPECT_GT(tree.StructureRevision(), rev);
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.Selected(), NoNode);
    EXPECT_EQ(tree.EditingNode(), NoNode);
    EXPECT_EQ(tree.FirstChild(NoNode), NoNode);
    EXPECT_EQ(tree.ChildCount(NoNode), 0);
    EXPECT_EQ(Dump(tree), "");
    EXPECT_EQ(tree.AddChild(NoNode, "X"), 0);
    EXPECT_EQ(tree.AddChild(0, "Y"), 1);
    EXPECT_EQ(tree.AbsoluteIndex(1), 1);
    EXPECT_EQ(Dump(tree), "X\r\n\tY\r\n");
}

// A parent with 100,000 children, each with a child of its own, read row by
// row and at random: the row lookup must not walk the sibling list each time.
TEST(TreeViewStore, WideParentRowsAndTreeOrder) {
    // Each of the 100000 kids has one grandchild, so the kids are not adjacent in id order and a
    // row lookup has to step over each kid's subtree.
    TTreeView tree;
    TNodeId root = tree.AddChild(NoNode, "root");
    std::vector<TNodeId> kids;
    for (int i = 0; i < 100000; ++i) {
        kids.push_back(tree.AddChild(root, "k"));
        tree.AddChild(kids.back(), "g");
    }
    // Appended last under root, so tree order still matches id order until the next add.
    tree.AddChild(root, "late");            // in order
    // The id just handed out is Count - 1.
    kids.push_back(tree.Count() - 1);
    tree.AddChild(kids[5], "out of order");  // forces an explicit order
    for (int r = 0; r < int(kids.size()); ++r) ASSERT_EQ(tree.Child(root, r), kids[r]);
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        int r = int(rng() % kids.size());
        ASSERT_EQ(tree.Child(root, r), kids[r]);
        ASSERT_EQ(tree.Row(kids[r]), r);
    }
    // Row 0 is root, then kids 0 to 5 each followed by its grandchild (12 rows), then kid 5's
    // extra child: 1 + 12 + 1 = 14.
    EXPECT_EQ(tree.AbsoluteIndex(kids[6]), 1 + 6 * 2 + 1);  // kid 5 gained a child
    // The last id is "late", which sits last in tree order because it has no children.
    EXPECT_EQ(tree.NodeAtAbsoluteIndex(tree.Count() - 1), kids.back());
}

// --- view state ---------------------------------------------------------------

class TreeViewEvents : public ::testing::Test {
protected:
    // Builds root, section and field (ids 0, 1, 2). The handlers log every event, take allow from
    // the fixture flags so tests can refuse, and OnEdited prefixes the typed text with
    // "~FrameRate: ".
    void SetUp() override {
        root = tree.AddChild(NoNode, "WAD");
        section = tree.AddChild(root, "# Animations: 1");
        field = tree.AddChild(section, "~FrameRate: 30");
        tree.OnChanging = [this](TNodeId n, bool& allow) {
            log.push_back("changing " + std::to_string(n));
            allow = allowChange;
        };
        tree.OnEditing = [this](TNodeId n, bool& allow) {
            log.push_back("editing " + std::string(tree.Text(n)));
            allow = allowEdit;
        };
        tree.OnEdited = [this](TNodeId n, std::string& s) {
            log.push_back("edited " + std::to_string(n) + " " + s);
            s = "~FrameRate: " + s;
        };
    }
    TTreeView tree;
    TNodeId root, section, field;
    std::vector<std::string> log;
    // Both default to true, so every change and edit is allowed until a test turns one off.
    bool allowChange = true, allowEdit = true;
};

// Each Select to a new node logs one "changing" with the target id, even when refused; NoNode logs
// as -1, and repeating the current selection logs nothing.
TEST_F(TreeViewEvents, SelectRaisesChangingAndMayBeRefused) {
    tree.Select(field);
    EXPECT_EQ(tree.Selected(), field);
    EXPECT_TRUE(tree.Expanded(section));  // selecting opens the hiding parents
    EXPECT_TRUE(tree.Expanded(root));
    tree.Select(field);                   // no change, no event
    allowChange = false;
    tree.Select(root);
    EXPECT_EQ(tree.Selected(), field);
    allowChange = true;
    tree.Select(NoNode);
    EXPECT_EQ(tree.Selected(), NoNode);
    EXPECT_EQ(log, (std::vector<std::string>{"changing 2", "changing 0", "changing -1"}));
}

// The handler answers 1 for a collapsed parent and 2 otherwise; the selected node answers 0, and
// so does every node once the handler is cleared.
TEST_F(TreeViewEvents, ExpandCollapseAndImages) {
    tree.OnGetImageIndex = [this](TNodeId n) { return tree.HasChildren(n) && !tree.Expanded(n) ? 1 : 2; };
    tree.Expand(field);  // a leaf does not open
    EXPECT_FALSE(tree.Expanded(field));
    // With true, Expand also opens the descendants, so section opens along with root.
    tree.Expand(root, true);
    EXPECT_TRUE(tree.Expanded(root));
    EXPECT_TRUE(tree.Expanded(section));
    tree.Collapse(section);
    EXPECT_TRUE(tree.Expanded(root));
    EXPECT_FALSE(tree.Expanded(section));
    EXPECT_EQ(tree.ImageIndex(section), 1);
    EXPECT_EQ(tree.ImageIndex(root), 2);
    EXPECT_EQ(tree.ImageIndex(field), 2);
    tree.Select(section);
    EXPECT_EQ(tree.ImageIndex(section), 0);
    // FullCollapse closes every node, and the last checks show it does so at each depth.
    tree.FullCollapse();
    EXPECT_FALSE(tree.Expanded(root));
    EXPECT_FALSE(tree.Expanded(section));
    tree.OnGetImageIndex = nullptr;
    EXPECT_EQ(tree.ImageIndex(root), 0);
}

// A fresh tree is read-only, so BeginEdit fails without raising OnEditing. A confirmed EndEdit
// calls OnEdited with the typed text and stores whatever the handler leaves in it.
TEST_F(TreeViewEvents, ConfirmedEditRaisesEditingThenEdited) {
    EXPECT_FALSE(tree.BeginEdit(field));  // read-only: no editor, no event
    EXPECT_TRUE(log.empty());
    tree.ReadOnly = false;
    ASSERT_TRUE(tree.BeginEdit(field));
    EXPECT_EQ(tree.EditingNode(), field);
    tree.EndEdit("25", false);
    EXPECT_EQ(tree.EditingNode(), NoNode);
    EXPECT_EQ(tree.Text(field), "~FrameRate: 25");  // what OnEdited left
    EXPECT_EQ(log, (std::vector<std::string>{"editing ~FrameRate: 30", "edited 2 25"}));
    tree.EndEdit("99", false);  // no editor open: nothing
    EXPECT_EQ(log.size(), 2u);
    tree.OnEdited = nullptr;    // without a handler the typed text stands
    ASSERT_TRUE(tree.BeginEdit(field));
    tree.EndEdit("plain", false);
    EXPECT_EQ(tree.Text(field), "plain");
}

// EndEdit with escape set closes the editor and keeps the old text; a refused OnEditing keeps it
// closed, and both attempts are logged.
TEST_F(TreeViewEvents, EscapeAndRefusedEditsChangeNothing) {
    tree.ReadOnly = false;
    ASSERT_TRUE(tree.BeginEdit(field));
    tree.EndEdit("77", true);
    EXPECT_EQ(tree.Text(field), "~FrameRate: 30");
    EXPECT_EQ(tree.EditingNode(), NoNode);
    allowEdit = false;
    EXPECT_FALSE(tree.BeginEdit(field));
    EXPECT_EQ(tree.EditingNode(), NoNode);
    EXPECT_EQ(log, (std::vector<std::string>{"editing ~FrameRate: 30", "editing ~FrameRate: 30"}));
}

// The rebuilt tree again has a node 2 ("third"), and the dump shows it kept its text, so the typed
// "1" was not stored after the handler rebuilt the tree.
TEST_F(TreeViewEvents, EditedHandlerThatRebuildsTheTreeWins) {
    tree.ReadOnly = false;
    tree.OnEdited = [this](TNodeId, std::string&) {
        tree.Clear();
        tree.AddChild(NoNode, "rebuilt");
        tree.AddChild(NoNode, "second");
        tree.AddChild(NoNode, "third");
    };
    ASSERT_TRUE(tree.BeginEdit(field));
    tree.EndEdit("1", false);
    EXPECT_EQ(Dump(tree), "rebuilt\r\nsecond\r\nthird\r\n");
}

// --- dump -------------------------------------------------------------------------

TEST(TreeViewDump, TabsPerLevelAndCrLf) {
    TTreeView tree;
    EXPECT_EQ(Dump(tree), "");
    TNodeId wad = tree.AddChild(NoNode, "WAD");
    tree.AddChild(wad, "Version: 32");
    TNodeId anims = tree.AddChild(wad, "# Animations: 1");
    TNodeId anim = tree.AddChild(anims, "Animation 0000:   1 Real frames");
    tree.AddChild(anim, "~FrameOffset: 0");
    tree.AddChild(wad, "# Frames: 0");
    // The late child is dumped right after anim's subtree, inside anims and before "# Frames: 0".
    tree.AddChild(anims, "late child");  // under an earlier parent
    EXPECT_EQ(Dump(tree),
              "WAD\r\n"
              "\tVersion: 32\r\n"
              "\t# Animations: 1\r\n"
              "\t\tAnimation 0000:   1 Real frames\r\n"
              "\t\t\t~FrameOffset: 0\r\n"
              "\t\tlate child\r\n"
              "\t# Frames: 0\r\n");
}

// Works in a fresh temporary directory; Names lists it so a test can show that no temporary file
// was left behind.
class TreeViewFile : public ::testing::Test {
protected:
    static std::string Read(const fs::path& p) { return ReadFileBytes(p.string()); }
    static void Write(const fs::path& p, const std::string& s) { WriteFileBytes(p.string(), s); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }
    TTempDir temp;
    // temp is declared first, so it exists by the time dir is initialized from it.
    const fs::path dir = temp.Path();
};

// Overwriting a longer file must leave no old tail, and an empty tree must produce an empty file.
TEST_F(TreeViewFile, ReplacesExistingFileWithDumpBytes) {
    TTreeView tree;
    TNodeId a = tree.AddChild(NoNode, "A");
    tree.AddChild(a, std::string(3000, 'x'));  // longer than the copy buffer of small writers
    fs::path target = dir / "a.txt";
    Write(target, "old contents that are longer than the dump");
    tree.SaveToFile(target.string());
    EXPECT_EQ(Read(target), Dump(tree));
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});  // no temporary left
    TTreeView empty;
    empty.SaveToFile(target.string());
    EXPECT_EQ(Read(target), "");
}

// Three targets that cannot be written are tried: a name with no room for a temporary, a
// directory, and a path under a missing directory. Each throws EInOutError starting with the
// quoted name, followed by a reason.
TEST_F(TreeViewFile, FailureThrowsAndLeavesExistingFile) {
    TTreeView tree;
    tree.AddChild(NoNode, "new");
    // A name one short of the limit leaves no room for the temporary beside it.
    fs::path longName = dir / (std::string(250, 'n') + ".txt");
    Write(longName, "keep me");
    struct Case {
        fs::path target;
        std::string textStart;
    };
    for (const Case& c : {Case{longName, "Cannot create file \"" + longName.string() + "\". "},
                          Case{dir, "Cannot create file \"" + dir.string() + "\". "},
                          Case{dir / "missing" / "a.txt", "Cannot create file \""}}) {
        try {
            tree.SaveToFile(c.target.string());
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const EInOutError& e) {
            // Compares only the prefix, because the reason text after it comes from the system.
            EXPECT_EQ(std::string(e.what()).substr(0, c.textStart.size()), c.textStart);
            EXPECT_GT(std::string(e.what()).size(), c.textStart.size());  // with the reason
        }
    }
    EXPECT_EQ(Read(longName), "keep me");
    EXPECT_EQ(Names(), std::vector<std::string>{longName.filename().string()});
}

// A write that fails half-way (here: a file size limit) reports "Disk full"
// and leaves the old file whole.
TEST_F(TreeViewFile, WriteFailureMidFileKeepsOldFile) {
    // About 2 MB of dump, far past the 64 KiB file size limit set below.
    TTreeView tree;
    for (int i = 0; i < 2000; ++i) tree.AddChild(NoNode, std::string(1000, 'z'));
    fs::path target = dir / "dump.txt";
    Write(target, "keep me");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which by default ends the process; ignoring it
    // makes the write fail with EFBIG instead.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        tree.SaveToFile(target.string());
    } catch (const EInOutError& e) {
        error = e.what();
    }
    // The limit and handler are restored before the checks so the rest of the run is not limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(error, "Disk full");
    EXPECT_EQ(Read(target), "keep me");
    EXPECT_EQ(Names(), std::vector<std::string>{"dump.txt"});
}

// kNodes is 1048576. Node 0 is root; every i with i % 16 == 1 goes under root and becomes the
// parent of the next 15, so root's row 5000 is id 5000 * 16 + 1 = 80001. All adds stay in id
// order.
TEST(TreeViewMemory, StaysWithinBudgetPerNode) {
    TTreeView tree;
    constexpr int kNodes = 1 << 20;
    size_t textBytes = 0;
    TNodeId parent = tree.AddChild(NoNode, "root");
    // "root" is 4 bytes; each later text adds 14.
    textBytes += 4;
    for (int i = 1; i < kNodes; ++i) {
        std::string_view t = "~FrameRate: 30";
        TNodeId n = tree.AddChild(i % 16 == 1 ? 0 : parent, t);
        textBytes += t.size();
        if (i % 16 == 1) parent = n;
    }
    ASSERT_EQ(tree.Child(0, 5000), 5000 * 16 + 1);
    ASSERT_EQ(tree.AbsoluteIndex(kNodes - 1), kNodes - 1);
    // 24 bytes of arrays a node, plus at most an eighth of growth slack
    // until the build hands it back.
    EXPECT_LE(double(tree.MemoryUsage()), 1.125 * (24.0 * kNodes + double(textBytes)) + 4096);
    tree.ShrinkToFit();
    double perNode = double(tree.MemoryUsage() - textBytes) / kNodes;
    // After ShrinkToFit usage is exactly 24 bytes of arrays per node plus the text bytes.
    EXPECT_EQ(tree.MemoryUsage(), 24 * size_t(kNodes) + textBytes);
    EXPECT_EQ(tree.Text(kNodes - 1), "~FrameRate: 30");
    TTreeView reserved;
    // Reserves 14 text bytes per node, the exact length of each text added below.
    reserved.Reserve(kNodes, 14 * size_t(kNodes));
    for (int i = 0; i < kNodes; ++i) reserved.AddChild(NoNode, "~FrameRate: 30");
    EXPECT_EQ(reserved.MemoryUsage(), (24 + 14) * size_t(kNodes));  // no slack at all
    // Stored as a property in the test report.
    RecordProperty("BytesPerNodeBeyondText", std::to_string(perNode));
}

// A line at depth d has d tabs, so the 1500-deep chain needs 1 + 2 + ... + 1500 = 1125750 tabs,
// over 1 MiB alone, while every piece handed to the sink must stay at or under 1 MiB.
TEST(TreeDump, SinkGetsTheSameBytesInBoundedPieces) {
    // A deep chain: its tabs alone outgrow one piece.
    TTreeView tree;
    TNodeId node = tree.AddChild(NoNode, "WAD");
    for (int i = 0; i < 1500; ++i) node = tree.AddChild(node, "~Mesh: (0,0,0,0)");
    std::string streamed;
    size_t largest = 0;
    tree.SaveToSink([&](const char* data, size_t size) {
        streamed.append(data, size);
        largest = std::max(largest, size);
    });
    EXPECT_EQ(streamed, Dump(tree));
    EXPECT_GT(streamed.size(), size_t(1) << 20);
    EXPECT_LE(largest, size_t(1) << 20);
}

}  // namespace
}  // namespace pellmar
