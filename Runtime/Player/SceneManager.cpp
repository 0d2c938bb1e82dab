/*
 * Owns the scene records from creation through loading to unloading, and the level managers that
 * belong to each scene. ResolveSceneLoadNames turns a name or build index into file names,
 * LoadSceneAsync adds a record in the loading state and queues an operation, and
 * PopIntegratingScene finally marks the scene loaded. The loaded list, the integrating stack and
 * the active pointer refer to the same records, so a record has to leave all of them before it is
 * freed. InitializeRuntimeSceneManager must run before object code can reach the manager through
 * its hooks.
 */
#include "Runtime/Player/SceneManager.h"

#include <algorithm>
#include <utility>

#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectReferenceCollector.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/LoadSceneOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/ManagerTable.h"
#include "Runtime/Settings/OnScreenKeyboard.h"

namespace {

// Set by the first GetRuntimeSceneManager and reset by CleanupRuntimeSceneManager; the hooks and
// the collector callback therefore test it for null.
RuntimeSceneManager* gSceneManager = nullptr;

// Scenes hold their level managers by instance ID only, so the managers are reported here as
// roots; otherwise a collection could take them for unused.
void MarkLevelManagersAsUsed(void* collector) {
  if (gSceneManager == nullptr) return;
  for (int i = 0; i < gSceneManager->GetSceneCount(); ++i)
    for (int32_t manager : gSceneManager->GetSceneAt(i)->levelManagers) MarkInstanceID(manager, collector);
}

Scene* HookIntegratingScene() { return gSceneManager != nullptr ? gSceneManager->GetIntegratingScene() : nullptr; }
Scene* HookLastLoadedScene() { return gSceneManager != nullptr ? gSceneManager->GetLastLoadedScene() : nullptr; }
// Points into the scene record, so it is valid only as long as the scene is.
TransformList* HookRootTransforms(Scene* scene) { return scene != nullptr ? &scene->roots : nullptr; }

}  // namespace

