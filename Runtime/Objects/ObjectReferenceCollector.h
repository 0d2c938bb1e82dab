#pragma once
// Gathering everything an object depends on: every object reachable through references whose meta
// flags include kMetaFlagCollectReference, loading those that are not in memory.
#include <cstdint>
#include <set>

#include "Runtime/Serialize/ReferenceRemapper.h"

class Object;

class IDCollectorFunctor : public GenerateIDFunctor {
 public:
  explicit IDCollectorFunctor(std::set<int32_t>* ids) : m_IDs(ids) {}
  // Records the ID and visits the target's own references; the ID is returned unchanged.
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

 private:
  std::set<int32_t>* m_IDs;
};

// The object's own ID and the IDs of everything reachable from it.
void CollectObjectReferences(Object& object, std::set<int32_t>& ids);
