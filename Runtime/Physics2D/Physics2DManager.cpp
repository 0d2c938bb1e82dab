#include "Runtime/Physics2D/Physics2DManager.h"

#include <box2d/box2d.h>

#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Player/Settings/TimeManager.h"

void Physics2DManager::FixedUpdate() {
  Physics2DWorld* holder = GetPhysics2DWorld();
  if (holder == nullptr || holder->GetWorld() == nullptr) return;
  const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  const int32_t velocityIterations = settings != nullptr ? settings->m_VelocityIterations : 8;
  const int32_t positionIterations = settings != nullptr ? settings->m_PositionIterations : 3;
  holder->GetWorld()->Step(GetTimeManager().GetFixedDeltaTime(), velocityIterations, positionIterations);
}

void Physics2DManager::Update() {}

ScriptingObject* Physics2DManager::CreateScriptCollision2D(const Collision2DInfo&) { return nullptr; }

int32_t Physics2DManager::Raycast(const Vector2f&, const Vector2f&, float, int32_t, float, float, RaycastHit2D*,
                                  int32_t) {
  return 0;
}

GameObject* Physics2DManager::GetHitRigidbodyObject(const RaycastHit2D&) { return nullptr; }

void Physics2DManager::RaycastCameraRays(Camera* const*, int32_t) {}
