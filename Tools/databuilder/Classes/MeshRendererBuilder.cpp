// "MeshRenderer": gameObject <file> <local ID> (first), material <file> <local ID> (repeated: one slot each,
// in order), enabled (0 or 1), lightmapIndex (0-65535), lightmapScaleOffset <x scale> <y scale> <x offset>
// <y offset>, lightProbeUsage (0-4).
#include "Runtime/Camera/MeshRenderer.h"
#include "Tools/databuilder/Classes/SettingsFields.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"

namespace databuilder {
namespace mesh_renderer_builder {
namespace {

// The baked scale-offset has no setter: only a bake sets it, as this builder does.
struct LightmapSTAccess : BaseRenderer {
  static constexpr Vector4f BaseRenderer::*kStatic = &LightmapSTAccess::m_LightmapTilingOffset;
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& renderer = static_cast<MeshRenderer&>(object);
  if (property.key == "gameObject") return AttachComponent(renderer, property, context);
  if (property.key == "material") {
    Material* material = ReferencedObject<Material>(property, context, "Material");
    if (material == nullptr) return false;
    const int32_t slot = renderer.GetMaterialCount();
    renderer.SetMaterialCount(slot + 1);
    renderer.SetMaterial(material->GetInstanceID(), slot);
    return true;
  }
  if (property.key == "enabled") {
    int64_t enabled = 0;
    if (!ParseInteger(property, context, 0, 1, &enabled)) return false;
    renderer.SetEnabled(enabled != 0);
    return true;
  }
  if (property.key == "lightmapIndex") {
    int64_t index = 0;
    if (!ParseInteger(property, context, 0, 65535, &index)) return false;
    renderer.SetLightmapIndex(static_cast<uint16_t>(index));
    return true;
  }
  if (property.key == "lightmapScaleOffset") {
    if (property.values.size() != 4) {
      context.Error(property.line, "'lightmapScaleOffset' takes four numbers");
      return false;
    }
    float v[4];
    for (size_t i = 0; i < 4; ++i)
      if (!ParseFloat(property, context, i, &v[i])) return false;
    static_cast<BaseRenderer&>(renderer).*LightmapSTAccess::kStatic = Vector4f(v[0], v[1], v[2], v[3]);
    return true;
  }
  if (property.key == "lightProbeUsage") {
    int64_t usage = 0;
    if (!ParseInteger(property, context, 0, 4, &usage)) return false;
    renderer.SetLightProbeUsage(static_cast<int32_t>(usage));
    return true;
  }
  context.Error(property.line, "MeshRenderer has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kMeshRenderer{"MeshRenderer", kClassIDMeshRenderer, &Apply, &Prepare};
const ClassBuilderRegistrar kMeshRendererRegistrar(kMeshRenderer);

}  // namespace
}  // namespace mesh_renderer_builder
}  // namespace databuilder
