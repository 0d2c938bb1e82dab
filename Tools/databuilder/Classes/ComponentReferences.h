#pragma once
// Shared by the component classes' builders: the object a "<key> <file> <local ID>" property names, and
// the game object a component joins.
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {

// The object the property's two values name, when it is a T; null after an error otherwise.
template <class T>
T* ReferencedObject(const Property& property, BuildContext& context, const char* what) {
  if (property.values.size() != 2) {
    context.Error(property.line, "'" + property.key + "' takes a file and a local ID");
    return nullptr;
  }
  const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
  if (id == 0) return nullptr;
  T* object = dynamic_cast<T*>(PPtr<Object>(id).Resolve());
  if (object == nullptr) context.Error(property.line, "'" + property.key + "' must name a " + what);
  return object;
}

inline bool AttachComponent(Component& component, const Property& property, BuildContext& context) {
  GameObject* gameObject = ReferencedObject<GameObject>(property, context, "GameObject");
  if (gameObject == nullptr) return false;
  if (component.GetGameObjectPtr() != nullptr) {
    context.Error(property.line, "the component already belongs to a game object");
    return false;
  }
  gameObject->AddComponentNoNotify(&component);
  return true;
}

}  // namespace databuilder
