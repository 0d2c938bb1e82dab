// "LensFlare": gameObject <file> <local ID> (first), enabled (0 or 1), flare <file> <local ID> (any object:
// the flare asset is no class of the engine) or none, color <r> <g> <b> <a> (floats), brightness, fadeSpeed
// (numbers), ignoreLayers <mask>, directional (0 or 1). Starts from the reset values.
// "FlareLayer": gameObject <file> <local ID> (first), enabled (0 or 1).
#include <string>

#include "Runtime/Camera/LensFlare.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace lens_flare_builder {
namespace {

bool ApplyFlag(Behaviour& behaviour, const Property& property, BuildContext& context, bool* out) {
  int64_t flag = 0;
  if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &flag)) return false;
  if (out != nullptr)
    *out = flag != 0;
  else
    behaviour.SetEnabled(flag != 0);
  return true;
}

bool ApplyFlare(Object& object, const Property& property, BuildContext& context) {
  auto& flare = static_cast<LensFlare&>(object);
  if (property.key == "gameObject") return AttachComponent(flare, property, context);
  if (property.key == "enabled") return ApplyFlag(flare, property, context, nullptr);
  if (property.key == "directional") return ApplyFlag(flare, property, context, &flare.m_Directional);
  if (property.key == "flare") {
    if (property.values.size() == 1 && property.values[0] == "none") {
      flare.m_Flare.SetInstanceID(0);
      return true;
    }
    if (property.values.size() != 2) {
      context.Error(property.line, "'flare' takes a file and a local ID, or none");
      return false;
    }
    const int32_t instanceID = context.ReferenceTo(property.values[0], property.values[1], property.line);
    flare.m_Flare.SetInstanceID(instanceID);
    return instanceID != 0;
  }
  if (property.key == "color") {
    if (property.values.size() != 4) {
      context.Error(property.line, "'color' takes four numbers");
      return false;
    }
    float c[4];
    for (size_t i = 0; i < 4; ++i)
      if (!ParseFloat(property, context, i, &c[i])) return false;
    flare.m_Color = ColorRGBAf(c[0], c[1], c[2], c[3]);
    return true;
  }
  if (property.key == "brightness" || property.key == "fadeSpeed") {
    float value = 0.0f;
    if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &value)) return false;
    (property.key == "brightness" ? flare.m_Brightness : flare.m_FadeSpeed) = value;
    return true;
  }
  if (property.key == "ignoreLayers") {
    int64_t mask = 0;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, UINT32_MAX, &mask)) return false;
    flare.m_IgnoreLayers.m_Bits = static_cast<uint32_t>(mask);
    return true;
  }
  context.Error(property.line, "LensFlare has no property '" + property.key + "'");
  return false;
}

bool ApplyLayer(Object& object, const Property& property, BuildContext& context) {
  auto& layer = static_cast<FlareLayer&>(object);
  if (property.key == "gameObject") return AttachComponent(layer, property, context);
  if (property.key == "enabled") return ApplyFlag(layer, property, context, nullptr);
  context.Error(property.line, "FlareLayer has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kLensFlare{"LensFlare", kClassIDLensFlare, &ApplyFlare, &Prepare};
const ClassBuilderRegistrar kLensFlareRegistrar(kLensFlare);
const ClassBuilder kFlareLayer{"FlareLayer", kClassIDFlareLayer, &ApplyLayer, &Prepare};
const ClassBuilderRegistrar kFlareLayerRegistrar(kFlareLayer);

}  // namespace
}  // namespace lens_flare_builder
}  // namespace databuilder