// Wakes the objects as one batch through a temporary queue. Null entries are skipped, so the queue
// may end up shorter than count.
void RunAfterLoadBatch(Object* const* objects, size_t count, int mode, bool checkConsistency) {
  AfterLoadQueue queue(kMemTempAlloc);
  queue.Reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (objects[i] != nullptr) queue.Add(*objects[i]);
  queue.RunAfterLoad(mode, checkConsistency);
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_LoadedScenes(kMemDynamicArray), m_IntegratingScenes(kMemDynamicArray), m_DontDestroyOnLoad(kMemDynamicArray) {
  GetGlobalCallbacks().GarbageCollectorRootCallbacks.Register(&MarkLevelManagersAsUsed);
}

RuntimeSceneManager::~RuntimeSceneManager() {
  // Unregistered first, so that no collection walks the scenes while they are being freed.
  GetGlobalCallbacks().GarbageCollectorRootCallbacks.Unregister(&MarkLevelManagersAsUsed);
  // The transforms are not destroyed here, only unlinked, because the root list they hang in is
  // freed with the scene. Each LeaveSceneRoots shortens the list by its first entry, which ends
  // the loop.
  for (Scene* scene : m_LoadedScenes) {
    while (!scene->roots.empty()) (*scene->roots.begin())->LeaveSceneRoots();
    DeleteObjectWithLabel(scene, kMemSceneManager);
  }
}

// Exchanges the contents without copying elements. A field added to the buffers has to be added
// both here and in Clear, or it stays behind with the wrong load.
void SceneLoadBuffers::Swap(SceneLoadBuffers& other) {
  localIDs.swap(other.localIDs);
  classIDs.swap(other.classIDs);
  sceneLocalIDs.swap(other.sceneLocalIDs);
  awakePositions.swap(other.awakePositions);
  instanceIDs.swap(other.instanceIDs);
  awakeIDs.swap(other.awakeIDs);
  std::swap(awakeQueue, other.awakeQueue);
}

void SceneLoadBuffers::Clear() {
  localIDs.clear();
  classIDs.clear();
  sceneLocalIDs.clear();
  awakePositions.clear();
  instanceIDs.clear();
  awakeIDs.clear();
  awakeQueue.ClearKeepingMemory();
}

// The caller gives up its buffers, emptied, and receives the spare ones. A new operation uses this
// to start with the spare set, and its own fresh buffers become the next spare.
void RuntimeSceneManager::ExchangeLoadBuffers(SceneLoadBuffers& buffers) {
  buffers.Clear();
  m_SpareLoadBuffers.Swap(buffers);
}

// The record is in no list yet; the caller has to add it or free it.
Scene* RuntimeSceneManager::NewScene() {
  Scene* scene = NewObjectWithLabel<Scene>(kMemSceneManager, __FILE__, __LINE__);
  // Scene handles come from the run-time instance-ID counter, so no object shares one.
  scene->handle = AllocateRuntimeInstanceID();
  return scene;
}

// Takes the scene out of every place that points to it before freeing it. It neither destroys
// level managers nor chooses another active scene; callers that need this do it beforehand.
void RuntimeSceneManager::RemoveAndFree(Scene* scene) {
  auto found = std::find(m_LoadedScenes.begin(), m_LoadedScenes.end(), scene);
  if (found != m_LoadedScenes.end()) m_LoadedScenes.erase(found);
  auto integrating = std::find(m_IntegratingScenes.begin(), m_IntegratingScenes.end(), scene);
  if (integrating != m_IntegratingScenes.end()) m_IntegratingScenes.erase(integrating);
  if (m_ActiveScene == scene) m_ActiveScene = nullptr;
  while (!scene->roots.empty()) (*scene->roots.begin())->LeaveSceneRoots();
  DeleteObjectWithLabel(scene, kMemSceneManager);
}

Scene* RuntimeSceneManager::CreateScene() {
  Scene* scene = NewScene();
  m_LoadedScenes.push_back(scene);
  // With an empty object list nothing claims a slot, so the scene gets newly produced default
  // managers.
  AssignLevelManagers(*scene, dynamic_array<AfterLoadQueue::Item>(kMemTempAlloc));
  scene->loadState = kSceneLoaded;
  return scene;
}

// Only a fully loaded scene can become active. Choosing the scene that is already active also
// returns false, and no callback runs.
bool RuntimeSceneManager::SetActiveScene(Scene* scene) {
  if (scene == nullptr || scene->loadState != kSceneLoaded || scene == m_ActiveScene) return false;
  Scene* previous = m_ActiveScene;
  m_ActiveScene = scene;
  SetLevelManagersActive(*scene);
  // Runs after the pointer and the managers have been switched, so listeners already see the new
  // scene. A previous handle of 0 means there was no active scene.
  GetGlobalCallbacks().ActiveSceneChangedCallbacks.Invoke(previous != nullptr ? previous->handle : 0, scene->handle);
  return true;
}

// The active scene comes first; the scene being integrated counts only while none is active.
// GetLastLoadedScene looks at the integrating scenes first instead.
Scene* RuntimeSceneManager::GetIntegratingScene() const {
  if (m_ActiveScene != nullptr) return m_ActiveScene;
  return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

Scene* RuntimeSceneManager::GetLastLoadedScene() const {
  // While several loads are queued, the last scene opened is not the one being woken.
  if (!m_IntegratingScenes.empty()) return m_IntegratingScenes.back();
  return m_LoadedScenes.empty() ? nullptr : m_LoadedScenes.back();
}

// Also finds scenes still loading, as they enter the list when their load is queued.
Scene* RuntimeSceneManager::GetSceneByHandle(int32_t handle) const {
  for (Scene* scene : m_LoadedScenes)
    if (scene->handle == handle) return scene;
  return nullptr;
}

// An index of -1 looks the name up, first among loaded bundles and then in the build settings;
// other values are taken as a build index and the name is used only for messages.
bool RuntimeSceneManager::ResolveSceneLoadNames(std::string_view nameOrPath, int32_t buildIndex,
                                                SceneLoadNames& out) const {
  out = SceneLoadNames();
  const BuildSettings* build = GetBuildSettingsPtr();
  if (buildIndex == -1) {
    const EngineString bundleScene = GetAssetBundleManager().GetLevelPath(nameOrPath);
    // A bundle's path counts only if the persistent manager can open it as a stream; otherwise the
    // look-up goes on to the build settings.
    if (!bundleScene.empty() && HasPersistentManager() &&
        GetPersistentManager().IsExternalStreamPath(bundleScene.c_str())) {
      out.path = bundleScene;
      out.levelFileName = bundleScene;
      out.sharedAssetsName = bundleScene + ".sharedAssets";
      return true;
    }
    if (build != nullptr) {
      out.buildIndex = build->GetSceneIndex(nameOrPath);
      if (out.buildIndex >= 0) {
        out.path = build->scenes[static_cast<size_t>(out.buildIndex)];
        out.levelFileName = build->GetLevelPathName(out.buildIndex);
      }
    }
  } else {
    out.buildIndex = buildIndex;
    // Fails without a message: with 3 scenes in the build, 0 to 2 pass, and 3 or -2 return false.
    if (build == nullptr || buildIndex < 0 || static_cast<size_t>(buildIndex) >= build->scenes.size()) return false;
    out.path = build->scenes[static_cast<size_t>(buildIndex)];
    out.levelFileName = build->GetLevelPathName(buildIndex);
  }
  // Both names are still empty when the look-up by name found nothing.
  if (out.path.empty() && out.levelFileName.empty()) {
    const EngineString name(nameOrPath.data(), nameOrPath.size());
    ORVEX_LOG_ERROR(FormatString("Scene '%s' (%d) couldn't be loaded because it has not been added to the build "
                                 "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                                 "settings use the menu File->Build Settings...",
                                 name.c_str(), buildIndex)
                        .c_str());
    return false;
  }
  // Shared assets of build scenes are named by index, so scene 3 uses sharedassets3.assets. Bundle
  // scenes have returned above with a name made from their own path.
  out.sharedAssetsName = FormatString("sharedassets%d.assets", out.buildIndex);
  return true;
}

// Returns at once; the scene is already in the list, though not loaded. The caller receives a
// reference to the operation and has to release it.
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const SceneLoadNames& names, SceneLoadMode mode,
                                                        bool mustCompleteNextFrame, Scene** outScene) {
  Scene* scene = NewScene();
  scene->path = names.path;
  // The name is the last path component without its extension: Levels/Intro.scene gives Intro.
  scene->name = RemovePathExtension(LastPathComponent(names.path.view()).view());
  scene->sharedAssetsName = names.sharedAssetsName;
  scene->buildIndex = names.buildIndex;
  scene->loadState = kSceneNotLoaded;
  m_LoadedScenes.push_back(scene);
  if (outScene != nullptr) *outScene = scene;

  // A scene load closes an edit the player had open in the platform's keyboard.
  OnScreenKeyboard::Hide();
  LoadSceneOperation* operation = new LoadSceneOperation();
  ExchangeLoadBuffers(operation->m_Buffers);
  operation->m_Scene = scene;
  operation->m_LevelFileName = names.levelFileName;
  operation->m_SharedAssetsName = names.sharedAssetsName;
  operation->m_Mode = mode;
  operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
  // Must be set before queueing. UnloadScene frees a scene that is not loaded but refuses one that
  // is loading, and the operation now points to this record.
  scene->loadState = kSceneLoading;
  GetPreloadManager().AddToQueue(operation);
  // The assets only the replaced scenes used go after the load.
  if (mode == kLoadSceneSingle) CreateUnloadUnusedAssetsOperation(true)->Release();
  return operation;
}

// Blocks until the preload manager has finished all queued operations, including loads queued
// earlier by others. The operation is released only after the wait.
Scene* RuntimeSceneManager::LoadScene(const SceneLoadNames& names, SceneLoadMode mode) {
  Scene* scene = nullptr;
  LoadSceneOperation* operation = LoadSceneAsync(names, mode, true, &scene);
  GetPreloadManager().WaitForAllAsyncOperationsToComplete();
  operation->Release();
  return scene;
}

bool RuntimeSceneManager::UnloadScene(Scene* scene) {
  // The pointer is only compared here and not read, so one to a scene already freed is refused
  // without being followed.
  if (std::find(m_LoadedScenes.begin(), m_LoadedScenes.end(), scene) == m_LoadedScenes.end()) return false;
  // A scene in this state has no objects or level managers to destroy, so freeing the record is
  // enough.
  if (scene->loadState == kSceneNotLoaded) {
    RemoveAndFree(scene);
    return true;
  }
  if (scene->loadState == kSceneLoading) return false;
  // Only loaded scenes count: with one loaded and another still loading the number is 1, and the
  // unload is refused.
  int loaded = 0;
  for (Scene* other : m_LoadedScenes) loaded += other->loadState == kSceneLoaded ? 1 : 0;
  if (loaded == 1) {
    ORVEX_LOG_WARNING(FormatString("Unloading the last scene %s(build index: %d), is not supported. Please use "
                                   "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another "
                                   "scene.",
                                   scene->path.c_str(), scene->buildIndex)
                          .c_str());
    return false;
  }
  // Another loaded scene takes over first, so its level managers are in place before this scene's
  // are destroyed.
  if (scene == m_ActiveScene) {
    for (Scene* other : m_LoadedScenes)
      if (other != scene && other->loadState == kSceneLoaded && SetActiveScene(other)) break;
  }
  // Starts again from the front each time, because destroying a game object can change the list in
  // ways an iterator would not survive.
  while (!scene->roots.empty()) {
    Transform* root = *scene->roots.begin();
    GameObject* gameObject = root->GetGameObjectPtr();
    if (gameObject != nullptr) DestroyObjectImmediate(gameObject, false);
    // A root its game object could not take along leaves the list, so the loop ends.
    if (!scene->roots.empty() && *scene->roots.begin() == root) root->LeaveSceneRoots();
  }
  // At this point the roots are gone, but the scene can still be found by its handle and still has
  // its level managers.
  GetGlobalCallbacks().SceneUnloadingCallbacks.Invoke(scene->handle);
  DestroyLevelManagers(*scene);
  scene->loadState = kSceneNotLoaded;
  RemoveAndFree(scene);
  return true;
}

// Roots A, B merged into C, D end as A, B, C, D. The source is then unloaded, so false can also
// mean that UnloadScene refused after the roots had already moved.
bool RuntimeSceneManager::MergeScenes(Scene* source, Scene* destination) {
  if (source == nullptr || destination == nullptr || source == destination) return false;
  // The source's roots go in front of the destination's, in their order.
  dynamic_array<Transform*> existing(kMemTempAlloc);
  // Copied first, since the moves below change the list being walked.
  for (Transform* root : destination->roots) existing.push_back(root);
  while (!source->roots.empty()) (*source->roots.begin())->MoveToSceneRoots(destination);
  for (Transform* root : existing) root->MoveToSceneRoots(destination);
  return UnloadScene(source);
}

// Drops every scene except those still loading, whose operations point to their records. With A
// loaded, B loading and C not loaded, listeners hear of A, then A and C are freed and B stays.
// Root objects are only unlinked here, not destroyed.
void RuntimeSceneManager::UnloadAllLoadedScenes() {
  for (Scene* scene : m_LoadedScenes)
    if (scene->loadState == kSceneLoaded) GetGlobalCallbacks().SceneUnloadingCallbacks.Invoke(scene->handle);
  dynamic_array<Scene*> kept(kMemDynamicArray);
  dynamic_array<Scene*> freed(kMemTempAlloc);
  for (Scene* scene : m_LoadedScenes) {
    if (scene->loadState == kSceneLoading) {
      kept.push_back(scene);
      continue;
    }
    if (scene->loadState == kSceneLoaded) DestroyLevelManagers(*scene);
    freed.push_back(scene);
  }
  // The list and the active pointer are replaced before anything is freed, so look-ups cannot
  // return a freed scene.
  m_LoadedScenes = std::move(kept);
  m_ActiveScene = nullptr;
  for (Scene* scene : freed) {
    while (!scene->roots.empty()) (*scene->roots.begin())->LeaveSceneRoots();
    DeleteObjectWithLabel(scene, kMemSceneManager);
  }
}

// Does nothing for a scene that is unknown or has finished loading, so it cannot remove a scene in
// use.
void RuntimeSceneManager::DiscardLoadingScene(Scene* scene) {
  if (std::find(m_LoadedScenes.begin(), m_LoadedScenes.end(), scene) == m_LoadedScenes.end()) return;
  if (scene->loadState == kSceneLoading) RemoveAndFree(scene);
}

// Accepts a game object or one of its components. Anything else, and any object with a parent, is
// refused with a warning.
bool RuntimeSceneManager::DontDestroyOnLoad(Object* object) {
  GameObject* gameObject = dynamic_cast<GameObject*>(object);
  if (gameObject == nullptr)
    if (Component* component = dynamic_cast<Component*>(object)) gameObject = component->GetGameObjectPtr();
  Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr)) {
    ORVEX_LOG_WARNING("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
    return false;
  }
  const int32_t id = gameObject->GetInstanceID();
  // An ID is kept instead of a pointer, so an object destroyed later simply stops resolving. The
  // search keeps repeated calls from adding it twice.
  if (std::find(m_DontDestroyOnLoad.begin(), m_DontDestroyOnLoad.end(), id) == m_DontDestroyOnLoad.end())
    m_DontDestroyOnLoad.push_back(id);
  // It belongs to no scene from now on.
  if (transform != nullptr) transform->LeaveSceneRoots();
  return true;
}

