/*
 * Lays out a rectangle against its parent's rectangle from anchors, anchored position, size delta
 * and pivot, and keeps the local position at the resulting pivot. GetRectInParentSpace does the
 * arithmetic, UpdateRect stores the outcome as local position and cached rect, and
 * UpdateRectAndNotify carries a changed rect down to the children before announcing it. Data also
 * runs backwards: a direct move of the transform arrives through the message handler and is folded
 * into the anchored position. Sprite facts and the reapplying of driven properties come through
 * one global table of hooks, which may be unset.
 */
#include "Runtime/Objects/Transform/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/TransformMessages.h"

namespace {

constexpr int kDeactivateComponentAlone = 1;
constexpr float kRelativeTolerance = 1e-6f;
constexpr float kAbsoluteTolerance = 8e-5f;

RectTransformHooks gRectTransformHooks = {};

// The cast and the read of intValue rest on InitializeClass registering this handler under the
// matching class ID with an int parameter.
void HandleTransformChanged(Object* receiver, int32_t messageIndex, MessageData* data) {
  (void)messageIndex;
  static_cast<RectTransform*>(receiver)->OnTransformChanged(data->intValue);
}

bool NearlyEqual(float a, float b) {
  // The absolute bound rules up to a magnitude of 80 (80 * 1e-6 = 8e-5), the relative one beyond
  // it. A NaN on either side compares unequal.
  const float tolerance = std::max(kRelativeTolerance * std::max(std::fabs(a), std::fabs(b)), kAbsoluteTolerance);
  return std::fabs(a - b) < tolerance;
}

}  // namespace

void SetRectTransformHooks(const RectTransformHooks& hooks) { gRectTransformHooks = hooks; }
RectTransformHooks GetRectTransformHooks() { return gRectTransformHooks; }

bool RectFieldApproximatelyEqual(const Vector2f& a, const Vector2f& b) {
  return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y);
}

RectTransform* AsRectTransform(Transform* transform) {
  if (transform == nullptr || !IsDerivedFrom(transform->GetCachedClassID(), kClassIDRectTransform)) return nullptr;
  return static_cast<RectTransform*>(transform);
}

RectTransform::RectTransform(MemLabel label, CreationMode mode)
    : Transform(label, mode),
      m_CachedRect(0.0f, 0.0f, 0.0f, 0.0f),
      m_AnchorMin(0.5f, 0.5f),
      m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0.0f, 0.0f),
      m_SizeDelta(100.0f, 100.0f),
      m_Pivot(0.5f, 0.5f) {
  SetSendsChangeMessage(1);
}

RectTransform::~RectTransform() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(RectTransform)

void RectTransform::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDRectTransform, Messages::kOnTransformChanged, &HandleTransformChanged,
                                     kMessageParamInt);
}

// The handler must hear every change, whoever else listens on the game object.
void RectTransform::SupportedMessagesDidChange(uint32_t mask) {
  (void)mask;
  SetSendsChangeMessage(1);
}

// Rectangles

const Rectf& RectTransform::GetRect() {
  // All zeroes stand for a rect not computed yet, as the constructor leaves it; a rect that really
  // comes out so is computed again on each call.
  if (m_CachedRect.x == 0.0f && m_CachedRect.y == 0.0f && m_CachedRect.width == 0.0f && m_CachedRect.height == 0.0f)
    UpdateRect();
  return m_CachedRect;
}

Rectf RectTransform::GetRectInParentSpace() {
  Rectf parent(0.0f, 0.0f, 0.0f, 0.0f);
  if (RectTransform* parentRect = AsRectTransform(GetParent())) parent = parentRect->GetRect();
  // The parent's rect is relative to its own pivot; without a RectTransform parent, it is an empty
  // rect at the origin. With parent x -100 and width 200, anchors 0 and 1, size delta -20, pivot
  // 0.5 and anchored position 0, the result has x -100 + 10 = -90 and width 200 - 20 = 180.
  const float minX = parent.x + parent.width * m_AnchorMin.x;
  const float minY = parent.y + parent.height * m_AnchorMin.y;
  const float maxX = parent.x + parent.width * m_AnchorMax.x;
  const float maxY = parent.y + parent.height * m_AnchorMax.y;
  return Rectf(minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
               minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y, maxX - minX + m_SizeDelta.x,
               maxY - minY + m_SizeDelta.y);
}

