/*
 * Holds the defaults, the limits and the outgoing side of the 2D physics settings. Reset and
 * CheckConsistency bring the fields to known values, and the two Apply methods copy them outward:
 * tuning into Box2D's process-wide variables, gravity into the current world if there is one.
 * AfterLoad runs both, so loaded values take effect without a further call. Code that changes a
 * field by hand has to call the matching Apply method itself.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Physics2D/ClampToRange.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

Physics2DSettings::Physics2DSettings(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(label) {
  // One row for each layer and one bit for each partner, all set: every layer starts out colliding
  // with every other and with itself.
  m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

Physics2DSettings::~Physics2DSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Physics2DSettings)

void Physics2DSettings::Reset() {
  Super::Reset();
  m_DefaultMaterial.SetInstanceID(0);
  m_Gravity = Vector2f(0.0f, -9.81f);
  m_VelocityIterations = 8;
  m_PositionIterations = 3;
  m_VelocityThreshold = 1.0f;
  m_MaxLinearCorrection = 0.2f;
  m_MaxAngularCorrection = 8.0f;
  m_MaxTranslationSpeed = 100.0f;
  m_MaxRotationSpeed = 360.0f;
  m_MinPenetrationForPenalty = 0.01f;
  m_BaumgarteScale = 0.2f;
  m_BaumgarteTimeOfImpactScale = 0.75f;
  m_TimeToSleep = 0.5f;
  m_LinearSleepTolerance = 0.01f;
  m_AngularSleepTolerance = 2.0f;
  m_QueriesHitTriggers = true;
  m_QueriesStartInColliders = true;
  m_ChangeStopsCallbacks = false;
  // Just the tuning goes out here; the world keeps its old gravity until ApplyGravity runs.
  ApplySolverTuning();
  // Emptied first, so that all 32 rows are new and take the fill value whatever the matrix held.
  m_LayerCollisionMatrix.clear();
  m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::CheckConsistency() {
  Super::CheckConsistency();
  m_VelocityIterations = std::max(m_VelocityIterations, 1);
  m_PositionIterations = std::max(m_PositionIterations, 1);
  // Has a tighter ceiling than the rest, 1 instead of 1000000, because it becomes Box2D's polygon
  // radius.
  m_MinPenetrationForPenalty = ClampToRange(m_MinPenetrationForPenalty, 0.0001f, 1.0f);
  for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                       &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                       &m_LinearSleepTolerance, &m_AngularSleepTolerance}) {
    *value = ClampToRange(*value, 0.0001f, 1000000.0f);
  }
}

void Physics2DSettings::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  ApplyGravity();
  ApplySolverTuning();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
    char message[96];
    std::snprintf(message, sizeof(message), "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d",
                  kLayerCount - 1);
    ORVEX_LOG_ERROR(message);
    return false;
  }
  // A matrix read short of its 32 rows lacks the row: such layers collide.
  if (static_cast<size_t>(a) >= m_LayerCollisionMatrix.size()) return false;
  // Bit b of row a set means the pair collides. With row 8 at 0xFFFFFDFF, bit 9 is clear, so (8,
  // 9) is ignored. Row b is not looked at, so whoever fills the matrix must keep it symmetric.
  return (m_LayerCollisionMatrix[a] & (1u << b)) == 0;
}

void Physics2DSettings::ApplySolverTuning() const {
  b2_polygonRadius = m_MinPenetrationForPenalty;
  b2_velocityThreshold = m_VelocityThreshold;
  b2_maxLinearCorrection = m_MaxLinearCorrection;
  // The settings keep angles in degrees while Box2D works in radians; the rotation limit and the
  // angular sleep tolerance are converted likewise.
  b2_maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
  b2_maxTranslation = m_MaxTranslationSpeed;
  // Box2D tests movement against the squared limits, so each square must change together with its
  // base value.
  b2_maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
  b2_maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
  b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
  b2_baumgarte = m_BaumgarteScale;
  b2_toiBaumgarte = m_BaumgarteTimeOfImpactScale;
  b2_timeToSleep = m_TimeToSleep;
  b2_linearSleepTolerance = m_LinearSleepTolerance;
  b2_angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

void Physics2DSettings::ApplyGravity() const {
  Physics2DWorld* holder = GetPhysics2DWorld();
  if (holder == nullptr || holder->GetWorld() == nullptr) return;
  b2World& world = *holder->GetWorld();
  world.SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
  if (m_Gravity == Vector2f(0.0f, 0.0f)) return;
  // Box2D does not move sleeping bodies and SetGravity wakes none, so without this loop they would
  // hang where they are under the new gravity.
  for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
    if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake()) body->SetAwake(true);
  }
}

// For callers that run while the global managers are loaded; others use the pointer form and test
// for null.
Physics2DSettings& GetPhysics2DSettings() {
  Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  assert(settings != nullptr);
  return *settings;
}
