// "QualitySettings": starts from the six default levels. currentQuality and strippedMaximumLODLevel
// set the manager; each "level <name>" appends a level (the first one removes the defaults) that starts
// as "Fastest", and the lines after it set that level's fields by their serialized names;
// shadowCascade4Split takes three numbers.
#include <set>

#include "Runtime/Settings/QualitySettings.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace quality_settings_builder {
namespace {

// Builds the quality manager and its list of levels from property lines. Manager keys are tried
// first; a level line then opens a new level, and other keys go to the level opened last. Two
// tables map key names to members, so a plain field needs only a table row. The set in Replaced
// remembers which objects have already lost their default levels, and Prepare clears that mark.
constexpr SettingsField<QualitySetting> kLevelFields[] = {
    {"pixelLightCount", &QualitySetting::pixelLightCount},
    {"shadows", &QualitySetting::shadows},
    {"shadowResolution", &QualitySetting::shadowResolution},
    {"shadowProjection", &QualitySetting::shadowProjection},
    {"shadowCascades", &QualitySetting::shadowCascades},
    {"shadowDistance", &QualitySetting::shadowDistance},
    {"shadowNearPlaneOffset", &QualitySetting::shadowNearPlaneOffset},
    {"shadowCascade2Split", &QualitySetting::shadowCascade2Split},
    {"blendWeights", &QualitySetting::blendWeights},
    {"textureQuality", &QualitySetting::textureQuality},
    {"anisotropicTextures", &QualitySetting::anisotropicTextures},
    {"antiAliasing", &QualitySetting::antiAliasing},
    {"softParticles", &QualitySetting::softParticles},
    {"softVegetation", &QualitySetting::softVegetation},
    {"realtimeReflectionProbes", &QualitySetting::realtimeReflectionProbes},
    {"billboardsFaceCameraPosition", &QualitySetting::billboardsFaceCameraPosition},
    {"vSyncCount", &QualitySetting::vSyncCount},
    {"lodBias", &QualitySetting::lodBias},
    {"maximumLODLevel", &QualitySetting::maximumLODLevel},
    {"particleRaycastBudget", &QualitySetting::particleRaycastBudget},
    {"asyncUploadTimeSlice", &QualitySetting::asyncUploadTimeSlice},
    {"asyncUploadBufferSize", &QualitySetting::asyncUploadBufferSize},
};

// These keys are looked up before any level check, so they may stand before, between or after the
// levels.
constexpr SettingsField<QualitySettings> kManagerFields[] = {
    {"currentQuality", &QualitySettings::m_CurrentQuality},
    {"strippedMaximumLODLevel", &QualitySettings::m_StrippedMaximumLODLevel},
};

// Holds the addresses of objects whose default levels are gone. It lives across Apply calls, as
// each call sees only one line.
std::set<const Object*>& Replaced() {
  static std::set<const Object*> replaced;
  return replaced;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& quality = static_cast<QualitySettings&>(object);
  bool found = false;
  bool ok = ApplySettingsField(quality, kManagerFields, property, context, &found);
  if (found) return ok;
  if (property.key == "level") {
    if (!SingleValue(property, context)) return false;
    // insert reports true only for the first level line of an object, so the defaults are cleared
    // once. With two level lines, the first leaves one level and the second makes two.
    if (Replaced().insert(&object).second) quality.m_QualitySettings.clear();
    quality.m_QualitySettings.emplace_back().name = property.values[0].c_str();
    return true;
  }
  // Without this check, the line would change the last default level.
  if (!Replaced().count(&object)) {
    context.Error(property.line, "'" + property.key + "' before any 'level'");
    return false;
  }
  // The list can't be empty here: an object enters the set only in the level branch, which then
  // appends a level. So size() - 1 doesn't wrap.
  QualitySetting& level = quality.m_QualitySettings[quality.m_QualitySettings.size() - 1];
  if (property.key == "shadowCascade4Split") {
    if (property.values.size() != 3) {
      context.Error(property.line, "'shadowCascade4Split' takes three numbers");
      return false;
    }
    float* splits[3] = {&level.shadowCascade4Split.x, &level.shadowCascade4Split.y, &level.shadowCascade4Split.z};
    for (size_t i = 0; i < 3; ++i)
      if (!ParseFloat(property, context, i, splits[i])) return false;
    return true;
  }
  // found is still false at this point, because a manager key has already returned above.
  ok = ApplySettingsField(level, kLevelFields, property, context, &found);
  if (!found) context.Error(property.line, "a quality level has no property '" + property.key + "'");
  return ok;
}

void Prepare(Object& object) {
  // A later object may get the same address. With a stale mark, its first level would be added
  // after the defaults and not replace them.
  Replaced().erase(&object);
  object.Reset();
}

const ClassBuilder kBuilder{"QualitySettings", kClassIDQualitySettings, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace quality_settings_builder
}  // namespace databuilder
