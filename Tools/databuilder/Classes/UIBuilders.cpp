// The UI canvas classes. Each starts from a new component's values; gameObject <file> <local ID>
// (first) and enabled (0 or 1) for all three.
// "Canvas": plain fields by their serialized names: m_RenderMode (0-2), m_PlaneDistance,
// m_SortingBucketNormalizedSize (numbers), m_PixelPerfect, m_ReceivesEvents, m_OverrideSorting,
// m_OverridePixelPerfect (0 or 1), m_SortingLayerID, m_SortingOrder (-32768..32767), m_TargetDisplay
// (0-7); m_Camera <file> <local ID> (a Camera).
// "CanvasGroup": m_Alpha (0..1), m_Interactable, m_BlocksRaycasts, m_IgnoreParentGroups (0 or 1).
// "CanvasRenderer": nothing of its own is stored.
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace ui_builders {
namespace {

// Takes the Behaviour base so that Canvas and CanvasGroup can share it. The range 0 to 1 is
// enforced by ParseInteger, and the flag changes only once the value has been accepted.
bool ApplyEnabled(Behaviour& behaviour, const Property& property, BuildContext& context) {
  int64_t value = 0;
  if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &value)) return false;
  behaviour.SetEnabled(value != 0);
  return true;
}

// Pairs each serialized name with a pointer to the member it fills; ApplySettingsField works
// through this table. m_SortingOrder, m_TargetDisplay and m_Camera are left out because
// ApplyCanvas handles them itself, with a range check or a reference lookup.
constexpr SettingsField<Canvas> kCanvasFields[] = {
    {"m_RenderMode", &Canvas::m_RenderMode},
    {"m_PlaneDistance", &Canvas::m_PlaneDistance},
    {"m_PixelPerfect", &Canvas::m_PixelPerfect},
    {"m_ReceivesEvents", &Canvas::m_ReceivesEvents},
    {"m_OverrideSorting", &Canvas::m_OverrideSorting},
    {"m_OverridePixelPerfect", &Canvas::m_OverridePixelPerfect},
    {"m_SortingBucketNormalizedSize", &Canvas::m_SortingBucketNormalizedSize},
    {"m_SortingLayerID", &Canvas::m_SortingLayerID},
};

// Keys with special handling come first and return; whatever is left goes to the table. A key
// added to both places would never reach its table row.
bool ApplyCanvas(Object& object, const Property& property, BuildContext& context) {
  auto& canvas = static_cast<Canvas&>(object);
  if (property.key == "gameObject") return AttachComponent(canvas, property, context);
  if (property.key == "enabled") return ApplyEnabled(canvas, property, context);
  if (property.key == "m_Camera") {
    Camera* camera = ReferencedObject<Camera>(property, context, "Camera");
    if (camera == nullptr) return false;
    // The canvas keeps the camera's instance ID and not the pointer, so the camera has to be
    // resolvable when this line is applied.
    canvas.m_Camera.SetInstanceID(camera->GetInstanceID());
    return true;
  }
  if (property.key == "m_SortingOrder" || property.key == "m_TargetDisplay") {
    const bool order = property.key == "m_SortingOrder";
    int64_t value = 0;
    // The range depends on the key: -32768 to 32767 for the sorting order, 0 to 7 for the display.
    // An order of 40000 is therefore refused here, and the narrowing casts below cannot change an
    // accepted value.
    if (!SingleValue(property, context) ||
        !ParseInteger(property, context, order ? INT16_MIN : 0, order ? INT16_MAX : 7, &value))
      return false;
    if (order)
      canvas.m_SortingOrder = static_cast<int16_t>(value);
    else
      canvas.m_TargetDisplay = static_cast<int8_t>(value);
    return true;
  }
  bool found = false;
  // found tells whether the table has the key, ok whether the value was applied; keeping them
  // apart gives an unknown key its own message.
  const bool ok = ApplySettingsField(canvas, kCanvasFields, property, context, &found);
  if (!found) context.Error(property.line, "Canvas has no property '" + property.key + "'");
  // Checked after the helper has written the member, since the table carries no ranges. The cast
  // to unsigned covers both ends with one comparison: -1 becomes 4294967295, which is above 2.
  if (ok && found && property.key == "m_RenderMode" && static_cast<uint32_t>(canvas.m_RenderMode) > 2) {
    context.Error(property.line, "'m_RenderMode' must be 0, 1 or 2");
    return false;
  }
  return ok && found;
}

// Same scheme as kCanvasFields. The range of m_Alpha is not part of its row; ApplyGroup checks it
// after the value is stored.
constexpr SettingsField<CanvasGroup> kGroupFields[] = {
    {"m_Alpha", &CanvasGroup::m_Alpha},
    {"m_Interactable", &CanvasGroup::m_Interactable},
    {"m_BlocksRaycasts", &CanvasGroup::m_BlocksRaycasts},
    {"m_IgnoreParentGroups", &CanvasGroup::m_IgnoreParentGroups},
};

bool ApplyGroup(Object& object, const Property& property, BuildContext& context) {
  auto& group = static_cast<CanvasGroup&>(object);
  if (property.key == "gameObject") return AttachComponent(group, property, context);
  if (property.key == "enabled") return ApplyEnabled(group, property, context);
  bool found = false;
  const bool ok = ApplySettingsField(group, kGroupFields, property, context, &found);
  if (!found) context.Error(property.line, "CanvasGroup has no property '" + property.key + "'");
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // Exactly 0 and exactly 1 pass.
  if (ok && found && !(group.m_Alpha >= 0.0f && group.m_Alpha <= 1.0f)) {
    context.Error(property.line, "'m_Alpha' must lie between 0 and 1");
    return false;
  }
  return ok && found;
}

bool ApplyRenderer(Object& object, const Property& property, BuildContext& context) {
  auto& renderer = static_cast<CanvasRenderer&>(object);
  if (property.key == "gameObject") return AttachComponent(renderer, property, context);
  context.Error(property.line, "CanvasRenderer has no property '" + property.key + "'");
  return false;
}

// Leaves the object as it was constructed, so properties that are not described keep the
// constructor's values. The cast to void only marks the parameter as deliberately unused.
void Prepare(Object& object) { (void)object; }

// The three builders share Prepare and differ in their apply function. As each is defined ahead of
// its registrar, it is initialised before it is registered.
const ClassBuilder kCanvasBuilder{"Canvas", kClassIDCanvas, &ApplyCanvas, &Prepare};
const ClassBuilderRegistrar kCanvasRegistrar(kCanvasBuilder);
const ClassBuilder kGroupBuilder{"CanvasGroup", kClassIDCanvasGroup, &ApplyGroup, &Prepare};
const ClassBuilderRegistrar kGroupRegistrar(kGroupBuilder);
const ClassBuilder kRendererBuilder{"CanvasRenderer", kClassIDCanvasRenderer, &ApplyRenderer, &Prepare};
const ClassBuilderRegistrar kRendererRegistrar(kRendererBuilder);

}  // namespace
}  // namespace ui_builders
}  // namespace databuilder
