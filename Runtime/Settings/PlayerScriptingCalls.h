#pragma once
// What scripts ask of the player: its scenes, the objects kept across scene loads, its loadable-by-path
// resources and its asynchronous loads. The player fills the table when the engine starts and empties it
// when the engine stops; an empty entry answers as a player that is not there: no active scene and no
// loaded scene, nothing loaded, found or kept. Main thread only.
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

class Object;
class PreloadManagerOperation;

struct PlayerScriptingCalls {
  // The active scene's handle, 0 without one.
  int32_t (*activeSceneHandle)() = nullptr;
  int32_t (*sceneCount)() = nullptr;
  // The handle of the loaded scene at a position within the count.
  int32_t (*sceneHandleAt)(int32_t index) = nullptr;
  // The name of the scene with the handle; null when no scene has it.
  const EngineString* (*sceneName)(int32_t handle) = nullptr;
  // The build index of the scene with the handle; -1 when no scene has it.
  int32_t (*sceneBuildIndex)(int32_t handle) = nullptr;
  // Starts loading a scene by name or path (build index -1) or by build index; null, with the error
  // logged, when the build knows no such scene. The operation comes with a reference for the caller.
  PreloadManagerOperation* (*loadSceneAsync)(const EngineString& nameOrPath, int32_t buildIndex, bool additive,
                                             bool mustCompleteNextFrame) = nullptr;
  // Keeps the object (and its game object's hierarchy) across scene loads.
  void (*dontDestroyOnLoad)(Object* object) = nullptr;
  // Hands every live object a resource path (as scripts write it) names to visit, in file order and each
  // after the objects it depends on were loaded, until visit answers true.
  void (*visitResources)(std::string_view scriptPath, bool (*visit)(Object* object, void* context),
                         void* context) = nullptr;
  // Queues the unload of the assets nothing uses any more; the operation comes with a reference for the
  // caller.
  PreloadManagerOperation* (*unloadUnusedAssets)() = nullptr;
};

// Replaces the whole table; an empty one ({}) removes the player.
void SetPlayerScriptingCalls(const PlayerScriptingCalls& calls);
const PlayerScriptingCalls& GetPlayerScriptingCalls();
