#pragma once
// Particle systems on game objects for the tests: the class started as the player starts it (its manager
// and message handlers), systems made on fresh game objects, frames run through the manager, and the
// independent Python models run over what the engine produced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"

namespace particles_test {

class ParticleSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_OwnsManager = GetParticleSystemManagerPtr() == nullptr;
    GameObject::InitializeMessageIdentifiers();
    if (m_OwnsManager) ParticleSystem::InitializeClass();
    GameObject::InitializeMessageHandlers();
  }
  void TearDown() override {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    m_Objects.clear();
    if (m_OwnsManager) ParticleSystem::CleanupClass();
  }

  GameObject& MakeObject(const char* name, GameObject* parent = nullptr) {
    GameObject* object = CreateGameObject(name);
    if (parent != nullptr) object->GetTransform()->SetParent(parent->GetTransform(), false);
    object->Activate();
    m_Objects.push_back(object);
    return *object;
  }
  // A system that does not play on its own, with a fixed seed.
  ParticleSystem& MakeSystem(const char* name = "system", GameObject* parent = nullptr, uint32_t seed = 1234) {
    GameObject& object = MakeObject(name, parent);
    auto* system = static_cast<ParticleSystem*>(AddComponent(object, kClassIDParticleSystem, nullptr, nullptr));
    system->StopAndClear();
    system->Settings().playOnAwake = false;
    system->Settings().randomSeed = seed;
    system->ResetSeeds();
    return *system;
  }
  static ParticleSystemManager& Manager() { return *GetParticleSystemManagerPtr(); }
  static void Frame(float dt) {
    Manager().BeginUpdateAll(dt);
    Manager().EndUpdateAll();
  }

  std::vector<GameObject*> m_Objects;
  bool m_OwnsManager = false;
};

// Runs tests/Particles/<script> with the arguments; its output lines, and whether it exited with 0.
inline bool RunModel(const std::string& script, const std::string& arguments, std::string* output) {
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                              "/Particles/" + script + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) *output += buffer;
  return pclose(pipe) == 0;
}

}  // namespace particles_test
