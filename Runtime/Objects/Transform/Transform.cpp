#include "Runtime/Objects/Transform/Transform.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

namespace {

SceneHooks gSceneHooks = {};

constexpr float kQuaternionEpsilon = 1e-5f;
constexpr float kInverseScaleEpsilon = 1e-5f;
constexpr float kScaleBitsEpsilon = 1e-4f;
constexpr float kDeferredSqrEpsilon = 1e-10f;
// The float one step above the float nearest pi/180, and one step below the float nearest 180/pi.
constexpr float kDegreesToRadians = 0.017453294f;
constexpr float kRadiansToDegrees = 57.295776f;
constexpr float kTwoPi = 6.2831855f;

Quaternionf NormalizeSafe(const Quaternionf& q) {
  const float length = Magnitude(q);
  return length < kQuaternionEpsilon ? Quaternionf::identity() : q / length;
}

float SqrDistance(const Vector3f& a, const Vector3f& b) {
  const Vector3f d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b) {
  Matrix3x3f out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
  return out;
}

float InverseScale(float s) { return std::fabs(s) > kInverseScaleEpsilon ? 1.0f / s : 0.0f; }

bool IsFiniteBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return (bits & 0x7F800000u) != 0x7F800000u;
}

void SendToGameObject(Transform& transform, const MessageIdentifier& message) {
  if (GameObject* gameObject = transform.GetGameObjectPtr()) {
    MessageData empty;
    gameObject->SendMessageAny(message, empty);
  }
}

// The parity of the mirrored bit over the transform and its ancestors replaces the ORed one; uniform
// never stands beside non-uniform.
uint8_t CombineScaleBits(uint32_t bits, const Transform* transform) {
  if (bits & kOddNegativeScaleTransform) {
    uint32_t parity = 0;
    for (const Transform* t = transform; t != nullptr; t = t->GetParent()) parity ^= t->GetLocalScaleBits() & kOddNegativeScaleTransform;
    bits = (bits & ~uint32_t{kOddNegativeScaleTransform}) | parity;
  }
  if (bits & kNonUniformScaleTransform) bits &= ~uint32_t{kUniformScaleTransform};
  return static_cast<uint8_t>(bits);
}

int gPathSearchDepth = 0;
constexpr int kMaxPathSearchDepth = 2000;

struct PathDepthGuard {
  PathDepthGuard() { ++gPathSearchDepth; }
  ~PathDepthGuard() { --gPathSearchDepth; }
};

std::string_view FirstComponent(std::string_view path) { return path.substr(0, path.find('/')); }

Transform* FindDescendant(Transform& from, std::string_view path, bool activeOnly);

Transform* FindFromRoots(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  if (rooted) path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const std::string_view first = FirstComponent(path);
  for (GameObjectList* list : {&GetActiveTaggedGameObjects(), &GetActiveUntaggedGameObjects()}) {
    for (GameObject* gameObject : *list) {
      if (std::string_view(gameObject->GetName()) != first) continue;
      Transform* transform = gameObject->GetTransform();
      if (transform == nullptr || (rooted && transform->GetParent() != nullptr)) continue;
      if (first.size() == path.size()) return transform;
      if (Transform* found = FindDescendant(*transform, path.substr(first.size() + 1), true)) return found;
    }
  }
  return nullptr;
}

Transform* FindDescendant(Transform& from, std::string_view path, bool activeOnly) {
  PathDepthGuard guard;
  if (gPathSearchDepth > kMaxPathSearchDepth) return nullptr;
  if (path.empty()) return &from;
  if (path == "..") return from.GetParent();
  if (path.starts_with("../")) return from.GetParent() != nullptr ? FindDescendant(*from.GetParent(), path.substr(3), false) : nullptr;
  if (path.front() == '/') return FindFromRoots(path);
  const std::string_view first = FirstComponent(path);
  for (int i = 0; i < from.GetChildCount(); ++i) {
    Transform& child = from.GetChild(i);
    if (activeOnly && (child.GetGameObjectPtr() == nullptr || !child.GetGameObject().IsActive())) continue;
    if (std::string_view(child.GetName()) != first) continue;
    if (first.size() == path.size()) return &child;
    if (Transform* found = FindDescendant(child, path.substr(first.size() + 1), false)) return found;
  }
  return nullptr;
}

}  // namespace

