#pragma once
// Transform hierarchies for the animation tests: game objects made by name under a parent, destroyed
// with their children when the hierarchy goes; CRC-32 of texts as zlib computes it.
#include <zlib.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace animation_test {

inline uint32_t Crc(const std::string& text) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

class Hierarchy {
 public:
  explicit Hierarchy(const char* rootName) : m_Root(CreateGameObject(rootName)) {}
  ~Hierarchy() { DestroyObjectImmediate(m_Root, true); }
  Hierarchy(const Hierarchy&) = delete;
  Hierarchy& operator=(const Hierarchy&) = delete;

  Transform& Root() const { return *m_Root->GetTransform(); }
  // A new game object named name, the last child of parent.
  Transform& Add(Transform& parent, const char* name) {
    Transform& child = *CreateGameObject(name)->GetTransform();
    child.SetParent(&parent, false);
    return child;
  }

 private:
  GameObject* m_Root;
};

}  // namespace animation_test
