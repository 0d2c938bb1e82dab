/*
 * Owns the process-wide holder of the Box2D world and forwards the player loop's hooks to the 2D
 * module. InitializePhysics2DWorld makes the holder and its first world, and CleanupPhysics2DWorld
 * undoes both. In between, the world inside the holder may be replaced after a scene unload, so
 * raw world and ground body pointers should be fetched anew instead of kept.
 */
#include "Runtime/Physics2D/Physics2DWorld.h"

#include <box2d/box2d.h>

#include <cassert>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace {

Physics2DWorld* gWorld = nullptr;

}  // namespace

Physics2DWorld::Physics2DWorld(IPhysics2D* manager)
    : m_Manager(manager), m_Listener(std::make_unique<CollisionListener2D>()), m_Filter(std::make_unique<ContactFilter2D>()) {}

Physics2DWorld::~Physics2DWorld() { DestroyWorld(); }

void Physics2DWorld::CreateWorld(const Vector2f& gravity) {
  assert(m_World == nullptr);
  m_World = new b2World(b2Vec2(gravity.x, gravity.y));
  // The world only borrows these two. The holder owns them across rebuilds, and they must outlive
  // the world, which may call the listener while its bodies are destroyed.
  m_World->SetContactListener(m_Listener.get());
  m_World->SetContactFilter(m_Filter.get());
  // A default definition gives a static body at the origin.
  const b2BodyDef ground;
  m_GroundBody = m_World->CreateBody(&ground);
}

// Does nothing the second time, so the destructor may follow an explicit call.
void Physics2DWorld::DestroyWorld() {
  if (m_World == nullptr) return;
  m_World->DestroyBody(m_GroundBody);
  m_GroundBody = nullptr;
  delete m_World;
  m_World = nullptr;
}

void Physics2DWorld::RecreateIfEmpty() {
  if (m_World == nullptr) return;
  // The ground body is itself counted, so a count of 1 means no other body is left.
  if (m_World->GetBodyCount() > 1 || m_World->GetJointCount() != 0) return;
  if (m_GroundBody->GetFixtureList() != nullptr || m_GroundBody->GetJointList() != nullptr) return;
  const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  const Vector2f gravity = settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, kDefaultGravityY);
  DestroyWorld();
  CreateWorld(gravity);
}

Physics2DWorld* GetPhysics2DWorld() { return gWorld; }

b2World* GetPhysics2DBox2DWorld() {
  assert(gWorld != nullptr);
  return gWorld->GetWorld();
}

void InitializePhysics2DWorld() {
  assert(gWorld == nullptr);
  // Every dynamic body's mass data end with the Rigidbody2D's rule from here on.
  b2_resetMassDataHook = &Rigidbody2D::ApplyMassRule;
  gWorld = NewObjectWithLabel<Physics2DWorld>(kMemPhysics, __FILE__, __LINE__, GetIPhysics2D());
  // Stands in until Physics2DSettings::ApplyGravity sets the project's own value.
  gWorld->CreateWorld(Vector2f(0.0f, Physics2DWorld::kDefaultGravityY));
}

void CleanupPhysics2DWorld() {
  if (gWorld == nullptr) return;
  gWorld->DestroyWorld();
  gWorld->ClearManager();
  DeleteObjectWithLabel(gWorld, kMemPhysics);
  gWorld = nullptr;
  b2_resetMassDataHook = nullptr;
}

void RecreatePhysics2DWorldIfEmpty() {
  if (gWorld != nullptr) gWorld->RecreateIfEmpty();
}

void Physics2DFixedUpdateHook() {
  if (gWorld != nullptr && gWorld->GetManager() != nullptr) gWorld->GetManager()->FixedUpdate();
}

void Physics2DAfterFixedLoopHook() {
  if (gWorld != nullptr && gWorld->GetManager() != nullptr) gWorld->GetManager()->Update();
}
