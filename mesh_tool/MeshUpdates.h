// The update routines of the mesh and animation tool. Each builds a new record
// from the loaded one and the tool's working lists and leaves the loaded one
// alone; the tool window hands the result to the main window, the command
// line saves it. Nothing is read or written outside a section, whatever the
// record holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wad/Wad.h"

namespace pellmar {

// Marks a deleted entry of an animation order. Lies outside every animation
// index, so an appended copy (its source index negated) never reads as one.
constexpr int32_t DeletedAnimation = INT32_MIN;

// Meshes of the single movable (NumMeshes of the first movable; 0 without one).
int32_t MovableMeshCount(const TWad& wad);

// True when order is a permutation of 0 .. meshCount - 1 with 0 first.
bool IsMeshOrder(const std::vector<int32_t>& order, int32_t meshCount);

// Mesh tree modification. meshOrder[p] is the loaded number of the mesh that
// is to stand at position p (a mesh order as IsMeshOrder checks; any other
// order moves nothing); workMeshTree holds the links by loaded mesh number,
// flags word first. Mesh data, pointers, links and every keyframe's rotations
// follow the new order; no section shrinks.
TWad ApplyMeshTreeChanges(const TWad& L, const std::vector<int32_t>& meshOrder,
                          const std::vector<int32_t>& workMeshTree);

// Gives the movable one more mesh, last: a copy of mesh sourceMesh's data, a
// zero link and the rotation $4000 in every keyframe. False, with the reason
// in why and out untouched, when sourceMesh is not a mesh of the movable, an
// animation's FrameSize is already 255, the movable has 65535 meshes, or the
// keyframes would not fit a WAD's 32-bit offsets.
bool ApplyMeshAddition(const TWad& L, int32_t sourceMesh, TWad& out, std::string& why);

// Takes mesh deletedMesh (1 .. meshes - 1) out of the movable: its data,
// pointer, link and rotation in every keyframe. False, with the reason in why
// and out untouched, for any other mesh number or when the keyframes would
// not fit a WAD's 32-bit offsets.
bool ApplyMeshDeletion(const TWad& L, int32_t deletedMesh, TWad& out, std::string& why);

// Animation modification: one record per entry of animationOrder that is not
// DeletedAnimation, a byte copy of animation |entry|, in list order. Entries
// naming no animation are skipped. Nothing else changes.
TWad ApplyAnimationChanges(const TWad& L, const std::vector<int32_t>& animationOrder);

}  // namespace pellmar
