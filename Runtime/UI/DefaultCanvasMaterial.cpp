#include "Runtime/UI/DefaultCanvasMaterial.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"

namespace {

// By ID: an unload or a test may destroy the material, and a pointer would then dangle.
PPtr<Material> gDefaultCanvasMaterial;

}  // namespace

Material* GetDefaultCanvasMaterial() {
  if (Material* kept = gDefaultCanvasMaterial.Get()) return kept;
  ScriptMapper* mapper = GetScriptMapper();
  Shader* shader = mapper != nullptr ? mapper->FindShader("UI/Default") : nullptr;
  if (shader == nullptr) shader = Shader::GetErrorShader();
  Material* material = Material::CreateMaterial(shader, Material::kEngineHideFlags);
  if (material == nullptr) return nullptr;
  material->SetName("Default UI Material");
  gDefaultCanvasMaterial = PPtr<Material>(material);
  return material;
}

void ForgetDefaultCanvasMaterial() { gDefaultCanvasMaterial = PPtr<Material>(); }
