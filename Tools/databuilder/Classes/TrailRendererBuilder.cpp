// "TrailRenderer": gameObject <file> <local ID> (first), material <file> <local ID> (repeated: one slot each,
// in order), enabled (0 or 1), time, startWidth, endWidth, minVertexDistance (numbers), color0 to color4
// <r> <g> <b> <a> (bytes, head first), autodestruct (0 or 1). Starts from the reset values.
#include <string>

#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace trail_renderer_builder {
namespace {

// Handles the properties that take one float. The result and *found answer different questions:
// *found says whether the key is one of these, the result whether the value was set. Apply needs
// both to tell an unknown key from a bad value.
bool ApplyNumber(TrailRenderer& trail, const Property& property, BuildContext& context, bool* found) {
  // The keys differ only in the setter they end in, so the key picks a member function pointer and
  // the parsing is written once. At most one comparison can match; null afterwards means the key
  // is not a number property.
  void (TrailRenderer::*setter)(float) = nullptr;
  if (property.key == "time") setter = &TrailRenderer::SetTime;
  if (property.key == "startWidth") setter = &TrailRenderer::SetStartWidth;
  if (property.key == "endWidth") setter = &TrailRenderer::SetEndWidth;
  if (property.key == "minVertexDistance") setter = &TrailRenderer::SetMinVertexDistance;
  *found = setter != nullptr;
  if (setter == nullptr) return false;
  float value = 0.0f;
  if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &value)) return false;
  (trail.*setter)(value);
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& trail = static_cast<TrailRenderer&>(object);
  if (property.key == "gameObject") return AttachComponent(trail, property, context);
  if (property.key == "material") {
    // Resolved before the slot count changes, so a reference that fails adds no empty slot.
    Material* material = ReferencedObject<Material>(property, context, "Material");
    if (material == nullptr) return false;
    // The current count is the index of the next free slot: the first material line finds 0,
    // raises the count to 1 and fills slot 0, the second fills slot 1. The count must grow before
    // SetMaterial so that the slot exists.
    const int32_t slot = trail.GetMaterialCount();
    trail.SetMaterialCount(slot + 1);
    trail.SetMaterial(material->GetInstanceID(), slot);
    return true;
  }
  if (property.key == "enabled" || property.key == "autodestruct") {
    int64_t flag = 0;
    // The two numbers are the accepted range, so 2 or -1 is refused here and the comparison with 0
    // below loses nothing.
    if (!ParseInteger(property, context, 0, 1, &flag)) return false;
    if (property.key == "enabled")
      trail.SetEnabled(flag != 0);
    else
      trail.SetAutodestruct(flag != 0);
    return true;
  }
  // The length test comes first, so key[5] is known to exist when it is read. A key such as
  // "color5" or "color10" falls through and ends as an unknown property.
  if (property.key.size() == 6 && property.key.compare(0, 5, "color") == 0 && property.key[5] >= '0' && property.key[5] <= '4') {
    uint8_t bytes[4];
    if (!ParseColorBytes(property, context, bytes)) return false;
    // Subtracting '0' turns the last character into the index: "color3" gives 3.
    trail.SetColor(property.key[5] - '0', ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]));
    return true;
  }
  bool found = false;
  const bool ok = ApplyNumber(trail, property, context, &found);
  // Only an unknown key gets a message here. If the key was found but its value was refused, ok is
  // false and no second message is added.
  if (!found) context.Error(property.line, "TrailRenderer has no property '" + property.key + "'");
  return ok;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kTrailRenderer{"TrailRenderer", kClassIDTrailRenderer, &Apply, &Prepare};
// Needs kTrailRenderer to be constructed already, hence the order of these two definitions.
const ClassBuilderRegistrar kTrailRendererRegistrar(kTrailRenderer);

}  // namespace
}  // namespace trail_renderer_builder
}  // namespace databuilder
