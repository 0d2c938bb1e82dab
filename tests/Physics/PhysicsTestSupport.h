#pragma once
// What the 3D physics tests share: a recorder of log reports with their source and mode, and a job system
// of a given worker count for the length of a scope.
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Containers/EngineString.h"

namespace physics_test {

struct Report {
  std::string message;
  std::string file;
  int line;
  int mode;
  int instanceID;
};

// Every report made while in scope (from any thread), through the log's pre-processing hook; the console
// stays quiet meanwhile.
class ReportRecorder {
 public:
  ReportRecorder() {
    s_Current = this;
    SetLogPreprocessHook(&Hook);
  }
  ~ReportRecorder() {
    SetLogPreprocessHook(nullptr);
    s_Current = nullptr;
  }
  std::vector<Report> Reports() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Reports;
  }
  int Count(const std::string& message) const {
    int count = 0;
    for (const Report& r : Reports()) count += r.message == message ? 1 : 0;
    return count;
  }

 private:
  static void Hook(const EngineString& message, EngineString&, EngineString&, int, EngineString& file, int& line,
                   int mode, int instanceID) {
    std::lock_guard<std::mutex> lock(s_Current->m_Mutex);
    s_Current->m_Reports.push_back({message.c_str(), file.c_str(), line, mode, instanceID});
  }
  static inline ReportRecorder* s_Current = nullptr;
  LogCapture m_Console;
  mutable std::mutex m_Mutex;
  std::vector<Report> m_Reports;
};

// The engine's job system with this many workers while in scope; none existed before.
class ScopedJobSystem {
 public:
  explicit ScopedJobSystem(int workers) { CreateJobSystem(workers + 1); }
  ~ScopedJobSystem() { DestroyJobSystem(); }
};

}  // namespace physics_test

#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Rigidbody.h"

namespace physics_test {

// A kit whose foundation cannot be made.
inline kit3d::Foundation* NoFoundation(uint32_t, kit3d::AllocatorCallback&, kit3d::ErrorCallback&) { return nullptr; }
inline PhysicsKitEntries KitWithoutFoundation() {
  PhysicsKitEntries kit;
  kit.createFoundation = &NoFoundation;
  return kit;
}

// The physics class started with the given kit entries and a physics manager in slot 9 while in scope.
class ScopedPhysics {
 public:
  explicit ScopedPhysics(const PhysicsKitEntries& kit = PhysicsKitEntries{}) {
    PhysicsManager::InitializeClassWithKit(kit);
    manager = static_cast<PhysicsManager*>(ProduceObject(kClassIDPhysicsManager, 0, kMemBaseObject, CreationMode::Register));
    manager->Reset();
    manager->AfterLoad(0);
    SetManagerInContext(kManagerSlotPhysicsManager, manager);
  }
  ~ScopedPhysics() {
    SetManagerInContext(kManagerSlotPhysicsManager, nullptr);
    DestroySingleObject(manager);
    PhysicsManager::CleanupClass();
  }
  PhysicsManager* manager = nullptr;
};

// The physics classes' message handlers in a freshly built table while in scope, as the player's
// start-up builds it; an empty table afterwards, so that later tests get no messages they did not ask for.
class ScopedPhysicsMessageTable {
 public:
  explicit ScopedPhysicsMessageTable(void (*registerMore)() = nullptr) {
    GameObject::InitializeMessageIdentifiers();
    Rigidbody::InitializeClass();
    Collider::InitializeClass();
    if (registerMore != nullptr) registerMore();
    GameObject::InitializeMessageHandlers();
  }
  ~ScopedPhysicsMessageTable() {
    GameObject::InitializeMessageIdentifiers();
    GameObject::InitializeMessageHandlers();
  }
};

// An active game object with a Transform at position and a Rigidbody added from code.
inline Rigidbody* AddBody(const char* name, const Vector3f& position) {
  GameObject* gameObject = CreateGameObject(name);
  gameObject->GetTransform()->SetPosition(position);
  gameObject->Activate();
  return static_cast<Rigidbody*>(AddComponent(*gameObject, kClassIDRigidbody, nullptr, nullptr));
}

inline void DestroyBody(Rigidbody* body) { DestroyObjectImmediate(&body->GetGameObject(), true); }

// Columns of ten unit spheres on bodies, ten columns to a row and rows zFirst apart from zFirst on, each
// sphere a little off the one below and moving its own way, so that the stacks topple into each other.
inline std::vector<Rigidbody*> AddTopplingSpheres(int count, float zFirst) {
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i / 10 % 10) * 1.1f - 5.0f + 0.01f * static_cast<float>(i % 7);
    const float z = static_cast<float>(i / 100) * 1.1f + zFirst;
    const float y = 0.6f + static_cast<float>(i % 10) * 1.05f;
    Rigidbody* body = AddBody("sphere", Vector3f(x, y, z));
    body->GetActor()->createShape(kit3d::Geometry::Sphere(0.5f), *GetDefaultKitMaterial(), {});
    body->UpdateMassDistribution();
    body->SetVelocity(Vector3f(0.1f * static_cast<float>(i % 3), 0.0f, -0.05f * static_cast<float>(i % 5)));
    bodies.push_back(body);
  }
  return bodies;
}

}  // namespace physics_test
