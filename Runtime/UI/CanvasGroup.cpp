/*
 * Applies changes to a group's alpha and switches and broadcasts each one down the transform
 * hierarchy. Setters store the value first and then notify, so handlers read the new state. The
 * accumulation function walks the other way, from a transform up through its parents.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// NaN is stored as 0: the clamp must not let it through.
float ClampAlpha(float alpha) { return alpha >= 1.0f ? 1.0f : (alpha > 0.0f ? alpha : 0.0f); }

}  // namespace

CanvasGroup::~CanvasGroup() = default;

void CanvasGroup::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // A file load (both bits 1 and 4) tells nobody: the canvases rebuild after loading anyway.
  if ((mode & 5) != 5) NotifyChanged();
}

void CanvasGroup::CheckConsistency() {
  Super::CheckConsistency();
  // Loaded data bypasses SetAlpha, so the range is enforced again here.
  m_Alpha = ClampAlpha(m_Alpha);
}

void CanvasGroup::SetAlpha(float alpha) {
  // NaN equals nothing, so it passes this test and is stored as 0.
  if (alpha == m_Alpha) return;
  m_Alpha = ClampAlpha(alpha);
  NotifyChanged();
}

void CanvasGroup::SetInteractable(bool value) {
  if (value == m_Interactable) return;
  m_Interactable = value;
  NotifyChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value) {
  if (value == m_BlocksRaycasts) return;
  m_BlocksRaycasts = value;
  NotifyChanged();
}

void CanvasGroup::NotifyChanged() {
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject == nullptr || !gameObject->IsActive()) return;
  Transform* transform = gameObject->GetTransform();
  if (transform == nullptr) return;
  MessageData empty;
  transform->BroadcastMessageAny(Messages::kOnCanvasGroupChanged, empty);
}

float AccumulateCanvasGroupAlpha(Transform* start, const Transform* stop, float inherited) {
  float alpha = 1.0f;
  for (Transform* t = start; t != nullptr && t != stop; t = t->GetParent()) {
    GameObject* gameObject = t->GetGameObjectPtr();
    if (gameObject == nullptr) continue;
    auto* group = gameObject->QueryComponent<CanvasGroup>();
    // A disabled group contributes neither its alpha nor its ignore switch.
    if (group == nullptr || !group->GetEnabled()) continue;
    alpha *= group->GetAlpha();
    // Alphas 0.5 then 0.8 with 0.5 inherited give 0.2; if the second group ignores its parents,
    // the result is 0.4.
    if (group->GetIgnoreParentGroups()) return alpha;
  }
  return alpha * inherited;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CanvasGroup)
