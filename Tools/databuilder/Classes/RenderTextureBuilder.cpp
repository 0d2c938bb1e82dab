// "RenderTexture": name; width, height (1 to 4096 each); antiAliasing (1, 2, 4 or 8 samples); depthFormat
// (0 none, 1 16-bit, 2 24-bit with stencil); colorFormat (a render texture format number, 0-31). The
// texture is only described: its surfaces are made when a camera first draws into it.
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace render_texture_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& texture = static_cast<RenderTexture&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    texture.SetName(property.values[0].c_str());
    return true;
  }
  int64_t value = 0;
  if (property.key == "width" || property.key == "height") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 1, 4096, &value)) return false;
    if (property.key == "width")
      texture.SetWidth(static_cast<int>(value));
    else
      texture.SetHeight(static_cast<int>(value));
    return true;
  }
  if (property.key == "antiAliasing") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 1, 8, &value)) return false;
    if (value != 1 && value != 2 && value != 4 && value != 8) {
      context.Error(property.line, "'antiAliasing' takes 1, 2, 4 or 8 samples");
      return false;
    }
    texture.SetAntiAliasing(static_cast<int>(value));
    return true;
  }
  if (property.key == "depthFormat") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 2, &value)) return false;
    texture.SetDepthFormat(static_cast<int>(value));
    return true;
  }
  if (property.key == "colorFormat") {
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 31, &value)) return false;
    texture.SetColorFormat(static_cast<int>(value));
    return true;
  }
  context.Error(property.line, "RenderTexture has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"RenderTexture", kClassIDRenderTexture, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace render_texture_builder
}  // namespace databuilder
