#include "mesh_tool/MeshUpdates.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace pellmar {

namespace {

constexpr int64_t MaxOffset = INT32_MAX;  // byte offsets and counts are signed 32-bit
constexpr uint16_t NewMeshRotation = 0x4000;  // angle 0 about X
const char* const TooLarge = "the keyframes would pass the 2 GB a WAD can address";

struct TSpan {
    int64_t Offset = 0;
    int64_t Size = 0;
};

// Byte span of each mesh pointer's data. Pointers that ascend within the data
// give the plain spans: to the next pointer, the last to the end of the data.
// Any other set is read as it lies: each span runs from its pointer (clamped
// to the data) to the next higher one, so nothing is read outside the data
// and no byte is counted twice. tidy tells which rule applied.
std::vector<TSpan> MeshSpans(const TWad& L, bool& tidy) {
    const int64_t len = static_cast<int64_t>(L.MeshData.size());
    const size_t n = L.MeshPointers.size();
    std::vector<TSpan> spans(n);
    tidy = true;
    for (size_t i = 0; i < n; ++i) {
        const int64_t p = L.MeshPointers[i];
        const int64_t next = i + 1 < n ? L.MeshPointers[i + 1] : len;
        if (p < 0 || next < p || next > len) tidy = false;
        spans[i] = {p, next - p};
    }
    if (tidy) return spans;

    std::vector<int64_t> starts(n);
    for (size_t i = 0; i < n; ++i) starts[i] = std::clamp<int64_t>(L.MeshPointers[i], 0, len);
    std::vector<int64_t> sorted = starts;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < n; ++i) {
        auto higher = std::upper_bound(sorted.begin(), sorted.end(), starts[i]);
        const int64_t end = higher == sorted.end() ? len : *higher;
        spans[i] = {starts[i], end - starts[i]};
    }
    return spans;
}

// Lays out D's mesh pointers and data afresh: position p gets the data of
// source mesh order[p] (a number with no pointer: no data). With untidy
// pointers, meshes that shared data keep sharing one copy, except the
// position freshPos, which always gets its own. The data is at least minBytes
// long and always holds every byte written; bytes not written keep D's.
void LayoutMeshData(const TWad& L, TWad& D, const std::vector<int32_t>& order, int64_t minBytes,
                    int64_t freshPos) {
    bool tidy = true;
    const std::vector<TSpan> spans = MeshSpans(L, tidy);
    struct TPiece {
        int64_t From, To, Size;
    };
    std::vector<TPiece> pieces;
    pieces.reserve(order.size());
    std::vector<int32_t> pointers(order.size());
    std::unordered_map<int64_t, int64_t> placed;  // untidy only: source offset -> new offset
    int64_t pos = 0;
    for (size_t p = 0; p < order.size(); ++p) {
        const int32_t m = order[p];
        const TSpan span = (m >= 0 && static_cast<size_t>(m) < spans.size()) ? spans[m] : TSpan{};
        if (!tidy && static_cast<int64_t>(p) != freshPos) {
            auto [it, fresh] = placed.try_emplace(span.Offset, pos);
            if (!fresh) {
                pointers[p] = static_cast<int32_t>(it->second);
                continue;
            }
        }
        pointers[p] = static_cast<int32_t>(pos);
        if (span.Size > 0) pieces.push_back({span.Offset, pos, span.Size});
        pos += std::max<int64_t>(span.Size, 0);
    }
    int64_t bytes = std::max(minBytes, pos);
    bytes += bytes & 1;
    D.NumMeshPointers = static_cast<int32_t>(pointers.size());
    D.MeshPointers = std::move(pointers);
    D.MeshData.resize(static_cast<size_t>(bytes));
    D.MeshDataSize = static_cast<int32_t>(bytes / 2);
    for (const TPiece& piece : pieces)
        std::memcpy(D.MeshData.data() + piece.To, L.MeshData.data() + piece.From, static_cast<size_t>(piece.Size));
}

int64_t SpanSize(const TWad& L, int32_t mesh) {
    bool tidy = true;
    const std::vector<TSpan> spans = MeshSpans(L, tidy);
    return (mesh >= 0 && static_cast<size_t>(mesh) < spans.size()) ? std::max<int64_t>(spans[mesh].Size, 0) : 0;
}

