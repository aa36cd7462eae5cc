/*
 * Checks a TWad for indexes, offsets and counts that point outside their sections, plus a few
 * format rules, and collects each problem as a finding without changing the record. CheckWad
 * builds a TChecker that runs one pass per section in a fixed order; each pass adds findings that
 * carry the section name, the element index and a message. All passes share two limits: once
 * maxFindings is reached, or the step budget for walks whose length comes from the file runs out,
 * the result is marked incomplete and every remaining loop stops early.
 */
#include "wad/WadCheck.h"

#include <string>

namespace pellmar {

namespace {

// Words of an anim command by its type word, the type word included; 0 for
// types the rebuild does not know (it drops them and all later commands).
int32_t CommandWords(uint16_t type) {
    // A type 2 command at word w occupies words w to w + 2, so the next command starts at w + 3.
    switch (type) {
        case 1: return 4;
        case 2: case 5: case 6: return 3;
        case 3: case 4: return 1;
        default: return 0;
    }
}

// Inclusive range text: Range(10, 3) gives 10 to 12.
std::string Range(int64_t first, int64_t count) {
    return std::to_string(first) + " to " + std::to_string(first + count - 1);
}

// A range [first, first + count) lies wholly inside a section of size elements.
bool Inside(int64_t first, int64_t count, int64_t size) { return first >= 0 && first + count <= size; }

class TChecker {
public:
    // steps_ counts down from maxSteps and is shared by every walk over all animations and
    // movables; it is not reset per element.
    TChecker(const TWad& w, size_t maxFindings, int64_t maxSteps) : w_(w), maxFindings_(maxFindings), steps_(maxSteps) {}

    TWadCheck Run() {
        CheckMeshPointers();
        CheckAnimations();
        CheckStateChanges();
        CheckDispatches();
        CheckMeshTree();
        CheckMovables();
        CheckStaticMeshes();
        return std::move(result_);
    }

private:
    const TWad& w_;
    size_t maxFindings_;
    int64_t steps_;
    TWadCheck result_;

    int64_t Size(const auto& section) const { return static_cast<int64_t>(section.size()); }
    // Incomplete is set by both Add and Step, so exhausting either limit ends every later loop
    // that tests Full.
    bool Full() const { return result_.Incomplete; }
    void Add(const char* section, int64_t index, std::string what) {
        // Once the limit is reached, a further finding is dropped and only marks the result
        // incomplete; with maxFindings 0, the first problem does so.
        if (result_.Findings.size() >= maxFindings_) {
            result_.Incomplete = true;
            return;
        }
        result_.Findings.push_back({section, index, std::move(what)});
    }
    // One step of a walk whose length the file chooses; false once spent.
    bool Step() {
        // Post-decrement: a budget of 3 allows exactly three steps, and the fourth marks the
        // result incomplete.
        if (steps_-- > 0) return true;
        result_.Incomplete = true;
        return false;
    }

    void CheckMeshPointers() {
        // Pointers are byte offsets into MeshData and must be in range, even and strictly
        // increasing; a single pointer can yield all three findings.
        const int64_t bytes = Size(w_.MeshData);
        for (int64_t i = 0; i < Size(w_.MeshPointers) && !Full(); ++i) {
            const int32_t p = w_.MeshPointers[i];
            if (p < 0 || p >= bytes)
                Add("MeshPointers", i, "pointer " + std::to_string(p) + " is outside the mesh data (" +
                                           std::to_string(bytes) + " bytes)");
            if (p % 2 != 0) Add("MeshPointers", i, "pointer " + std::to_string(p) + " is odd");
            if (i > 0 && p <= w_.MeshPointers[i - 1])
                Add("MeshPointers", i, "pointer " + std::to_string(p) + " is not above the previous pointer " +
                                           std::to_string(w_.MeshPointers[i - 1]));
        }
    }

