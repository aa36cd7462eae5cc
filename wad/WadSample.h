// Synthetic WADs made by our own generator, for the bundled sample, tests
// and benchmarks. Every WAD Pellmar is tested with comes from here or from a
// test's own builder.
#pragma once

#include "wad/Wad.h"

namespace pellmar {

enum class TSampleKind {
    Demo,   // one movable, a few meshes, one- and two-word rotations, state
            // changes, dispatches and commands of every known type
    Large,  // for benchmarks: per scale unit about 40 meshes, 2,000
            // animations and 100,000 keyframes
};

// Canonical output: rebuilding it changes nothing. Deterministic for a kind
// and scale.
TWad MakeSampleWad(TSampleKind kind, int scale = 1);

}  // namespace pellmar
