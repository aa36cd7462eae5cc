// RebuildWad: rewrites the animation sections into one canonical order and
// renumbers the frames of each movable from 0.
#include <climits>
#include <stdexcept>

#include "wad/Wad.h"

namespace pellmar {

namespace {

// Words of an anim command, type word included; 0 for unknown types.
int CommandWords(uint16_t type) {
    static const int kWords[] = {0, 4, 3, 1, 1, 3, 3};
    return type < std::size(kWords) ? kWords[type] : 0;
}

// A rebuilt section must stay countable by the file's signed 32-bit counts,
// and keyframe byte offsets must fit FrameOffset.
constexpr int64_t kMaxElements = INT32_MAX;
constexpr int64_t kMaxFrameWords = INT32_MAX / 2;

void CheckSize(int64_t n, int64_t limit) {
    if (n > limit) throw std::length_error("WAD too large to rebuild");
}

struct TRange {
    int64_t first, last;  // empty when last < first
};

// The animations of each movable: from its Animation up to just before the
// Animation (1 or more) of the first later movable, else to the last one.
std::vector<TRange> MovableRanges(const TWad& wad) {
    const int64_t numAnims = static_cast<int64_t>(wad.Animations.size());
    std::vector<TRange> ranges(wad.Movables.size());
    int64_t nextFirst = -1;
    for (size_t m = ranges.size(); m-- > 0;) {
        const int64_t first = wad.Movables[m].Animation;
        int64_t last = nextFirst >= 0 ? nextFirst - 1 : numAnims - 1;
        if (last > numAnims - 1) last = numAnims - 1;  // animations that do not exist
        ranges[m] = first < 0 ? TRange{0, -1} : TRange{first, last};
        if (first >= 1) nextFirst = first;
    }
    return ranges;
}

// Renumbers the frames of every movable's animations in anims and lays their
// keyframes out one after the other; appends them to frames when given.
// Returns the number of keyframe words.
int64_t LayOutKeyframes(const TWad& old, const std::vector<TRange>& ranges, std::vector<TWadAnimation>& anims,
                        std::vector<uint16_t>* frames) {
    const int64_t numAnims = static_cast<int64_t>(anims.size());
    int64_t words = 0;
    for (const TRange& r : ranges) {
        uint16_t c = 0;
        for (int64_t a = r.first; a <= r.last; ++a) {
            TWadAnimation& an = anims[a];
            const int64_t n = KeyframeCount(an);
            an.FrameEnd = static_cast<uint16_t>(an.FrameEnd - an.FrameStart + c);
            an.FrameStart = c;
            c = static_cast<uint16_t>(an.FrameEnd + 1);
            an.FrameOffset = static_cast<int32_t>(words * 2);
            const int64_t add = int64_t{an.FrameSize} * n;
            if (frames) AppendSafeRange(*frames, old.FrameData, old.Animations[a].FrameOffset / 2, add);
            words += add;
            CheckSize(words, kMaxFrameWords);
        }
        for (int64_t a = r.first; a <= r.last; ++a) {
            const int64_t x = anims[a].NextAnimation;
            if (x >= numAnims) continue;  // names no animation: NextFrame stays
            anims[a].NextFrame =
                static_cast<uint16_t>(anims[x].FrameStart + (old.Animations[a].NextFrame - old.Animations[x].FrameStart));
        }
    }
    return words;
}

// Copies the commands of every animation, first operands shifted by shift(a);
// appends to out when given. Returns the number of words kept.
template <class Shift>
int64_t CopyCommands(const TWad& old, std::vector<TWadAnimation>* anims, std::vector<uint16_t>* out, Shift shift) {
    int64_t total = 0;
    for (size_t a = 0; a < old.Animations.size(); ++a) {
        const TWadAnimation& an = old.Animations[a];
        if (anims) (*anims)[a].AnimCom = static_cast<uint16_t>(total);
        int64_t i = 0;
        for (int rep = 0; rep < an.NumAnimCom; ++rep) {
            const int64_t at = int64_t{an.AnimCom} + i;
            const int k = CommandWords(SafeAt(old.AnimCommands, at));
            if (k == 0) break;  // unknown type: it and every later command are dropped
            if (out) {
                AppendSafeRange(*out, old.AnimCommands, at, k);
                if (k >= 2) (*out)[out->size() - k + 1] += shift(a);
            }
            total += k;
            i += k;
            CheckSize(total, kMaxElements);
        }
    }
    return total;
}

// The rebuild proper, on a record whose FrameEnd values are repaired. Only
// its last steps change the record, after everything that can fail.
void RebuildRepaired(TWad& wad) {
    const TWad& old = wad;
    const size_t numAnims = old.Animations.size();
    std::vector<TWadAnimation> anims = old.Animations;
    std::vector<TWadMovable> movables = old.Movables;
    const std::vector<TRange> ranges = MovableRanges(old);

    // Sizes first: every section is allocated once, and a size the file
    // format cannot hold is refused before the record is touched.
    int64_t numStateChanges = 0, numDispatches = 0, numMeshTree = 0, passes = 0;
    std::vector<int64_t> dispatchPrefix(old.StateChanges.size() + 1, 0);
    for (size_t j = 0; j < old.StateChanges.size(); ++j)
        dispatchPrefix[j + 1] = dispatchPrefix[j] + old.StateChanges[j].NumAnimDispatch;
    const int64_t oldStateChanges = static_cast<int64_t>(old.StateChanges.size());
    for (const TWadAnimation& an : old.Animations) {
        numStateChanges += an.NumStateChanges;
        const int64_t lo = std::clamp<int64_t>(an.StateChange, 0, oldStateChanges);
        const int64_t hi = std::clamp<int64_t>(int64_t{an.StateChange} + an.NumStateChanges, 0, oldStateChanges);
        numDispatches += dispatchPrefix[hi] - dispatchPrefix[lo];
    }
    for (const TWadMovable& m : old.Movables) numMeshTree += m.NumMeshes == 0 ? 0 : (int64_t{m.NumMeshes} - 1) * 4;
    for (const TRange& r : ranges) passes += r.last >= r.first ? r.last - r.first + 1 : 0;
    CheckSize(numStateChanges, kMaxElements);
    CheckSize(numDispatches, kMaxElements);
    CheckSize(numMeshTree, kMaxElements);
    CheckSize(passes, kMaxElements);
    std::vector<TWadAnimation> scratch = anims;
    const int64_t numFrameWords = LayOutKeyframes(old, ranges, scratch, nullptr);
    const int64_t numCommands = CopyCommands(old, nullptr, nullptr, [](size_t) { return uint16_t{0}; });

    // State changes, each followed by its dispatches, in animation order.
    std::vector<TWadStateChange> stateChanges;
    std::vector<TWadAnimDispatch> dispatches;
    std::vector<size_t> dispatchStart(numAnims + 1);
    stateChanges.reserve(static_cast<size_t>(numStateChanges));
    dispatches.reserve(static_cast<size_t>(numDispatches));
    for (size_t a = 0; a < numAnims; ++a) {
        anims[a].StateChange = static_cast<uint16_t>(stateChanges.size());
        const size_t from = stateChanges.size();
        AppendSafeRange(stateChanges, old.StateChanges, old.Animations[a].StateChange, old.Animations[a].NumStateChanges);
        dispatchStart[a] = dispatches.size();
        for (size_t j = from; j < stateChanges.size(); ++j) {
            TWadStateChange& sc = stateChanges[j];
            const int64_t source = sc.AnimDispatch;  // still the copied state change's own index
            sc.AnimDispatch = static_cast<uint16_t>(dispatches.size());
            AppendSafeRange(dispatches, old.AnimDispatches, source, sc.NumAnimDispatch);
        }
    }
    dispatchStart[numAnims] = dispatches.size();

    // Mesh tree links in movable order.
    std::vector<int32_t> meshTree;
    meshTree.reserve(static_cast<size_t>(numMeshTree));
    for (size_t m = 0; m < movables.size(); ++m) {
        movables[m].MeshTree = static_cast<uint32_t>(meshTree.size());
        const int64_t words = movables[m].NumMeshes == 0 ? 0 : (int64_t{movables[m].NumMeshes} - 1) * 4;
        AppendSafeRange(meshTree, old.MeshTree, int64_t{old.Movables[m].MeshTree}, words);
    }

    // Keyframes and frame numbers.
    std::vector<uint16_t> frames;
    frames.reserve(static_cast<size_t>(numFrameWords));
    LayOutKeyframes(old, ranges, anims, &frames);
    auto shift = [&](size_t a) { return static_cast<uint16_t>(anims[a].FrameStart - old.Animations[a].FrameStart); };

    // Dispatch frame numbers follow their animations.
    for (size_t a = 0; a < numAnims; ++a) {
        const uint16_t s = shift(a);
        for (size_t d = dispatchStart[a]; d < dispatchStart[a + 1]; ++d) {
            TWadAnimDispatch& dp = dispatches[d];
            dp.Low = static_cast<uint16_t>(dp.Low + s);
            dp.High = static_cast<uint16_t>(anims[a].FrameEnd - (old.Animations[a].FrameEnd - dp.High));
            if (dp.NextAnimation >= numAnims) dp.NextAnimation = static_cast<uint16_t>(a);
            const size_t x = dp.NextAnimation;
            dp.NextFrame = static_cast<uint16_t>(SafeAt(anims, x).FrameStart +
                                                 (dp.NextFrame - SafeAt(old.Animations, x).FrameStart));
        }
    }

    std::vector<uint16_t> commands;
    commands.reserve(static_cast<size_t>(numCommands));
    CopyCommands(old, &anims, &commands, shift);

    wad.NumStateChanges = static_cast<int32_t>(stateChanges.size());
    wad.StateChanges = std::move(stateChanges);
    wad.NumAnimDispatches = static_cast<int32_t>(dispatches.size());
    wad.AnimDispatches = std::move(dispatches);
    wad.NumMeshTree = static_cast<int32_t>(meshTree.size());
    wad.MeshTree = std::move(meshTree);
    wad.NumFrameWords = static_cast<int32_t>(frames.size());
    wad.FrameData = std::move(frames);
    wad.NumAnimCommands = static_cast<int32_t>(commands.size());
    wad.AnimCommands = std::move(commands);
    wad.Animations = std::move(anims);
    wad.Movables = std::move(movables);
}

}  // namespace

void RebuildWad(TWad& wad) {
    // A rebuild that cannot be done leaves the record as it was, repairs included.
    std::vector<TWadAnimation> unrepaired = wad.Animations;
    QuickFixAnimations(wad);
    try {
        RebuildRepaired(wad);
    } catch (...) {
        wad.Animations = std::move(unrepaired);
        throw;
    }
}

}  // namespace pellmar
