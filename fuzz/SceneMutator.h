#pragma once
// The structural edits of the scene fuzz targets' mutator: what a damaged scene file holds besides
// damaged bytes. A component entry of a game object gets another class ID; a transform's read fails (its
// child count runs past its bytes); a child or father reference names another transform, or nothing.
// Stored layouts, type trees or not: a game object starts with its component list (count, then class ID,
// file ID, path ID per entry); a transform with its game object reference, rotation, position and scale
// (52 bytes), then its children (count, references) and its father.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Objects/ClassRegistry.h"

// libFuzzer's own byte mutator, present only in fuzzing builds.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

namespace scene_mutator {

inline const char* const kPath = "mem:/scene_mutator.assets";
constexpr uint32_t kReferenceSize = 12;
constexpr uint32_t kTransformChildrenAt = 52;
// Transform, rectangle transform, mesh renderer and filter, rigid body, box collider, behaviour, sphere
// and capsule colliders, sprite renderer.
constexpr int32_t kComponentClasses[] = {kClassIDTransform, kClassIDRectTransform, 23, 33, 54, 65, 114, 135, 136, 212};

struct StoredObject {
  int64_t pathID;
  uint32_t start, size;
  int16_t classID;
};

inline uint32_t Get32(const uint8_t* at, bool big) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return big ? __builtin_bswap32(v) : v;
}
inline void Put32(uint8_t* at, uint32_t v, bool big) {
  if (big) v = __builtin_bswap32(v);
  std::memcpy(at, &v, 4);
}
inline void Put64(uint8_t* at, int64_t v, bool big) {
  uint64_t u = static_cast<uint64_t>(v);
  if (big) u = __builtin_bswap64(u);
  std::memcpy(at, &u, 8);
}

// The object table as the engine's reader sees it (a persistent manager of its own when none runs).
inline std::vector<StoredObject> StoredObjects(const uint8_t* data, size_t size, bool* big) {
  std::vector<StoredObject> objects;
  const bool own = !HasPersistentManager();
  if (own) {
    CreateAsyncReadManager();
    InitPersistentManager();
  }
  if (WriteBytesToFile(data, size, kPath)) {
    PersistentManager& manager = GetPersistentManager();
    if (SerializedFile* file = manager.GetSerializedFile(kPath)) {
      *big = file->IsSwapped();
      for (const ObjectInfo& info : file->GetObjects())
        if (uint64_t{info.byteStart} + info.byteSize <= size)
          objects.push_back({info.pathID, info.byteStart, info.byteSize, info.classID});
    }
    manager.UnloadStream(kPath, true);
    manager.ForgetInstanceIDsOfFile(kPath);
    DeletePath(kPath);
  }
  // The manager's clean-up stops the read manager too.
  if (own) CleanupPersistentManager();
  return objects;
}

// One structural edit of the serialized file in place; false when the file offers none.
inline bool MutateStructure(uint8_t* data, size_t size, std::minstd_rand& random) {
  bool big = false;
  const std::vector<StoredObject> objects = StoredObjects(data, size, &big);
  std::vector<const StoredObject*> gameObjects, transforms;
  for (const StoredObject& object : objects) {
    if (object.classID == kClassIDGameObject && object.size >= 4) gameObjects.push_back(&object);
    if ((object.classID == kClassIDTransform || object.classID == kClassIDRectTransform) &&
        object.size >= kTransformChildrenAt + 4)
      transforms.push_back(&object);
  }
  const auto pick = [&](const std::vector<const StoredObject*>& from) { return from[random() % from.size()]; };
  switch (random() % 3) {
    case 0: {  // a component entry's class ID
      if (gameObjects.empty()) return false;
      const StoredObject& gameObject = *pick(gameObjects);
      const uint32_t count = Get32(data + gameObject.start, big);
      const uint32_t fit = (gameObject.size - 4) / (4 + kReferenceSize);
      if (count == 0 || fit == 0) return false;
      const uint32_t entry = static_cast<uint32_t>(random() % std::min(count, fit));
      const int32_t classID = random() % 4 == 0 ? static_cast<int32_t>(random() % 1024)
                                                : kComponentClasses[random() % std::size(kComponentClasses)];
      Put32(data + gameObject.start + 4 + entry * (4 + kReferenceSize), static_cast<uint32_t>(classID), big);
      return true;
    }
    case 1: {  // a transform whose read fails
      if (transforms.empty()) return false;
      Put32(data + pick(transforms)->start + kTransformChildrenAt, 0x7FFFFFFFu, big);
      return true;
    }
    default: {  // a child or father reference naming another transform, or nothing
      if (transforms.empty()) return false;
      const StoredObject& transform = *pick(transforms);
      const uint32_t count = Get32(data + transform.start + kTransformChildrenAt, big);
      const uint32_t fit = (transform.size - kTransformChildrenAt - 4) / kReferenceSize;
      const bool father = count == 0 || fit == 0 || random() % 2 == 0;
      const uint64_t at = father ? uint64_t{kTransformChildrenAt} + 4 + uint64_t{count} * kReferenceSize
                                 : kTransformChildrenAt + 4 + (random() % std::min(count, fit)) * kReferenceSize;
      if (at + kReferenceSize > transform.size) return false;
      const int64_t target = random() % 8 == 0 ? 0 : pick(transforms)->pathID;
      Put32(data + transform.start + at, 0, big);
      Put64(data + transform.start + at + 4, target, big);
      return true;
    }
  }
}

}  // namespace scene_mutator
