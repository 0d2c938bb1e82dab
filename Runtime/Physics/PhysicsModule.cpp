/*
 * Puts the 3D physics behind the IPhysics slot: an object whose methods forward to bodies,
 * colliders, cloth and the physics kit, so that callers need only the interface. The start-up
 * callback builds that object in labelled memory and fills the player loop's physics hooks; the
 * clean-up callback empties the hooks first, then destroys the object and clears the slot. Contact
 * records are turned into managed Collision objects here too, with field offsets taken from the
 * scripting class table. Kit objects cross the interface as void pointers and are cast back
 * without a check.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Platform/Physics3D/KitMeshes.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

// Zero stands for no object, so a contact point can be filled in even when one side has no
// collider.
int32_t InstanceIDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }

class PhysicsModule final : public IPhysics {
 public:
  void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override {
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
  }
  void GetRigidbodyState(Rigidbody& body, RigidbodyState& outState) override {
    outState.position = body.GetPosition();
    outState.rotation = body.GetRotation();
    outState.velocity = body.GetVelocity();
    outState.angularVelocity = body.GetAngularVelocity();
  }
  Vector3f GetRigidbodyVelocity(Rigidbody& body) override { return body.GetVelocity(); }
  // Without a physics manager gravity reads as zero, so a caller can add it without testing for
  // one.
  Vector3f GetGravity() override {
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
  }
  void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) override { collider.SetHeight(height); }
  ScriptingObject* CreateScriptCollision(const PhysicsContactRecord& record) override;
  int32_t GetColliderMaterialID(Collider& collider) override { return collider.GetMaterial().GetInstanceID(); }
  // The collider already holds its shared mesh as an instance ID, so no mesh object is looked up
  // here.
  int32_t GetMeshColliderMeshID(MeshCollider& collider) override { return collider.GetSharedMesh(); }
  void* CreateMeshCollisionData(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags) override {
    // The leading :: picks the free function; without it the name would resolve to this method and
    // the call would recurse endlessly.
    return ::CreateMeshCollisionData(mesh, convex, matrix, transformFlags);
  }
  void BakeCollisionMesh(Mesh& mesh, bool convex, int32_t targetPlatform, dynamic_array<uint8_t>& outBytes) override {
    ::BakeCollisionMesh(mesh, convex, targetPlatform, outBytes);
  }
  // The renderer's skinned vertices, then their normals and tangents (each null when the mesh has none),
  // one stride apart.
  void UpdateClothFromSkin(Cloth& cloth, void* skinnedBuffer, const void* normals, const void* tangents,
                           int32_t vertexStride, bool complete) override {
    cloth.SetUpSkinnedBuffers(skinnedBuffer, normals, tangents, vertexStride);
    // With complete false the call ends once the cloth has its new buffers, and the simulation is
    // left to be completed elsewhere.
    if (complete) cloth.CompleteSimulation();
  }
  // The kit objects this module hands out are its meshes and height fields, which share one release.
  void ReleasePhysicsObject(void* kitObject) override { Release(kitObject); }
  // description: a kit3d::HeightFieldDesc.
  void* CreateHeightField(const void* description) override {
    kit3d::Physics* sdk = GetPhysicsSDK();
    // Both pointers are dereferenced below, so a missing SDK or a missing description gives null
    // instead of a height field.
    if (sdk == nullptr || description == nullptr) return nullptr;
    return kit3d::CreateHeightField(*sdk, *static_cast<const kit3d::HeightFieldDesc*>(description));
  }
  void ReleaseTriangleMesh(void* triangleMesh) override { Release(triangleMesh); }
  void ReleaseConvexMesh(void* convexMesh) override { Release(convexMesh); }
  void* CreateMeshFromCookedData(bool convex, const void* bytes, size_t byteCount) override {
    // The function behind this takes a 32-bit length. Without the test, a size of 4294967296 + 100
    // bytes would be cut to 100 by the cast and the mesh read from a fraction of its data.
    if (byteCount > UINT32_MAX) return nullptr;
    return ::CreateMeshFromCookedData(convex, bytes, static_cast<uint32_t>(byteCount));
  }
  void FreeMemory(void* memory) override {
    // The block goes back under kMemDefault, so it must have been allocated under that label.
    if (memory != nullptr) FreeWithLabel(memory, kMemDefault);
  }

 private:
  // Null is ignored. A void pointer carries no type, so a pointer to anything but a MeshObject
  // would be misread here.
  static void Release(void* kitObject) {
    if (kitObject != nullptr) static_cast<kit3d::MeshObject*>(kitObject)->release();
  }
};

// Builds the managed Collision as one receiver of the contact sees it. Both sides share one record
// and just receiverSide differs between the two sends, so the result holds for the side set at the
// time of the call. When pointCount is not zero, record.points must already be set, which
// ProcessContacts does before it sends.
ScriptingObject* PhysicsModule::CreateScriptCollision(const PhysicsContactRecord& record) {
  const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
  // An offset of -1 means that the field or its class was not found. Writing through it would land
  // one byte before the object, so the whole value is given up instead of being filled in part.
  if (classes.collision == nullptr || classes.contactPoint == nullptr || classes.impulseOffset < 0 ||
      classes.relativeVelocityOffset < 0 || classes.rigidbodyOffset < 0 || classes.colliderOffset < 0 ||
      classes.contactsOffset < 0)
    return nullptr;
  // The value describes the other side: side A receives B's body and collider and the velocity B has
  // against A; side B the reverse, with every normal turned to face it.
  const bool sideB = record.receiverSide != 0;
  Rigidbody* otherBody = sideB ? record.rigidbodyA : record.rigidbodyB;
  Collider* otherCollider = sideB ? record.colliderA : record.colliderB;
  // Take a recorded normal of (0, 1, 0) and a recorded velocity, A minus B, of (3, 0, 0). Side A
  // gets the normal unchanged and the velocity (-3, 0, 0); side B gets (0, -1, 0) and (3, 0, 0).
  const float sign = sideB ? -1.0f : 1.0f;
  const int32_t count = static_cast<int32_t>(record.pointCount);
  // With a count of zero the loop does not run, so record.points, which is null in that case, is
  // not touched.
  ScriptingArrayPtr contacts = ScriptingArrayNew(classes.contactPoint, sizeof(ScriptingContactPoint), count);
  for (int32_t i = 0; i < count; ++i) {
    const PhysicsContactPoint& point = record.points[i];
    auto* contact =
        static_cast<ScriptingContactPoint*>(ScriptingArrayElementAddress(contacts, i, sizeof(ScriptingContactPoint)));
    const Collider* own = sideB ? point.colliderB : point.colliderA;
    const Collider* other = sideB ? point.colliderA : point.colliderB;
    *contact = {point.point, point.normal * sign, InstanceIDOf(own), InstanceIDOf(other)};
  }
  ScriptingObjectPtr collision = ScriptingObjectNew(classes.collision);
  if (collision == nullptr) return nullptr;
  // The fields are written straight at their byte offsets, so each type named here must match the
  // managed field's type. The impulse is written without the sign and is the same for both sides.
  char* base = reinterpret_cast<char*>(collision);
  *reinterpret_cast<Vector3f*>(base + classes.impulseOffset) = record.totalImpulse;
  *reinterpret_cast<Vector3f*>(base + classes.relativeVelocityOffset) = record.relativeVelocity * -sign;
  *reinterpret_cast<ScriptingObjectPtr*>(base + classes.rigidbodyOffset) = GetScriptingWrapperForObject(otherBody);
  *reinterpret_cast<ScriptingObjectPtr*>(base + classes.colliderOffset) = GetScriptingWrapperForObject(otherCollider);
  *reinterpret_cast<ScriptingArrayPtr*>(base + classes.contactsOffset) = contacts;
  return reinterpret_cast<ScriptingObject*>(collision);
}

}  // namespace

void RegisterPhysicsModule() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.startup.Register(&InitializePhysicsModule);
  registry.cleanup.Register(&CleanupPhysicsModule);
}

void* InitializePhysicsModule(void* context) {
  // Allocation and construction are separate steps so that the block carries the kMemPhysics
  // label. The clean-up has to mirror this with an explicit destructor call and a free under the
  // same label.
  void* memory = AllocateWithLabel(sizeof(PhysicsModule), 16, kMemPhysics, 0, __FILE__, __LINE__);
  SetIPhysics(new (memory) PhysicsModule());
  // The manager's steps, each with the manager of its slot once the classes have made it.
  PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
  loop.physicsFirstFixedStep = &PhysicsFirstFixedStepHook;
  loop.physicsFixedUpdate = &PhysicsFixedUpdateHook;
  loop.physicsAfterFixedLoop = &PhysicsAfterFixedLoopHook;
  loop.physicsZeroTimeScale = &PhysicsZeroTimeScaleHook;
  loop.physicsLateFrame = &PhysicsLateFrameHook;
  return context;
}

void* CleanupPhysicsModule(void* context) {
  // The hooks go first, so the player loop holds no physics function by the time the module is
  // destroyed.
  PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
  loop.physicsFirstFixedStep = nullptr;
  loop.physicsFixedUpdate = nullptr;
  loop.physicsAfterFixedLoop = nullptr;
  loop.physicsZeroTimeScale = nullptr;
  loop.physicsLateFrame = nullptr;
  if (IPhysics* module = GetIPhysics()) {
    // The cast is right only while the slot holds the object that the start-up put there.
    static_cast<PhysicsModule*>(module)->~PhysicsModule();
    FreeWithLabel(module, kMemPhysics);
  }
  // With the slot empty, later lookups get null instead of freed memory, and a second clean-up
  // skips the block above.
  SetIPhysics(nullptr);
  return context;
}
