// "LightmapSettings": lightmap <file> <local ID> [<file> <local ID>] (repeated, in order: the lightmap and
// its indirect lightmap, both Texture2D), lightProbes <file> <local ID>, lightmapsMode (0-2),
// indirectOutputScale, environmentLightingMode (0 or 1), realtimeLightmaps (0 or 1).
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace lightmap_settings_builder {
namespace {

bool Lightmap(const Property& property, BuildContext& context, LightmapSettings& settings) {
  if (property.values.size() != 2 && property.values.size() != 4) {
    context.Error(property.line, "'lightmap' takes a file and a local ID, and optionally a second pair");
    return false;
  }
  LightmapData data;
  for (size_t pair = 0; pair * 2 < property.values.size(); ++pair) {
    Property one = property;
    one.values = {property.values[pair * 2], property.values[pair * 2 + 1]};
    Texture2D* texture = ReferencedObject<Texture2D>(one, context, "Texture2D");
    if (texture == nullptr) return false;
    (pair == 0 ? data.m_Lightmap : data.m_IndirectLightmap).SetInstanceID(texture->GetInstanceID());
  }
  settings.GetLightmaps().push_back(data);
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& settings = static_cast<LightmapSettings&>(object);
  if (property.key == "lightmap") return Lightmap(property, context, settings);
  if (property.key == "lightProbes") {
    if (property.values.size() != 2) {
      context.Error(property.line, "'lightProbes' takes a file and a local ID");
      return false;
    }
    const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
    if (id == 0) return false;
    settings.m_LightProbes.SetInstanceID(id);
    return true;
  }
  int64_t integer = 0;
  if (property.key == "lightmapsMode") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 2, &integer)) return false;
    settings.m_LightmapsMode = static_cast<int32_t>(integer);
    return true;
  }
  if (property.key == "environmentLightingMode" || property.key == "realtimeLightmaps") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &integer)) return false;
    if (property.key == "realtimeLightmaps")
      settings.GetGISettings().m_EnableRealtimeLightmaps = integer != 0;
    else
      settings.GetGISettings().m_EnvironmentLightingMode = static_cast<uint32_t>(integer);
    return true;
  }
  if (property.key == "indirectOutputScale")
    return SingleValue(property, context) && ParseFloat(property, context, 0, &settings.GetGISettings().m_IndirectOutputScale);
  context.Error(property.line, "LightmapSettings has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kLightmapSettings{"LightmapSettings", kClassIDLightmapSettings, &Apply, &Prepare};
const ClassBuilderRegistrar kLightmapSettingsRegistrar(kLightmapSettings);

}  // namespace
}  // namespace lightmap_settings_builder
}  // namespace databuilder
