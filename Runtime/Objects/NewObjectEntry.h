#pragma once
// The steps of producing an object that every class's producer takes in its own body: the runtime ID
// and the new object's entry in the instance-ID map. In line in the producers, so that making an
// object is one call's steps; the object model (Object.cpp) owns the state they use.
#include <cstdint>

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/RuntimeIDCounter.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"

namespace object_registry_detail {

// One sequence for every thread. Lines of its own: every thread producing objects writes it, and globals
// that shared them would miss on every read. Built before any static constructor may make an object.
extern constinit RuntimeIDCounter gRuntimeInstanceIDCounter;
// How often this thread holds the registry lock. While it does, it holds every shard, so its steps on
// the map take none.
extern constinit thread_local int tRegistryDepth;

// In line: the owner's take is a few instructions, less than a call around them.
__attribute__((always_inline)) inline int32_t NextRuntimeInstanceID() { return gRuntimeInstanceIDCounter.Next(); }

// The general insertion of a new object (its shard's lock, waiting for a holder of the registry lock,
// a rebuild); returns the object.
Object* InsertNewObjectOutOfLine(Object* object, int32_t instanceID, uint32_t hash);

// Enters a new object whose ID, class bits and entry hint are written; returns it. In a step that
// calls nothing (ShardedInstanceIDMap::TryStepWithoutCalls) when it can, else the general way as the
// last call, so that a producer keeps no value across a call for it.
__attribute__((always_inline)) inline Object* EnterNewObject(Object* object, int32_t instanceID, uint32_t hash) {
  if (tRegistryDepth == 0 &&
      ShardedInstanceIDMap::TryStepWithoutCalls(gInstanceIDMap->ShardOfHash(hash),
                                                [&](InstanceIDMap& map) __attribute__((always_inline)) {
                                                  return map.InsertWithoutRebuild(instanceID, hash, object);
                                                })) [[likely]]
    return object;
  return InsertNewObjectOutOfLine(object, instanceID, hash);
}

}  // namespace object_registry_detail
