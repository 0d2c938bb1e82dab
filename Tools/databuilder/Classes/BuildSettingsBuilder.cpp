// "BuildSettings": scene <path> and preloadedPlugin <name> (repeated, in order), the feature flags by
// their serialized names (0 or 1), version, authToken, classHash <class ID> <32 hex digits>,
// scriptHash <32 hex digits> <32 hex digits>, graphicsAPI <8 | 11 | 16> (repeated, in order).
#include "Runtime/Settings/BuildSettings.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace build_settings_builder {
namespace {

// Fills a BuildSettings object from a text description, one property per call. Apply handles the
// repeated keys itself and passes the rest to ApplySettingsField with this table, which pairs a
// serialized name with the member it sets. A change to a path, the version or a hash is followed
// at once by AfterLoad or RebuildHashLookups, since the builder registers no closing step that
// could do it later.
constexpr SettingsField<BuildSettings> kFields[] = {
    {"hasShadows", &BuildSettings::hasShadows},
    {"hasSoftShadows", &BuildSettings::hasSoftShadows},
    {"hasLocalLightShadows", &BuildSettings::hasLocalLightShadows},
    {"enableDynamicBatching", &BuildSettings::enableDynamicBatching},
    {"isDebugBuild", &BuildSettings::isDebugBuild},
    {"usesOnMouseEvents", &BuildSettings::usesOnMouseEvents},
    {"hasClusterRendering", &BuildSettings::hasClusterRendering},
    {"version", &BuildSettings::m_Version},
    {"authToken", &BuildSettings::m_AuthToken},
};

// Two hex digits make one byte, the first pair going to bytes[0]: "0a1b..." gives 10, then 27. A
// bad pair returns false with the earlier bytes already written, so the hash counts only when the
// result is true.
bool ParseHash(const std::string& text, Hash128* hash) {
  if (text.size() != 32) return false;
  for (int i = 0; i < 16; ++i) {
    const std::string digits = text.substr(static_cast<size_t>(i) * 2, 2);
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    // strtoul by itself accepts a sign or leading space, as in "+f" or " f", so both characters
    // are also checked against the hex digits.
    if (*end != '\0' || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    hash->bytes[i] = static_cast<uint8_t>(value);
  }
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& build = static_cast<BuildSettings&>(object);
  if (property.key == "scene" || property.key == "preloadedPlugin") {
    if (!SingleValue(property, context)) return false;
    (property.key == "scene" ? build.scenes : build.preloadedPlugins).emplace_back(property.values[0].c_str());
    build.AfterLoad(0);
    return true;
  }
  if (property.key == "graphicsAPI") {
    int64_t api = 0;
    // The upper bound keeps the later cast to int32_t lossless; the three accepted values are
    // checked separately.
    if (!ParseInteger(property, context, 0, INT32_MAX, &api)) return false;
    if (api != kGraphicsAPIOpenGLES2 && api != kGraphicsAPIOpenGLES3 && api != kGraphicsAPIMetal) {
      context.Error(property.line, "'graphicsAPI' is 8, 11 or 16");
      return false;
    }
    build.m_GraphicsAPIs.push_back(static_cast<int32_t>(api));
    return true;
  }
  if (property.key == "classHash" || property.key == "scriptHash") {
    Hash128 key, value;
    // The count is tested first, so values[1] is not read from a shorter list. A failure here
    // skips both key branches and ends in the shared error below.
    bool ok = property.values.size() == 2 && ParseHash(property.values[1], &value);
    int32_t classID = 0;
    if (ok && property.key == "classHash") {
      char* end = nullptr;
      const long parsed = std::strtol(property.values[0].c_str(), &end, 10);
      // The whole text must be a number: "114" gives 114, while "12x" stops at the x and is
      // refused.
      ok = !property.values[0].empty() && *end == '\0' && parsed >= INT32_MIN && parsed <= INT32_MAX;
      classID = static_cast<int32_t>(parsed);
    } else if (ok) {
      ok = ParseHash(property.values[0], &key);
    }
    if (!ok) {
      context.Error(property.line, "'" + property.key + "' takes a key and a hash of 32 hex digits");
      return false;
    }
    // Stored in key order, as the player's lookups expect.
    if (property.key == "classHash")
      build.runtimeClassHashes.emplace(std::make_pair(classID, value));
    else
      build.scriptHashes.emplace(std::make_pair(key, value));
    build.RebuildHashLookups();
    return true;
  }
  bool found = false;
  // A known key with a bad value gives found true and ok false, so the unknown-property error is
  // kept for keys missing from the table.
  const bool ok = ApplySettingsField(build, kFields, property, context, &found);
  if (!found) context.Error(property.line, "BuildSettings has no property '" + property.key + "'");
  if (ok && property.key == "version") build.AfterLoad(0);
  return ok;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"BuildSettings", kClassIDBuildSettings, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace build_settings_builder
}  // namespace databuilder
