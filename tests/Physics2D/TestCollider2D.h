#pragma once
// A concrete 2D collider for tests only (the engine registers none): boxes of one size, placed by the
// collider's pose in its body's frame, with a density, a sensor flag and a count of fixtures spaced along x.
// It reports the abstract base's class ID, so the base's message handlers and searches reach it.
#include <box2d/box2d.h>

#include <cmath>

#include "Runtime/Physics2D/Collider2D.h"

class TestBoxCollider2D : public Collider2D {
 public:
  TestBoxCollider2D(MemLabel label, CreationMode mode) : Collider2D(label, mode) {}

  void Create(Rigidbody2D* disregard) override {
    Matrix4x4f pose;
    b2Body* body = CalculateRelativePose(disregard, pose);
    if (body == nullptr) return;
    // The box sits at the pose's origin, turned by the pose's angle about z.
    const float angle = std::atan2(pose.Get(1, 0), pose.Get(0, 0));
    for (int i = 0; i < m_FixtureCount; ++i) {
      b2PolygonShape shape;
      const float along = m_Spacing * static_cast<float>(i);
      shape.SetAsBox(m_HalfExtents.x, m_HalfExtents.y, b2Vec2(pose.Get(0, 3) + along, pose.Get(1, 3)), angle);
      b2FixtureDef def;
      def.shape = &shape;
      def.density = m_Density;
      def.isSensor = m_Sensor;
      AddFixture(*body, def);
    }
    RecordPose(pose, body);
    ++m_Creations;
  }

  Vector2f m_HalfExtents{0.5f, 0.5f};
  float m_Density = 1.0f;
  bool m_Sensor = false;
  int m_FixtureCount = 1;
  // The fixtures after the first sit this far apart along x.
  float m_Spacing = 0.0f;
  int m_Creations = 0;
};