    void CheckAnimations() {
        const int64_t anims = Size(w_.Animations);
        for (int64_t a = 0; a < anims && !Full(); ++a) {
            const TWadAnimation& A = w_.Animations[a];
            if (A.FrameRate == 0) Add("Animations", a, "FrameRate is 0");
            if (A.FrameOffset < 0) Add("Animations", a, "FrameOffset " + std::to_string(A.FrameOffset) + " is negative");
            if (A.FrameOffset % 2 != 0) Add("Animations", a, "FrameOffset " + std::to_string(A.FrameOffset) + " is odd");
            // FrameEnd 0xFFFF on an animation starting at frame 0xFFFF is one
            // keyframe either way; the repair changes nothing there.
            if ((A.FrameEnd == 0xFFFF || A.FrameEnd < A.FrameStart) && A.FrameEnd != A.FrameStart)
                Add("Animations", a, "FrameEnd " + std::to_string(A.FrameEnd) + " would be repaired to FrameStart " +
                                         std::to_string(A.FrameStart));
            // FrameOffset counts bytes while FrameData holds words, hence the halving: offset 100
            // with 4 keyframes of 9 words needs words 50 to 85, so FrameData must hold at least 86
            // words.
            const int64_t words = int64_t{KeyframeCount(A)} * A.FrameSize;
            if (words > 0 && !Inside(A.FrameOffset / 2, words, Size(w_.FrameData)))
                Add("Animations", a, "keyframe words " + Range(A.FrameOffset / 2, words) +
                                         " reach outside FrameData (" + std::to_string(w_.FrameData.size()) + " words)");
            // StateChange and NumStateChanges name a run of state-change records that must lie
            // wholly inside the section.
            if (A.NumStateChanges > 0 && !Inside(A.StateChange, A.NumStateChanges, Size(w_.StateChanges)))
                Add("Animations", a, "state changes " + Range(A.StateChange, A.NumStateChanges) +
                                         " reach outside StateChanges (" + std::to_string(w_.StateChanges.size()) + ")");
            if (A.NextAnimation >= anims)
                Add("Animations", a, "NextAnimation " + std::to_string(A.NextAnimation) + " is out of range (" +
                                         std::to_string(anims) + " animations)");
            CheckCommands(a, A);
        }
    }

    // Walks the commands as the rebuild does; stops at the first that cannot
    // be read whole or has an unknown type.
    void CheckCommands(int64_t a, const TWadAnimation& A) {
        const int64_t size = Size(w_.AnimCommands);
        // Commands vary in length, so each command's position depends on the types before it; the
        // walk starts at AnimCom, and each command costs one step.
        int64_t at = A.AnimCom;
        for (int32_t c = 0; c < A.NumAnimCom; ++c) {
            if (!Step()) return;
            // Each stop ends the walk for this animation after one finding, because later
            // positions cannot be known.
            if (at >= size) {
                Add("Animations", a, "command " + std::to_string(c) + " at word " + std::to_string(at) +
                                         " lies outside AnimCommands (" + std::to_string(size) + " words)");
                return;
            }
            const uint16_t type = w_.AnimCommands[at];
            const int32_t k = CommandWords(type);
            if (k == 0) {
                Add("AnimCommands", at, "unknown command type " + std::to_string(type) + " (animation " +
                                            std::to_string(a) + ", command " + std::to_string(c) + ")");
                return;
            }
            // A type 1 command at word 10 needs words 10 to 13, so AnimCommands must hold at least
            // 14 words.
            if (at + k > size) {
                Add("Animations", a, "command " + std::to_string(c) + " (words " + Range(at, k) +
                                         ") reaches outside AnimCommands (" + std::to_string(size) + " words)");
                return;
            }
            at += k;
        }
    }

    void CheckStateChanges() {
        for (int64_t j = 0; j < Size(w_.StateChanges) && !Full(); ++j) {
            const TWadStateChange& S = w_.StateChanges[j];
            if (S.NumAnimDispatch > 0 && !Inside(S.AnimDispatch, S.NumAnimDispatch, Size(w_.AnimDispatches)))
                Add("StateChanges", j, "dispatches " + Range(S.AnimDispatch, S.NumAnimDispatch) +
                                           " reach outside AnimDispatches (" + std::to_string(w_.AnimDispatches.size()) +
                                           ")");
        }
    }

    void CheckDispatches() {
        const int64_t anims = Size(w_.Animations);
        for (int64_t d = 0; d < Size(w_.AnimDispatches) && !Full(); ++d) {
            const TWadAnimDispatch& D = w_.AnimDispatches[d];
            // A dispatch's NextAnimation is an index into Animations, under the same rule as in
            // CheckAnimations.
            if (D.NextAnimation >= anims)
                Add("AnimDispatches", d, "NextAnimation " + std::to_string(D.NextAnimation) + " is out of range (" +
                                             std::to_string(anims) + " animations)");
        }
    }

