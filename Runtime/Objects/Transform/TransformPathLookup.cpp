#include "Runtime/Objects/Transform/Transform.h"

#include <functional>
#include <string_view>
#include <unordered_set>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

// Names of transforms joined by '/': finding a transform from a path, and the path from an ancestor.

namespace {

constexpr int kMaxPathSearchDepth = 2000;

// One lookup's state. Same-named siblings and "../" can bring the search back to a place it already
// tried: "Arm/../Arm/../..." over n arms has n^k routes. What a step finds depends only on the transform
// and the rest of the path (the depth and the active-only switch at a path position follow from the path
// text before it), and a lookup stops at its first find, so every place tried again would fail again:
// each (transform, position) pair is searched once, and the search visits what it did before, in the same
// order, less the repeats.
struct PathSearch {
  struct Place {
    const Transform* from;  // null: the search from the roots
    size_t position;
    bool operator==(const Place&) const = default;
  };
  struct PlaceHash {
    size_t operator()(const Place& place) const {
      return std::hash<const void*>()(place.from) ^ (place.position * 0x9E3779B97F4A7C15ull);
    }
  };

  explicit PathSearch(std::string_view whole) : path(whole) {}

  Place PlaceOf(const Transform* from, std::string_view rest) const {
    return {from, static_cast<size_t>(rest.data() - path.data())};
  }
  bool Failed(const Place& place) const { return failed.find(place) != failed.end(); }

  std::string_view path;
  int depth = 0;
  std::unordered_set<Place, PlaceHash, std::equal_to<Place>, LabelledStlAllocator<Place, kMemTempAlloc>> failed;
};

struct PathDepthGuard {
  explicit PathDepthGuard(PathSearch& search) : depth(search.depth) { ++depth; }
  ~PathDepthGuard() { --depth; }
  int& depth;
};

std::string_view FirstComponent(std::string_view path) { return path.substr(0, path.find('/')); }

Transform* FindDescendant(PathSearch& search, Transform& from, std::string_view path, bool activeOnly);

Transform* FindFromRoots(PathSearch& search, std::string_view path) {
  const PathSearch::Place place = search.PlaceOf(nullptr, path);
  if (search.Failed(place)) return nullptr;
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
      if (Transform* found = FindDescendant(search, *transform, path.substr(first.size() + 1), true)) return found;
    }
  }
  search.failed.insert(place);
  return nullptr;
}

Transform* FindDescendant(PathSearch& search, Transform& from, std::string_view path, bool activeOnly) {
  PathDepthGuard guard(search);
  if (search.depth > kMaxPathSearchDepth) return nullptr;
  if (path.empty()) return &from;
  if (path == "..") return from.GetParent();
  if (path.starts_with("../"))
    return from.GetParent() != nullptr ? FindDescendant(search, *from.GetParent(), path.substr(3), false) : nullptr;
  if (path.front() == '/') return FindFromRoots(search, path);
  const PathSearch::Place place = search.PlaceOf(&from, path);
  if (search.Failed(place)) return nullptr;
  const std::string_view first = FirstComponent(path);
  for (int i = 0; i < from.GetChildCount(); ++i) {
    Transform& child = from.GetChild(i);
    if (activeOnly && (child.GetGameObjectPtr() == nullptr || !child.GetGameObject().IsActive())) continue;
    if (std::string_view(child.GetName()) != first) continue;
    if (first.size() == path.size()) return &child;
    if (Transform* found = FindDescendant(search, child, path.substr(first.size() + 1), false)) return found;
  }
  search.failed.insert(place);
  return nullptr;
}

}  // namespace

Transform* Transform::FindDescendantByPath(const char* path, bool activeOnly) {
  PathSearch search(path != nullptr ? std::string_view(path) : std::string_view());
  return FindDescendant(search, *this, search.path, activeOnly);
}

Transform* FindActiveTransformByPath(const char* path) {
  if (path == nullptr) return nullptr;
  PathSearch search(path);
  return FindFromRoots(search, search.path);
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