// Rebuilds the set from the kept objects and what they reference, dropping IDs that no longer
// resolve.
void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(std::set<int32_t>& objects) {
  objects.clear();
  for (size_t i = 0; i < m_DontDestroyOnLoad.size();) {
    Object* object = PPtr<Object>(m_DontDestroyOnLoad[i]).Resolve();
    if (object == nullptr) {
      // The last entry fills the gap and the index stays, so that entry is checked next: from 5,
      // 7, 9 with 5 gone, the list becomes 9, 7 and 9 is looked at. The order is not kept.
      m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
      m_DontDestroyOnLoad.pop_back();
      continue;
    }
    CollectObjectReferences(*object, objects);
    ++i;
  }
}

// Works in two passes: managers that came with the scene's objects claim their slots, then the
// slots still 0 get default ones. Of several loaded managers of one type the first keeps the slot
// and each further one is logged.
void RuntimeSceneManager::AssignLevelManagers(Scene& scene, const dynamic_array<AfterLoadQueue::Item>& loadedObjects) {
  for (int32_t& manager : scene.levelManagers) manager = 0;
  for (int i = 0; i < kLevelManagerCount; ++i) {
    const int classID = ClassNameToID(kManagerNameTable[kFirstLevelManagerSlot + i]);
    if (classID == -1) continue;
    for (const AfterLoadQueue::Item& item : loadedObjects) {
      if (item.classID != classID) continue;
      if (scene.levelManagers[i] == 0) {
        scene.levelManagers[i] = item.instanceID;
      } else {
        ORVEX_LOG_ERROR(FormatString("Multiple managers are loaded of type: %s", ClassIDToName(classID)).c_str());
      }
    }
  }
  for (int i = 0; i < kLevelManagerCount; ++i) {
    const int classID = ManagerClassID(kFirstLevelManagerSlot + i);
    if (classID == -1 || scene.levelManagers[i] != 0) continue;
    // Takes the place of a manager the scene file did not bring, so it is reset to defaults and
    // woken by hand before its ID is stored.
    Object* manager = ProduceObject(classID, 0, kMemBaseObject, CreationMode::Register);
    if (manager == nullptr) continue;
    manager->Reset();
    manager->AfterLoad(0);
    manager->SetName(ClassIDToName(classID));
    scene.levelManagers[i] = manager->GetInstanceID();
  }
}

