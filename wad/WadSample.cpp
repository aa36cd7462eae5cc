// Synthetic WADs: one movable with a mesh tree, animations whose keyframes
// mix one- and two-word rotations, state changes, dispatches and commands.
// Laid out exactly as RebuildWad lays out a record, so rebuilding one of
// them changes nothing.
#include "wad/WadSample.h"

#include <algorithm>
#include <array>

namespace pellmar {

namespace {

// Small deterministic generator (xorshift32): same WAD on every platform.
class TRandom {
public:
    explicit TRandom(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // In [lo, hi].
    int32_t Range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1)); }

private:
    uint32_t state_;
};

struct TPlan {
    int32_t meshes;
    int32_t animations;
    int64_t keyframes;     // wanted in total, roughly
    int32_t textures;
    int32_t bitmapBytes;
    bool demo;
};

// Frame range, within the 16-bit numbering of the one movable.
struct TFrames {
    uint16_t start, end;
    int32_t Length() const { return end - start; }
};

uint16_t OneWordRotation(TRandom& rng) {
    // Axis in bits 15-14 (X, Y or Z), angle in bits 13-2.
    return static_cast<uint16_t>((rng.Range(1, 3) << 14) | (rng.Range(1, 1023) << 2));
}
void TwoWordRotation(TRandom& rng, std::vector<uint16_t>& out) {
    const uint32_t v = (static_cast<uint32_t>(rng.Range(1, 1023)) << 20) |
                       (static_cast<uint32_t>(rng.Range(1, 1023)) << 10) | static_cast<uint32_t>(rng.Range(1, 1023));
    out.push_back(static_cast<uint16_t>(v >> 16));
    out.push_back(static_cast<uint16_t>(v & 0xFFFF));
}

