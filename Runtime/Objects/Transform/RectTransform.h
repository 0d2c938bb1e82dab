#pragma once
// The transform of user-interface objects: a rectangle placed relative to its parent's rectangle by two
// anchors (fractions of the parent's rectangle), an anchored position of its pivot, a size delta added
// to the anchors' span and a pivot (a fraction of its own rectangle). From these it derives its local x
// and y and a cached rectangle in its own space, relative to the pivot; z, rotation and scale stay plain
// transform state. Size changes are announced bottom-up with "OnRectTransformDimensionsChange".
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Transform/Transform.h"

class RectTransform;

// What the rectangle needs from the subsystems above the object model. All null until they fill the
// table: a sprite renderer then has no sprite, and no script re-applies driven properties.
struct RectTransformHooks {
  struct SpriteFacts {
    float rectWidth, rectHeight;  // the sprite's rectangle, in pixels
    float pixelsPerUnit;
    Vector2f boundsCentre, boundsExtent;  // of the sprite's bounds, offset (0, 0), not mirrored
  };
  // The sprite of a sprite renderer; false when it has none.
  bool (*getRendererSprite)(Component& spriteRenderer, SpriteFacts& sprite);
  // The managed layout's static "SendReapplyDrivenProperties" with the transform's wrapper; the bridge
  // handles a managed exception itself.
  void (*sendReapplyDrivenProperties)(RectTransform& transform);
};
void SetRectTransformHooks(const RectTransformHooks& hooks);
// What is installed, so that one owner can fill its field and keep the other's.
RectTransformHooks GetRectTransformHooks();

class RectTransform : public Transform {
 public:
  using Super = Transform;
  static constexpr int kStaticClassID = kClassIDRectTransform;
  // UpdateRect's result bits.
  static constexpr int kPositionMoved = 1;
  static constexpr int kRectChanged = 2;

  RectTransform(MemLabel label, CreationMode mode);
  ~RectTransform() override;

  void AfterLoad(int mode) override;
  void Reset() override;
  void SmartReset() override;
  int GetClassID() const override { return kClassIDRectTransform; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  void SupportedMessagesDidChange(uint32_t mask) override;
  void Deactivate(int mode) override;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Registers the handler of "OnTransformChanged"; the class's initialisation.
  static void InitializeClass();

  // Recomputed first when all four cached values are 0, so reading a fresh rectangle may move the
  // transform and notify.
  const Rectf& GetRect();
  Rectf GetRectInParentSpace();
  Vector3f GetPivotLocalPosition();
  int UpdateRect();
  void UpdateRectAndNotify();
  static void UpdateChildRects(RectTransform& root, Transform& transform);

  const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
  const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
  const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
  const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
  const Vector2f& GetPivot() const { return m_Pivot; }
  // A value approximately equal to the stored one changes nothing.
  void SetAnchorMin(const Vector2f& value) { SetField(m_AnchorMin, value); }
  void SetAnchorMax(const Vector2f& value) { SetField(m_AnchorMax, value); }
  void SetAnchoredPosition(const Vector2f& value) { SetField(m_AnchoredPosition, value); }
  void SetSizeDelta(const Vector2f& value) { SetField(m_SizeDelta, value); }
  void SetPivot(const Vector2f& value) { SetField(m_Pivot, value); }

  // Placing the rectangle `inset` from one edge of its parent (0 left, 1 right, 2 top, 3 bottom) with
  // `size` along that edge's axis: the values the anchors, the size delta and the anchored position then
  // take, each written by its own setter in that order. Whether all four would find their value already
  // stored, as each setter compares: then the placement changes nothing and tells no one.
  struct EdgePlacement {
    int axis;
    float anchor;
    bool far;
  };
  static EdgePlacement PlacementFromParentEdge(int32_t edge) {
    const bool far = edge == 1 || edge == 2;
    return EdgePlacement{edge == 2 || edge == 3 ? 1 : 0, far ? 1.0f : 0.0f, far};
  }
  static float AnchoredFromParentEdge(const EdgePlacement& at, float inset, float size, float pivot) {
    return at.far ? -inset - (1.0f - pivot) * size : inset + pivot * size;
  }
  // The common case in one test, without the tolerance's arithmetic: equal finite values always lie
  // within it. The other axis is written back as it is, which is no change while it is finite (an
  // infinity or a NaN is never near even itself), and the edge's axis holds exactly the values written.
  // The fields' sum is finite only when each of them is; a large sum that overflows takes the full test.
  bool IsPlacedFromParentEdge(int32_t edge, float inset, float size) const {
    const EdgePlacement at = PlacementFromParentEdge(edge);
    const float anchoredAlong = AnchoredFromParentEdge(at, inset, size, m_Pivot[at.axis]);
    const float sum = m_AnchorMin.x + m_AnchorMin.y + m_AnchorMax.x + m_AnchorMax.y + m_SizeDelta.x + m_SizeDelta.y +
                      m_AnchoredPosition.x + m_AnchoredPosition.y;
    if (sum - sum == 0.0f && m_AnchorMin[at.axis] == at.anchor && m_AnchorMax[at.axis] == at.anchor && m_SizeDelta[at.axis] == size &&
        m_AnchoredPosition[at.axis] == anchoredAlong) [[likely]]
      return true;
    return IsPlacedWithinTolerance(at, size, anchoredAlong);
  }

  void OnTransformChanged(int32_t mask);
  // Transform::SetParent keeps the rectangle's size and the pivot's world place through these.
  void SaveForReparent(Vector3f& worldPosition, Rectf& rect);
  void RestoreAfterReparent(const Vector3f& worldPosition, const Rectf& rect);
  void SendReapplyDrivenProperties();

  // Driven-property bookkeeping of the canvas: nothing is recorded here.
  void SetDrivenByObject(Object* driver) { (void)driver; }
  void SetDrivenProperties(int32_t mask) { (void)mask; }
  Object* GetDrivenByObject() const { return nullptr; }

 private:
  void SetField(Vector2f& field, const Vector2f& value);
  bool IsPlacedWithinTolerance(const EdgePlacement& at, float size, float anchoredAlong) const;

  Rectf m_CachedRect;
  Vector2f m_AnchorMin;
  Vector2f m_AnchorMax;
  Vector2f m_AnchoredPosition;
  Vector2f m_SizeDelta;
  Vector2f m_Pivot;
};

// The transform itself when its class derives from RectTransform, else null. Null stays null.
RectTransform* AsRectTransform(Transform* transform);

// Both components differ by less than max(1e-6 x the larger magnitude, 8e-5).
bool RectFieldApproximatelyEqual(const Vector2f& a, const Vector2f& b);

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_AnchorMin, "m_AnchorMin");
  transfer.Transfer(m_AnchorMax, "m_AnchorMax");
  transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
  transfer.Transfer(m_SizeDelta, "m_SizeDelta");
  transfer.Transfer(m_Pivot, "m_Pivot");
}