// Entry i belongs to context slot kFirstLevelManagerSlot + i. An ID that does not resolve leaves
// the manager already in that slot.
void RuntimeSceneManager::SetLevelManagersActive(const Scene& scene) {
  for (int i = 0; i < kLevelManagerCount; ++i)
    if (Object* manager = PPtr<Object>(scene.levelManagers[i]).Resolve())
      SetManagerInContext(kFirstLevelManagerSlot + i, manager);
}

void RuntimeSceneManager::DestroyLevelManagers(Scene& scene) {
  for (int32_t& id : scene.levelManagers) {
    if (Object* manager = PPtr<Object>(id).Resolve()) DestroySingleObject(manager);
    // Cleared so that a second call finds nothing left to destroy.
    id = 0;
  }
}

void RuntimeSceneManager::PushIntegratingScene(Scene* scene) { m_IntegratingScenes.push_back(scene); }

// Ends the integration pushed last. The state has to become loaded before SetActiveScene, which
// refuses other states. A scene loaded beside an active one does not become active.
void RuntimeSceneManager::PopIntegratingScene() {
  if (m_IntegratingScenes.empty()) return;
  Scene* scene = m_IntegratingScenes.back();
  m_IntegratingScenes.pop_back();
  scene->loadState = kSceneLoaded;
  if (m_ActiveScene == nullptr) SetActiveScene(scene);
}

