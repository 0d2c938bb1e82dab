#include "Runtime/Objects/Transform/Transform.h"

#include <cmath>

#include "Runtime/Objects/Transform/TransformMessages.h"

// After a transform is read: its caches and scale class rebuilt, its scene root list joined, and a
// stored pose or child list that cannot stand repaired.

void Transform::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if (mode == 0) {
    InvalidateCachesRecursive();
    UpdateScaleBits();
    NotifyChanged(kChangedPosition | kChangedRotation | kChangedScale | kChangedInternally);
  }
  if (!m_SceneRootLink.IsInList()) {
    const SceneHooks& hooks = GetSceneHooks();
    Scene* scene = hooks.getLastLoadedScene != nullptr ? hooks.getLastLoadedScene() : nullptr;
    if (scene == nullptr && hooks.getActiveScene != nullptr) scene = hooks.getActiveScene();
    if (m_Father == nullptr && scene != nullptr && !IsPersistent()) JoinSceneRoots(scene);
  }
}

void Transform::CheckConsistency() {
  Super::CheckConsistency();
  BumpObjectStructureVersion();

  float* pose[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                     &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z,
                     &m_LocalScale.x,    &m_LocalScale.y,    &m_LocalScale.z};
  for (float* value : pose)
    if (!std::isfinite(*value)) *value = 0.0f;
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
