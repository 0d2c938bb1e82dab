/*
 * Creates a game object together with its Transform and, when a parent is given, hangs that
 * transform beneath the parent's before handing back a reference.
 */
#include "HierarchyTestSupport.h"

#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace bridge_test {

GameObject& MakeGameObject(const char* name, GameObject* parent) {
  GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "Transform", nullptr);
  if (parent != nullptr) gameObject->GetTransform()->SetParent(parent->GetTransform(), false);
  return *gameObject;
}

}  // namespace bridge_test