// A transform already in a root list stays where it is, even if that list belongs to another
// scene.
void RuntimeSceneManager::AddRootTransform(Scene& scene, Transform& transform) {
  if (!transform.IsInSceneRootList()) transform.MoveToSceneRoots(&scene);
}

void RuntimeSceneManager::RemoveRootTransform(Transform& transform) { transform.LeaveSceneRoots(); }

RuntimeSceneManager& GetRuntimeSceneManager() {
  if (gSceneManager == nullptr)
    gSceneManager = NewObjectWithLabel<RuntimeSceneManager>(kMemSceneManager, __FILE__, __LINE__);
  return *gSceneManager;
}

// Does not create the manager, so it returns null before the first use and after cleanup.
RuntimeSceneManager* GetRuntimeSceneManagerPtr() { return gSceneManager; }

void InitializeRuntimeSceneManager() {
  GetRuntimeSceneManager();
  SetSceneHooks({&HookIntegratingScene, &HookLastLoadedScene, &HookRootTransforms});
  SetAfterLoadBatchRunner(&RunAfterLoadBatch);
}

// Takes the runner and the hooks away before deleting the manager, so object code cannot call into
// it while its scenes are freed.
void CleanupRuntimeSceneManager() {
  SetAfterLoadBatchRunner(nullptr);
  SetSceneHooks({});
  if (gSceneManager == nullptr) return;
  DeleteObjectWithLabel(gSceneManager, kMemSceneManager);
  gSceneManager = nullptr;
}
