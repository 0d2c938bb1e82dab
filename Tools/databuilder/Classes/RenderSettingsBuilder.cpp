// "RenderSettings": fog (0 or 1), fogMode (1-3), fogColor <r> <g> <b> <a>, fogDensity, linearFogStart,
// linearFogEnd, ambientMode (0, 1, 3 or 4), ambientSkyColor, ambientEquatorColor and ambientGroundColor
// <r> <g> <b> <a>, ambientIntensity, haloStrength, skyboxMaterial <file> <local ID>.
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace render_settings_builder {
namespace {

// Fills the scene's fog, ambient light, halo and skybox settings from property lines. Apply sorts
// keys by the kind of value they take: colours go through Colour, the skybox through an object
// reference, switches and modes through integer parsing, and the remaining keys through one shared
// float path. Keys that match none of these are reported as errors. Prepare resets the object and
// is registered beside Apply.
bool Colour(const Property& property, BuildContext& context, ColorRGBAf& out) {
  if (property.values.size() != 4) {
    context.Error(property.line, "'" + property.key + "' takes four values");
    return false;
  }
  // Parsed into a local array first, so a bad third number, say, leaves the whole colour unchanged
  // and not half replaced.
  float c[4];
  for (size_t i = 0; i < 4; ++i)
    if (!ParseFloat(property, context, i, &c[i])) return false;
  out = ColorRGBAf(c[0], c[1], c[2], c[3]);
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& settings = static_cast<RenderSettings&>(object);
  if (property.key == "fogColor") return Colour(property, context, settings.m_FogColor);
  if (property.key == "ambientSkyColor") return Colour(property, context, settings.m_AmbientSkyColor);
  if (property.key == "ambientEquatorColor") return Colour(property, context, settings.m_AmbientEquatorColor);
  if (property.key == "ambientGroundColor") return Colour(property, context, settings.m_AmbientGroundColor);
  if (property.key == "skyboxMaterial") {
    Orvex::Material* material = ReferencedObject<Orvex::Material>(property, context, "Material");
    // A null result must end the line here, since the next statement calls a method on the
    // material. Only its instance ID is stored in the settings.
    if (material == nullptr) return false;
    settings.m_SkyboxMaterial.SetInstanceID(material->GetInstanceID());
    return true;
  }
  int64_t integer = 0;
  if (property.key == "fog") {
    if (!ParseInteger(property, context, 0, 1, &integer)) return false;
    settings.m_Fog = integer != 0;
    return true;
  }
  if (property.key == "fogMode" || property.key == "ambientMode") {
    // fogMode starts at 1, so 0 is refused for it but accepted for ambientMode. Both upper bounds
    // are small, so the cast to int32_t is exact.
    if (!ParseInteger(property, context, property.key == "fogMode" ? 1 : 0, property.key == "fogMode" ? 3 : 4, &integer))
      return false;
    (property.key == "fogMode" ? settings.m_FogMode : settings.m_AmbientMode) = static_cast<int32_t>(integer);
    return true;
  }
  // Picks the target member by key, so the five float settings share one parse. It must come after
  // the other keys, because a null pointer here means the key is unknown.
  float* field = property.key == "fogDensity"       ? &settings.m_FogDensity
                 : property.key == "linearFogStart" ? &settings.m_LinearFogStart
                 : property.key == "linearFogEnd"   ? &settings.m_LinearFogEnd
                 : property.key == "ambientIntensity" ? &settings.m_AmbientIntensity
                 : property.key == "haloStrength"   ? &settings.m_HaloStrength
                                                    : nullptr;
  if (field == nullptr) {
    context.Error(property.line, "RenderSettings has no property '" + property.key + "'");
    return false;
  }
  // The float is written straight into the chosen member, and only if the line holds a single
  // value.
  return SingleValue(property, context) && ParseFloat(property, context, 0, field);
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kRenderSettings{"RenderSettings", kClassIDRenderSettings, &Apply, &Prepare};
const ClassBuilderRegistrar kRenderSettingsRegistrar(kRenderSettings);

}  // namespace
}  // namespace render_settings_builder
}  // namespace databuilder
