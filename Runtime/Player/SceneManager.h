#pragma once
// The scenes the player has open: which one is active, which one is being integrated, the objects that
// scripts keep across scene loads, and for every scene its four level managers and its root
// transforms, so that unloading a scene destroys exactly its objects. A load request (by name, path or
// build index) becomes file names and a scene record here; the loading itself is a scene load
// operation of the preload manager. Main thread only: the preload thread works on a loading scene's
// files, never on this list.
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

class Object;
class LoadSceneOperation;

enum SceneLoadState : int32_t {
  kSceneNotLoaded = 0,
  kSceneLoading = 1,
  kSceneLoaded = 2,
};

enum SceneLoadMode : int32_t {
  kLoadSceneSingle = 0,    // replaces every loaded scene
  kLoadSceneAdditive = 1,  // opens beside them
  kLoadSceneFirst = 2,     // the start-up's single load
};

// The level-manager slots of the manager table: the scene settings up to the navigation-mesh settings.
constexpr int kFirstLevelManagerSlot = kManagerSlotSceneSettings;
constexpr int kLevelManagerCount = kManagerSlotNavMeshSettings - kManagerSlotSceneSettings + 1;

class Scene {
 public:
  int32_t handle = 0;
  EngineString path;  // as the build settings list it; empty for a scene created empty
  EngineString name;
  EngineString sharedAssetsName;
  int32_t buildIndex = -1;
  SceneLoadState loadState = kSceneNotLoaded;
  int32_t levelManagers[kLevelManagerCount] = {0, 0, 0, 0};
  TransformList roots;
};

struct SceneLoadNames {
  EngineString path;
  EngineString levelFileName;
  EngineString sharedAssetsName;
  int32_t buildIndex = -1;
};

// The lists a scene load fills on the preload thread. The scene manager keeps those of the last
// integrated load, emptied, and hands them to the next load, which then writes into memory the process
// already holds: lists taken afresh for every load came back from the system as new pages, each faulted
// in again on every load.
struct SceneLoadBuffers {
  SceneLoadBuffers() : awakeQueue(kMemSerialization) {}
  void Swap(SceneLoadBuffers& other);
  // Empties every list and keeps its memory.
  void Clear();

  std::vector<int64_t> localIDs;
  std::vector<int> classIDs;
  std::vector<int64_t> sceneLocalIDs;
  std::vector<size_t> awakePositions;
  std::vector<int32_t> instanceIDs;
  std::vector<int32_t> awakeIDs;
  AfterLoadQueue awakeQueue;
};

class RuntimeSceneManager {
 public:
  // Registers the level managers as roots of the unused-asset collector.
  RuntimeSceneManager();
  virtual ~RuntimeSceneManager();
  RuntimeSceneManager(const RuntimeSceneManager&) = delete;
  RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

  // A new empty, loaded scene with fresh default level managers.
  Scene* CreateScene();
  bool SetActiveScene(Scene* scene);
  Scene* GetActiveScene() const { return m_ActiveScene; }
  // Where new root transforms go: the active scene, else the scene being integrated.
  Scene* GetIntegratingScene() const;
  // Where a loaded root transform goes: the scene being integrated, else the last one opened.
  Scene* GetLastLoadedScene() const;
  virtual Scene* GetSceneByHandle(int32_t handle) const;
  int GetSceneCount() const { return static_cast<int>(m_LoadedScenes.size()); }
  Scene* GetSceneAt(int index) const { return m_LoadedScenes[static_cast<size_t>(index)]; }

  // Build index -1 resolves a name or path; false (with the error when nothing matched) when the
  // scene is neither in the build settings nor in a loaded asset bundle.
  bool ResolveSceneLoadNames(std::string_view nameOrPath, int32_t buildIndex, SceneLoadNames& out) const;
  // The operation is returned with a reference held for the caller.
  LoadSceneOperation* LoadSceneAsync(const SceneLoadNames& names, SceneLoadMode mode, bool mustCompleteNextFrame,
                                     Scene** outScene);
  Scene* LoadScene(const SceneLoadNames& names, SceneLoadMode mode);

  // After true the record is freed.
  bool UnloadScene(Scene* scene);
  virtual bool MergeScenes(Scene* source, Scene* destination);
  // The single load's step: loaded scenes are freed (their objects were destroyed by the caller),
  // scenes still loading stay.
  void UnloadAllLoadedScenes();

  bool DontDestroyOnLoad(Object* object);
  // The kept objects and everything they reference; entries of destroyed objects leave the list.
  void CollectDontDestroyOnLoadObjects(std::set<int32_t>& objects);
  void ClearDontDestroyOnLoad() { m_DontDestroyOnLoad.clear(); }
  const dynamic_array<int32_t>& GetDontDestroyOnLoadList() const { return m_DontDestroyOnLoad; }

  // loadedObjects: the game managers read from the scene file.
  void AssignLevelManagers(Scene& scene, const dynamic_array<AfterLoadQueue::Item>& loadedObjects);
  void SetLevelManagersActive(const Scene& scene);
  void DestroyLevelManagers(Scene& scene);
  void PushIntegratingScene(Scene* scene);
  void PopIntegratingScene();

  void AddRootTransform(Scene& scene, Transform& transform);
  void RemoveRootTransform(Transform& transform);

  // The record of a scene whose load operation ended before it was integrated: removed and freed. A
  // record no longer in the list (freed with the manager's scenes) is left alone.
  void DiscardLoadingScene(Scene* scene);

  // The buffers kept from the last integrated load go to the caller's, and the caller's (emptied) stay
  // for the next load.
  void ExchangeLoadBuffers(SceneLoadBuffers& buffers);

 private:
  Scene* NewScene();
  void RemoveAndFree(Scene* scene);

  dynamic_array<Scene*> m_LoadedScenes;
  Scene* m_ActiveScene = nullptr;
  dynamic_array<Scene*> m_IntegratingScenes;
  dynamic_array<int32_t> m_DontDestroyOnLoad;
  SceneLoadBuffers m_SpareLoadBuffers;
};

RuntimeSceneManager& GetRuntimeSceneManager();
// Null before the start-up made it and after the clean-up freed it.
RuntimeSceneManager* GetRuntimeSceneManagerPtr();
// Made by the engine's start-up with the scene hooks of transforms and the after-load batch runner of
// clones; the clean-up removes both and frees every scene record.
void InitializeRuntimeSceneManager();
void CleanupRuntimeSceneManager();

// Wakes a batch of objects in the after-load queue's class order (game managers, assets, ..., script
// behaviours last): what clones and scene loads share.
void RunAfterLoadBatch(Object* const* objects, size_t count, int mode, bool checkConsistency);