void SetSceneHooks(const SceneHooks& hooks) { gSceneHooks = hooks; }
const SceneHooks& GetSceneHooks() { return gSceneHooks; }

Transform::Transform(MemLabel label, CreationMode mode)
    : Component(label, mode),
      m_LocalRotation(Quaternionf::identity()),
      m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(1.0f, 1.0f, 1.0f),
      m_SendsChangeMessage(0),
      m_CachedLocalToWorld(Matrix4x4f::identity),
      m_CachedWorldScaleBits(0),
      m_HasCachedMatrix(false),
      m_PendingChanges(kChangedPosition | kChangedRotation | kChangedScale),
      m_ScaleBits(0),
      m_Children(label),
      m_Father(nullptr),
      m_SceneRootLink(this),
      m_Scene(nullptr) {}

Transform::~Transform() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Transform)

// Life cycle

void Transform::Reset() {
  Super::Reset();
  m_LocalRotation = Quaternionf::identity();
  m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
  m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
  UpdateScaleBits();
  m_HasCachedMatrix = false;
  if (GetGameObjectPtr() != nullptr) NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale);
}

void Transform::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if (mode == 0) {
    InvalidateCachesRecursive();
    UpdateScaleBits();
    NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale | kChangedInternally);
  }
  if (!m_SceneRootLink.IsInList()) {
    Scene* scene = gSceneHooks.getLastLoadedScene != nullptr ? gSceneHooks.getLastLoadedScene() : nullptr;
    if (scene == nullptr && gSceneHooks.getActiveScene != nullptr) scene = gSceneHooks.getActiveScene();
    if (m_Father == nullptr && scene != nullptr && !IsPersistent()) JoinSceneRoots(scene);
  }
}

void Transform::ReleaseBeforeDestroy() {
  Super::ReleaseBeforeDestroy();
  if (m_Father == nullptr) m_SceneRootLink.RemoveFromList();
}

void Transform::JoinSceneRoots(Scene* scene) {
  TransformList* roots = gSceneHooks.getRootTransforms != nullptr ? gSceneHooks.getRootTransforms(scene) : nullptr;
  if (roots == nullptr) return;
  m_SceneRootLink.RemoveFromList();
  roots->push_back(m_SceneRootLink);
  m_Scene = scene;
}

uint32_t Transform::GetSupportedMessages() {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr && gameObject->WillHandleMessage(Messages::kOnTransformChanged) ? 8u : 0u;
}

void Transform::SupportedMessagesDidChange(uint32_t mask) { m_SendsChangeMessage = static_cast<uint8_t>(mask & 8u); }

// Local pose

void Transform::UpdateScaleBits() {
  const Vector3f& s = m_LocalScale;
  // Written so that a NaN difference counts as different.
  if (!(std::fabs(s.x - s.y) <= kScaleBitsEpsilon) || !(std::fabs(s.y - s.z) <= kScaleBitsEpsilon)) {
    m_ScaleBits = kNonUniformScaleTransform | (s.x * s.y * s.z < 0.0f ? kOddNegativeScaleTransform : 0);
  } else if (std::fabs(s.x - 1.0f) <= kScaleBitsEpsilon) {
    m_ScaleBits = kNoScaleTransform;
  } else if (s.x < 0.0f) {
    m_ScaleBits = kNonUniformScaleTransform | kOddNegativeScaleTransform;
  } else {
    m_ScaleBits = kUniformScaleTransform;
  }
}

void Transform::SetLocalPosition(const Vector3f& position) {
  if (position == m_LocalPosition) return;
  m_LocalPosition = position;
  NotifyChanged(kChangedPosition);
}

void Transform::StoreLocalRotation(const Quaternionf& rotation) {
  if (rotation == m_LocalRotation) return;
  m_LocalRotation = rotation;
  NotifyChanged(kChangedRotation);
}

