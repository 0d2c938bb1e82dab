// "ParticleSystemRenderer": gameObject <file> <local ID> (first), material <file> <local ID> (repeated: one
// slot each, in order), enabled (0 or 1), renderMode (0-4), sortMode (0-3), minParticleSize,
// maxParticleSize, cameraVelocityScale, velocityScale, lengthScale, sortingFudge, normalDirection (numbers),
// renderAlignment (0-2), pivot <x> <y> <z>, mesh0 to mesh3 <file> <local ID>. Starts from the reset values;
// the loader's clamps apply when the scene is read.
#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace particle_system_renderer_builder {
namespace {

// Fills a particle renderer from text properties, on top of the values that Prepare resets it to.
// Apply tries the references first, then the small integers, the pivot and last the plain numbers,
// which NumberField finds by name. Materials add up, one slot per property, while the other keys
// overwrite. The plain numbers are written through a pointer into the renderer's own settings, so
// that pointer is used at once and not kept.
float* NumberField(ParticleRendererSettings& settings, const std::string& key) {
  if (key == "minParticleSize") return &settings.minParticleSize;
  if (key == "maxParticleSize") return &settings.maxParticleSize;
  if (key == "cameraVelocityScale") return &settings.cameraVelocityScale;
  if (key == "velocityScale") return &settings.velocityScale;
  if (key == "lengthScale") return &settings.lengthScale;
  if (key == "sortingFudge") return &settings.sortingFudge;
  if (key == "normalDirection") return &settings.normalDirection;
  return nullptr;
}

// Applies one property to the renderer. A key that no branch takes falls through to the error at
// the end, which is the only place an unknown name is reported.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& renderer = static_cast<ParticleSystemRenderer&>(object);
  ParticleRendererSettings& settings = renderer.Settings();
  const std::string& key = property.key;
  if (key == "gameObject") return AttachComponent(renderer, property, context);
  if (key == "material") {
    Material* material = ReferencedObject<Material>(property, context, "Material");
    // Checked before the slot count grows, so a failed reference leaves no empty slot behind.
    if (material == nullptr) return false;
    // The old count is the index of the new slot: with two materials present, slot is 2 and the
    // count becomes 3.
    const int32_t slot = renderer.GetMaterialCount();
    // The slot must exist before SetMaterial fills it, so the order of these two calls matters.
    renderer.SetMaterialCount(slot + 1);
    renderer.SetMaterial(material->GetInstanceID(), slot);
    return true;
  }
  // The length test comes first and makes key[4] the last character. "mesh2" passes, while "mesh4"
  // and "mesh10" fall through to the unknown name error.
  if (key.size() == 5 && key.compare(0, 4, "mesh") == 0 && key[4] >= '0' && key[4] <= '3') {
    Mesh* mesh = ReferencedObject<Mesh>(property, context, "Mesh");
    if (mesh == nullptr) return false;
    // Subtracting '0' turns the digit into the index, so "mesh2" sets mesh 2.
    renderer.SetMesh(key[4] - '0', mesh->GetInstanceID());
    return true;
  }
  if (key == "enabled" || key == "renderMode" || key == "sortMode" || key == "renderAlignment") {
    // One limit per key, all counted from 0; the final 2 belongs to renderAlignment. A key added
    // to the test above needs its own limit here.
    const int64_t maximum = key == "enabled" ? 1 : key == "renderMode" ? 4 : key == "sortMode" ? 3 : 2;
    int64_t value = 0;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, maximum, &value)) return false;
    // The keys differ, so just one of these four assignments runs. The limits above keep each
    // value well inside its narrower type.
    if (key == "enabled") renderer.SetEnabled(value != 0);
    if (key == "renderMode") settings.renderMode = static_cast<uint16_t>(value);
    if (key == "sortMode") settings.sortMode = static_cast<uint16_t>(value);
    if (key == "renderAlignment") settings.renderAlignment = static_cast<int32_t>(value);
    return true;
  }
  if (key == "pivot") {
    if (property.values.size() != 3) {
      context.Error(property.line, "pivot takes three numbers");
      return false;
    }
    // Parsed into a local first, so a bad third number leaves the old pivot whole.
    float xyz[3];
    for (size_t i = 0; i < 3; ++i)
      if (!ParseFloat(property, context, i, &xyz[i])) return false;
    settings.pivot = Vector3f(xyz[0], xyz[1], xyz[2]);
    return true;
  }
  // Null means that the key is not a plain number either, and control goes on to the error below.
  if (float* field = NumberField(settings, key)) {
    return SingleValue(property, context) && ParseFloat(property, context, 0, field);
  }
  context.Error(property.line, "ParticleSystemRenderer has no property '" + key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

// Prepare is registered so that the reset comes before the properties; the material slots and
// settings build on that state.
const ClassBuilder kParticleSystemRenderer{"ParticleSystemRenderer", kClassIDParticleSystemRenderer, &Apply, &Prepare};
const ClassBuilderRegistrar kParticleSystemRendererRegistrar(kParticleSystemRenderer);

}  // namespace
}  // namespace particle_system_renderer_builder
}  // namespace databuilder
