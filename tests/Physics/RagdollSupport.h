#pragma once
// An 11-part ragdoll of boxes tied by character joints (twist -20..70, swing 40 and 40, the twist along
// each limb away from its parent), for the joint tests and the joint thread suite.
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace physics_test {

struct Ragdoll {
  std::vector<GameObject*> parts;
  std::vector<CharacterJoint*> joints;
};

// Without colliders each part gets a box's inertia, and the parts never touch one another.
inline Ragdoll BuildRagdoll(const Vector3f& at, bool colliders, std::vector<int32_t>& objects) {
  struct Limb {
    const char* name;
    int parent;
    Vector3f position, size, anchor;  // anchor in the limb's own space
  };
  static const Limb kLimbs[] = {
      {"pelvis", -1, {0, 1.0f, 0}, {0.4f, 0.2f, 0.25f}, {}},
      {"spine", 0, {0, 1.35f, 0}, {0.4f, 0.4f, 0.25f}, {0, -0.2f, 0}},
      {"head", 1, {0, 1.75f, 0}, {0.25f, 0.25f, 0.25f}, {0, -0.15f, 0}},
      {"upperArmL", 1, {-0.45f, 1.5f, 0}, {0.4f, 0.12f, 0.12f}, {0.22f, 0, 0}},
      {"lowerArmL", 3, {-0.9f, 1.5f, 0}, {0.4f, 0.1f, 0.1f}, {0.22f, 0, 0}},
      {"upperArmR", 1, {0.45f, 1.5f, 0}, {0.4f, 0.12f, 0.12f}, {-0.22f, 0, 0}},
      {"lowerArmR", 5, {0.9f, 1.5f, 0}, {0.4f, 0.1f, 0.1f}, {-0.22f, 0, 0}},
      {"thighL", 0, {-0.12f, 0.7f, 0}, {0.15f, 0.4f, 0.15f}, {0, 0.22f, 0}},
      {"shinL", 7, {-0.12f, 0.25f, 0}, {0.12f, 0.4f, 0.12f}, {0, 0.22f, 0}},
      {"thighR", 0, {0.12f, 0.7f, 0}, {0.15f, 0.4f, 0.15f}, {0, 0.22f, 0}},
      {"shinR", 9, {0.12f, 0.25f, 0}, {0.12f, 0.4f, 0.12f}, {0, 0.22f, 0}},
  };
  constexpr float kMass = 2.0f;
  Ragdoll ragdoll;
  for (const Limb& limb : kLimbs) {
    GameObject* gameObject = CreateGameObject(limb.name);
    gameObject->GetTransform()->SetLocalPosition(at + limb.position);
    gameObject->Activate();
    objects.push_back(gameObject->GetInstanceID());
    if (colliders) static_cast<BoxCollider*>(AddComponent(*gameObject, kClassIDBoxCollider, nullptr, nullptr))->SetSize(limb.size);
    auto* body = static_cast<Rigidbody*>(AddComponent(*gameObject, kClassIDRigidbody, nullptr, nullptr));
    body->SetMass(kMass);
    if (!colliders) {
      const Vector3f s(limb.size.x * limb.size.x, limb.size.y * limb.size.y, limb.size.z * limb.size.z);
      body->SetInertiaTensor(Vector3f(s.y + s.z, s.x + s.z, s.x + s.y) * (kMass / 12.0f));
    }
    ragdoll.parts.push_back(gameObject);
    if (limb.parent < 0) continue;
    auto* joint = static_cast<CharacterJoint*>(AddComponent(*gameObject, kClassIDCharacterJoint, nullptr, nullptr));
    joint->Reset();
    joint->SetAnchor(limb.anchor);
    joint->SetAxis(Normalize(limb.position - kLimbs[limb.parent].position));
    joint->SetConnectedBody(ragdoll.parts[limb.parent]->QueryComponent<Rigidbody>());
    joint->CheckConsistency();
    joint->AfterLoad(0);
    ragdoll.joints.push_back(joint);
  }
  return ragdoll;
}

}  // namespace physics_test
