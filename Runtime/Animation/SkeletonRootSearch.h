#pragma once
// Finding, below an animator, the transform that matches an avatar's skeleton best, since the model is
// often nested under extra objects. Skeleton nodes are matched by the hashes of their transform paths
// relative to the skeleton's root, or (for an optimised hierarchy) by the hashes of their names alone.
// Paths are hashed incrementally from the parent's CRC-32 register, never from the whole text.
#include <cstdint>

#include "Runtime/Animation/Kinemo/SkeletonRecords.h"

class Transform;

namespace animation {

// The register of the empty path; a path's hash is the complement of its register.
constexpr uint32_t kEmptyPathRegister = 0xFFFFFFFFu;

// The register of the path extended by name: on the empty register the name alone, else "/" and then
// the name.
uint32_t AppendPathHash(uint32_t pathRegister, const char* name);

// The first child of transform, from start on and wrapping around, whose path hash is targetHash; its
// register goes to childRegister. Null when none matches.
Transform* FindChildByPathHash(const Transform& transform, uint32_t parentRegister, uint32_t targetHash,
                               int startIndex, uint32_t* childRegister);

// How many skeleton nodes below node are matched in the hierarchy below transform, whose path register
// is transformRegister.
int CountSkeletonPathMatches(const Transform& transform, const kinemo::Skeleton& skeleton, int32_t node,
                             uint32_t transformRegister);

// Over the direct children of transform: how many entries of nameIDs equal the CRC-32 of each one's name.
int CountChildNameMatches(const Transform& transform, const uint32_t* nameIDs, uint32_t nameIDCount);

// The transform at or below top (pre-order) scoring highest, the first met on a tie; null when nothing
// scores above 0.
Transform* SearchSkeletonRoot(const kinemo::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                              Transform& top, bool matchPaths);

}  // namespace animation