// Rotation words of `meshes` rotations read from word `pos`, leaving out mesh
// `skip` (-1: none), counted up to `cap` at most. Words past the stream read
// as 0, which is a two-word rotation.
int64_t RotationWords(const std::vector<uint16_t>& frames, int64_t pos, int64_t meshes, int64_t skip, int64_t cap) {
    int64_t kept = 0;
    const int64_t size = static_cast<int64_t>(frames.size());
    for (int64_t i = 0; i < meshes && kept < cap; ++i) {
        if (pos >= size) {  // the rest lies outside: two zero words each
            kept += 2 * (meshes - i - (skip >= i ? 1 : 0));
            break;
        }
        const int64_t len = IsTwoWordRotation(SafeAt(frames, pos)) ? 2 : 1;
        if (i != skip) kept += len;
        pos += len;
    }
    return std::min(kept, cap);
}

std::string Text(const char* prefix, int64_t value, const char* suffix) {
    return prefix + std::to_string(value) + suffix;
}

}  // namespace

int32_t MovableMeshCount(const TWad& wad) {
    return wad.Movables.empty() ? 0 : wad.Movables[0].NumMeshes;
}

bool IsMeshOrder(const std::vector<int32_t>& order, int32_t meshCount) {
    if (meshCount < 0 || order.size() != static_cast<size_t>(meshCount)) return false;
    if (!order.empty() && order[0] != 0) return false;
    std::vector<bool> seen(order.size());
    for (int32_t m : order) {
        if (m < 0 || m >= meshCount || seen[m]) return false;
        seen[m] = true;
    }
    return true;
}

TWad ApplyMeshTreeChanges(const TWad& L, const std::vector<int32_t>& meshOrder,
                          const std::vector<int32_t>& workMeshTree) {
    TWad D = CopyWad(L);
    const int64_t N = MovableMeshCount(L);
    // An order that is no permutation of the movable's meshes moves nothing.
    std::vector<int32_t> perm(static_cast<size_t>(N));
    for (int64_t p = 0; p < N; ++p) perm[p] = static_cast<int32_t>(p);
    bool isPermutation = meshOrder.size() == perm.size();
    std::vector<bool> seen(perm.size());
    for (size_t p = 0; isPermutation && p < meshOrder.size(); ++p) {
        const int32_t m = meshOrder[p];
        isPermutation = m >= 0 && m < N && !seen[m];
        if (isPermutation) seen[m] = true;
    }
    if (isPermutation) perm = meshOrder;

    // Pointers past the movable's meshes keep their places; meshes without a
    // pointer of their own leave the data as it lies.
    const int64_t P = static_cast<int64_t>(L.MeshPointers.size());
    std::vector<int32_t> order(static_cast<size_t>(P));
    for (int64_t p = 0; p < P; ++p) order[p] = static_cast<int32_t>(N <= P && p < N ? perm[p] : p);
    LayoutMeshData(L, D, order, static_cast<int64_t>(L.MeshData.size()), -1);

    // Each mesh takes its link to its new position. A link that lands past
    // the section grows it, so no flags set in the tool are lost.
    for (int64_t p = 1; p < N; ++p) {
        const int64_t m = perm[p];
        for (int64_t k = 0; k < 4; ++k) {
            const int32_t v = SafeAt(workMeshTree, (m - 1) * 4 + k);
            const int64_t at = (p - 1) * 4 + k;
            if (at >= static_cast<int64_t>(D.MeshTree.size())) {
                if (v == 0) continue;
                D.MeshTree.resize(static_cast<size_t>((at / 4 + 1) * 4), 0);
                D.NumMeshTree = static_cast<int32_t>(D.MeshTree.size());
            }
            D.MeshTree[at] = v;
        }
    }

    // Rotations, keyframe by keyframe, read from L so keyframes shared by
    // several animations are permuted once. A keyframe whose rotations do not
    // lie whole within its FrameSize and the stream stays as it is.
    struct TRotation {
        uint16_t First, Second;
        uint8_t Words;
    };
    std::vector<TRotation> rotations(static_cast<size_t>(std::max<int64_t>(N, 0)));
    const int64_t streamSize = static_cast<int64_t>(L.FrameData.size());
    for (const TWadAnimation& a : L.Animations) {
        const int64_t count = KeyframeCount(a);
        for (int64_t f = 0; f < count; ++f) {
            const int64_t start = KeyframeWord(a, f);
            const int64_t end = std::min(start + a.FrameSize, streamSize);
            if (start < 0 || start + 9 > end) continue;
            int64_t pos = start + 9;
            int64_t i = 0;
            for (; i < N && pos < end; ++i) {
                const uint16_t first = L.FrameData[pos];
                if (IsTwoWordRotation(first)) {
                    if (pos + 2 > end) break;
                    rotations[i] = {first, L.FrameData[pos + 1], 2};
                    pos += 2;
                } else {
                    rotations[i] = {first, 0, 1};
                    pos += 1;
                }
            }
            if (i < N) continue;
            pos = start + 9;
            for (int64_t p = 0; p < N; ++p) {
                const TRotation& r = rotations[perm[p]];
                D.FrameData[pos++] = r.First;
                if (r.Words == 2) D.FrameData[pos++] = r.Second;
            }
        }
    }
    return D;
}

