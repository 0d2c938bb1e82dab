// "Light": gameObject <file> <local ID> (first), type (0 spot, 1 directional, 2 point), color <r> <g>
// <b> <a>, intensity, range, spotAngle, renderMode (0-2), cullingMask, shadows (0-2), enabled (0 or 1).
#include "Runtime/Camera/Light.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace light_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& light = static_cast<Light&>(object);
  if (property.key == "gameObject") return AttachComponent(light, property, context);
  if (property.key == "color") {
    if (property.values.size() != 4) {
      context.Error(property.line, "'color' takes four values");
      return false;
    }
    float c[4];
    for (size_t i = 0; i < 4; ++i)
      if (!ParseFloat(property, context, i, &c[i])) return false;
    light.SetColor(ColorRGBAf(c[0], c[1], c[2], c[3]));
    return true;
  }
  int64_t integer = 0;
  if (property.key == "type" || property.key == "renderMode" || property.key == "shadows" || property.key == "enabled") {
    const int64_t maximum = property.key == "enabled" ? 1 : 2;
    if (!ParseInteger(property, context, 0, maximum, &integer)) return false;
    const int32_t value = static_cast<int32_t>(integer);
    if (property.key == "type")
      light.SetType(value);
    else if (property.key == "renderMode")
      light.SetRenderMode(value);
    else if (property.key == "shadows")
      light.SetShadowType(value);
    else
      light.SetEnabled(value != 0);
    return true;
  }
  if (property.key == "cullingMask") {
    if (!ParseInteger(property, context, 0, UINT32_MAX, &integer)) return false;
    light.SetCullingMask(static_cast<uint32_t>(integer));
    return true;
  }
  float value = 0.0f;
  if (property.key != "intensity" && property.key != "range" && property.key != "spotAngle") {
    context.Error(property.line, "Light has no property '" + property.key + "'");
    return false;
  }
  if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &value)) return false;
  if (property.key == "intensity")
    light.SetIntensity(value);
  else if (property.key == "range")
    light.SetRange(value);
  else
    light.SetSpotAngle(value);
  return true;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kLight{"Light", kClassIDLight, &Apply, &Prepare};
const ClassBuilderRegistrar kLightRegistrar(kLight);

}  // namespace
}  // namespace light_builder
}  // namespace databuilder
