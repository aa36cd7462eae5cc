/*
 * Builds the WAD display tree. TBuilder walks the record section by section under a "WAD" root,
 * writing each node's text into one reused buffer just before adding the node. The hooks supply
 * message pumping, the quick-mode switch that leaves out the long lists, quick-fix reporting and
 * the node limit, and every element loop stops once the tree holds MaxNodes nodes. Building also
 * writes to the record, because QuickFix repairs bad FrameEnd values. BuildWadTreeNodes runs one
 * build and reports whether everything fit; DumpWadText does the same into a throwaway tree and
 * returns its saved text.
 */
#include "main_window/WadTree.h"

#include <algorithm>

#include "common/Common.h"

namespace pellmar {
namespace {

// Labels of the twenty animation fields, in record order.
const char* const kAnimLabels[20] = {
    "~FrameOffset: ", "~FrameRate: ",  "~FrameSize: ",     "~StateId: ",     "~Unknown 0: ",
    "~Speed: ",       "~AccelLo: ",    "~AccelHi: ",       "~Unknown 1: ",   "~Unknown 2: ",
    "~Unknown 3: ",   "~Unknown 4: ",  "~FrameStart: ",    "~FrameEnd: ",    "~NextAnimation: ",
    "~NextFrame: ",   "~NumStateChanges: ", "~StateChange: ", "~NumAnimCom: ", "~AnimCom: ",
};

// Built for one Run over one record; buf_ holds the text of the node about to be added, so each
// node's text must be fully assembled before the matching Add.
class TBuilder {
public:
    TBuilder(TWad& wad, TTreeView& tree, const TTreeBuildHooks& hooks) : wad_(wad), tree_(tree), hooks_(hooks) {
        buf_.reserve(128);
    }

    // Collapses and clears the old tree, pumps once, then adds the sections in this fixed order as
    // children of the root.
    void Run() {
        tree_.FullCollapse();
        tree_.Clear();
        Pump();
        root_ = tree_.AddChild(NoNode, "WAD");

        Section("Version: ", wad_.Version);
        Section("# Textures: ", wad_.NumTextures);
        tree_.AddChild(root_, "Texture Table: ***");
        Section("Texture Size: ", wad_.TextureSize);
        tree_.AddChild(root_, "Texture Bitmap: ***");
        MeshPointers();
        // MeshDataSize counts two-byte units, so it is doubled to show bytes: a MeshDataSize of
        // 1500 is shown as 3000.
        Section("Mesh Data Size: ", 2 * static_cast<int64_t>(wad_.MeshDataSize));
        tree_.AddChild(root_, "Mesh Data: ***");
        Animations();
        StateChanges();
        Dispatches();
        AnimCommands();
        MeshTree();
        Frames();
        Movables();
        StaticMeshes();
        tree_.ShrinkToFit();  // the tree now only changes text by text

        tree_.Expand(root_);
        tree_.Select(root_);
    }

private:
    TWad& wad_;
    TTreeView& tree_;
    const TTreeBuildHooks& hooks_;
    std::string buf_;
    TNodeId root_ = NoNode;

    void Pump() {
        if (hooks_.PumpMessages) hooks_.PumpMessages();
    }
    bool Quick() const { return hooks_.QuickMode && hooks_.QuickMode(); }
    // Checked only before each element, so one element's children can take the count past
    // MaxNodes. An animation, for example, adds 21 nodes after a single check.
    bool Full() const { return tree_.Count() >= hooks_.MaxNodes; }

    // The node text is whatever buf_ holds now. Data is the index an edit uses to find the record
    // entry; -1 marks a node that names no entry.
    TNodeId Add(TNodeId parent, int32_t data = -1) { return tree_.AddChild(parent, buf_, data); }
    TNodeId Labeled(TNodeId parent, const char* label, int64_t value, int32_t data = -1) {
        buf_.assign(label);
        AppendDecimal(buf_, value);
        return Add(parent, data);
    }
    TNodeId Section(const char* label, int64_t value) { return Labeled(root_, label, value); }

    // "Name " + index with fixed width, the start of many element nodes.
    void Indexed(const char* name, int64_t index, uint8_t width) {
        buf_.assign(name);
        AppendPadNumber(buf_, static_cast<int32_t>(index), width, '0');
    }

    void MeshPointers() {
        TNodeId section = Section("# Mesh Pointers: ", wad_.NumMeshPointers);
        // Taking the smaller of the declared count and the loaded vector size keeps a declared
        // count that exceeds the loaded array from indexing past it.
        const size_t n = std::min(CountOf(wad_.NumMeshPointers), wad_.MeshPointers.size());
        for (size_t i = 0; i < n && !Full(); ++i) {
            Pump();
            Indexed("~Mesh ", static_cast<int64_t>(i), 4);
            buf_ += ": ";
            AppendDecimal(buf_, wad_.MeshPointers[i]);
            Add(section, static_cast<int32_t>(i));
        }
    }

