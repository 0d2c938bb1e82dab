// The player's answers to scripts, installed with the engine's static start-up and removed at its
// clean-up; linked in whole, so every program that links the player answers scripts from its scenes.
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Player/LoadSceneOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Settings/PlayerScriptingCalls.h"

namespace {

int32_t ActiveSceneHandle() {
  const Scene* active = GetRuntimeSceneManager().GetActiveScene();
  return active != nullptr ? active->handle : 0;
}

int32_t SceneCount() { return GetRuntimeSceneManager().GetSceneCount(); }

int32_t SceneHandleAt(int32_t index) { return GetRuntimeSceneManager().GetSceneAt(index)->handle; }

const EngineString* SceneName(int32_t handle) {
  const Scene* scene = GetRuntimeSceneManager().GetSceneByHandle(handle);
  return scene != nullptr ? &scene->name : nullptr;
}

int32_t SceneBuildIndex(int32_t handle) {
  const Scene* scene = GetRuntimeSceneManager().GetSceneByHandle(handle);
  return scene != nullptr ? scene->buildIndex : -1;
}

PreloadManagerOperation* LoadSceneAsync(const EngineString& nameOrPath, int32_t buildIndex, bool additive,
                                        bool mustCompleteNextFrame) {
  RuntimeSceneManager& scenes = GetRuntimeSceneManager();
  SceneLoadNames names;
  // Every index but -1 (by name) is a build index; one outside the build (below 0 too) fails silently.
  if (!scenes.ResolveSceneLoadNames(nameOrPath.view(), buildIndex, names)) return nullptr;
  Scene* scene = nullptr;
  LoadSceneOperation* operation = scenes.LoadSceneAsync(
      names, additive ? kLoadSceneAdditive : kLoadSceneSingle, mustCompleteNextFrame, &scene);
  if (buildIndex == -1 && scene != nullptr) scene->name = nameOrPath;
  return operation;
}

void DontDestroyOnLoad(Object* object) {
  if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr()) scenes->DontDestroyOnLoad(object);
}

void VisitResources(std::string_view scriptPath, bool (*visit)(Object* object, void* context), void* context) {
  const EngineString slashed = ResourcePathFromScript(scriptPath);
  ResourceManager* resources = GetResourceManagerPtr();
  if (resources == nullptr) return;
  const ResourceManager::Range range = resources->GetPathRange(slashed.c_str());
  for (auto entry = range.first; entry != range.second; ++entry) {
    Object* object = entry->second.Resolve();
    if (object == nullptr) continue;
    resources->PreloadDependencies(object->GetInstanceID());
    if (visit(object, context)) return;
  }
}

PreloadManagerOperation* UnloadUnusedAssets() { return CreateUnloadUnusedAssetsOperation(true); }

void InstallPlayerScriptingCalls(void*) {
  PlayerScriptingCalls calls;
  calls.activeSceneHandle = &ActiveSceneHandle;
  calls.sceneCount = &SceneCount;
  calls.sceneHandleAt = &SceneHandleAt;
  calls.sceneName = &SceneName;
  calls.sceneBuildIndex = &SceneBuildIndex;
  calls.loadSceneAsync = &LoadSceneAsync;
  calls.dontDestroyOnLoad = &DontDestroyOnLoad;
  calls.visitResources = &VisitResources;
  calls.unloadUnusedAssets = &UnloadUnusedAssets;
  SetPlayerScriptingCalls(calls);
}

void RemovePlayerScriptingCalls(void*) { SetPlayerScriptingCalls({}); }

const StaticInitRegistrar gPlayerScriptingCallsRegistrar(&InstallPlayerScriptingCalls, &RemovePlayerScriptingCalls,
                                                          0, nullptr);

}  // namespace