TWad Generate(const TPlan& plan, uint32_t seed) {
    TRandom rng(seed);
    TWad w;
    w.Version = 129;

    w.NumTextures = plan.textures;
    w.TextureTable.resize(CountOf(plan.textures));
    for (TWadTexture& t : w.TextureTable)
        for (uint8_t& b : t.Bytes) b = static_cast<uint8_t>(rng.Next());
    w.TextureSize = plan.bitmapBytes;
    w.TextureBitmap.resize(CountOf(plan.bitmapBytes));
    for (size_t i = 0; i < w.TextureBitmap.size(); ++i) w.TextureBitmap[i] = static_cast<uint8_t>((i * 7 + i / 768) ^ (i >> 5));

    // Meshes: byte offsets ascending from 0 into the mesh data.
    w.NumMeshPointers = plan.meshes;
    for (int32_t m = 0; m < plan.meshes; ++m) {
        w.MeshPointers.push_back(static_cast<int32_t>(w.MeshData.size()));
        const int32_t words = plan.demo ? rng.Range(80, 240) : rng.Range(120, 400);
        for (int32_t i = 0; i < words; ++i) {
            const uint16_t v = static_cast<uint16_t>(rng.Range(-1200, 1200));
            w.MeshData.push_back(static_cast<uint8_t>(v));
            w.MeshData.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    w.MeshDataSize = static_cast<int32_t>(w.MeshData.size() / 2);

    // One movable owning every mesh and animation. Its pop/push flags form
    // a balanced stack and use every value 0 to 3.
    static const int32_t kDemoFlags[] = {0, 2, 1, 2, 3};
    static const int32_t kLargeFlags[] = {0, 2, 0, 1, 2, 3, 1};
    for (int32_t k = 0; k + 1 < plan.meshes; ++k) {
        w.MeshTree.push_back(plan.demo ? kDemoFlags[k % 5] : kLargeFlags[k % 7]);
        for (int axis = 0; axis < 3; ++axis) w.MeshTree.push_back(rng.Range(-300, 300));
    }
    w.NumMeshTree = static_cast<int32_t>(w.MeshTree.size());
    w.NumMovables = 1;
    w.Movables.push_back(TWadMovable{0, static_cast<uint16_t>(plan.meshes), 0, 0, 0, 0});

    // Frame ranges first: references to other animations need them. The
    // numbering is 16-bit; a range never straddles 65535, so where it would,
    // the range is cut at 65534 and a one-frame animation at 65535 lets the
    // numbering wrap to 0 the way the rebuild does.
    const int32_t numAnims = plan.animations;
    std::vector<TFrames> frames(numAnims);
    std::vector<int32_t> keyframes(numAnims);
    w.Animations.resize(numAnims);
    const int64_t perAnim = std::max<int64_t>(2, plan.keyframes / std::max(1, numAnims));
    uint16_t c = 0;
    for (int32_t i = 0; i < numAnims; ++i) {
        TWadAnimation& a = w.Animations[i];
        a.FrameRate = static_cast<uint8_t>(rng.Range(1, 3));
        const int32_t spread = static_cast<int32_t>(std::min<int64_t>(perAnim - 1, 1000));
        const int32_t n = plan.demo ? rng.Range(2, 9) : static_cast<int32_t>(perAnim) + rng.Range(-spread / 2, spread / 2);
        // A length whose keyframe count is exactly n, the last keyframe partial.
        int32_t length = n <= 1 ? 0 : (n - 2) * a.FrameRate + rng.Range(1, a.FrameRate);
        if (c == 0xFFFF) length = 0;
        else if (c + length > 0xFFFE) length = 0xFFFE - c;
        frames[i] = {c, static_cast<uint16_t>(c + length)};
        a.FrameStart = frames[i].start;
        a.FrameEnd = frames[i].end;
        keyframes[i] = KeyframeCount(a);
        c = static_cast<uint16_t>(c + length + 1);
    }

    auto frameIn = [&](int32_t anim) { return static_cast<uint16_t>(frames[anim].start + rng.Range(0, frames[anim].Length())); };
    auto otherAnim = [&] { return rng.Range(0, std::min(numAnims, 0x10000) - 1); };

    // Command types of the demo: all of 1 to 6 appear.
    static const uint16_t kWords[] = {0, 4, 3, 1, 1, 3, 3};
    for (int32_t i = 0; i < numAnims; ++i) {
        TWadAnimation& a = w.Animations[i];
        a.StateId = static_cast<uint16_t>(rng.Range(0, 40));
        a.Unknown0 = static_cast<uint16_t>(rng.Range(0, 3));
        a.Speed = static_cast<uint16_t>(rng.Range(0, 60));
        a.AccelLo = static_cast<uint16_t>(rng.Next());
        a.AccelHi = static_cast<uint16_t>(rng.Range(0, 4));
        a.Unknown1 = static_cast<uint16_t>(rng.Range(0, 2));
        a.Unknown2 = static_cast<uint16_t>(rng.Range(0, 2));
        a.Unknown3 = 0;
        a.Unknown4 = static_cast<uint16_t>(rng.Range(0, 1));
        const int32_t next = (plan.demo && i % 4 == 3) ? i : (i + 1) % std::min(numAnims, 0x10000);
        a.NextAnimation = static_cast<uint16_t>(next);
        a.NextFrame = frames[next].start;

        // Keyframes: twoWords of the meshes take two words in every keyframe,
        // which meshes rotates with the keyframe, so a mesh's rotation is
        // one word in some keyframes and two in others.
        int32_t twoWords = plan.meshes / 2;
        if (plan.demo) twoWords = std::array<int32_t, 4>{0, plan.meshes, 2, plan.meshes / 2}[i % 4];
        twoWords = std::min(twoWords, 255 - 9 - plan.meshes);
        a.FrameSize = static_cast<uint8_t>(9 + plan.meshes + twoWords);
        a.FrameOffset = static_cast<int32_t>(w.FrameData.size() * 2);
        for (int32_t f = 0; f < keyframes[i]; ++f) {
            for (int axis = 0; axis < 3; ++axis) {
                const int32_t lo = rng.Range(-900, -100);
                w.FrameData.push_back(static_cast<uint16_t>(lo));
                w.FrameData.push_back(static_cast<uint16_t>(lo + rng.Range(200, 1800)));
            }
            for (int axis = 0; axis < 3; ++axis) w.FrameData.push_back(static_cast<uint16_t>(rng.Range(-500, 500)));
            for (int32_t m = 0; m < plan.meshes; ++m) {
                if ((m + f) % plan.meshes < twoWords) TwoWordRotation(rng, w.FrameData);
                else w.FrameData.push_back(OneWordRotation(rng));
            }
        }

        // State changes and their dispatches, while the 16-bit indices reach them.
        const int32_t numChanges = plan.demo ? i % 3 : rng.Range(0, 2);
        a.StateChange = static_cast<uint16_t>(w.StateChanges.size());
        if (w.StateChanges.size() + numChanges <= 0xFFFF && w.AnimDispatches.size() + 2 * numChanges <= 0xFFFF) {
            a.NumStateChanges = static_cast<uint16_t>(numChanges);
            for (int32_t j = 0; j < numChanges; ++j) {
                const int32_t numDispatches = 1 + (plan.demo ? j % 2 : rng.Range(0, 1));
                w.StateChanges.push_back({static_cast<uint16_t>(rng.Range(0, 40)), static_cast<uint16_t>(numDispatches),
                                          static_cast<uint16_t>(w.AnimDispatches.size())});
                for (int32_t d = 0; d < numDispatches; ++d) {
                    TWadAnimDispatch dp;
                    dp.Low = frameIn(i);
                    dp.High = static_cast<uint16_t>(dp.Low + rng.Range(0, frames[i].end - dp.Low));
                    const int32_t to = otherAnim();
                    dp.NextAnimation = static_cast<uint16_t>(to);
                    dp.NextFrame = frameIn(to);
                    w.AnimDispatches.push_back(dp);
                }
            }
        }

        // Commands: type word and operands; frame operands lie in the animation.
        std::vector<uint16_t> types;
        if (plan.demo) {
            types.push_back(static_cast<uint16_t>(i % 6 + 1));
            if (i % 2 == 0) types.push_back(static_cast<uint16_t>((i + 3) % 6 + 1));
        } else {
            for (int32_t k = rng.Range(0, 2); k > 0; --k) types.push_back(static_cast<uint16_t>(rng.Range(1, 6)));
        }
        int32_t words = 0;
        for (uint16_t t : types) words += kWords[t];
        a.AnimCom = static_cast<uint16_t>(w.AnimCommands.size());
        if (w.AnimCommands.size() + words > 0xFFFF) types.clear();
        a.NumAnimCom = static_cast<uint16_t>(types.size());
        for (uint16_t t : types) {
            w.AnimCommands.push_back(t);
            switch (t) {
            case 1:  // position offset x, y, z
                for (int k = 0; k < 3; ++k) w.AnimCommands.push_back(static_cast<uint16_t>(rng.Range(-256, 256)));
                break;
            case 2:  // jump velocities
                w.AnimCommands.push_back(static_cast<uint16_t>(rng.Range(-80, 0)));
                w.AnimCommands.push_back(static_cast<uint16_t>(rng.Range(0, 40)));
                break;
            case 5:  // sound at a frame
            case 6:  // effect at a frame
                w.AnimCommands.push_back(frameIn(i));
                w.AnimCommands.push_back(static_cast<uint16_t>(rng.Range(0, 400)));
                break;
            default:  // 3 and 4 take no operands
                break;
            }
        }
    }
    w.NumAnimations = numAnims;
    w.NumStateChanges = static_cast<int32_t>(w.StateChanges.size());
    w.NumAnimDispatches = static_cast<int32_t>(w.AnimDispatches.size());
    w.NumAnimCommands = static_cast<int32_t>(w.AnimCommands.size());
    w.NumFrameWords = static_cast<int32_t>(w.FrameData.size());
    w.NumStaticMeshes = 0;
    return w;
}

}  // namespace

TWad MakeSampleWad(TSampleKind kind, int scale) {
    if (kind == TSampleKind::Demo) return Generate({6, 8, 0, 4, 16 * 16 * 3, true}, 0x5EED0001u);
    // A movable's keyframes hold 9 words and a rotation per mesh in a FrameSize
    // byte, keyframe byte offsets fit 31 bits and animation references 16 bits:
    // scales beyond 40 are made as 40, meshes stop at 240, animations at 65,535.
    const int s = std::clamp(scale, 1, 40);
    return Generate({std::min(40 * s, 240), std::min(2000 * s, 0xFFFF), 100000LL * s, 64, 256 * 64 * 3, false},
                    0x5EED0002u);
}

}  // namespace pellmar