bool ApplyMeshAddition(const TWad& L, int32_t sourceMesh, TWad& out, std::string& why) {
    const int64_t N = MovableMeshCount(L);
    if (sourceMesh < 0 || sourceMesh >= N) {
        why = Text("mesh ", sourceMesh, " is not a mesh of the movable");
        return false;
    }
    if (N >= 65535) {
        why = "the movable already has 65535 meshes";
        return false;
    }
    // New layout of the keyframes: one more word each, back to back.
    int64_t total = 0, keyframes = 0;
    for (size_t a = 0; a < L.Animations.size(); ++a) {
        const TWadAnimation& anim = L.Animations[a];
        if (anim.FrameSize == 255) {
            why = Text("animation ", static_cast<int64_t>(a),
                       " has FrameSize 255: its keyframes have no room for another rotation");
            return false;
        }
        const int64_t count = KeyframeCount(anim);
        total += (anim.FrameSize + 1) * count;
        keyframes += count;
    }
    // Keyframes shared or overlapping in L take more room than L's stream plus
    // one word each; the stream holds every keyframe written.
    const int64_t words = std::max<int64_t>(static_cast<int64_t>(L.FrameData.size()) + keyframes, total);
    if (total * 2 > MaxOffset || words > MaxOffset) {
        why = TooLarge;
        return false;
    }

    TWad D = CopyWad(L);
    const int64_t P = static_cast<int64_t>(L.MeshPointers.size());
    const int64_t at = std::min(N, P);  // the new mesh's pointer
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(P + 1));
    for (int64_t p = 0; p < at; ++p) order.push_back(static_cast<int32_t>(p));
    order.push_back(sourceMesh);
    for (int64_t p = at; p < P; ++p) order.push_back(static_cast<int32_t>(p));
    const int64_t copyBytes = SpanSize(L, sourceMesh);
    LayoutMeshData(L, D, order, static_cast<int64_t>(L.MeshData.size()) + copyBytes / 2 * 2, at);

    D.NumMeshTree = static_cast<int32_t>(N * 4);
    D.MeshTree.resize(static_cast<size_t>(N * 4), 0);
    if (N >= 1) std::fill(D.MeshTree.begin() + (N - 1) * 4, D.MeshTree.end(), 0);

    D.NumFrameWords = static_cast<int32_t>(words);
    D.FrameData.resize(static_cast<size_t>(words), 0);
    int64_t offset = 0;
    for (size_t a = 0; a < L.Animations.size(); ++a) {
        const TWadAnimation& src = L.Animations[a];
        TWadAnimation& dst = D.Animations[a];
        const int64_t size = src.FrameSize;
        dst.FrameOffset = static_cast<int32_t>(offset * 2);
        dst.FrameSize = static_cast<uint8_t>(size + 1);
        const int64_t count = KeyframeCount(src);
        for (int64_t f = 0; f < count; ++f) {
            const int64_t from = KeyframeWord(src, f);
            const int64_t to = offset + f * (size + 1);
            // Box, offset and the N rotations, cut at the old keyframe's end;
            // the new rotation follows them inside the keyframe.
            const int64_t kept = std::min<int64_t>(9 + RotationWords(L.FrameData, from + 9, N, -1, size), size);
            for (int64_t j = 0; j < kept; ++j) D.FrameData[to + j] = SafeAt(L.FrameData, from + j);
            D.FrameData[to + kept] = NewMeshRotation;
        }
        offset += (size + 1) * count;
    }
    D.Movables[0].NumMeshes = static_cast<uint16_t>(N + 1);
    out = std::move(D);
    return true;
}