void Transform::SetLocalRotation(const Quaternionf& rotation) { StoreLocalRotation(NormalizeSafe(rotation)); }

void Transform::SetLocalScale(const Vector3f& scale) {
  if (scale == m_LocalScale) return;
  m_LocalScale = scale;
  UpdateScaleBits();
  NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale);
}

void Transform::SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale) {
  const Quaternionf normalized = NormalizeSafe(rotation);
  if (normalized == m_LocalRotation && position == m_LocalPosition && scale == m_LocalScale) return;
  m_LocalRotation = normalized;
  m_LocalPosition = position;
  if (scale == m_LocalScale) {
    UpdateScaleBits();
    NotifyChanged(kChangedPosition | kChangedRotation);
  } else {
    m_LocalScale = scale;
    UpdateScaleBits();
    NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale);
  }
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, RotationOrder order) {
  SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians, order));
}

Vector3f Transform::GetLocalEulerAngles(RotationOrder order) const {
  Vector3f angles = QuaternionToEuler(NormalizeSafe(m_LocalRotation), order);
  for (int i = 0; i < 3; ++i) {
    if (angles[i] < -1e-4f)
      angles[i] += kTwoPi;
    else if (angles[i] > 6.2830853f)
      angles[i] -= kTwoPi;
    angles[i] *= kRadiansToDegrees;
  }
  return angles;
}

void Transform::CopyLocalPoseFrom(const Transform& other) {
  m_LocalRotation = other.m_LocalRotation;
  m_LocalPosition = other.m_LocalPosition;
  m_LocalScale = other.m_LocalScale;
  m_ScaleBits = other.m_ScaleBits;
}

// World space

Vector3f Transform::GetPosition() const {
  Vector3f v = m_LocalPosition;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father)
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
  return v;
}

Vector3f Transform::TransformPoint(const Vector3f& point) const {
  Vector3f v = point;
  for (const Transform* p = this; p != nullptr; p = p->m_Father)
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
  return v;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const {
  Vector3f v = m_Father != nullptr ? m_Father->InverseTransformPoint(point) : point;
  v = RotateVectorByQuat(Conjugate(m_LocalRotation), v - m_LocalPosition);
  if (m_ScaleBits != 0) v = Vector3f(v.x * InverseScale(m_LocalScale.x), v.y * InverseScale(m_LocalScale.y), v.z * InverseScale(m_LocalScale.z));
  return v;
}

Quaternionf Transform::GetRotation() const {
  Quaternionf q = m_LocalRotation;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) q = p->m_LocalRotation * q;
  return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const {
  Vector3f v = m_LocalPosition;
  Quaternionf q = m_LocalRotation;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) {
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
    q = p->m_LocalRotation * q;
  }
  position = v;
  rotation = q;
}

