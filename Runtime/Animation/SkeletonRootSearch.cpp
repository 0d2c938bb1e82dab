/*
 * Scores transforms at or below a top one by how much of a skeleton hangs beneath them, and
 * returns the best. SearchSkeletonRoot flattens the hierarchy in pre-order, then scores an entry
 * either by descending skeleton and transforms together through path hashes, or by comparing the
 * name hashes of its direct children. Path registers travel down unfinished and are completed with
 * CRC32End just for the comparison, so a level hashes no more than its own separator and name.
 */
#include "Runtime/Animation/SkeletonRootSearch.h"

#include <cstring>

#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace animation {

namespace {

uint32_t NameHash(const Transform& transform) {
  const char* name = transform.GetName();
  return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name)));
}

void CollectPreOrder(Transform& transform, dynamic_array<Transform*>& out) {
  out.push_back(&transform);
  for (Transform* child : transform.GetChildren()) CollectPreOrder(*child, out);
}

}  // namespace

uint32_t AppendPathHash(uint32_t pathRegister, const char* name) {
  if (pathRegister != kEmptyPathRegister) pathRegister = CRC32Update(pathRegister, "/", 1);
  return CRC32Update(pathRegister, name, std::strlen(name));
}

Transform* FindChildByPathHash(const Transform& transform, uint32_t parentRegister, uint32_t targetHash,
                               int startIndex, uint32_t* childRegister) {
  const int count = transform.GetChildCount();
  if (count == 0) return nullptr;
  for (int k = 0; k < count; ++k) {
    // With 3 children and a startIndex of 2 the order is 2, 0, 1, so a wrong starting guess costs
    // time but misses no child.
    Transform& child = transform.GetChild((startIndex + k) % count);
    const uint32_t childPath = AppendPathHash(parentRegister, child.GetName());
    if (CRC32End(childPath) == targetHash) {
      *childRegister = childPath;
      return &child;
    }
  }
  return nullptr;
}

int CountSkeletonPathMatches(const Transform& transform, const kinemo::Skeleton& skeleton, int32_t node,
                             uint32_t transformRegister) {
  const int32_t count = static_cast<int32_t>(skeleton.m_Count);
  int matched = 0;
  int found = 0;
  // Starting at node relies on children being stored after their parent; a child at a lower index
  // would not be counted.
  for (int32_t j = node; j < count; ++j) {
    if (skeleton.m_Node[j].m_ParentId != node) continue;
    uint32_t childRegister = 0;
    // The number found so far is the starting guess: when both hierarchies list siblings in the
    // same order, the first comparison hits. A skeleton node without a transform leaves the guess
    // where it was, and its own descendants are not tried.
    if (Transform* child = FindChildByPathHash(transform, transformRegister, skeleton.m_ID[j], found, &childRegister)) {
      matched += 1 + CountSkeletonPathMatches(*child, skeleton, j, childRegister);
      ++found;
    }
  }
  return matched;
}

int CountChildNameMatches(const Transform& transform, const uint32_t* nameIDs, uint32_t nameIDCount) {
  int matched = 0;
  for (const Transform* child : transform.GetChildren()) {
    const uint32_t hash = NameHash(*child);
    // There is no early exit, so an ID listed twice counts twice.
    for (uint32_t k = 0; k < nameIDCount; ++k) matched += nameIDs[k] == hash ? 1 : 0;
  }
  return matched;
}

Transform* SearchSkeletonRoot(const kinemo::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                              Transform& top, bool matchPaths) {
  dynamic_array<Transform*> candidates(kMemTempAlloc);
  candidates.reserve(2 * static_cast<size_t>(skeleton.m_Count));
  CollectPreOrder(top, candidates);
  const int total = static_cast<int>(candidates.size());
  int best = 0;
  Transform* result = nullptr;
  // With 10 candidates and a best score of 6 the loop ends after index 3, where 6 entries remain.
  for (int i = 0; i < total; ++i) {
    Transform& candidate = *candidates[static_cast<size_t>(i)];
    const int score = matchPaths ? CountSkeletonPathMatches(candidate, skeleton, 0, kEmptyPathRegister)
                                 : CountChildNameMatches(candidate, nameIDs, nameIDCount);
    if (score > best) {
      best = score;
      result = &candidate;
    }
    // No later candidate has more transforms below it than remain in the list.
    if (best >= total - 1 - i) break;
  }
  return result;
}

}  // namespace animation
