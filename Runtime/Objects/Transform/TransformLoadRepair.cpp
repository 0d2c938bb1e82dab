#include "Runtime/Objects/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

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

void Transform::RepairReadLinks(Transform* const* transforms, size_t count) {
  if (count == 0) return;
  BumpObjectStructureVersion();
  std::unordered_set<const Transform*> batch(count * 2);
  for (size_t i = 0; i < count; ++i) batch.insert(transforms[i]);

  // A list keeps the children that name its owner, each once; a child names one father, so a child met
  // twice over all lists was met twice in that father's.
  std::unordered_set<const Transform*> listed(count * 2);
  for (size_t i = 0; i < count; ++i) {
    Transform& owner = *transforms[i];
    TransformComList& children = owner.m_Children;
    const size_t before = children.size();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](Transform* child) {
                                    return child == nullptr || child->m_Father != &owner || !listed.insert(child).second;
                                  }),
                   children.end());
    if (children.size() != before) {
      ORVEX_LOG_ERROR_OBJECT("A transform listed children that do not name it as their father; they were removed.",
                             owner.GetInstanceID());
    }
  }

  // A father outside the batch was woken before and may list the child already.
  for (size_t i = 0; i < count; ++i) {
    Transform& child = *transforms[i];
    Transform* father = child.m_Father;
    if (father == nullptr || listed.count(&child) != 0) continue;
    if (batch.count(father) == 0 && father->FindChild(&child) != father->m_Children.end()) continue;
    father->m_Children.push_back(&child);
    listed.insert(&child);
  }

  // Loops of fathers: each walk up stops at a transform an earlier walk passed, at one outside the batch
  // (already whole) or at a root; meeting its own path again, it cuts the link that closed the loop.
  std::unordered_map<const Transform*, size_t> walk(count * 2);
  for (size_t i = 0; i < count; ++i) {
    Transform* at = transforms[i];
    while (at != nullptr && batch.count(at) != 0) {
      const auto [entry, fresh] = walk.emplace(at, i);
      if (!fresh) {
        if (entry->second == i) {
          Transform* father = at->m_Father;
          father->m_Children.erase(std::remove(father->m_Children.begin(), father->m_Children.end(), at),
                                   father->m_Children.end());
          at->m_Father = nullptr;
          ORVEX_LOG_ERROR_OBJECT("A transform was its own ancestor; it was made a root.", at->GetInstanceID());
        }
        break;
      }
      at = at->m_Father;
    }
  }
}
