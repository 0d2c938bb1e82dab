#pragma once
// The shader and material side of the render pipeline tests, kept in a unit of its own: the shader test
// support and the renderer headers cannot share one (both name a type SceneHandle). The scope brings up
// the shader system on the OpenGL ES 3 recording device with one unlit shader, and destroys what it made.
#include <memory>
#include <string>
#include <vector>

class RecordingGfxDevice;
class Shader;
namespace Orvex {
class Material;
}

namespace render_pipeline_test {

class ShaderScope {
 public:
  ShaderScope();
  ~ShaderScope();
  ShaderScope(const ShaderScope&) = delete;
  ShaderScope& operator=(const ShaderScope&) = delete;

  // A new material of the unlit shader with a custom queue (-1: the shader's).
  Orvex::Material* NewMaterial(int queue);
  // The same with a shader of two unlit passes.
  Orvex::Material* NewTwoPassMaterial(int queue);
  // A material of a shader with a forward-base and a forward-additive pass.
  Orvex::Material* NewLitMaterial();
  // A material of a new shader with one pass per light mode ("Always", "ForwardAdd", ...), in order.
  Orvex::Material* NewMaterialWithPasses(const std::vector<std::string>& lightModes);
  // A shader of the given text, and a material of any shader with a custom queue (-1: the shader's).
  Shader* NewShader(const std::string& text);
  Orvex::Material* NewMaterialFor(Shader* shader, int queue);
  // The text of a pass of that light mode whose program the recording device accepts.
  static std::string PassText(const std::string& lightMode);
  RecordingGfxDevice& Device();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_Impl;
};

}  // namespace render_pipeline_test
