// The shader asset, its text base, the material and the script mapper, registered by this library. The
// shader class's set-up installs the runtime shaders' lookups by name and their error shader.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Assets/TextAsset.h"

namespace {

Shadeform::RuntimeShader* FindDependencyRuntimeShader(const char* name, dynamic_array<int32_t>* dependencies,
                                                      bool onlyDependencies, bool* found) {
  Shader* shader = FindShaderDependency(name, dependencies, onlyDependencies);
  *found = shader != nullptr;
  return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}

Shadeform::RuntimeShader* ErrorRuntimeShader() {
  Shader* shader = Shader::GetErrorShader();
  return shader != nullptr ? shader->GetRuntimeShader() : nullptr;
}

void InitializeShaderClass() {
  Shadeform::ShaderLookupServices services;
  services.findShaderDependency = &FindDependencyRuntimeShader;
  services.getErrorShader = &ErrorRuntimeShader;
  Shadeform::SetShaderLookupServices(services);
}
void CleanupShaderClass() {
  Shadeform::SetShaderLookupServices({});
  Shader::ForgetBuiltinShaders();
}
void CleanupMaterialClass() { Material::CleanupClass(); }

constexpr ClassImplementation kShaderAssetClasses[] = {
    ImplementedClass<TextAsset>(),
    ImplementedClass<Shader>({}, {&InitializeShaderClass, nullptr, &CleanupShaderClass}),
    ImplementedClass<Material>({}, {nullptr, nullptr, &CleanupMaterialClass}),
    ImplementedClass<ScriptMapper>(),
};

const ClassRegistrationUnit gShaderAssetClasses(kShaderAssetClasses);

}  // namespace