    // FrameEnd 0xFFFF or below FrameStart cannot be right: repair it in the
    // record and report it.
    void QuickFix(TWadAnimation& a) {
        // For example, FrameStart 10 with FrameEnd 0xFFFF, or FrameEnd 7, becomes FrameEnd 10.
        // Frames runs this again on the same animations, and it repairs and reports again only if
        // FrameStart is itself 0xFFFF.
        if (a.FrameEnd == 0xFFFF || a.FrameEnd < a.FrameStart) {
            a.FrameEnd = a.FrameStart;
            if (hooks_.ReportQuickFix) hooks_.ReportQuickFix();
        }
    }

    // The keyframe count in the text is computed by the caller after QuickFix, so it reflects the
    // repaired FrameEnd.
    TNodeId AnimationNode(TNodeId parent, size_t i, int32_t keyframes) {
        Indexed("Animation ", static_cast<int64_t>(i), 4);
        buf_ += ": ";
        AppendPadNumber(buf_, keyframes, 3, ' ');
        buf_ += " Real frames";
        return Add(parent, static_cast<int32_t>(i));
    }

    // Shared by Animations and Frames, so both sections list the same animations.
    size_t AnimationCount() const { return std::min(CountOf(wad_.NumAnimations), wad_.Animations.size()); }

    void Animations() {
        TNodeId section = Section("# Animations: ", wad_.NumAnimations);
        const size_t n = AnimationCount();
        for (size_t i = 0; i < n && !Full(); ++i) {
            Pump();
            TWadAnimation& a = wad_.Animations[i];
            QuickFix(a);
            TNodeId node = AnimationNode(section, i, KeyframeCount(a));
            // This order must match kAnimLabels entry for entry. Each field node carries the
            // animation index i as its data, which is how an edit finds the animation.
            const int64_t values[20] = {a.FrameOffset, a.FrameRate,     a.FrameSize,  a.StateId,       a.Unknown0,
                                        a.Speed,       a.AccelLo,       a.AccelHi,    a.Unknown1,      a.Unknown2,
                                        a.Unknown3,    a.Unknown4,      a.FrameStart, a.FrameEnd,      a.NextAnimation,
                                        a.NextFrame,   a.NumStateChanges, a.StateChange, a.NumAnimCom, a.AnimCom};
            for (int f = 0; f < 20; ++f) Labeled(node, kAnimLabels[f], values[f], static_cast<int32_t>(i));
        }
    }

    void StateChanges() {
        TNodeId section = Section("# State Changes: ", wad_.NumStateChanges);
        // In quick mode a long section shows only its header line with the count.
        if (Quick()) return;
        const size_t n = std::min(CountOf(wad_.NumStateChanges), wad_.StateChanges.size());
        for (size_t i = 0; i < n && !Full(); ++i) {
            Pump();
            const TWadStateChange& s = wad_.StateChanges[i];
            Indexed("StateChange ", static_cast<int64_t>(i), 4);
            TNodeId node = Add(section);
            Labeled(node, "StateId: ", s.StateId);
            Labeled(node, "NumAnimDispatch: ", s.NumAnimDispatch);
            Labeled(node, "AnimDispatch: ", s.AnimDispatch);
        }
    }

    void Dispatches() {
        TNodeId section = Section("# AnimDispatch Changes: ", wad_.NumAnimDispatches);
        if (Quick()) return;
        const size_t n = std::min(CountOf(wad_.NumAnimDispatches), wad_.AnimDispatches.size());
        for (size_t i = 0; i < n && !Full(); ++i) {
            Pump();
            const TWadAnimDispatch& d = wad_.AnimDispatches[i];
            Indexed("AnimDispatch ", static_cast<int64_t>(i), 4);
            TNodeId node = Add(section);
            Labeled(node, "Low: ", d.Low);
            Labeled(node, "High: ", d.High);
            Labeled(node, "NextAnimation: ", d.NextAnimation);
            Labeled(node, "NextFrame: ", d.NextFrame);
        }
    }

    void AnimCommands() {
        TNodeId section = Section("# AnimCommands: ", wad_.NumAnimCommands);
        if (Quick()) return;
        const size_t n = std::min(CountOf(wad_.NumAnimCommands), wad_.AnimCommands.size());
        for (size_t i = 0; i < n && !Full(); ++i) {
            Pump();
            Indexed("AnimCommands ", static_cast<int64_t>(i), 3);
            buf_ += ": ";
            AppendDecimal(buf_, wad_.AnimCommands[i]);
            Add(section);
        }
    }