    // Each movable's links inside the section, with a count of pushes not yet
    // popped: flag 2 pushes, 1 pops, 3 reads the pushed mesh and keeps it.
    void CheckMeshTree() {
        const int64_t size = Size(w_.MeshTree);
        for (int64_t m = 0; m < Size(w_.Movables) && !Full(); ++m) {
            const TWadMovable& V = w_.Movables[m];
            int64_t pushed = 0;
            // Mesh 0 has no link; mesh k reads the flag word at MeshTree + (k - 1) * 4, so a
            // movable with 3 meshes at MeshTree 8 reads words 8 and 12.
            for (int64_t k = 1; k < V.NumMeshes && !Full(); ++k) {
                const int64_t at = int64_t{V.MeshTree} + (k - 1) * 4;
                // A link outside the section is left to CheckMovables, which reports the whole
                // range; here the walk simply ends.
                if (at < 0 || at >= size || !Step()) break;
                const uint32_t flags = static_cast<uint32_t>(w_.MeshTree[at]);
                const std::string who = " (movable " + std::to_string(m) + ", mesh " + std::to_string(k) + ")";
                // An unknown flag is reported and skipped without changing the push count.
                if (flags > 3) {
                    Add("MeshTree", at, "flags " + std::to_string(flags) + " above 3" + who);
                    continue;
                }
                if ((flags == 1 || flags == 3) && pushed == 0)
                    Add("MeshTree", at, std::string(flags == 1 ? "pops" : "reads a pushed mesh") +
                                            " with nothing pushed" + who);
                // A pop with nothing pushed is reported above and leaves the count at 0.
                if (flags == 1 && pushed > 0) --pushed;
                if (flags == 2) ++pushed;
            }
        }
    }

    void CheckMovables() {
        const int64_t movables = Size(w_.Movables);
        int64_t meshes = 0;
        for (int64_t m = 0; m < movables && !Full(); ++m) {
            const TWadMovable& V = w_.Movables[m];
            meshes += V.NumMeshes;
            // Each mesh after the first takes four words: 5 meshes at MeshTree 20 need words 20 to
            // 35.
            const int64_t words = V.NumMeshes > 0 ? (int64_t{V.NumMeshes} - 1) * 4 : 0;
            if (words > 0 && !Inside(V.MeshTree, words, Size(w_.MeshTree)))
                Add("Movables", m, "mesh tree words " + Range(V.MeshTree, words) + " reach outside MeshTree (" +
                                       std::to_string(w_.MeshTree.size()) + " words)");
            // A negative Animation, such as -1, is not checked.
            if (V.Animation >= 0 && V.Animation >= Size(w_.Animations))
                Add("Movables", m, "Animation " + std::to_string(V.Animation) + " is out of range (" +
                                       std::to_string(w_.Animations.size()) + " animations)");
        }
        const int64_t pointers = Size(w_.MeshPointers);
        // With one movable, its mesh count must equal the number of mesh pointers exactly; with
        // several, their total only must not exceed it.
        if (movables == 1 && w_.Movables[0].NumMeshes != pointers)
            Add("Movables", 0, "NumMeshes " + std::to_string(w_.Movables[0].NumMeshes) + " differs from NumMeshPointers " +
                                   std::to_string(pointers));
        else if (movables > 1 && meshes > pointers)
            Add("Movables", movables - 1, "the movables have " + std::to_string(meshes) +
                                              " meshes in all, more than NumMeshPointers " + std::to_string(pointers));
    }

    void CheckStaticMeshes() {
        // Mesh is an index into MeshPointers, not a byte offset.
        for (int64_t s = 0; s < Size(w_.StaticMeshes) && !Full(); ++s)
            if (w_.StaticMeshes[s].Mesh >= Size(w_.MeshPointers))
                Add("StaticMeshes", s, "Mesh " + std::to_string(w_.StaticMeshes[s].Mesh) + " is out of range (" +
                                           std::to_string(w_.MeshPointers.size()) + " mesh pointers)");
    }
};

}  // namespace

// A fresh checker is built for each call, so limits and findings never carry over between calls.
TWadCheck CheckWad(const TWad& wad, size_t maxFindings, int64_t maxSteps) {
    return TChecker(wad, maxFindings, maxSteps).Run();
}

}  // namespace pellmar
