#include "Runtime/Objects/Transform/Transform.h"

#include <string_view>

#include "Runtime/Objects/GameObjects/GameObject.h"

// Names of transforms joined by '/': finding a transform from a path, and the path from an ancestor.

namespace {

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