    // Meshes nested as the links' pop/push flags place them. Entry d of the
    // parent table is the node that takes children at depth d.
    void MeshTree() {
        // Holds depths 0 to 100: entry 0 is the root, entry 1 the section header, and entry 2 each
        // movable's first mesh. Depth restarts at 2 for each movable.
        TNodeId parents[101];
        parents[0] = root_;
        parents[1] = Section("# Mesh Tree: ", wad_.NumMeshTree);
        const size_t movables = std::min(CountOf(wad_.NumMovables), wad_.Movables.size());
        // Counts across all movables. It advances once per movable before the zero-mesh check, so
        // a movable without meshes still takes a number, and once per further mesh.
        int64_t mesh = -1;
        for (size_t j = 0; j < movables && !Full(); ++j) {
            const TWadMovable& v = wad_.Movables[j];
            ++mesh;
            if (v.NumMeshes == 0) continue;
            Pump();
            Indexed("Mesh ", mesh, 4);
            buf_ += " (Id";
            AppendPadNumber(buf_, static_cast<int32_t>(v.ObjectId), 3, '0');
            buf_ += ')';
            parents[2] = Add(parents[1]);
            int depth = 2;
            // A movable with N meshes has N-1 links of four words each, starting at word MeshTree.
            // For example, MeshTree 40 and k 2 read words 48 to 51.
            for (int k = 0; k + 1 < v.NumMeshes && !Full(); ++k) {
                for (int p = 0; p < 4; ++p) Pump();
                ++mesh;
                const int64_t word = static_cast<int64_t>(v.MeshTree) + 4 * static_cast<int64_t>(k);
                const int32_t flags = SafeAt(wad_.MeshTree, word);
                Indexed("~Mesh ", mesh, 4);
                buf_ += ": (";
                AppendDecimal(buf_, flags);
                for (int p = 1; p < 4; ++p) {
                    buf_ += ',';
                    AppendDecimal(buf_, SafeAt(wad_.MeshTree, word + p));
                }
                buf_ += ')';
                // An index beyond the int range cannot name a word of the section.
                const int32_t data = word <= INT32_MAX ? static_cast<int32_t>(word) : -1;
                // Flags outside 0 to 3 are treated as 0; -1, for example, becomes 0xFFFFFFFF as
                // unsigned and so is read as 0.
                const uint32_t f = static_cast<uint32_t>(flags) > 3 ? 0 : static_cast<uint32_t>(flags);
                switch (f) {
                case 0:
                    // The new node replaces the entry at this depth, so the next mesh nests under
                    // it.
                    parents[depth] = Add(parents[depth], data);
                    break;
                case 1:
                    // At depth 0 the pop has nowhere to go, and the mesh is added under the root.
                    if (depth > 0) --depth;
                    parents[depth] = Add(parents[depth], data);
                    break;
                case 2:
                    if (depth < 100) {
                        // The old entry at this depth is kept, so a later pop returns to it.
                        // Starting from depth 2, flags 2 then flags 1 put both meshes under the
                        // same node.
                        TNodeId node = Add(parents[depth], data);
                        parents[++depth] = node;
                    } else {  // no room deeper: stays at the deepest level
                        parents[100] = Add(parents[99], data);
                    }
                    break;
                case 3:
                    // At depth 1 or less this flag adds no node, but the mesh number is still used
                    // up.
                    if (depth > 1) parents[depth] = Add(parents[depth - 1], data);
                    break;
                }
            }
        }
    }

    void Frames() {
        TNodeId section = Section("# Frames: ", wad_.NumFrameWords);
        if (Quick()) return;
        const size_t n = AnimationCount();
        const int64_t words = static_cast<int64_t>(std::min(CountOf(wad_.NumFrameWords), wad_.FrameData.size()));
        const uint16_t* data = wad_.FrameData.data();
        // Words outside FrameData read as 0. The values are shown as signed 16-bit, so the word
        // 0xFFF6 appears as -10.
        auto word = [&](int64_t i) -> uint16_t { return i >= 0 && i < words ? data[i] : 0; };
        static const char* const kBox[6] = {"X1: ", "X2: ", "Y1: ", "Y2: ", "Z1: ", "Z2: "};
        static const char* const kOffset[3] = {"X: ", "Y: ", "Z: "};
        for (size_t i = 0; i < n && !Full(); ++i) {
            TWadAnimation& a = wad_.Animations[i];
            QuickFix(a);
            const int32_t count = KeyframeCount(a);
            TNodeId animNode = AnimationNode(section, i, count);
            if (Quick()) continue;
            for (int32_t k = 0; k < count && !Full(); ++k) {
                Pump();
                // A keyframe holds six bounding-box words, then three offset words, then rotations
                // starting at word 9.
                const int64_t e = KeyframeWord(a, k);
                Indexed("Frame ", k, 2);
                TNodeId frame = Add(animNode);
                buf_.assign("BoundingBox");
                TNodeId box = Add(frame);
                for (int w = 0; w < 6; ++w) Labeled(box, kBox[w], static_cast<int16_t>(word(e + w)));
                buf_.assign("Offset");
                TNodeId offset = Add(frame);
                for (int w = 0; w < 3; ++w) Labeled(offset, kOffset[w], static_cast<int16_t>(word(e + 6 + w)));
                buf_.assign("Rotations");
                TNodeId rotations = Add(frame);
                // Each entry needs its first word inside FrameData; the check
                // against FrameSize comes after the entry.
                int64_t w = 9;
                int32_t r = 0;
                // At least one rotation is tried per frame when word 9 exists. With FrameSize 12,
                // a one-word rotation moves w to 10 and a two-word rotation after it moves w to
                // 12, so two entries are shown. A second word beyond FrameData reads as 0.
                do {
                    const int64_t at = e + w;
                    if (at < 0 || at >= words) break;
                    Pump();
                    const uint16_t first = data[at];
                    Indexed("Mesh ", r, 2);
                    buf_ += ": ";
                    if (IsTwoWordRotation(first)) {
                        AppendRotationText(buf_, 11, first, word(at + 1));
                        w += 2;
                    } else {
                        AppendRotationText(buf_, 11, first, 0);
                        w += 1;
                    }
                    Add(rotations);
                    ++r;
                } while (w < a.FrameSize);
            }
        }
    }

