// The shader asset, its text base, the material and the script mapper, registered by this library. The
// shader class's set-up installs the runtime shaders' lookups by name and their error shader.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"

namespace {

void InitializeShaderClass() { InstallShaderLookupServices(); }
void CleanupShaderClass() {
  Shadeform::SetShaderLookupServices({});
  Shader::ForgetBuiltinShaders();
}
void CleanupMaterialClass() { Material::CleanupClass(); }

constexpr ClassImplementation kShaderAssetClasses[] = {
    ImplementedClass<Shader>({}, {&InitializeShaderClass, nullptr, &CleanupShaderClass}),
    ImplementedClass<Material>({}, {nullptr, nullptr, &CleanupMaterialClass}),
    ImplementedClass<ScriptMapper>(),
};

const ClassRegistrationUnit gShaderAssetClasses(kShaderAssetClasses);

}  // namespace
