#pragma once
// The engine as far as scenes need it, over a data folder: the persistent manager with the folder as
// the current one, the global managers of its "globalgamemanagers", the scene manager with its hooks
// and an empty active scene, as the player's first-scene step makes it. Tear-down stops the preload
// manager and destroys every object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/LoadSceneOperation.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Settings/ManagerTable.h"

namespace scene_test {

class SceneTest : public ::testing::Test {
 protected:
  explicit SceneTest(std::string folder = build_paths::kSceneDataDir) : m_DataFolder(std::move(folder)) {}

  void SetUp() override {
    CreateAsyncReadManager();
    // The data folder is handed to the manager, as the player's start-up does; the file system's current
    // folder is left alone.
    InitPersistentManager(m_DataFolder.c_str());
    InitializeManagerContext();
    InitializeRuntimeSceneManager();
    if (LoadsGlobalManagers()) {
      const EngineString first = LoadGameManagersNoGraphics("globalgamemanagers");
      ASSERT_TRUE(first.empty()) << first.c_str();
      const EngineString second = LoadGameManagersGraphics("globalgamemanagers", "globalgamemanagers.assets", ~0u);
      ASSERT_TRUE(second.empty()) << second.c_str();
    }
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.SetActiveScene(scenes.CreateScene());
  }

  void TearDown() override {
    DestroyPreloadManager();
    DestroyAllObjects();
    CleanupRuntimeSceneManager();
    ClearManagerContext();
    CleanupPersistentManager();
  }

  virtual bool LoadsGlobalManagers() const { return true; }

  static RuntimeSceneManager& Scenes() { return GetRuntimeSceneManager(); }

  static SceneLoadNames NamesOf(int buildIndex) {
    SceneLoadNames names;
    EXPECT_TRUE(Scenes().ResolveSceneLoadNames("", buildIndex, names));
    return names;
  }

  // The names of a scene's root game objects, in list order.
  static std::vector<std::string> RootNames(Scene& scene) {
    std::vector<std::string> names;
    for (Transform* root : scene.roots) names.push_back(root->GetGameObject().GetName());
    return names;
  }

  static GameObject* FindGameObject(const char* name) {
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDGameObject, objects, false);
    for (Object* object : objects)
      if (std::string(static_cast<GameObject*>(object)->GetName()) == name) return static_cast<GameObject*>(object);
    return nullptr;
  }

  static int CountObjectsOfClass(int classID) {
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(classID, objects, false);
    return static_cast<int>(objects.size());
  }

  std::string m_DataFolder;
};

}  // namespace scene_test