TransformScaleBits Transform::GetPositionRotationAndScaleBits(Vector3f& position, Quaternionf& rotation) const {
  Vector3f v = m_LocalPosition;
  Quaternionf q = m_LocalRotation;
  uint32_t bits = m_ScaleBits;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) {
    v = p->m_LocalPosition + RotateVectorByQuat(p->m_LocalRotation, Scale(p->m_LocalScale, v));
    q = p->m_LocalRotation * q;
    bits = ((bits | p->m_ScaleBits) & (kUniformScaleTransform | kNonUniformScaleTransform)) |
           ((bits ^ p->m_ScaleBits) & kOddNegativeScaleTransform);
  }
  if (bits & kNonUniformScaleTransform) bits &= ~uint32_t{kUniformScaleTransform};
  position = v;
  rotation = q;
  return static_cast<TransformScaleBits>(bits);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const { return RotateVectorByQuat(GetRotation(), direction); }

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const {
  return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position) {
  m_LocalPosition = m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation) {
  m_LocalRotation = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation) {
  SetPositionWithoutNotification(position);
  m_LocalRotation = NormalizeSafe(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

void Transform::SetPosition(const Vector3f& position) {
  SetLocalPosition(m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation) {
  StoreLocalRotation(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
}

void Transform::SetRotationNormalized(const Quaternionf& rotation) {
  StoreLocalRotation(NormalizeSafe(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation));
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation) {
  SetPositionAndRotationWithoutNotification(position, rotation);
  NotifyChanged(kChangedPosition | kChangedRotation);
}

void Transform::MoveLocalPointTo(const Vector3f& worldPoint, const Vector3f& localPoint) {
  SetPosition(worldPoint - (TransformPoint(localPoint) - GetPosition()));
}

Matrix3x3f Transform::GetWorldRotationAndScale() const {
  Matrix3x3f rotation, scale;
  QuaternionToMatrix3x3(m_LocalRotation, rotation);
  scale.SetScale(m_LocalScale);
  const Matrix3x3f local = Multiply(rotation, scale);
  return m_Father != nullptr ? Multiply(m_Father->GetWorldRotationAndScale(), local) : local;
}

Matrix3x3f Transform::GetWorldScaleMatrix3x3() const {
  Matrix3x3f inverseRotation;
  QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
  return Multiply(inverseRotation, GetWorldRotationAndScale());
}

Vector3f Transform::GetLossyScale() const {
  const Matrix3x3f m = GetWorldScaleMatrix3x3();
  return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale) {
  m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
  Matrix3x3f inverse = GetWorldRotationAndScale();
  inverse.Invert();
  const Matrix3x3f local = Multiply(inverse, worldRotationAndScale);
  m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
  UpdateScaleBits();
}

// Matrices

TransformScaleBits Transform::GetLocalMatrix(Matrix4x4f& out) const {
  if (m_ScaleBits == 0)
    out.SetTR(m_LocalPosition, m_LocalRotation);
  else
    out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
  return static_cast<TransformScaleBits>(m_ScaleBits);
}

TransformScaleBits Transform::CalculateLocalToWorldLongChain(Transform& transform) {
  if (transform.m_HasCachedMatrix) return static_cast<TransformScaleBits>(transform.m_CachedWorldScaleBits);
  Matrix4x4f m, level;
  transform.GetLocalMatrix(m);
  uint32_t bits = transform.m_ScaleBits;
  for (const Transform* p = transform.m_Father; p != nullptr; p = p->m_Father) {
    if (p->m_HasCachedMatrix) {
      MultiplyMatrices3x4(p->m_CachedLocalToWorld, m, m);
      bits |= p->m_CachedWorldScaleBits;
      break;
    }
    p->GetLocalMatrix(level);
    MultiplyMatrices3x4(level, m, m);
    bits |= p->m_ScaleBits;
  }
  transform.m_CachedLocalToWorld = m;
  transform.m_CachedWorldScaleBits = CombineScaleBits(bits, &transform);
  transform.m_HasCachedMatrix = true;
  return static_cast<TransformScaleBits>(bits);
}

TransformScaleBits Transform::CalculateLocalToWorld(Matrix4x4f& out) {
  if (!m_HasCachedMatrix) {
    Transform* chain[kMaxStackChain];
    int count = 0;
    Transform* stop = this;
    while (stop != nullptr && !stop->m_HasCachedMatrix && count < kMaxStackChain) {
      chain[count++] = stop;
      stop = stop->m_Father;
    }
    const Transform* base = stop;
    uint32_t bits = 0;
    if (count == kMaxStackChain && stop != nullptr) bits = CalculateLocalToWorldLongChain(*stop);

    Matrix4x4f local;
    for (int i = count - 1; i >= 0; --i) {
      Transform& t = *chain[i];
      t.GetLocalMatrix(local);
      if (base != nullptr) {
        MultiplyMatrices3x4(base->m_CachedLocalToWorld, local, t.m_CachedLocalToWorld);
        bits |= t.m_ScaleBits | base->m_CachedWorldScaleBits;
      } else {
        t.m_CachedLocalToWorld = local;
        bits |= t.m_ScaleBits;
      }
      t.m_CachedWorldScaleBits = CombineScaleBits(bits, &t);
      t.m_HasCachedMatrix = true;
      base = &t;
    }
  }
  out = m_CachedLocalToWorld;
  return static_cast<TransformScaleBits>(m_CachedWorldScaleBits);
}

Matrix4x4f Transform::GetLocalToWorldMatrix() {
  Matrix4x4f m;
  CalculateLocalToWorld(m);
  return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const {
  Matrix4x4f m;
  m.SetTRInverse(m_LocalPosition, m_LocalRotation);
  if (m_ScaleBits != 0) {
    const Vector3f inverse(InverseScale(m_LocalScale.x), InverseScale(m_LocalScale.y), InverseScale(m_LocalScale.z));
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) m.Get(r, c) *= inverse[r];
  }
  if (m_Father != nullptr) {
    const Matrix4x4f parent = m_Father->GetWorldToLocalMatrix();
    MultiplyMatrices3x4(m, parent, m);
  }
  return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const {
  Vector3f position;
  Quaternionf rotation;
  GetPositionAndRotation(position, rotation);
  Matrix4x4f m;
  m.SetTR(position, rotation);
  return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const {
  Vector3f position;
  Quaternionf rotation;
  GetPositionAndRotation(position, rotation);
  Matrix4x4f m;
  m.SetTRInverse(position, rotation);
  return m;
}

Matrix4x4f Transform::GetWorldScaleMatrix4x4() {
  Matrix4x4f localToWorld;
  const TransformScaleBits bits = CalculateLocalToWorld(localToWorld);
  Matrix4x4f m;
  if ((bits & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0) return m.SetIdentity();
  m = GetWorldToLocalMatrixNoScale();
  MultiplyMatrices3x4(m, localToWorld, m);
  m[12] = m[13] = m[14] = 0.0f;
  return m;
}

// Hierarchy

Transform::TransformComList::iterator Transform::FindChild(const Transform* child) {
  for (auto it = m_Children.begin(); it != m_Children.end(); ++it)
    if (*it == child) return it;
  return m_Children.end();
}

void Transform::RemoveChild(const Transform* child) {
  auto it = FindChild(child);
  if (it != m_Children.end()) m_Children.erase(it);
}

Transform& Transform::GetRoot() {
  Transform* t = this;
  while (t->m_Father != nullptr) t = t->m_Father;
  return *t;
}

int Transform::GetDepth() const {
  int depth = 0;
  for (const Transform* p = m_Father; p != nullptr; p = p->m_Father) ++depth;
  return depth;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t != nullptr; t = t->m_Father)
    if (t == &other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (m_Father == nullptr) return 0;
  const TransformComList& siblings = m_Father->m_Children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == this) return static_cast<int>(i);
  return static_cast<int>(siblings.size());
}

bool Transform::SetParent(Transform* newParent, bool keepWorldPose) {
  if (newParent == m_Father) return true;
  GameObject* gameObject = GetGameObjectPtr();
  GameObject* newParentObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
  GameObject* oldParentObject = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
  if ((gameObject != nullptr && gameObject->IsDestroying()) || (newParentObject != nullptr && newParentObject->IsDestroying()))
    return false;
  if ((oldParentObject != nullptr && oldParentObject->IsActivating()) ||
      (newParentObject != nullptr && newParentObject->IsActivating())) {
    ORVEX_LOG_ERROR_OBJECT("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                           GetInstanceID());
    return false;
  }
  if (newParent != nullptr && newParent->IsChildOf(*this)) return false;

  BroadcastBeforeParentChanged();

  Vector3f worldPosition;
  Quaternionf worldRotation;
  Matrix3x3f worldRotationAndScale;
  if (keepWorldPose) {
    GetPositionAndRotation(worldPosition, worldRotation);
    worldRotationAndScale = GetWorldRotationAndScale();
  }

  Transform* oldParent = m_Father;
  if (oldParent != nullptr) oldParent->RemoveChild(this);
  if (newParent != nullptr) newParent->m_Children.push_back(this);
  m_Father = newParent;

  int32_t mask = kChangedPosition | kChangedRotation | kChangedScale | kChangedParent;
  if (keepWorldPose) {
    SetPositionAndRotationWithoutNotification(worldPosition, worldRotation);
    SetWorldRotationAndScale(worldRotationAndScale);
    mask = kChangedParent;
  }

  NotifyChanged(mask);
  if (oldParent != nullptr) SendToGameObject(*oldParent, Messages::kOnTransformChildrenChanged);
  if (newParent != nullptr) SendToGameObject(*newParent, Messages::kOnTransformChildrenChanged);

  if (oldParent == nullptr) {
    m_SceneRootLink.RemoveFromList();
  } else if (newParent == nullptr) {
    Scene* scene = gSceneHooks.getActiveScene != nullptr ? gSceneHooks.getActiveScene() : nullptr;
    if (m_Father == nullptr && scene != nullptr && !IsPersistent()) JoinSceneRoots(scene);
  }

  InvalidateCachesRecursive();
  return true;
}

void Transform::SetSiblingIndex(int index, bool notify) {
  if (m_Father == nullptr) return;
  TransformComList& siblings = m_Father->m_Children;
  const int count = static_cast<int>(siblings.size());
  if (index >= 0 && index < count && siblings[static_cast<size_t>(index)] == this) return;
  const int target = index >= 0 && index <= count - 1 ? index : count - 1;
  auto it = m_Father->FindChild(this);
  if (it == siblings.end()) return;
  siblings.erase(it);
  siblings.push_back(this);
  // Rotate the appended entry into place.
  for (int i = static_cast<int>(siblings.size()) - 1; i > target; --i)
    std::swap(siblings[static_cast<size_t>(i)], siblings[static_cast<size_t>(i - 1)]);
  if (notify) NotifyChanged(kChangedSiblingOrder);
}

void Transform::RemoveFromParent(bool notify) {
  if (m_Father == nullptr) return;
  const bool tell = notify && GetGameObjectPtr() != nullptr;
  if (tell) BroadcastBeforeParentChanged();
  Transform* parent = m_Father;
  parent->RemoveChild(this);
  if (tell) {
    NotifyChanged(kChangedParent);
    SendToGameObject(*parent, Messages::kOnTransformChildrenChanged);
  }
}

Transform* Transform::FindDescendantByPath(const char* path, bool activeOnly) {
  return FindDescendant(*this, path != nullptr ? std::string_view(path) : std::string_view(), activeOnly);
}

Transform* FindActiveTransformByPath(const char* path) {
  return path != nullptr ? FindFromRoots(path) : nullptr;
}

EngineString Transform::GetRelativePath(const Transform* ancestor) const {
  dynamic_array<const Transform*> chain(kMemTempAlloc);
  for (const Transform* t = this; t != nullptr && t != ancestor; t = t->m_Father) chain.push_back(t);
  EngineString path;
  for (size_t i = chain.size(); i-- > 0;) {
    path += chain[i]->GetName();
    if (i != 0) path += '/';
  }
  return path;
}

// Change notification

void Transform::NotifyChanged(int32_t mask) {
  const int32_t pending = m_PendingChanges;
  m_PendingChanges = 0;
  const int32_t combined = mask | pending;
  // A transform with changes of its own reports them as its own, not as its ancestor's.
  const int32_t delivered = pending != 0 ? (combined & ~kChangedByAncestor) : combined;
  m_HasCachedMatrix = false;

  GameObject* gameObject = GetGameObjectPtr();
  if ((m_SendsChangeMessage != 0 || (delivered & kChangedParent) != 0) && gameObject != nullptr) {
    if (m_SendsChangeMessage != 0) {
      MessageData data = MessageData::Int(delivered);
      gameObject->SendMessageAny(Messages::kOnTransformChanged, data);
    }
    if (delivered & (kChangedParent | kChangedSiblingOrder)) {
      gameObject->ReevaluateActivation();
      MessageData empty;
      gameObject->SendMessageAny(Messages::kOnTransformParentChanged, empty);
    }
  }

  for (size_t i = 0; i < m_Children.size(); ++i)
    m_Children[i]->NotifyChanged(combined | kChangedPosition | kChangedByAncestor);
}

void Transform::InvalidateCachesRecursive() {
  m_HasCachedMatrix = false;
  for (Transform* child : m_Children) child->InvalidateCachesRecursive();
}

void Transform::SetLocalPositionDeferred(const Vector3f& position) {
  if (SqrDistance(position, m_LocalPosition) <= kDeferredSqrEpsilon) return;
  m_LocalPosition = position;
  m_PendingChanges |= kChangedPosition;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation) {
  const Quaternionf difference = rotation - m_LocalRotation;
  const Quaternionf sum = rotation + m_LocalRotation;
  if (Dot(difference, difference) <= kDeferredSqrEpsilon || Dot(sum, sum) <= kDeferredSqrEpsilon) return;
  m_LocalRotation = rotation;
  m_PendingChanges |= kChangedRotation;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale) {
  if (SqrDistance(scale, m_LocalScale) <= kDeferredSqrEpsilon) return;
  m_LocalScale = scale;
  m_PendingChanges |= kChangedScale;
  UpdateScaleBits();
}

void Transform::FlushPendingChanges() {
  if (m_PendingChanges != 0) {
    NotifyChanged(m_PendingChanges);
    return;
  }
  for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->FlushPendingChanges();
}

void Transform::BroadcastBeforeParentChanged() {
  SendToGameObject(*this, Messages::kOnBeforeTransformParentChanged);
  for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->BroadcastBeforeParentChanged();
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data) {
  if (GameObject* gameObject = GetGameObjectPtr()) gameObject->SendMessageAny(message, data);
  for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->BroadcastMessageAny(message, data);
}

// Repair after loading

void Transform::CheckConsistency() {
  Super::CheckConsistency();

  float* pose[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                     &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                     &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
  for (float* value : pose)
    if (!IsFiniteBits(*value)) *value = 0.0f;
  m_LocalRotation = NormalizeSafe(m_LocalRotation);

  if (m_Father != nullptr && m_Father->FindChild(this) == m_Father->m_Children.end()) m_Father->m_Children.push_back(this);

  for (size_t i = 0; i < m_Children.size();) {
    Transform* child = m_Children[i];
    if (child == nullptr) {
      ORVEX_LOG_ERROR_OBJECT("CheckConsistency: Transform child can't be loaded", GetInstanceID());
      m_Children.erase(m_Children.begin() + static_cast<ptrdiff_t>(i));
      continue;
    }
    if (child->m_Father != this) {
      m_Children.erase(m_Children.begin() + static_cast<ptrdiff_t>(i));
      ORVEX_LOG_ERROR_OBJECT("CheckConsistency: Transform child has another parent", child->GetInstanceID());
      continue;
    }
    bool removed = false;
    for (size_t j = i + 1; j < m_Children.size();) {
      if (m_Children[j] == child) {
        m_Children.erase(m_Children.begin() + static_cast<ptrdiff_t>(j));
        removed = true;
      } else {
        ++j;
      }
    }
    if (removed)
      ORVEX_LOG_ERROR_OBJECT(
          "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
          child->GetInstanceID());
    ++i;
  }
}

// Merging transforms of one game object

void MergeTransformInto(Transform& source, Transform& target, bool copy) {
  target.m_SendsChangeMessage = source.m_SendsChangeMessage;
  if (Transform* parent = source.m_Father) {
    source.m_Father = nullptr;
    if (target.m_Father == nullptr) {
      target.m_SceneRootLink.RemoveFromList();
      auto it = parent->FindChild(&source);
      if (it != parent->m_Children.end())
        *it = &target;
      else
        parent->m_Children.push_back(&target);
      target.m_Father = parent;
    } else {
      parent->RemoveChild(&source);
    }
  }
  for (Transform* child : source.m_Children) {
    if (target.FindChild(child) != target.m_Children.end()) continue;
    child->m_Father = &target;
    target.m_Children.push_back(child);
  }
  source.m_Children.clear();
  if (copy) {
    target.m_LocalPosition = source.m_LocalPosition;
    target.m_LocalRotation = source.m_LocalRotation;
    target.m_LocalScale = source.m_LocalScale;
    target.m_PendingChanges |= kChangedPosition | kChangedRotation | kChangedScale;
    target.UpdateScaleBits();
  }
}
