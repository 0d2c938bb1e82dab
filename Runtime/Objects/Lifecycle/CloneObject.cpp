/*
 * Copies objects in two passes tied together by a table of source and clone IDs. The first, under
 * the registry lock, creates empty clones and links game objects, components and transforms
 * directly; the second streams the remaining objects' data across and swaps their inner
 * references. The table is sorted between the two, because the remapper searches it. Renaming,
 * placing and waking follow, and waking is left to the caller when the table is the caller's own.
 */
#include "Runtime/Objects/Lifecycle/CloneObject.h"

#include <algorithm>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamedWriter.h"

namespace {

constexpr size_t kInitialTableReserve = 64;
// The streamed writer's context on the in-memory path; nothing reads it.
constexpr int64_t kCloneWriteContext = -2;

// Null until SetAfterLoadBatchRunner is called; AwakeClones tests it to choose between the batch
// and its own loop.
AfterLoadBatchRunner gAfterLoadBatchRunner = nullptr;

Object* Resolve(int32_t instanceID) { return PPtr<Object>(instanceID).Resolve(); }

// The clones of a failed copy: the table holds them all, none has data or outside links yet.
void DestroyClones(TempRemapTable& table) {
  for (const TempRemapPair& pair : table) DestroySingleObject(Resolve(pair.clone));
  // Emptied so that CloneObject and InstantiateObject, which wake the table even after a failed
  // copy, find no clones in it.
  table.Clear();
}

// Where a clone's name lives: a component's is its game object's.
Object& NameHolder(Object& clone) {
  if (Object* component = CastToComponent(&clone)) {
    if (GameObject* gameObject = static_cast<Component*>(component)->GetGameObjectPtr()) return *gameObject;
  }
  return clone;
}

// "Lamp" becomes "Lamp(Clone)", and a copy of that copy "Lamp(Clone)(Clone)": the suffix is added
// without looking for an earlier one.
void AppendCloneSuffix(Object& clone) {
  Object& holder = NameHolder(clone);
  EngineString name(holder.GetName());
  name += "(Clone)";
  holder.SetName(name.c_str());
}

// One object's data from source to clone through the shared block writer, then its inner references
// redirected.
void CopyObjectData(Object& source, Object& clone, BlockMemoryCacheWriter& blocks, ReferenceRemapper& remapper) {
  StreamedWriter writer(kCloneWriteFlags, kCloneWriteContext);
  writer.GetCachedWriter().InitWrite(blocks);
  source.VirtualTransfer(writer);
  writer.GetCachedWriter().CompleteWriting();

  // Asked for only after CompleteWriting, since the reader is bounded by exactly this many bytes
  // from offset 0.
  const uint64_t length = blocks.GetFileLength();
  MemoryCacherReadBlocks readBlocks(blocks.GetBlocks(), static_cast<int32_t>(length), BlockMemoryCacheWriter::kBlockSize);
  StreamedReader reader(kCloneReadFlags, clone.GetMemoryLabel());
  reader.GetCachedReader().InitRead(readBlocks, 0, length);
  clone.VirtualTransfer(reader);
  reader.GetCachedReader().End();

  // Must follow the read: until then the clone does not hold the source's references, and a read
  // after the remapping would bring the old IDs back.
  clone.VirtualTransfer(remapper);
}

}  // namespace

// Replaces creation order with ascending source IDs, so walks over the table after this no longer
// meet parents before children.
void TempRemapTable::Sort() {
  std::sort(m_Pairs.begin(), m_Pairs.end(),
            [](const TempRemapPair& a, const TempRemapPair& b) { return a.source < b.source; });
}

// With the pairs (10, 50) and (14, 52), 14 gives 52; 12 stops at the pair for 14, fails the
// equality test and gives 0.
int32_t TempRemapTable::Find(int32_t source) const {
  const TempRemapPair* it = std::lower_bound(
      m_Pairs.begin(), m_Pairs.end(), source, [](const TempRemapPair& pair, int32_t id) { return pair.source < id; });
  return it != m_Pairs.end() && it->source == source ? it->clone : 0;
}

int32_t RemapFunctorTempRemapTable::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) {
  (void)metaFlags;
  const int32_t clone = m_Table->Find(instanceID);
  return clone != 0 ? clone : instanceID;
}

void SetAfterLoadBatchRunner(AfterLoadBatchRunner runner) { gAfterLoadBatchRunner = runner; }

