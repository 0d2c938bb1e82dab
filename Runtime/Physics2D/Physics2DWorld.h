#pragma once
// The one Box2D world of the process and its static ground body, on which colliders without a rigid body
// put their fixtures. Created by the 2D settings' class initialisation and destroyed by its clean-up; a
// world left with nothing but its bare ground body after a scene unload is rebuilt fresh. Main thread only.
#include "Runtime/Foundation/Math/Vector2.h"

#include <memory>

class b2Body;
class b2World;
class CollisionListener2D;
class ContactFilter2D;
class IPhysics2D;

class Physics2DWorld {
 public:
  static constexpr float kDefaultGravityY = -9.81f;

  explicit Physics2DWorld(IPhysics2D* manager);
  ~Physics2DWorld();
  Physics2DWorld(const Physics2DWorld&) = delete;
  Physics2DWorld& operator=(const Physics2DWorld&) = delete;

  void CreateWorld(const Vector2f& gravity);
  void DestroyWorld();
  // Rebuilds the world with the settings' gravity when it holds only the ground body without fixtures
  // or joints.
  void RecreateIfEmpty();

  b2World* GetWorld() const { return m_World; }
  b2Body* GetGroundBody() const { return m_GroundBody; }
  IPhysics2D* GetManager() const { return m_Manager; }
  void ClearManager() { m_Manager = nullptr; }
  CollisionListener2D* GetListener() const { return m_Listener.get(); }

 private:
  IPhysics2D* m_Manager;
  std::unique_ptr<CollisionListener2D> m_Listener;
  std::unique_ptr<ContactFilter2D> m_Filter;
  b2World* m_World = nullptr;
  b2Body* m_GroundBody = nullptr;
};

// The holder, or null outside the span between the settings' class initialisation and clean-up.
Physics2DWorld* GetPhysics2DWorld();
// The world itself; the 2D components assume it exists while they do.
b2World* GetPhysics2DBox2DWorld();

void InitializePhysics2DWorld();
void CleanupPhysics2DWorld();
// The callback run after a scene's objects are unloaded.
void RecreatePhysics2DWorldIfEmpty();

// The player loop's 2D hooks, which the 2D module's start-up installs: the fixed step and the per-frame
// interpolation of the module the holder knows. Nothing without a world or a module.
void Physics2DFixedUpdateHook();
void Physics2DAfterFixedLoopHook();