    void Movables() {
        TNodeId section = Section("# Movables: ", wad_.NumMovables);
        const size_t n = std::min(CountOf(wad_.NumMovables), wad_.Movables.size());
        for (size_t j = 0; j < n && !Full(); ++j) {
            Pump();
            const TWadMovable& v = wad_.Movables[j];
            TNodeId node = Labeled(section, "Movable ", static_cast<int64_t>(j));
            Labeled(node, "ObjectId: ", v.ObjectId);
            Labeled(node, "NumMeshes: ", v.NumMeshes);
            Labeled(node, "StartMesh: ", v.StartMesh);
            Labeled(node, "MeshTree: ", v.MeshTree);
            Labeled(node, "FrameOffset: ", v.FrameOffset);
            Labeled(node, "Animation: ", v.Animation);
        }
    }

    void StaticMeshes() {
        TNodeId section = Section("# StaticMesh: ", wad_.NumStaticMeshes);
        const size_t n = std::min(CountOf(wad_.NumStaticMeshes), wad_.StaticMeshes.size());
        for (size_t j = 0; j < n && !Full(); ++j) {
            Pump();
            const TWadStaticMesh& m = wad_.StaticMeshes[j];
            TNodeId node = Labeled(section, "StaticMesh ", static_cast<int64_t>(j));
            Labeled(node, "IdObj: ", m.IdObj);
            Labeled(node, "Mesh: ", m.Mesh);
            const int16_t values[12] = {m.VX1, m.VX2, m.VY1, m.VY2, m.VZ1, m.VZ2,
                                        m.CX1, m.CX2, m.CY1, m.CY2, m.CZ1, m.CZ2};
            static const char* const kLabels[12] = {"VX1: ", "VX2: ", "VY1: ", "VY2: ", "VZ1: ", "VZ2: ",
                                                    "CX1: ", "CX2: ", "CY1: ", "CY2: ", "CZ1: ", "CZ2: "};
            // The values array and kLabels must stay in the same order, since each value is shown
            // under the label of the same position.
            for (int f = 0; f < 12; ++f) Labeled(node, kLabels[f], values[f]);
            Labeled(node, "Flag: ", m.Flag);
        }
    }
};

}  // namespace

// Returns true only when the finished tree holds fewer than MaxNodes nodes. A tree that reaches
// exactly MaxNodes counts as cut short even if nothing was left out.
bool BuildWadTreeNodes(TWad& wad, TTreeView& tree, const TTreeBuildHooks& hooks) {
    TBuilder(wad, tree, hooks).Run();
    return tree.Count() < hooks.MaxNodes;
}

std::string TreeLimitText() {
    return "The tree stops at " + std::to_string(kMaxTreeNodes) +
           " nodes: the rest of this WAD is not listed. Quick Wad Load leaves out the long lists.";
}

// Builds into a local tree that only has the quick-mode hook, so there is no pumping and no
// quick-fix report, although FrameEnd repairs still change the record. complete may be null.
std::string DumpWadText(TWad& wad, bool quick, bool* complete) {
    TTreeView tree;
    TTreeBuildHooks hooks;
    hooks.QuickMode = [quick] { return quick; };
    const bool whole = BuildWadTreeNodes(wad, tree, hooks);
    if (complete) *complete = whole;
    std::string out;
    tree.SaveToString(out);
    return out;
}

}  // namespace pellmar