Object* CreateEmptyCopy(Object& source) {
  Object* clone = ProduceObject(source.GetCachedClassID(), 0, kMemBaseObject, CreationMode::LockHeld);
  if (clone == nullptr) return nullptr;
  if (IsDerivedFrom(source.GetCachedClassID(), kClassIDMonoBehaviour)) {
    // The behaviour must know its script before its data is read: the script decides its fields.
    const ComponentScriptingHooks& hooks = GetComponentScriptingHooks();
    Component& sourceScript = static_cast<Component&>(source);
    Component& cloneScript = static_cast<Component&>(*clone);
    // A behaviour without a script class skips this setup and is still copied. Otherwise the
    // script object is preferred, and the class itself is used when no such object is found or the
    // hook to set it is absent.
    if (ScriptingClassPtr scriptClass = GetComponentScriptClass(sourceScript)) {
      Object* script = hooks.findScriptForClass != nullptr ? hooks.findScriptForClass(scriptClass) : nullptr;
      if (script != nullptr && hooks.setScript != nullptr)
        hooks.setScript(cloneScript, script->GetInstanceID());
      else if (hooks.setScriptClass != nullptr)
        hooks.setScriptClass(cloneScript, scriptClass);
    }
  }
  return clone;
}

// Works depth first, calling itself for each child. A null result alone does not mean failure, as
// a source without a transform gives one too; callers must look at failed.
Transform* CopyGameObjectHierarchy(GameObject& source, Transform* sourceTransform, TempRemapTable& table,
                                   bool& failed) {
  Object* made = ProduceObject(kClassIDGameObject, 0, kMemBaseObject, CreationMode::LockHeld);
  if (made == nullptr) {
    failed = true;
    return nullptr;
  }
  GameObject& clone = static_cast<GameObject&>(*made);
  // Entered before the components are made, so that a failure further down still leaves this clone
  // where DestroyClones finds it.
  table.Append(source.GetInstanceID(), clone.GetInstanceID());
  source.CopyPropertiesForClone(clone);

  GameObject::Container& components = clone.GetComponentContainerInternal();
  components.reserve(source.GetComponentContainer().size());
  for (const ComponentPair& pair : source.GetComponentContainer()) {
    // An empty entry (a component that failed to load) has nothing to copy.
    if (pair.component == nullptr) continue;
    Object* component = CreateEmptyCopy(*pair.component);
    if (component == nullptr) {
      failed = true;
      return nullptr;
    }
    Component& cloneComponent = static_cast<Component&>(*component);
    components.push_back(ComponentPair{pair.classID, &cloneComponent});
    cloneComponent.SetGameObjectInternal(&clone);
    table.Append(pair.component->GetInstanceID(), cloneComponent.GetInstanceID());
  }

  if (sourceTransform == nullptr) return nullptr;
  // The clone's transform is one of the components made by the loop above, so it can be asked for
  // only now.
  Transform* cloneTransform = clone.GetTransform();
  cloneTransform->CopyLocalPoseFrom(*sourceTransform);

  Transform::TransformComList& children = cloneTransform->GetChildrenInternal();
  children.reserve(static_cast<size_t>(sourceTransform->GetChildCount()));
  for (int i = 0; i < sourceTransform->GetChildCount(); ++i) {
    Transform& sourceChild = sourceTransform->GetChild(i);
    GameObject* childObject = sourceChild.GetGameObjectPtr();
    Transform* childClone = childObject != nullptr ? CopyGameObjectHierarchy(*childObject, &sourceChild, table, failed) : nullptr;
    // Tested before the null check below, which would otherwise take a failed child for one to be
    // skipped.
    if (failed) return nullptr;
    // A child transform without a game object has nothing a copy could be made of.
    if (childClone == nullptr) continue;
    // The link is kept on both sides, parent here and child list next. The transform returned to
    // the outermost caller gets no parent.
    childClone->SetParentInternal(cloneTransform);
    children.push_back(childClone);
  }
  return cloneTransform;
}

bool CreateCloneSet(Object& object, TempRemapTable& table) {
  table.Reserve(kInitialTableReserve);
  GameObject* root = static_cast<GameObject*>(CastToGameObject(&object));
  if (root == nullptr) {
    // A component widens the copy to its whole game object; one without a game object leaves root
    // null and is copied alone.
    if (Object* component = CastToComponent(&object)) root = static_cast<Component*>(component)->GetGameObjectPtr();
  }

  bool failed = false;
  LockObjectRegistry();
  if (root != nullptr) {
    CopyGameObjectHierarchy(*root, root->GetTransform(), table, failed);
  } else if (Object* clone = CreateEmptyCopy(object)) {
    table.Append(object.GetInstanceID(), clone->GetInstanceID());
  } else {
    failed = true;
  }
  // Released before the failure branch, so destroying a partial set runs outside the lock.
  UnlockObjectRegistry();

  if (failed) {
    DestroyClones(table);
    return false;
  }
  table.Sort();
  return true;
}

