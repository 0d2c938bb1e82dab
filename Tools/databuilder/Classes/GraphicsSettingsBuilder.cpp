// "GraphicsSettings": deferredMode, deferredReflectionsMode, legacyDeferredMode (the stored modes),
// alwaysIncludedShader and preloadedShaders (repeated, in order; `<file> <local ID>` or `none` for an
// empty entry), useScreenSpaceShadows (0 or 1), deferredShader, deferredReflectionsShader and
// legacyDeferredShader (`<file> <local ID>` or `none`: the shaders of the deferred paths).
#include "Runtime/Camera/GraphicsSettings.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace graphics_settings_builder {
namespace {

// An entry of a reference list: "none", or a file and a local ID.
bool ParseEntry(const Property& property, BuildContext& context, int32_t* instanceID) {
  if (property.values.size() == 1 && property.values[0] == "none") {
    *instanceID = 0;
    return true;
  }
  if (property.values.size() != 2) {
    context.Error(property.line, "'" + property.key + "' takes a file and a local ID, or none");
    return false;
  }
  *instanceID = context.ReferenceTo(property.values[0], property.values[1], property.line);
  return *instanceID != 0;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& graphics = static_cast<GraphicsSettings&>(object);
  int64_t value = 0;
  int32_t* mode = property.key == "deferredMode"              ? &graphics.m_Deferred.m_Mode
                  : property.key == "deferredReflectionsMode" ? &graphics.m_DeferredReflections.m_Mode
                  : property.key == "legacyDeferredMode"      ? &graphics.m_LegacyDeferred.m_Mode
                                                              : nullptr;
  if (mode != nullptr) {
    if (!SingleValue(property, context) || !ParseInteger(property, context, INT32_MIN, INT32_MAX, &value)) return false;
    *mode = static_cast<int32_t>(value);
    return true;
  }
  if (property.key == "alwaysIncludedShader" || property.key == "preloadedShaders") {
    int32_t instanceID = 0;
    if (!ParseEntry(property, context, &instanceID)) return false;
    if (property.key == "alwaysIncludedShader")
      graphics.m_AlwaysIncludedShaders.push_back(ShaderRef(instanceID));
    else
      graphics.m_PreloadedShaders.push_back(ShaderVariantCollectionRef(instanceID));
    return true;
  }
  ShaderRef* shader = property.key == "deferredShader"              ? &graphics.m_Deferred.m_Shader
                      : property.key == "deferredReflectionsShader" ? &graphics.m_DeferredReflections.m_Shader
                      : property.key == "legacyDeferredShader"      ? &graphics.m_LegacyDeferred.m_Shader
                                                                    : nullptr;
  if (shader != nullptr) {
    int32_t instanceID = 0;
    if (!ParseEntry(property, context, &instanceID)) return false;
    *shader = ShaderRef(instanceID);
    return true;
  }
  if (property.key == "useScreenSpaceShadows") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &value)) return false;
    graphics.m_ShaderSettings.useScreenSpaceShadows = value != 0;
    return true;
  }
  context.Error(property.line, "GraphicsSettings has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.SmartReset(); }

const ClassBuilder kBuilder{"GraphicsSettings", kClassIDGraphicsSettings, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace graphics_settings_builder
}  // namespace databuilder
