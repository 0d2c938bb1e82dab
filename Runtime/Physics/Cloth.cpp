/*
 * Simulates a skinned mesh as cloth, with the mesh's vertices mapped onto particles of a kit cloth
 * in one shared scene. Create builds that cloth from the renderer's mesh. LateUpdate sets its
 * acceleration and blend weight, SetUpSkinnedBuffers turns skinned vertices into targets and
 * constraints and remembers the buffer, StepClothScene advances the scene, and CompleteSimulation
 * writes the particles back into the remembered buffer. Without such a buffer completion does
 * nothing. Settings live in the component and so outlast the kit cloth, which is released and
 * rebuilt when the component is switched or its mesh changes.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Physics3D/KitCloth.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/VectorFunctions.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/ClothRandom.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Settings/TimeManager.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Cloth)

// Named apart from the other physics units' helpers, which may share a unit with these.
namespace cloth_component {

constexpr float kUnconstrained = ClothConstrainCoefficients::kUnconstrained;
constexpr char kAtLeastZero[] = "value must be greater than or equal to 0";
constexpr char kAtMostOne[] = "value must be smaller than or equal to 1";

// Owned here and shared by the components, which just borrow the pointer. ClothScene makes it on
// first need, and after ReleaseClothScene the next need makes a new one.
kit3d::ClothScene* gClothScene = nullptr;

// value clamped into [0, 1] with the setters' messages.
float UnitRange(float value) {
  if (value < 0.0f) {
    ORVEX_LOG_ERROR(kAtLeastZero);
    return 0.0f;
  }
  if (value > 1.0f) {
    ORVEX_LOG_ERROR(kAtMostOne);
    return 1.0f;
  }
  return value;
}

// Has no upper bound: 5 passes unchanged, while -1 logs the error and becomes 0.
float AtLeastZero(float value) {
  if (value < 0.0f) {
    ORVEX_LOG_ERROR(kAtLeastZero);
    return 0.0f;
  }
  return value;
}

kit3d::ClothScene* ClothScene() {
  if (gClothScene != nullptr) return gClothScene;
  kit3d::Physics* sdk = GetPhysicsSDK();
  // Nothing is remembered about a missing SDK, so a later call tries again.
  if (sdk == nullptr) return nullptr;
  const PhysicsManager* manager = GetPhysicsManagerPtr();
  // Gravity is read once, when the scene is made. Without a physics manager the usual 9.81
  // downwards is used.
  const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
  gClothScene = kit3d::CreateClothScene(*sdk, GetPhysicsKitServices().dispatcher, ToKit(gravity));
  return gClothScene;
}

bool ClothSceneExists() { return gClothScene != nullptr; }
uint32_t ClothActorCount() { return gClothScene != nullptr ? gClothScene->getNbCloths() : 0; }

void ReleaseClothScene() {
  if (gClothScene == nullptr) return;
  gClothScene->release();
  gClothScene = nullptr;
}

// The renderers skinned for their cloth this frame.
dynamic_array<SkinnedMeshRenderer*>& SkinningList() {
  // A function-local static is built on first use, so it does not depend on the order in which
  // other static objects are constructed.
  static dynamic_array<SkinnedMeshRenderer*> list;
  return list;
}

void ScheduleClothSkinning() { SkinnedMeshRenderer::ScheduleClothSkinning(SkinningList()); }

void FinishClothSkinning() {
  SkinnedMeshRenderer::CompleteClothSkinning(SkinningList());
  // The list holds plain pointers to renderers; emptying it keeps none of them past the frame.
  SkinningList().clear();
}

void StepClothScene(float frameDelta, bool simulate) {
  kit3d::ClothScene* scene = gClothScene;
  if (scene == nullptr) return;
  // With simulate false the scene stands still, yet the completions below still run, so vertices
  // skinned this frame receive the particles as they are.
  if (simulate) {
    scene->simulate(frameDelta);
    // The results are fetched before any completion reads the particles.
    scene->fetchResults(true);
  }
  // The completion may release a cloth (and so change the scene's list): take the components first.
  const uint32_t n = scene->getNbCloths();
  dynamic_array<Cloth*> cloths(kMemTempAlloc);
  cloths.reserve(n);
  // The user data is the component, stored there by Cloth::Create before the cloth joins the
  // scene.
  for (uint32_t i = 0; i < n; ++i) cloths.push_back(static_cast<Cloth*>(scene->getCloth(i)->userData));
  for (Cloth* cloth : cloths)
    if (cloth != nullptr) cloth->CompleteSimulation();
}

// Copying bytes avoids any demand on the alignment of a vertex buffer with a caller-chosen stride.
Vector3f ReadVector(const uint8_t* at) {
  Vector3f v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void WriteVector(uint8_t* at, const Vector3f& v) { std::memcpy(at, &v, sizeof v); }

}  // namespace cloth_component

using namespace cloth_component;

// The namespace must be spelled out in these forwarders: inside a member the bare name finds the
// member itself, which would call itself without end.
bool Cloth::ClothSceneExists() { return cloth_component::ClothSceneExists(); }
uint32_t Cloth::ClothSceneCount() { return cloth_component::ClothActorCount(); }
void Cloth::ReleaseClothScene() { cloth_component::ReleaseClothScene(); }
void Cloth::ScheduleClothSkinning() { cloth_component::ScheduleClothSkinning(); }
void Cloth::FinishClothSkinning() { cloth_component::FinishClothSkinning(); }
void Cloth::StepClothScene(float frameDelta, bool simulate) { cloth_component::StepClothScene(frameDelta, simulate); }

Cloth::Cloth(MemLabel label, CreationMode mode)
    : Super(label, mode),
      m_Coefficients(label),
      m_CapsuleColliders(label),
      m_SphereColliders(label),
      m_VertexRemap(label),
      m_Triangles(label),
      m_ParticlePositions(label),
      m_ParticleNormals(label),
      m_SphereColliderIDs(label),
      m_CollisionSpheres(label),
      m_LateUpdateNode(this) {}

// A destroyed component of an active game object was deactivated first, which released the kit cloth.
Cloth::~Cloth() = default;

// Unlike the ClothScene helper this does not create a scene; the result is null until a cloth has
// needed one.
kit3d::ClothScene* Cloth::GetExistingClothScene() { return gClothScene; }

uint32_t Cloth::GetCollisionSphereCount() const { return static_cast<uint32_t>(m_CollisionSpheres.size()); }
const kit3d::ClothSphere* Cloth::GetCollisionSpheres() const { return m_CollisionSpheres.data(); }

// Settings.

void Cloth::SetBendingStiffness(float value) {
  // The kit's fabric has no bending phase: the value is kept for the stored data.
  m_BendingStiffness = UnitRange(value);
}

// Zero is out of range here, unlike for damping: 0 or less logs an error and becomes 1e-6, and 2
// logs one and becomes 1.
void Cloth::SetStretchingStiffness(float value) {
  if (value <= 0.0f) {
    ORVEX_LOG_ERROR("value must be greater than 0");
    // The weakest stiffness the kit tells apart from none.
    value = 1e-6f;
  } else if (value > 1.0f) {
    ORVEX_LOG_ERROR(kAtMostOne);
    value = 1.0f;
  }
  m_StretchingStiffness = value;
  if (m_KitCloth != nullptr) m_KitCloth->setStretchStiffness(value);
}

void Cloth::SetUseTethers(bool value) {
  m_UseTethers = value;
  // Tethers need fixed particles to hang from, so without any the kit gets 0 even if the setting
  // is on. m_HasFixedParticles must therefore be settled before this runs, as it is in Create.
  if (m_KitCloth != nullptr) m_KitCloth->setTetherConfig(value && m_HasFixedParticles ? 1.0f : 0.0f);
}

void Cloth::SetDamping(float value) {
  m_Damping = UnitRange(value);
  if (m_KitCloth != nullptr) m_KitCloth->setDampingCoefficient(m_Damping);
}

void Cloth::SetFriction(float value) { m_Friction = UnitRange(value); }

void Cloth::SetCollisionMassScale(float value) { m_CollisionMassScale = AtLeastZero(value); }

void Cloth::SetUseVirtualParticles(bool value) { m_UseVirtualParticles = value; }

void Cloth::SetSolverFrequency(uint32_t value) {
  // A frequency of 0 would mean no solver steps at all, so it is raised to 1.
  if (value == 0) {
    ORVEX_LOG_ERROR("value must be greater than or equal to 1");
    value = 1;
  }
  m_SolverFrequency = value;
  if (m_KitCloth != nullptr) m_KitCloth->setSolverFrequency(static_cast<float>(value));
}

void Cloth::SetSleepThreshold(float value) { m_SleepThreshold = AtLeastZero(value); }

void Cloth::SetUseGravity(bool value) {
  m_UseGravity = value;
  if (m_KitCloth != nullptr) m_KitCloth->setGravityEnabled(value);
}

// Sending each field through its own setter does two jobs: values from stored data are brought
// into range, and an existing kit cloth receives the settings it knows.
void Cloth::ApplyParameters() {
  SetBendingStiffness(m_BendingStiffness);
  SetStretchingStiffness(m_StretchingStiffness);
  SetUseTethers(m_UseTethers);
  SetUseGravity(m_UseGravity);
  SetDamping(m_Damping);
  SetFriction(m_Friction);
  SetCollisionMassScale(m_CollisionMassScale);
  SetUseVirtualParticles(m_UseVirtualParticles);
  SetSolverFrequency(m_SolverFrequency);
  SetSleepThreshold(m_SleepThreshold);
}

// Writes the fields directly and leaves an existing kit cloth as it is; ApplyParameters carries
// the values over.
void Cloth::Reset() {
  Super::Reset();
  m_StretchingStiffness = 1.0f;
  m_BendingStiffness = 0.0f;
  m_UseTethers = true;
  m_UseGravity = true;
  m_Damping = 0.0f;
  m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
  m_RandomAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
  m_WorldVelocityScale = 0.5f;
  m_WorldAccelerationScale = 1.0f;
  m_Friction = 0.5f;
  m_CollisionMassScale = 0.0f;
  m_UseContinuousCollision = true;
  m_UseVirtualParticles = true;
  m_SolverFrequency = 120;
  m_SleepThreshold = 0.1f;
}

// Life cycle.

void Cloth::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Runs even when no kit cloth exists, because loaded values need the setters' range checks
  // before Create or anything else uses them.
  ApplyParameters();
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject != nullptr && gameObject->IsActive() && GetEnabled()) {
    // A cloth that survived the load is kept and is woken in the next LateUpdate, so its particles
    // are not rebuilt.
    if (m_KitCloth != nullptr)
      m_WakeRequest = true;
    else
      Create();
  } else {
    Cleanup();
  }
  // Counting starts afresh, since a repeated load would otherwise add up. A disabled component
  // then stands at 1, and the -1 of the next SetEnabled(true) brings it back to 0.
  m_SleepCount = 0;
  if (!GetEnabled()) UpdateSleepCount(true);
}

void Cloth::SetEnabled(bool enabled) {
  // Setting the same state twice must not count twice, or m_SleepCount would lose its balance.
  if (enabled == GetEnabled()) return;
  Super::SetEnabled(enabled);
  UpdateSleepCount(!enabled);
  if (enabled) {
    // After enabling, the result fades from the skinned pose to the simulated one within 0.1
    // seconds.
    m_BlendWeight = 0.0f;
    m_BlendTarget = 1.0f;
    m_BlendDuration = 0.1f;
    // The first skinning afterwards puts the particles straight onto the skinned vertices, so the
    // cloth does not fly there from its build position.
    m_TeleportRequest = true;
    Create();
  } else {
    Cleanup();
  }
}

void Cloth::Deactivate(int mode) {
  Super::Deactivate(mode);
  Cleanup();
}

void Cloth::AddToManager() { GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, -1); }
void Cloth::RemoveFromManager() { GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode); }

void Cloth::UpdateSleepCount(bool disable) {
  // The count changes even when there is no kit cloth, so enabling and disabling stay balanced
  // across a rebuild.
  m_SleepCount += disable ? 1 : -1;
  if (m_KitCloth == nullptr) return;
  if (m_SleepCount != 0 && !m_KitCloth->isSleeping()) {
    m_PutToSleep = true;
    m_KitCloth->putToSleep();
  } else if (m_PutToSleep) {
    m_PutToSleep = false;
    m_KitCloth->wakeUp();
  }
}

SkinnedMeshRenderer* Cloth::FindRenderer() const {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr ? gameObject->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

// Uses the renderer's root bone or, failing that, the component's own transform. Without a game
// object the result is null, which callers that can run in that state check for.
Transform* Cloth::RootBone() const {
  SkinnedMeshRenderer* renderer = FindRenderer();
  Transform* root = renderer != nullptr ? renderer->GetActualRootBone() : nullptr;
  if (root == nullptr && GetGameObjectPtr() != nullptr) root = GetGameObject().GetTransform();
  return root;
}

// Can be called repeatedly: released pointers are cleared, and with no kit cloth just the renderer
// link and the counts are reset.
void Cloth::Cleanup() {
  if (m_KitCloth != nullptr) {
    m_KitCloth->release();
    m_KitCloth = nullptr;
    // The cloth goes before the fabric it was created from. The fabric is looked at inside this
    // branch because Create keeps no fabric without a cloth.
    if (m_Fabric != nullptr) m_Fabric->release();
    m_Fabric = nullptr;
  }
  if (SkinnedMeshRenderer* renderer = FindRenderer()) renderer->SetCloth(nullptr);
  m_ParticleCount = 0;
  m_MeshVertexCount = 0;
}

void Cloth::RecalculateNormals() {
  m_ParticleNormals.clear();
  m_ParticleNormals.resize_initialized(m_ParticlePositions.size(), Vector3f(0.0f, 0.0f, 0.0f));
  const size_t count = m_ParticlePositions.size();
  // Testing t + 2 against the size copes with an empty list, where subtracting from the unsigned
  // size would wrap around.
  for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3) {
    const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
    // A triangle naming a particle that does not exist is skipped, since it would read and write
    // past the arrays.
    if (a >= count || b >= count || c >= count) continue;
    const Vector3f& pa = m_ParticlePositions[a];
    // The cross product is left unnormalised on purpose of weighting: its length is twice the
    // triangle's area, so large triangles pull a shared normal more. Edges (1,0,0) and (0,1,0) add
    // (0,0,1).
    const Vector3f n = Cross(m_ParticlePositions[b] - pa, m_ParticlePositions[c] - pa);
    m_ParticleNormals[a] += n;
    m_ParticleNormals[b] += n;
    m_ParticleNormals[c] += n;
  }
  for (Vector3f& n : m_ParticleNormals) {
    const float length = Magnitude(n);
    // A particle without usable triangles has a sum near zero; it gets a zero normal and no
    // division by a tiny length.
    n = length > 1e-5f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
  }
}

// Starts from a clean state through Cleanup. Each early return leaves m_KitCloth null, and the
// other methods test for that, so a component that could not be built simply leaves the skinned
// mesh as it is.
void Cloth::Create() {
  Cleanup();
  SkinnedMeshRenderer* renderer = FindRenderer();
  if (renderer == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", GetInstanceID());
    return;
  }
  renderer->SetCloth(this);
  Mesh* mesh = renderer->GetMesh();
  if (mesh == nullptr) return;
  Transform* root = RootBone();
  // LateUpdate measures the root's movement from here, so a rebuild is not mistaken for a sudden
  // jump.
  m_LastRootPosition = root->GetPosition();
  // The coefficients belong to the particles of the mesh they were made for. A different mesh
  // drops them, and default records take their place further down.
  Mesh* previous = m_MeshReference.Get();
  if (previous != nullptr &&
      (previous != mesh || (m_MeshVertexCount != 0 && m_MeshVertexCount != mesh->GetVertexCount())))
    m_Coefficients.clear();
  m_MeshReference = mesh;

  CollisionMeshData data;
  if (!ExtractCollisionMeshData(*mesh, data)) {
    ORVEX_LOG_ERROR_OBJECT("Cannot initialize Cloth: Unable to extract collision mesh", GetInstanceID());
    return;
  }
  // There are two counts: particles come from the extracted vertices, while the remap has one
  // entry per mesh vertex and gives its particle. Several mesh vertices can share a particle.
  m_ParticleCount = static_cast<uint32_t>(data.vertices.size());
  m_MeshVertexCount = static_cast<uint32_t>(data.remap.size());
  m_VertexRemap.assign(data.remap.begin(), data.remap.end());
  m_Triangles.assign(data.indices.begin(), data.indices.end());
  // Degenerate triangles go: the last one takes the place, which is then looked at again.
  for (size_t t = 0; t + 2 < m_Triangles.size();) {
    const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
    if (a == b || b == c || a == c) {
      // With 9 indices and a degenerate triangle at 3, last is 6: the third triangle moves to 3,
      // the size drops to 6, and 3 is checked again. If the bad triangle is itself the last, it is
      // copied onto itself and cut off.
      const size_t last = m_Triangles.size() - 3;
      m_Triangles[t] = m_Triangles[last];
      m_Triangles[t + 1] = m_Triangles[last + 1];
      m_Triangles[t + 2] = m_Triangles[last + 2];
      m_Triangles.resize_uninitialized(last);
    } else {
      t += 3;
    }
  }
  m_ParticlePositions.assign(data.vertices.begin(), data.vertices.end());
  RecalculateNormals();

  kit3d::ClothScene* scene = ClothScene();
  if (scene == nullptr) return;
  m_ClothScene = scene;
  const Vector3f gravity = FromKit(scene->getGravity());

  // Afterwards there is exactly one record per particle, which the loop below relies on when it
  // indexes them.
  m_Coefficients.resize_initialized(m_ParticleCount, ClothConstrainCoefficients());
  m_HasFixedParticles = false;
  const Matrix3x3f rotationAndScale = root->GetWorldRotationAndScale();
  dynamic_array<kit3d::ClothParticle> particles(kMemTempAlloc);
  particles.resize_uninitialized(m_ParticleCount);
  bool anyFree = false;
  for (uint32_t p = 0; p < m_ParticleCount; ++p) {
    m_ParticlePositions[p] = rotationAndScale.MultiplyVector3(m_ParticlePositions[p]);
    const bool free = m_Coefficients[p].maxDistance > 0.0f;
    particles[p].pos = ToKit(m_ParticlePositions[p]);
    // An inverse weight of 0 makes a particle immovable for the solver. A maxDistance of 0 thus
    // pins it, and any positive distance lets it move.
    particles[p].invWeight = free ? 1.0f : 0.0f;
    if (free)
      anyFree = true;
    else
      m_HasFixedParticles = true;
  }
  // Also taken when the mesh yields no particles at all, since then none is free either.
  if (!anyFree) {
    ORVEX_LOG_MESSAGE_OBJECT("All cloth particles are fixed so the Cloth component is not initialized", GetInstanceID());
    return;
  }
  kit3d::ClothMeshDesc desc;
  desc.points = particles.data();
  desc.pointCount = m_ParticleCount;
  desc.triangles = m_Triangles.data();
  desc.triangleCount = static_cast<uint32_t>(m_Triangles.size() / 3);
  const Vector3f direction = RotateVectorByQuat(Conjugate(root->GetRotation()), gravity);
  m_Fabric = kit3d::ClothFabricCreate(*GetPhysicsSDK(), desc, ToKit(direction), true);
  if (m_Fabric == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Cannot initialize Cloth: Could not create PhysX PxClothFabric", GetInstanceID());
    return;
  }
  const kit3d::Pose identity{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
  m_KitCloth = kit3d::CreateCloth(*GetPhysicsSDK(), identity, *m_Fabric, particles.data());
  if (m_KitCloth == nullptr) {
    // The kit refused a cloth of a fabric it built: nothing is left half made.
    m_Fabric->release();
    m_Fabric = nullptr;
    ORVEX_LOG_ERROR_OBJECT("Cannot initialize Cloth: Could not create PhysX PxClothFabric", GetInstanceID());
    return;
  }
  SetupColliders();
  // Set before the cloth joins the scene, because StepClothScene turns this pointer back into the
  // component.
  m_KitCloth->userData = this;
  scene->addCloth(*m_KitCloth);
  // Forgets any earlier vertex buffer: completion must wait until SetUpSkinnedBuffers supplies one
  // that fits the new cloth.
  m_SkinnedVertices = nullptr;
  m_SkinnedNormals = nullptr;
  m_SkinnedStride = 0;
  kit3d::Vec3 minimum, maximum;
  m_KitCloth->getWorldBounds(1.0f, minimum, maximum);
  // Kept as centre and half size: bounds from 0 to 4 on an axis give centre 2 and extent 2.
  m_BoundsCenter = (FromKit(minimum) + FromKit(maximum)) * 0.5f;
  m_BoundsExtents = (FromKit(maximum) - FromKit(minimum)) * 0.5f;
  // Comes last, when the kit cloth exists and it is known whether any particle is fixed.
  ApplyParameters();
}

// Colliders.

void Cloth::SetupColliders() {
  if (m_KitCloth == nullptr) return;
  m_SphereColliderIDs.clear();
  m_SphereColliderIDs.reserve(2 * (m_SphereColliders.size() + m_CapsuleColliders.size()));
  dynamic_array<uint32_t> capsules(kMemTempAlloc);
  // For an unknown id this returns the list's size, which is just the index the id gets if it is
  // appended next.
  auto indexOf = [this](int32_t id) {
    return static_cast<uint32_t>(std::find(m_SphereColliderIDs.begin(), m_SphereColliderIDs.end(), id) -
                                 m_SphereColliderIDs.begin());
  };
  auto resolves = [](int32_t id) { return PPtr<SphereCollider>(id).Get() != nullptr; };
  for (const ClothSphereColliderPair& pair : m_SphereColliders) {
    const int32_t first = pair.first.GetInstanceID(), second = pair.second.GetInstanceID();
    const uint32_t i1 = indexOf(first);
    const bool firstResolves = resolves(first);
    if (firstResolves && i1 == m_SphereColliderIDs.size()) m_SphereColliderIDs.push_back(first);
    // Looked up after the first sphere was appended, so a pair naming the same sphere twice finds
    // it and adds nothing.
    const uint32_t i2 = indexOf(second);
    const bool secondResolves = resolves(second);
    if (secondResolves && i2 == m_SphereColliderIDs.size()) m_SphereColliderIDs.push_back(second);
    // A capsule needs two different existing spheres; a pair with one usable sphere contributes
    // that sphere alone.
    if (firstResolves && secondResolves && first != second) {
      capsules.push_back(i1);
      capsules.push_back(i2);
    }
  }
  uint32_t n = static_cast<uint32_t>(m_SphereColliderIDs.size());
  for (const CapsuleColliderRef& capsule : m_CapsuleColliders) {
    // Skipped without advancing n, because UpdateColliderSpheres emits no end spheres for a
    // missing collider either.
    if (PPtr<CapsuleCollider>(capsule.GetInstanceID()).Get() == nullptr) continue;
    capsules.push_back(n);
    capsules.push_back(n + 1);
    n += 2;
  }
  UpdateColliderSpheres();
  // The spheres go in before the capsules, which refer to them by index.
  m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), static_cast<uint32_t>(m_CollisionSpheres.size()));
  for (size_t i = 0; i + 1 < capsules.size(); i += 2) m_KitCloth->addCollisionCapsule(capsules[i], capsules[i + 1]);
}

void Cloth::UpdateColliderSpheres() {
  m_CollisionSpheres.clear();
  Transform* root = RootBone();
  if (root == nullptr) return;
  // The cloth's pose has a rotation and a position but no scale, so the spheres are brought into
  // the root's space without its scale as well.
  const Matrix4x4f toRoot = root->GetWorldToLocalMatrixNoScale();
  for (int32_t id : m_SphereColliderIDs) {
    auto* sphere = PPtr<SphereCollider>(id).Get();
    if (sphere == nullptr) continue;
    const Transform& transform = *sphere->GetGameObject().GetTransform();
    const Vector3f centre = toRoot.MultiplyPoint3(transform.TransformPoint(sphere->GetCenter()));
    m_CollisionSpheres.push_back({ToKit(centre), sphere->GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))});
  }
  for (const CapsuleColliderRef& ref : m_CapsuleColliders) {
    auto* capsule = PPtr<CapsuleCollider>(ref.GetInstanceID()).Get();
    if (capsule == nullptr) continue;
    float radius = 0.0f, length = 0.0f;
    capsule->GetScaledRadiusAndHeight(Vector3f(1.0f, 1.0f, 1.0f), radius, length);
    const Transform& transform = *capsule->GetGameObject().GetTransform();
    Vector3f axis(0.0f, 0.0f, 0.0f);
    const int32_t direction = capsule->GetDirection();
    // A direction outside 0..2 falls back to 1, the y axis.
    axis[direction >= 0 && direction <= 2 ? direction : 1] = 1.0f;
    const Vector3f world = transform.TransformDirection(axis);
    const float size = Magnitude(world);
    // Dividing by the size makes the offset half the length whatever the size of the transformed
    // axis: a length of 2 puts the end spheres one unit to either side of the centre. A zero axis
    // puts both at the centre.
    const Vector3f along = size > 0.0f ? world * (length * 0.5f / size) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f centre = transform.TransformPoint(capsule->GetCenter());
    m_CollisionSpheres.push_back({ToKit(toRoot.MultiplyPoint3(centre + along)), radius});
    m_CollisionSpheres.push_back({ToKit(toRoot.MultiplyPoint3(centre - along)), radius});
  }
}

// The frame.

void Cloth::LateUpdate() {
  Vector3f a = m_ExternalAcceleration;
  if (m_KitCloth != nullptr) {
    ClothRandom& random = GetClothRandom();
    // Separate variables fix the order of the draws; as arguments of one call they could be
    // evaluated in any order, and the same sequence could land on different axes.
    const float r1 = random.NextUnit(), r2 = random.NextUnit(), r3 = random.NextUnit();
    // Maps a draw from 0..1 onto 1..-1 times the amplitude: 0.25 with an amplitude of 4 adds 2.
    a += Vector3f(m_RandomAcceleration.x * (1.0f - 2.0f * r1), m_RandomAcceleration.y * (1.0f - 2.0f * r2),
                  m_RandomAcceleration.z * (1.0f - 2.0f * r3));
  }
  const TimeManager* time = GetTimeManagerPtr();
  const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
  Transform* root = RootBone();
  if (root != nullptr) {
    const Vector3f p = root->GetPosition();
    if (m_HasFixedParticles) {
      // The difference points against the root's movement, like wind in the face, and its effect
      // grows with the square of the speed. A root moving 0.1 in 0.02 seconds gives 5 units per
      // second, and a scale of 0.5 then adds 5 * 5 * 0.5 = 12.5 against the motion. Without a time
      // manager the term is 0.
      const Vector3f d = (m_LastRootPosition - p) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
      a += d * Magnitude(d) * m_WorldVelocityScale;
    }
    // Updated even when no particle is fixed, so the stored position does not go stale.
    m_LastRootPosition = p;
  }
  if (m_KitCloth != nullptr) m_KitCloth->setExternalAcceleration(ToKit(a));
  if (m_BlendWeight != m_BlendTarget) {
    // A duration of 0 jumps to the target and avoids the division below.
    if (m_BlendDuration == 0.0f) {
      m_BlendWeight = m_BlendTarget;
    } else {
      // With a frame of 0.02 and a duration of 0.1 the weight moves by 0.2. Clamping to the target
      // makes it land there exactly, which ends the comparison above.
      const float step = delta / m_BlendDuration;
      m_BlendWeight = m_BlendWeight < m_BlendTarget ? std::min(m_BlendWeight + step, m_BlendTarget)
                                                    : std::max(m_BlendWeight - step, m_BlendTarget);
    }
  }
  if (m_KitCloth != nullptr && m_WakeRequest && !m_PutToSleep) m_KitCloth->wakeUp();
  m_WakeRequest = false;
}

const ClothConstrainCoefficients& Cloth::CoefficientsOf(uint32_t particle) const {
  // The records may have been replaced since the build (by a load): missing ones constrain nothing.
  static const ClothConstrainCoefficients kNone;
  // The static record outlives the call, so returning a reference to it is valid.
  return particle < m_Coefficients.size() ? m_Coefficients[particle] : kNone;
}

void Cloth::SetUpSkinnedBuffers(void* vertices, const void* normals, const void* tangents, int32_t stride) {
  (void)tangents;
  SkinnedMeshRenderer* renderer = FindRenderer();
  Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
  // The renderer's mesh may have been swapped or resized since the build; the remap and the counts
  // would no longer fit the buffer, so the cloth is rebuilt first.
  if (mesh != m_MeshReference.Get() || (mesh != nullptr && mesh->GetVertexCount() != m_MeshVertexCount))
    Create();
  // A rebuild can fail, and a stride too small for a position cannot be read; in both cases the
  // skinned vertices stay untouched.
  if (m_KitCloth == nullptr || vertices == nullptr || stride < static_cast<int32_t>(sizeof(Vector3f))) return;
  Transform* root = RootBone();
  const kit3d::Pose pose{ToKit(root->GetRotation()), ToKit(root->GetPosition())};
  m_KitCloth->setTargetPose(pose);
  auto* bytes = static_cast<uint8_t*>(vertices);
  const size_t step = static_cast<size_t>(stride);
  const uint32_t count = std::min(m_MeshVertexCount, static_cast<uint32_t>(m_VertexRemap.size()));

  // Outside play mode every call takes this path, so the cloth follows the skinned pose directly.
  if (m_TeleportRequest || !IsPlaying()) {
    m_TeleportRequest = false;
    dynamic_array<kit3d::ClothParticle> copy(kMemTempAlloc);
    if (kit3d::ClothParticle* particles = m_KitCloth->lockParticleData()) {
      // Working on a copy keeps the inverse weights, and with them the pinned particles, while
      // only the positions are replaced. The lock is given back before the particles are set.
      copy.assign(particles, particles + m_ParticleCount);
      m_KitCloth->unlockParticleData();
      // Where several mesh vertices share a particle, the last one decides its position.
      for (uint32_t i = 0; i < count; ++i) copy[m_VertexRemap[i]].pos = ToKit(ReadVector(bytes + i * step));
      m_KitCloth->setParticles(copy.data(), copy.data());
      // The current pose is made equal to the target pose set above, so the jump leaves no
      // distance to travel during the step.
      m_KitCloth->setGlobalPose(pose);
      m_KitCloth->clearInterpolation();
    }
  }
  const Vector3f scale = root->GetLossyScale();
  // The kit takes one radius per particle, so an uneven scale is averaged: (1, 2, 3) gives 2.
  const float s = (scale.x + scale.y + scale.z) / 3.0f;
  dynamic_array<kit3d::ClothParticleMotionConstraint> motion(kMemTempAlloc);
  motion.resize_initialized(m_ParticleCount, kit3d::ClothParticleMotionConstraint());
  bool anyFinite = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t p = m_VertexRemap[i];
    float radius = CoefficientsOf(p).maxDistance;
    // The marker for unconstrained stays unscaled, since multiplying it would turn it into another
    // number.
    if (radius < kUnconstrained) {
      radius *= s;
      anyFinite = true;
    }
    motion[p] = {ToKit(ReadVector(bytes + i * step)), radius};
  }
  // While a blend is running the constraints are set even if none limits a particle:
  // CompleteSimulation reads the skinned positions back out of them.
  if (anyFinite || m_BlendWeight != 1.0f)
    m_KitCloth->setMotionConstraints(motion.data());
  else if (m_KitCloth->getNbMotionConstraints() != 0)
    m_KitCloth->setMotionConstraints(nullptr);

  bool anySeparation = false;
  if (normals != nullptr) {
    const AABB& box = mesh->GetLocalAABB();
    const float e = Magnitude(box.m_Extent);
    auto* normalBytes = static_cast<const uint8_t*>(normals);
    dynamic_array<kit3d::ClothParticleSeparationConstraint> separation(kMemTempAlloc);
    // Starts from the motion constraints because their centres are the skinned positions the
    // spheres are offset from.
    separation.assign(motion.begin(), motion.end());
    for (uint32_t i = 0; i < count; ++i) {
      const uint16_t p = m_VertexRemap[i];
      const Vector3f n = ReadVector(normalBytes + i * step);
      const ClothConstrainCoefficients& c = CoefficientsOf(p);
      // The mesh box's half diagonal caps the sphere, so a particle with a huge maxDistance still
      // gets one of sensible size.
      const float r = std::min(e, 2.0f * c.maxDistance);
      // The sphere sits behind the vertex, against its normal, and the particle has to stay
      // outside it. At scale 1, a maxDistance of 0.5 and a collisionSphereDistance of 0.1 give r =
      // 1 and d = 1.1, so the sphere's surface lies 0.1 behind the vertex: that is how far the
      // cloth can sink in.
      const float d = c.collisionSphereDistance + r;
      kit3d::ClothParticleSeparationConstraint& record = separation[p];
      record.pos = ToKit(FromKit(record.pos) - n * d);
      if (d < kUnconstrained) {
        record.radius = r * s;
        anySeparation = true;
      } else {
        record.radius = r;
      }
    }
    if (anySeparation) m_KitCloth->setSeparationConstraints(separation.data());
  }
  // Covers a missing normal buffer as well: constraints left from an earlier frame would hold the
  // particles to an old pose.
  if (!anySeparation && m_KitCloth->getNbSeparationConstraints() != 0) m_KitCloth->setSeparationConstraints(nullptr);

  // The buffer still belongs to the caller and must stay valid until CompleteSimulation has
  // written into it.
  m_SkinnedVertices = bytes;
  m_SkinnedNormals = static_cast<const uint8_t*>(normals);
  m_SkinnedStride = stride;
  // The colliders and the root may have moved since the last frame, so the spheres are recomputed;
  // the capsules keep their indices.
  UpdateColliderSpheres();
  if (!m_CollisionSpheres.empty())
    m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), static_cast<uint32_t>(m_CollisionSpheres.size()));
}

void Cloth::CompleteSimulation() {
  if (m_SkinnedVertices == nullptr || m_KitCloth == nullptr || !GetEnabled()) return;
  kit3d::ClothParticle* particles = m_KitCloth->lockParticleData();
  if (particles == nullptr) return;
  const float w = m_BlendWeight;
  dynamic_array<kit3d::ClothParticleMotionConstraint> motion(kMemTempAlloc);
  // The skinned side of the blend comes from the motion constraints, so without them the simulated
  // positions are used alone.
  const bool blend = w != 1.0f && m_KitCloth->getNbMotionConstraints() != 0;
  if (blend) {
    motion.resize_uninitialized(m_ParticleCount);
    m_KitCloth->getMotionConstraints(motion.data());
  }
  const size_t step = static_cast<size_t>(m_SkinnedStride);
  const uint32_t count = std::min(m_MeshVertexCount, static_cast<uint32_t>(m_VertexRemap.size()));
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t p = m_VertexRemap[i];
    Vector3f position = FromKit(particles[p].pos);
    // A weight of 0.25 takes a quarter of the simulated position and three quarters of the skinned
    // one.
    if (blend) position = position * w + FromKit(motion[p].pos) * (1.0f - w);
    // RecalculateNormals works from this array, so it gets the blended position, the same one the
    // mesh shows.
    m_ParticlePositions[p] = position;
    WriteVector(m_SkinnedVertices + i * step, position);
  }
  if (m_SkinnedNormals != nullptr) {
    // The cloth has changed shape, so the skinned normals no longer fit and are rebuilt from the
    // triangles.
    RecalculateNormals();
    // The normals lie in the same vertices as the positions.
    auto* normals = const_cast<uint8_t*>(m_SkinnedNormals);
    for (uint32_t i = 0; i < count; ++i) WriteVector(normals + i * step, m_ParticleNormals[m_VertexRemap[i]]);
  }
  m_KitCloth->unlockParticleData();
  // The renderer may move its vertices before it skins again: they are written once.
  m_SkinnedVertices = nullptr;
  m_SkinnedNormals = nullptr;
  // The bounds are taken after the step, so they follow the cloth and not the pose it was built
  // in.
  kit3d::Vec3 minimum, maximum;
  m_KitCloth->getWorldBounds(1.0f, minimum, maximum);
  m_BoundsCenter = (FromKit(minimum) + FromKit(maximum)) * 0.5f;
  m_BoundsExtents = (FromKit(maximum) - FromKit(minimum)) * 0.5f;
}