bool ApplyMeshDeletion(const TWad& L, int32_t deletedMesh, TWad& out, std::string& why) {
    const int64_t N = MovableMeshCount(L);
    const int64_t q = deletedMesh;
    if (q < 1 || q >= N) {
        why = q == 0 ? std::string("mesh 0 cannot be deleted") : Text("mesh ", q, " is not a mesh of the movable");
        return false;
    }
    // A keyframe keeps at least its 9 words of box and offset: a stream that
    // cannot hold even those is refused before any keyframe is read.
    int64_t least = 0;
    for (const TWadAnimation& anim : L.Animations) least += 9 * KeyframeCount(anim);
    if (least * 2 > MaxOffset) {
        why = TooLarge;
        return false;
    }
    // New keyframe sizes: 9 words and the longest run of rotations without
    // mesh q; a FrameSize is 8-bit, so it stops at 255.
    std::vector<uint8_t> sizes(L.Animations.size());
    int64_t total = 0;
    for (size_t a = 0; a < L.Animations.size(); ++a) {
        const TWadAnimation& anim = L.Animations[a];
        const int64_t count = KeyframeCount(anim);
        int64_t longest = 0;
        for (int64_t f = 0; f < count && longest < 246; ++f)
            longest = std::max(longest, RotationWords(L.FrameData, KeyframeWord(anim, f) + 9, N, q, 246));
        sizes[a] = static_cast<uint8_t>(9 + longest);
        total += sizes[a] * count;
    }
    if (total * 2 > MaxOffset) {
        why = TooLarge;
        return false;
    }

    TWad D = CopyWad(L);
    const int64_t P = static_cast<int64_t>(L.MeshPointers.size());
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(P));
    for (int64_t p = 0; p < P; ++p)
        if (p != q) order.push_back(static_cast<int32_t>(p));
    LayoutMeshData(L, D, order, 0, -1);

    // Every surviving mesh keeps its own link.
    const int64_t M = N - 1;
    D.NumMeshTree = static_cast<int32_t>((M - 1) * 4);
    D.MeshTree.assign(static_cast<size_t>((M - 1) * 4), 0);
    for (int64_t p = 1; p < M; ++p) {
        const int64_t m = p < q ? p : p + 1;
        for (int64_t k = 0; k < 4; ++k) D.MeshTree[(p - 1) * 4 + k] = SafeAt(L.MeshTree, (m - 1) * 4 + k);
    }

    D.NumFrameWords = static_cast<int32_t>(total);
    D.FrameData.resize(static_cast<size_t>(total), 0);
    int64_t offset = 0;
    for (size_t a = 0; a < L.Animations.size(); ++a) {
        const TWadAnimation& src = L.Animations[a];
        const int64_t size = sizes[a];
        D.Animations[a].FrameOffset = static_cast<int32_t>(offset * 2);
        D.Animations[a].FrameSize = sizes[a];
        const int64_t count = KeyframeCount(src);
        for (int64_t f = 0; f < count; ++f) {
            const int64_t from = KeyframeWord(src, f);
            const int64_t to = offset + f * size;
            for (int64_t j = 0; j < 9; ++j) D.FrameData[to + j] = SafeAt(L.FrameData, from + j);
            // The rotations of all meshes but q, back to back; words after
            // them in the new keyframe are not written.
            int64_t pos = from + 9, put = 9;
            for (int64_t i = 0; i < N && put < size; ++i) {
                const uint16_t first = SafeAt(L.FrameData, pos);
                const int64_t len = IsTwoWordRotation(first) ? 2 : 1;
                if (i != q) {
                    D.FrameData[to + put++] = first;
                    if (len == 2 && put < size) D.FrameData[to + put++] = SafeAt(L.FrameData, pos + 1);
                }
                pos += len;
            }
        }
        offset += size * count;
    }
    D.Movables[0].NumMeshes = static_cast<uint16_t>(M);
    out = std::move(D);
    return true;
}

TWad ApplyAnimationChanges(const TWad& L, const std::vector<int32_t>& animationOrder) {
    TWad D = CopyWad(L);
    D.Animations.clear();
    D.Animations.reserve(animationOrder.size());
    for (int32_t entry : animationOrder) {
        if (entry == DeletedAnimation) continue;
        const int64_t source = entry < 0 ? -static_cast<int64_t>(entry) : entry;
        if (source < static_cast<int64_t>(L.Animations.size())) D.Animations.push_back(L.Animations[source]);
    }
    D.NumAnimations = static_cast<int32_t>(D.Animations.size());
    return D;
}

}  // namespace pellmar
