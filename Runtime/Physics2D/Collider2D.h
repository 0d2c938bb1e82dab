#pragma once
// The abstract base of every 2D collider: it owns the Box2D fixtures through which its game object takes
// part in the 2D world, puts them on the body of the Rigidbody2D it belongs to (or on the world's static
// ground body), and keeps them in step with Transform, hierarchy and layer changes. Shapes come from the
// concrete classes' Create; this engine registers none. Main thread only, never while the world steps.
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"

class b2Body;
class b2Fixture;
struct b2FixtureDef;
class Rigidbody2D;

class Collider2D : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDCollider2D;
  // Poses and body scales closer than this count as unchanged.
  static constexpr float kPoseTolerance = 1e-5f;

  Collider2D(MemLabel label, CreationMode mode);
  ~Collider2D() override;

  int GetClassID() const override { return kClassIDCollider2D; }
  void AddToManager() override;
  void RemoveFromManager() override;

  // Registers the transform and layer handlers.
  static void InitializeClass();

  // Builds the fixtures on the body CalculateRelativePose names (never on disregard's) and records the
  // relative pose and body scale (RecordPose).
  virtual void Create(Rigidbody2D* disregard) = 0;

  // The Rigidbody2D of the body the fixtures sit on; without one (or on the ground body), with search the
  // Rigidbody2D on the game object or its nearest ancestor that has one, whether active or not.
  Rigidbody2D* GetAttachedRigidbody(bool search) const;
  b2Body* GetBody() const;
  bool OverlapPoint(const Vector2f& point) const;
  void WakeTouchingBodies();
  void DestroyFixtures(bool recreating);
  void Recreate(bool recreating, Rigidbody2D* disregard);
  // The body to build on and the collider's pose in that body's frame.
  b2Body* CalculateRelativePose(Rigidbody2D* disregard, Matrix4x4f& pose) const;
  void TransformChanged(int32_t mask);
  void Refilter();

  const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
  const Matrix4x4f& GetRelativePose() const { return m_RelativePose; }

 protected:
  // A fixture of this collider on body; its user data names the collider.
  b2Fixture* AddFixture(b2Body& body, const b2FixtureDef& def);
  // What Create records once its fixtures are built.
  void RecordPose(const Matrix4x4f& pose, b2Body* body);

 private:
  dynamic_array<b2Fixture*> m_Fixtures;
  Matrix4x4f m_RelativePose;
  Vector3f m_BodyScale{1.0f, 1.0f, 1.0f};
};
