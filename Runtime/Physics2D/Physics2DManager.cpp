/*
 * Runs the 2D world in step with the engine. Each fixed step saves the old poses, advances Box2D,
 * copies awake bodies back to their Transforms and then lets scripts hear the contacts. Between
 * steps, Update shows interpolated or extrapolated poses without touching the Box2D bodies. Both
 * paths share the interpolation list, which is rebuilt from the depth lists during write-back
 * whenever a body was added or removed. The rest serves other modules: building the script
 * collision object, picking and particle casts.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// All exponent bits set: infinity or NaN.
bool IsFiniteBits(float value) { return (std::bit_cast<uint32_t>(value) & 0x7F800000u) != 0x7F800000u; }

// Takes radians and uses the half angle: a quarter turn (about 1.5708) gives z and w of about
// 0.7071 each.
Quaternionf RotationAboutZ(float angle) { return Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)); }

void SetTransformChangedEnabled(int classID, bool enabled) {
  if (MessageHandlerTable* table = GetMessageHandlerTable())
    table->SetMessageEnabled(classID, Messages::kOnTransformChanged.messageIndex, enabled);
}

}  // namespace

// The collider classes are gathered once, here. If Collider2D is not registered yet the list stays
// empty, and SetTransformSync then changes nothing but its flag.
Physics2DManager::Physics2DManager() : m_ColliderClasses(kMemPhysics) {
  if (FindClassRecord(kClassIDCollider2D) != nullptr)
    FindAllDerivedClasses(kClassIDCollider2D, m_ColliderClasses, true);
}

// The list nodes live inside the bodies, so they are unlinked before the list heads go away with
// the manager.
Physics2DManager::~Physics2DManager() {
  m_InterpolationList.clear();
  for (IntrusiveList<Rigidbody2D>& list : m_DepthLists) list.clear();
}

// The downcast holds because the module's start-up puts a Physics2DManager in the slot; a null
// slot gives null.
Physics2DManager* GetPhysics2DManager() { return static_cast<Physics2DManager*>(GetIPhysics2D()); }

// Files a body under its Transform depth so that write-back can visit parents first. An unattached
// body, or one without a Transform, goes to list 0, and depth 70 ends up in list 63. The node is
// unlinked before it is pushed, so calling this again moves the body rather than linking it twice.
void Physics2DManager::AddRigidbodyByDepth(Rigidbody2D& body) {
  int depth = 0;
  if (body.IsAttached())
    if (Transform* transform = body.GetGameObject().GetTransform()) depth = transform->GetDepth();
  depth = std::min(depth, kDepthListCount - 1);
  body.GetDepthNode().RemoveFromList();
  m_DepthLists[depth].push_back(body.GetDepthNode());
  m_InterpolationListDirty = true;
}

// Unlinks the body from both lists at once, so neither the next step nor the next Update can reach
// it through them.
void Physics2DManager::RemoveRigidbody(Rigidbody2D& body) {
  body.GetDepthNode().RemoveFromList();
  body.GetInterpolationNode().RemoveFromList();
  m_InterpolationListDirty = true;
}

void Physics2DManager::SetTransformSync(bool enabled) {
  for (int32_t classID : m_ColliderClasses) SetTransformChangedEnabled(classID, enabled);
  m_TransformSync = enabled;
}

bool Physics2DManager::IsIgnoredPair(Collider2D* a, Collider2D* b) {
  // Null and identical colliders are answered before a key is made from the pair.
  if (a == nullptr || b == nullptr || a == b) return false;
  return m_IgnoredPairs.Find(MakeColliderPairKey(a, b)) != nullptr;
}

void Physics2DManager::FixedUpdate() {
  Physics2DWorld* holder = GetPhysics2DWorld();
  if (holder == nullptr || holder->GetWorld() == nullptr) return;
  b2World& world = *holder->GetWorld();
  const TimeManager* time = GetTimeManagerPtr();
  const float dt = time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;

  // Must run before the step: m_LastPose still holds the result of the step before, and WriteBack
  // overwrites it below. Afterwards the two poses bracket one fixed step, which is the span Update
  // blends over.
  for (Rigidbody2D* body : m_InterpolationList) {
    if (body->GetBody() == nullptr || !body->GetBody()->IsEnabled()) continue;
    if (body->m_Interpolate != Rigidbody2D::kInterpolateNone) {
      body->m_PreviousPose = body->m_LastPose;
      body->m_PreviousPoseValid = true;
    } else {
      // Update skips a body whose previous pose is not valid, so a stale pose is never blended in.
      body->m_PreviousPoseValid = false;
    }
  }

  const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  // Without a settings object the step falls back to 8 velocity and 3 position iterations.
  world.Step(dt, settings != nullptr ? settings->m_VelocityIterations : 8,
             settings != nullptr ? settings->m_PositionIterations : 3);

  // Write-back moves Transforms to where the bodies already are, so the collider classes' change
  // messages stay off until it is done.
  SetTransformSync(false);
  const bool rebuild = m_InterpolationListDirty;
  if (rebuild) m_InterpolationList.clear();
  // Shallow lists come first because moving a parent Transform carries its children along. A child
  // written later gets its own world pose; written earlier, it would be shifted again by its
  // parent.
  for (IntrusiveList<Rigidbody2D>& list : m_DepthLists)
    for (Rigidbody2D* body : list) WriteBack(*body, rebuild);
  m_InterpolationListDirty = false;
  SetTransformSync(true);

  // Scripts hear the step's contacts now; they may not destroy objects immediately meanwhile.
  if (CollisionListener2D* listener = holder->GetListener()) {
    // The earlier value is put back rather than false, so a ban that was already in force survives
    // the report.
    const bool forbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(true);
    listener->ReportContacts();
    SetImmediateDestroyForbidden(forbidden);
  }
}

// Copies one body's pose to its Transform after the step. Disabled bodies are left out entirely;
// sleeping ones can still join the interpolation list but keep their Transform as it is.
void Physics2DManager::WriteBack(Rigidbody2D& rigidbody, bool rebuildInterpolation) {
  b2Body* body = rigidbody.GetBody();
  if (body == nullptr || !body->IsEnabled()) return;
  rigidbody.RestorePendingAngularVelocity();
  // Done before the sleep test: the dirty flag is cleared after this pass, so a sleeping body left
  // out now would be missing from the list when it wakes.
  if (rebuildInterpolation && rigidbody.m_Interpolate != Rigidbody2D::kInterpolateNone)
    m_InterpolationList.push_back(rigidbody.GetInterpolationNode());
  if (!body->IsAwake()) return;
  // Tested before the pose is read below, so that an infinity or NaN coming out of the step leads
  // to ResetBody first.
  if (!IsFiniteBits(body->GetPosition().x) || !IsFiniteBits(body->GetPosition().y) || !IsFiniteBits(body->GetAngle()))
    rigidbody.ResetBody();
  if (!rigidbody.IsAttached()) return;
  Transform* transform = rigidbody.GetGameObject().GetTransform();
  if (transform == nullptr) return;

  // Reading the current pose first keeps z, which the 2D body knows nothing about.
  Vector3f position;
  Quaternionf current;
  transform->GetPositionAndRotation(position, current);
  position.x = body->GetPosition().x;
  position.y = body->GetPosition().y;
  // Only the rotation about z follows the body: a tilt about x and y stays as it was.
  const float shownAngle = ZAngleOfRotation(current);
  // A quaternion and its negative are the same rotation, so this only settles the sign. The turn
  // is then the difference alone: with the body at 1.0 rad and the Transform showing 0.8, a turn
  // of 0.2 about z is applied on top of the current rotation.
  if (current.w < 0.0f) current = -current;
  const Quaternionf rotation = RotationAboutZ(body->GetAngle() - shownAngle) * current;

  // The flag brackets the Transform write and marks it as the module's own. After a step the shown
  // and last poses are equal; Update changes only the shown one, so m_LastPose remains the
  // simulated pose.
  rigidbody.m_PoseWrite = true;
  transform->SetPositionAndRotation(position, rotation);
  rigidbody.m_ShownPose = {position, rotation};
  rigidbody.m_LastPose = rigidbody.m_ShownPose;
  rigidbody.m_PoseWrite = false;
}

// Places interpolating and extrapolating bodies for the frame being drawn. The early returns come
// before the messages are switched off, so each switch-off is matched by the switch-on at the end.
void Physics2DManager::Update() {
  if (m_InterpolationList.empty()) return;
  const TimeManager* time = GetTimeManagerPtr();
  if (time == nullptr) return;
  SetTransformSync(false);
  SetTransformChangedEnabled(kClassIDRigidbody2D, false);

  // The absolute times are subtracted in double: in single precision their difference loses all of its
  // digits once the clock has run for a while.
  const float elapsed = static_cast<float>(time->GetDynamicTime().curFrameTime - time->GetFixedTime().curFrameTime);
  // The share of a fixed step that has passed since the last one. With a step of 0.02, fixed time
  // 1.00 and frame time 1.005, elapsed is 0.005 and t is 0.25.
  const float t = elapsed / time->GetFixedDeltaTime();

  for (Rigidbody2D* rigidbody : m_InterpolationList) {
    b2Body* body = rigidbody->GetBody();
    // The list is refreshed only in a step, so the mode, the enabled state and the attachment are
    // tested again for each frame.
    if (body == nullptr || !body->IsEnabled() || rigidbody->m_Interpolate == Rigidbody2D::kInterpolateNone ||
        !rigidbody->m_PreviousPoseValid || !body->IsAwake() || !rigidbody->IsAttached())
      continue;
    Transform* transform = rigidbody->GetGameObject().GetTransform();
    if (transform == nullptr) continue;
    const Pose2D& last = rigidbody->m_LastPose;
    const Pose2D& previous = rigidbody->m_PreviousPose;
    // z comes from the Transform as it is now, so a depth set since the last step is kept.
    Vector3f position(0.0f, 0.0f, transform->GetPosition().z);
    Quaternionf rotation;
    if (rigidbody->m_Interpolate == Rigidbody2D::kInterpolate) {
      // Clamped so that the pose stays between the two steps. At f = 0.25 the body is shown a
      // quarter of the way from the previous pose to the last, which means it trails the
      // simulation.
      const float f = t < 0.0f ? 0.0f : std::min(t, 1.0f);
      position.x = f * last.position.x + (1.0f - f) * previous.position.x;
      position.y = f * last.position.y + (1.0f - f) * previous.position.y;
      rotation = QuaternionSlerp(previous.rotation, last.rotation, f);
    } else {
      // Extrapolation runs on from the last pose: at velocity 3 and elapsed 0.005, x moves by
      // 0.015. Only the position is carried forward; the rotation stays that of the last step.
      const Vector2f velocity = rigidbody->GetVelocity();
      position.x = last.position.x + velocity.x * elapsed;
      position.y = last.position.y + velocity.y * elapsed;
      rotation = last.rotation;
    }
    rigidbody->m_PoseWrite = true;
    transform->SetPositionAndRotation(position, rotation);
    rigidbody->m_ShownPose = {position, rotation};
    rigidbody->m_PoseWrite = false;
  }

  SetTransformChangedEnabled(kClassIDRigidbody2D, true);
  SetTransformSync(true);
}

// Builds the managed collision object from a record. The offsets are negative for fields that were
// not found, and the fields are written through raw addresses, so all of them are checked before
// anything is allocated.
ScriptingObject* Physics2DManager::CreateScriptCollision2D(const CollisionPair2D& record) {
  const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
  if (classes.collision2D == nullptr || classes.contactPoint2D == nullptr || classes.rigidbodyOffset < 0 ||
      classes.colliderOffset < 0 || classes.contactsOffset < 0 || classes.relativeVelocityOffset < 0 ||
      classes.enabledOffset < 0)
    return nullptr;
  // Delivered to A's side, the record describes B: its rigid body and collider, and the velocity and
  // normal as B sees them.
  const bool other = record.otherSide;
  Rigidbody2D* rigidbody = other ? record.rigidbodyB : record.rigidbodyA;
  Collider2D* collider = other ? record.colliderB : record.colliderA;
  Collider2D* otherCollider = other ? record.colliderA : record.colliderB;
  const float sign = other ? -1.0f : 1.0f;
  const ScriptingObjectPtr colliderWrapper = GetScriptingWrapperForObject(collider);
  const ScriptingObjectPtr otherWrapper = GetScriptingWrapperForObject(otherCollider);
  // The clamp bounds the index into manifold.points, which has room for b2_maxManifoldPoints
  // entries.
  const int32_t count = std::clamp(record.pointCount, 0, static_cast<int32_t>(b2_maxManifoldPoints));
  ScriptingArrayPtr contacts = ScriptingArrayNew(classes.contactPoint2D, sizeof(ScriptingContactPoint2D), count);
  for (int32_t i = 0; i < count; ++i) {
    auto* contact = static_cast<ScriptingContactPoint2D*>(ScriptingArrayElementAddress(contacts, i, sizeof(ScriptingContactPoint2D)));
    *contact = {{record.manifold.points[i].x, record.manifold.points[i].y},
                {sign * record.manifold.normal.x, sign * record.manifold.normal.y},
                colliderWrapper,
                otherWrapper};
  }
  ScriptingObjectPtr collision = ScriptingObjectNew(classes.collision2D);
  if (collision == nullptr) return nullptr;
  // The fields are reached by byte offset from the object's start, using the offsets looked up by
  // field name.
  char* base = reinterpret_cast<char*>(collision);
  *reinterpret_cast<ScriptingObjectPtr*>(base + classes.rigidbodyOffset) = GetScriptingWrapperForObject(rigidbody);
  *reinterpret_cast<ScriptingObjectPtr*>(base + classes.colliderOffset) = colliderWrapper;
  *reinterpret_cast<ScriptingArrayPtr*>(base + classes.contactsOffset) = contacts;
  *reinterpret_cast<Vector2f*>(base + classes.relativeVelocityOffset) = record.relativeVelocity * sign;
  *reinterpret_cast<bool*>(base + classes.enabledOffset) = record.enabled;
  return reinterpret_cast<ScriptingObject*>(collision);
}

bool Physics2DManager::Raycast(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) {
  // With room for one hit the query's count is 0 or 1, so comparing with 1 yields the success
  // flag.
  return PhysicsQuery2D::GetRayIntersectionFirst(ray, layerMask, &hit, 1, distance) == 1;
}

// Gives the rigid body's game object, or the collider's own when no body is attached; a hit
// without a collider gives null.
GameObject* Physics2DManager::GetHitRigidbodyObject(const RaycastHit2D& hit) {
  if (hit.collider == nullptr) return nullptr;
  if (Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(false)) return rigidbody->GetGameObjectPtr();
  return hit.collider->GetGameObjectPtr();
}

int32_t Physics2DManager::CastParticleRays(const ParticleRaySegment2D* segments, int32_t segmentCount,
                                           ParticleRayHit2D* hits, int32_t hitCapacity, int32_t layerMask, int32_t limit) {
  // One hit at most per segment, and never past the caller's array: a limit at or above its room would
  // otherwise write one hit beyond it.
  const int32_t room = std::min(limit, hitCapacity);
  // Counts hits, not segments, so the output has no gaps: if segments 0 and 2 of three hit, they
  // fill hits[0] and hits[1], and segmentIndex tells the caller which is which. A room of zero or
  // less returns 0 at once.
  int32_t written = 0;
  for (int32_t i = 0; i < segmentCount && written < room; ++i) {
    const ParticleRaySegment2D& segment = segments[i];
    // The cast is flat: z is dropped here, and the hit position later takes the segment end's z.
    const Vector2f start(segment.start.x, segment.start.y);
    const Vector2f path = Vector2f(segment.end.x, segment.end.y) - start;
    RaycastHit2D hit;
    if (PhysicsQuery2D::CircleCast(start, path, layerMask, &hit, 1, segment.radius, Magnitude(path), -INFINITY,
                                   INFINITY) == 0)
      continue;
    ParticleRayHit2D& out = hits[written++];
    out.segmentIndex = segment.index;
    // The position is moved 0.01 along the normal, off the surface: centroid (2, 3) with normal
    // (0, 1) gives (2, 3.01).
    out.position = Vector3f(hit.centroid.x + 0.01f * hit.normal.x, hit.centroid.y + 0.01f * hit.normal.y, segment.end.z);
    out.normal = Vector3f(hit.normal.x, hit.normal.y, 0.0f);
    out.colliderInstanceID = hit.collider->GetInstanceID();
    Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(false);
    // Without a rigid body the collider's ID stands in, so the field is filled for every hit.
    out.bodyInstanceID = rigidbody != nullptr ? rigidbody->GetInstanceID() : out.colliderInstanceID;
  }
  return written;
}