Vector3f RectTransform::GetPivotLocalPosition() {
  const Rectf r = GetRectInParentSpace();
  return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

int RectTransform::UpdateRect() {
  const Rectf r = GetRectInParentSpace();
  const float pivotX = r.x + r.width * m_Pivot.x;
  const float pivotY = r.y + r.height * m_Pivot.y;
  int result = 0;
  if (m_LocalPosition.x != pivotX || m_LocalPosition.y != pivotY) {
    m_LocalPosition.x = pivotX;
    m_LocalPosition.y = pivotY;
    m_PendingChanges |= kChangedPosition;
    // The fields were written directly, so the change is announced by hand. The internal flag
    // makes OnTransformChanged turn away, so that layout's own move is not taken for a direct one.
    NotifyChanged(kChangedPosition | kChangedInternally);
    result |= kPositionMoved;
  }
  // Kept relative to the pivot: a move without a resize leaves it equal, so UpdateRectAndNotify
  // neither visits the children nor sends a message.
  const Rectf cached(r.x - pivotX, r.y - pivotY, r.width, r.height);
  if (cached != m_CachedRect) {
    m_CachedRect = cached;
    result |= kRectChanged;
  }
  return result;
}

void RectTransform::UpdateRectAndNotify() {
  if ((UpdateRect() & kRectChanged) == 0) return;
  UpdateChildRects(*this, *this);
  MessageData empty;
  SendMessageAny(Messages::kOnRectTransformDimensionsChange, empty);
}

// Descendants announce their size change before their parent does.
void RectTransform::UpdateChildRects(RectTransform& root, Transform& transform) {
  const int count = transform.GetChildCount();
  // The count is read again on each turn so that the index stays valid if children go away
  // meanwhile. Descent stops at a child that is no RectTransform or whose rect did not change.
  for (int i = 0; i < count && i < transform.GetChildCount(); ++i) {
    RectTransform* child = AsRectTransform(&transform.GetChild(i));
    if (child == nullptr || (child->UpdateRect() & kRectChanged) == 0) continue;
    UpdateChildRects(root, *child);
    SendToGameObject(*child, Messages::kOnRectTransformDimensionsChange);
  }
}

// Each value as the placement's setter would compute it from the fields as they are: while every one is
// already stored, no earlier write moves a field that a later one reads.
bool RectTransform::IsPlacedWithinTolerance(const EdgePlacement& at, float size, float anchoredAlong) const {
  // Only the placement's axis is replaced; the other component is compared with itself.
  Vector2f anchorMin = m_AnchorMin;
  anchorMin[at.axis] = at.anchor;
  if (!RectFieldApproximatelyEqual(m_AnchorMin, anchorMin)) return false;
  Vector2f anchorMax = m_AnchorMax;
  anchorMax[at.axis] = at.anchor;
  if (!RectFieldApproximatelyEqual(m_AnchorMax, anchorMax)) return false;
  Vector2f sizeDelta = m_SizeDelta;
  sizeDelta[at.axis] = size;
  if (!RectFieldApproximatelyEqual(m_SizeDelta, sizeDelta)) return false;
  Vector2f anchored = m_AnchoredPosition;
  anchored[at.axis] = anchoredAlong;
  return RectFieldApproximatelyEqual(m_AnchoredPosition, anchored);
}

void RectTransform::SetField(Vector2f& field, const Vector2f& value) {
  if (RectFieldApproximatelyEqual(field, value)) return;
  field = value;
  UpdateRectAndNotify();
}

// Change handling

void RectTransform::OnTransformChanged(int32_t mask) {
  // A new parent changes what the anchors refer to, so the rect is laid out again and the anchored
  // position is left alone.
  if (mask & kChangedParent) {
    UpdateRectAndNotify();
    return;
  }
  if ((mask & kChangedPosition) == 0 || (mask & (kChangedInternally | kChangedSiblingOrder)) != 0) return;
  // Someone moved the local position directly: the anchored position absorbs the move, so the next
  // layout keeps it.
  const Vector3f pivot = GetPivotLocalPosition();
  const Vector3f& local = GetLocalPosition();
  // If layout puts the pivot at x 10 and the object was moved to 15, an anchored x of 3 becomes 8,
  // and layout then arrives at 15 too.
  SetAnchoredPosition(Vector2f(m_AnchoredPosition.x + local.x - pivot.x, m_AnchoredPosition.y + local.y - pivot.y));
}

void RectTransform::SaveForReparent(Vector3f& worldPosition, Rectf& rect) {
  // The rect comes first: GetRect may run a first layout, which can move the local position that
  // the world position depends on.
  rect = GetRect();
  worldPosition = GetPosition();
}

void RectTransform::RestoreAfterReparent(const Vector3f& worldPosition, const Rectf& rect) {
  // Lays out under the new parent first, to learn which size the old size delta gives there: if
  // the width was 200 and is now 300, the size delta drops by 100. The second layout brings the
  // position up to date before the remaining offset is measured.
  UpdateRect();
  m_SizeDelta.x += rect.width - m_CachedRect.width;
  m_SizeDelta.y += rect.height - m_CachedRect.height;
  UpdateRect();
  const Vector3f delta = worldPosition - GetPosition();
  const Matrix4x4f w = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
  // The offset is a difference of positions, so the matrix's translation is left out.
  m_AnchoredPosition.x += w.Get(0, 0) * delta.x + w.Get(0, 1) * delta.y + w.Get(0, 2) * delta.z;
  m_AnchoredPosition.y += w.Get(1, 0) * delta.x + w.Get(1, 1) * delta.y + w.Get(1, 2) * delta.z;
  UpdateRectAndNotify();
}

// Life cycle

void RectTransform::Reset() {
  Super::Reset();
  m_AnchorMin = Vector2f(0.5f, 0.5f);
  m_AnchorMax = Vector2f(0.5f, 0.5f);
  m_AnchoredPosition = Vector2f(0.0f, 0.0f);
  m_SizeDelta = Vector2f(100.0f, 100.0f);
  m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::SmartReset() {
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject == nullptr) return;
  Component* renderer = gameObject->QueryComponentByExactClassID(kClassIDSpriteRenderer);
  if (renderer == nullptr) return;
  RectTransformHooks::SpriteFacts sprite{};
  const bool hasSprite =
      gRectTransformHooks.getRendererSprite != nullptr && gRectTransformHooks.getRendererSprite(*renderer, sprite);
  // A missing hook counts as having no sprite: the size becomes one unit each way and the pivot
  // stays.
  if (!hasSprite) {
    SetSizeDelta(Vector2f(1.0f, 1.0f));
    return;
  }
  const float w = sprite.rectWidth / sprite.pixelsPerUnit;
  const float h = sprite.rectHeight / sprite.pixelsPerUnit;
  SetSizeDelta(Vector2f(w, h));
  // The pivot below divides by both sizes. For a width of 2, an extent of 1 and a centre of 0.5,
  // it comes to (1 - 0.5) / 2 = 0.25.
  if (w == 0.0f || h == 0.0f) return;
  SetPivot(Vector2f((sprite.boundsExtent.x - sprite.boundsCentre.x) / w, (sprite.boundsExtent.y - sprite.boundsCentre.y) / h));
}

void RectTransform::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  UpdateRectAndNotify();
  SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int mode) {
  // Only this mode broadcasts the removal; driven properties are reapplied in every mode.
  if (mode == kDeactivateComponentAlone) {
    MessageData empty;
    BroadcastMessageAny(Messages::kOnRectTransformRemoved, empty);
  }
  SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties() {
  if (!IsManagerLoaded(kManagerSlotMonoManager) || gRectTransformHooks.sendReapplyDrivenProperties == nullptr) return;
  gRectTransformHooks.sendReapplyDrivenProperties(*this);
}
