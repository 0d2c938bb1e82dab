// "Camera": gameObject <file> <local ID> (the game object it belongs to; first), depth, targetDisplay,
// fieldOfView, nearClipPlane, farClipPlane, orthographic (0 or 1), orthographicSize, enabled (0 or 1),
// backgroundColor <r> <g> <b> <a> (bytes, so the clear colour is exactly k/255), clearFlags (1-4), rect
// <x> <y> <width> <height> (the normalised viewport), targetTexture <file> <local ID> (a RenderTexture
// the camera draws into instead of the screen).
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace camera_builder {
namespace {

// Fills a Camera from a text description, one property per call, and attaches it to its game
// object. Apply picks the branch by key, parses and checks the values into locals, and calls the
// camera's setter after parsing has succeeded, so a refused property returns false without
// reaching the setter. References to other objects are resolved while the property is applied.
// Prepare resets the camera, and the builder at the end ties both functions to the class name and
// class ID.
bool AttachTo(Camera& camera, const Property& property, BuildContext& context) {
  if (property.values.size() != 2) {
    context.Error(property.line, "'gameObject' takes a file and a local ID");
    return false;
  }
  const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
  // An ID of 0 means the reference gave no object; the property is refused here without a further
  // message.
  if (id == 0) return false;
  // dynamic_cast of a null pointer is null, so an ID that resolves to nothing and one that names
  // another type end in the same error.
  auto* gameObject = dynamic_cast<GameObject*>(PPtr<Object>(id).Resolve());
  if (gameObject == nullptr) {
    context.Error(property.line, "'gameObject' must name a GameObject");
    return false;
  }
  // A camera joins one game object at most: a second gameObject line is refused before
  // AddComponentNoNotify runs, so the first owner stays.
  if (camera.GetGameObjectPtr() != nullptr) {
    context.Error(property.line, "the camera already belongs to a game object");
    return false;
  }
  gameObject->AddComponentNoNotify(&camera);
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& camera = static_cast<Camera&>(object);
  if (property.key == "gameObject") return AttachTo(camera, property, context);
  int64_t integer = 0;
  if (property.key == "targetTexture") {
    auto* texture = ReferencedObject<RenderTexture>(property, context, "RenderTexture");
    if (texture == nullptr) return false;
    // The camera is given the texture's instance ID, not the pointer, which serves just to prove
    // that the reference names a RenderTexture.
    camera.SetTargetTextureID(texture->GetInstanceID());
    return true;
  }
  if (property.key == "targetDisplay") {
    // Stored as any int: files from elsewhere may hold indices of no display, which the camera refuses.
    if (!ParseInteger(property, context, -8, 8, &integer)) return false;
    camera.SetTargetDisplay(static_cast<int32_t>(integer));
    return true;
  }
  if (property.key == "orthographic" || property.key == "enabled") {
    if (!ParseInteger(property, context, 0, 1, &integer)) return false;
    if (property.key == "orthographic")
      camera.SetOrthographic(integer != 0);
    else
      camera.SetEnabled(integer != 0);
    return true;
  }
  if (property.key == "clearFlags") {
    if (!ParseInteger(property, context, 1, 4, &integer)) return false;
    camera.SetClearFlags(static_cast<uint32_t>(integer));
    return true;
  }
  if (property.key == "rect") {
    // The count is checked before the loop reads indices 0 to 3, so a short list gets this message
    // and extra numbers are not dropped silently.
    if (property.values.size() != 4) {
      context.Error(property.line, "'rect' takes four numbers");
      return false;
    }
    // All four numbers are parsed before the setter runs, so a bad third number leaves the
    // viewport as it was.
    float r[4];
    for (size_t i = 0; i < 4; ++i)
      if (!ParseFloat(property, context, i, &r[i])) return false;
    camera.SetNormalizedViewportRect(Rectf(r[0], r[1], r[2], r[3]));
    return true;
  }
  if (property.key == "backgroundColor") {
    uint8_t channel[4];
    if (!ParseColorBytes(property, context, channel)) return false;
    // Dividing by 255.0f keeps the division in floating point: byte 51 gives 0.2, and 255 gives
    // exactly 1.
    camera.SetBackgroundColor(
        ColorRGBAf(channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f));
    return true;
  }
  float value = 0.0f;
  // The name is checked before the number, so a misspelt key is reported as unknown whatever its
  // value. A name added here also needs its own branch below, or its value falls through to
  // SetOrthographicSize.
  const bool known = property.key == "depth" || property.key == "fieldOfView" || property.key == "nearClipPlane" ||
                     property.key == "farClipPlane" || property.key == "orthographicSize";
  if (!known) {
    context.Error(property.line, "Camera has no property '" + property.key + "'");
    return false;
  }
  if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &value)) return false;
  if (property.key == "depth")
    camera.SetDepth(value);
  else if (property.key == "fieldOfView")
    camera.SetFov(value);
  else if (property.key == "nearClipPlane")
    camera.SetNear(value);
  else if (property.key == "farClipPlane")
    camera.SetFar(value);
  else
    camera.SetOrthographicSize(value);
  return true;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"Camera", kClassIDCamera, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace camera_builder
}  // namespace databuilder
