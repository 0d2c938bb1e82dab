// "Transform": gameObject <file> <local ID> (the game object it belongs to; first), parent <file>
// <local ID> (a transform described earlier, whose game object is set), position <x> <y> <z>, rotation
// <x> <y> <z> <w> (a quaternion, normalised here), scale <x> <y> <z> (finite).
// "RectTransform": the same, and m_AnchorMin, m_AnchorMax, m_AnchoredPosition, m_SizeDelta, m_Pivot
// <x> <y> by their serialized names.
#include <cmath>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace transform_builder {
namespace {

template <class T>
T* Referenced(const Property& property, BuildContext& context, const char* what) {
  if (property.values.size() != 2) {
    context.Error(property.line, "'" + property.key + "' takes a file and a local ID");
    return nullptr;
  }
  const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
  // An ID of 0 stands for no object, so it ends here without a message from this function.
  if (id == 0) return nullptr;
  // dynamic_cast gives null both for a null pointer and for an object of another class, so a
  // reference that does not resolve and one of the wrong type share the message below. Classes
  // derived from T are accepted.
  T* target = dynamic_cast<T*>(PPtr<Object>(id).Resolve());
  if (target == nullptr) context.Error(property.line, std::string("'") + property.key + "' must name a " + what);
  return target;
}

// Also runs for RectTransform objects, through ApplyRect, so it may use only what Transform
// offers. Each branch parses all its numbers before it calls a setter, so a line with a bad number
// leaves the transform as it was.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& transform = static_cast<Transform&>(object);
  if (property.key == "gameObject") {
    GameObject* gameObject = Referenced<GameObject>(property, context, "GameObject");
    if (gameObject == nullptr) return false;
    // A transform is attached once: a second gameObject line is an error and does not move it to
    // another object.
    if (transform.GetGameObjectPtr() != nullptr) {
      context.Error(property.line, "the transform already belongs to a game object");
      return false;
    }
    gameObject->AddComponentNoNotify(&transform);
  } else if (property.key == "parent") {
    Transform* parent = Referenced<Transform>(property, context, "Transform");
    if (parent == nullptr) return false;
    // Both ends must be attached before they are linked, which is why gameObject has to precede
    // parent in this transform's description, and why the parent must have had its own gameObject
    // line by then.
    if (transform.GetGameObjectPtr() == nullptr || parent->GetGameObjectPtr() == nullptr) {
      context.Error(property.line, "both transforms need their game object before 'parent'");
      return false;
    }
    // SetParent can refuse the link; its false result is turned into an error on this line so that
    // the refusal is not lost.
    if (!transform.SetParent(parent, false)) {
      context.Error(property.line, "the parent cannot be set");
      return false;
    }
  } else if (property.key == "position") {
    if (property.values.size() != 3) {
      context.Error(property.line, "'position' takes three numbers");
      return false;
    }
    Vector3f position;
    if (!ParseFloat(property, context, 0, &position.x) || !ParseFloat(property, context, 1, &position.y) ||
        !ParseFloat(property, context, 2, &position.z))
      return false;
    transform.SetLocalPosition(position);
  } else if (property.key == "rotation") {
    if (property.values.size() != 4) {
      context.Error(property.line, "'rotation' takes four numbers");
      return false;
    }
    float q[4];
    for (size_t i = 0; i < 4; ++i)
      if (!ParseFloat(property, context, i, &q[i])) return false;
    // The length of the four-component vector, used to scale the quaternion to unit length. For
    // example 0 0 0 2 has length 2 and is stored as 0 0 0 1.
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Guards the division below. The negated comparison catches NaN as well as zero, and the
    // isfinite test catches components so large that the sum of their squares overflows to
    // infinity.
    if (!(length > 0.0f) || !std::isfinite(length)) {
      context.Error(property.line, "'rotation' must not be zero");
      return false;
    }
    transform.SetLocalRotation(Quaternionf(q[0] / length, q[1] / length, q[2] / length, q[3] / length));
  } else if (property.key == "scale") {
    if (property.values.size() != 3) {
      context.Error(property.line, "'scale' takes three numbers");
      return false;
    }
    Vector3f scale;
    if (!ParseFloat(property, context, 0, &scale.x) || !ParseFloat(property, context, 1, &scale.y) ||
        !ParseFloat(property, context, 2, &scale.z))
      return false;
    transform.SetLocalScale(scale);
  } else {
    context.Error(property.line, "Transform has no property '" + property.key + "'");
    return false;
  }
  return true;
}

// Tries the fields that only RectTransform has, then hands the shared ones to Apply. That works
// because a RectTransform is also a Transform.
bool ApplyRect(Object& object, const Property& property, BuildContext& context) {
  auto& rect = static_cast<RectTransform&>(object);
  using Setter = void (RectTransform::*)(const Vector2f&);
  struct Field {
    const char* key;
    Setter set;
  };
  // One row for each two-number property. The loop below does the count check, the parsing and the
  // call for all rows, so another Vector2f property needs just a row here.
  static constexpr Field kFields[] = {
      {"m_AnchorMin", &RectTransform::SetAnchorMin},
      {"m_AnchorMax", &RectTransform::SetAnchorMax},
      {"m_AnchoredPosition", &RectTransform::SetAnchoredPosition},
      {"m_SizeDelta", &RectTransform::SetSizeDelta},
      {"m_Pivot", &RectTransform::SetPivot},
  };
  for (const Field& field : kFields) {
    if (property.key != field.key) continue;
    if (property.values.size() != 2) {
      context.Error(property.line, "'" + property.key + "' takes two numbers");
      return false;
    }
    Vector2f value;
    // Both components are read before the setter runs, so a bad second number does not leave half
    // a value behind.
    if (!ParseFloat(property, context, 0, &value.x) || !ParseFloat(property, context, 1, &value.y)) return false;
    (rect.*field.set)(value);
    return true;
  }
  // The shared keys are listed instead of passing everything on, so that an unknown key is
  // reported against RectTransform and not Transform. A property added to Apply must be added here
  // too, or it is refused for RectTransform.
  if (property.key == "gameObject" || property.key == "parent" || property.key == "position" ||
      property.key == "rotation" || property.key == "scale")
    return Apply(object, property, context);
  context.Error(property.line, "RectTransform has no property '" + property.key + "'");
  return false;
}

// Only the name, the class ID and the apply function are given; the prepare entry that other
// builders fill is left at its default.
const ClassBuilder kBuilder{"Transform", kClassIDTransform, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);
const ClassBuilder kRectBuilder{"RectTransform", kClassIDRectTransform, &ApplyRect};
// Each class has its own builder and registrar, and each registrar follows the builder it takes,
// so that the builder is initialised first.
const ClassBuilderRegistrar kRectRegistrar(kRectBuilder);

}  // namespace
}  // namespace transform_builder
}  // namespace databuilder
