#pragma once
// The one high-level path by which objects are destroyed at run time. It refuses what may not be
// destroyed (and says why in the log), destroys a game object with its components and child game
// objects in a fixed order, and leaves the freeing of their memory to the "BatchDeleteObjects" thread so
// that the main thread only unlinks them.
//
// The destroy entry points are main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

class Object;
class Component;
class GameObject;

// Destroys now under the rules; refusals are logged and leave the object alive. Force skips only the
// dependency check of a component: for engine code removing a component it owns. Null does nothing.
void DestroyObjectImmediate(Object* object, bool force);
// Destroys after delaySeconds through the delayed-call queue, if the object still exists then.
void DestroyObjectDelayed(Object* object, float delaySeconds);
// Whether the component may leave its game object; the reason in error when not, else error is emptied.
bool CanRemoveComponent(const Component& component, EngineString* error);
// The game object, its components and its child game objects; children that are being activated or
// deactivated survive as roots.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// The deletion thread, from engine start to engine shutdown. Without it, batches are freed on the
// committing thread.
void InitializeBatchDelete();
void ShutdownBatchDelete();
bool IsBatchDeleteThreadRunning();

// At most kMaxBatchDelete objects whose slots lie in the deletion thread's stream. Between create and
// commit nothing else may be written to the stream.
struct BatchDelete {
  static constexpr int kMaxBatchDelete = 256;
  int capacity;
  int count;
  Object** objects;
};
// count must be at least 1.
BatchDelete CreateBatchDelete(int count);
// A full batch is committed and continued in a new one.
void AddToBatchDelete(BatchDelete& batch, Object* object);
// Unlinks the batch under the object-registry lock, then hands it to the deletion thread.
void CommitBatchDelete(BatchDelete& batch);
// Frees the objects the map holds for the IDs (missing ones are skipped), without detaching them from
// their files, so that they can be loaded again.
void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, int count);