Object* CloneObjectWithTable(Object* object, TempRemapTable& table) {
  if (object == nullptr || !CreateCloneSet(*object, table)) return nullptr;

  BlockMemoryCacheWriter blocks(kMemTempAlloc);
  // Declared before the remapper that points to it, and so destroyed after it; the functor in turn
  // points to the caller's table.
  RemapFunctorTempRemapTable functor(table);
  ReferenceRemapper remapper(kCloneWriteFlags, true);
  remapper.SetGenerateIDFunctor(&functor);

  // Every source and clone is in memory: the set was walked and made just now. One take of the lock
  // finds them all.
  struct Objects {
    Object* source;
    Object* clone;
  };
  dynamic_array<Objects> objects(kMemTempAlloc);
  // The elements start without values; the loop below writes every one before any is read.
  objects.resize_uninitialized(table.Size());
  {
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    const ShardedInstanceIDMap& map = GetInstanceIDMap();
    for (size_t i = 0; i < table.Size(); ++i) objects[i] = Objects{map.Lookup(table[i].source), map.Lookup(table[i].clone)};
  }

  for (const Objects& pair : objects) {
    if (pair.source == nullptr || pair.clone == nullptr) continue;
    // Their state and links were copied while the set was made; a rect transform's own fields were not.
    const int classID = pair.source->GetCachedClassID();
    // The comparison is by exact class, which is what lets a rect transform through to the
    // streamed copy.
    if (classID == kClassIDGameObject || classID == kClassIDTransform) continue;
    CopyObjectData(*pair.source, *pair.clone, blocks, remapper);
  }
  // Looks up the object passed in, not the root: cloning a component returns that component's
  // clone, though its whole game object was copied.
  return Resolve(table.Find(object->GetInstanceID()));
}

Object* CloneObject(Object* object) {
  TempRemapTable table;
  Object* clone = CloneObjectWithTable(object, table);
  // Named before waking, so after-load steps already see the final name.
  if (clone != nullptr) AppendCloneSuffix(*clone);
  AwakeClones(table);
  return clone;
}

Object* InstantiateObjectWithTable(Object* object, const Vector3f& position, const Quaternionf& rotation,
                                   TempRemapTable& table) {
  Object* clone = CloneObjectWithTable(object, table);
  if (clone == nullptr) return nullptr;

  Transform* transform = nullptr;
  if (Object* gameObject = CastToGameObject(clone))
    transform = static_cast<GameObject*>(gameObject)->GetTransform();
  else if (Object* component = CastToComponent(clone))
    if (GameObject* owner = static_cast<Component*>(component)->GetGameObjectPtr()) transform = owner->GetTransform();

  AppendCloneSuffix(*clone);
  if (transform != nullptr) {
    // A rect transform places its pivot from its rectangle, which must be current before it moves.
    if (transform->GetCachedClassID() == kClassIDRectTransform) transform->AfterLoad(0);
    // Objects that are neither game objects nor components on one have no transform here, and
    // position and rotation go unused.
    transform->SetPosition(position);
    transform->SetRotation(rotation);
  }
  return clone;
}

Object* InstantiateObject(Object* object, const Vector3f& position, const Quaternionf& rotation) {
  TempRemapTable table;
  Object* clone = InstantiateObjectWithTable(object, position, rotation, table);
  AwakeClones(table);
  return clone;
}

void AwakeClones(const TempRemapTable& table) {
  dynamic_array<Object*> clones(kMemTempAlloc);
  clones.reserve(table.Size());
  {
    // Clones never live on disk: the map alone holds them.
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    const ShardedInstanceIDMap& map = GetInstanceIDMap();
    for (const TempRemapPair& pair : table)
      if (Object* clone = map.Lookup(pair.clone)) clones.push_back(clone);
  }
  // Done for the whole set before the first clone wakes, so no after-load step runs while another
  // clone's flags are still waiting to be cleared.
  for (Object* clone : clones) clone->SetHideFlags(0);
  if (gAfterLoadBatchRunner != nullptr) {
    // The runner takes over the waking entirely, and is called with a count of 0 when the table is
    // empty.
    gAfterLoadBatchRunner(clones.data(), clones.size(), kCloneAfterLoadMode, false);
    return;
  }
  // An earlier clone's after-load step may destroy a later one: wake by ID, not by pointer.
  for (const TempRemapPair& pair : table)
    if (Object* clone = Resolve(pair.clone)) clone->AfterLoad(kCloneAfterLoadMode);
}
