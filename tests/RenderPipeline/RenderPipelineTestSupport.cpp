/*
 * Runs the shader tests' asset fixture by hand, outside any test of its own, so that other tests
 * can hold its shader system as a scoped object. Constructing the scope sets the fixture up and
 * builds three stock shaders; destroying it tears the fixture down. Shader and material requests
 * in between are forwarded to that one fixture, so their results should not be used after the
 * scope ends.
 */
#include "RenderPipeline/RenderPipelineTestSupport.h"

#include <gtest/gtest.h>

#include "Shaders/Assets/ShaderAssetTestSupport.h"

namespace render_pipeline_test {

namespace {

class Fixture : public shader_asset_tests::AssetFixture {
 public:
  // The gtest base class leaves this pure virtual; the empty body lets the fixture be created as a
  // plain member.
  void TestBody() override {}
  void Start() {
    // Has to run first, since the shaders below are created through the fixture it prepares.
    SetUp();
    shader = NewShader("Shader \"Test/Unlit\" { SubShader { " + shader_asset_tests::Pass("Always") + " } }");
    twoPass = NewShader("Shader \"Test/TwoPass\" { SubShader { " + shader_asset_tests::Pass("Always") +
                        shader_asset_tests::Pass("Always") + " } }");
    lit = NewShader("Shader \"Test/Lit\" { SubShader { " + shader_asset_tests::Pass("ForwardBase") +
                    shader_asset_tests::Pass("ForwardAdd") + " } }");
  }
  void Stop() { TearDown(); }
  // A null shader selects the unlit one. The queue is passed on as given, -1 included.
  Orvex::Material* Make(int queue, Shader* of = nullptr) {
    Orvex::Material* material = NewMaterialFor(of != nullptr ? of : shader);
    material->SetCustomRenderQueue(queue);
    return material;
  }
  RecordingGfxDevice& Device() { return gles.device; }
  Shader* ShaderFrom(const std::string& source) { return NewShader(source); }
  Shader* shader = nullptr;
  Shader* twoPass = nullptr;
  Shader* lit = nullptr;
};

}  // namespace

struct ShaderScope::Impl {
  Fixture fixture;
};

ShaderScope::ShaderScope() : m_Impl(std::make_unique<Impl>()) { m_Impl->fixture.Start(); }
// Stop runs while the fixture is still alive; m_Impl is destroyed only after this body.
ShaderScope::~ShaderScope() { m_Impl->fixture.Stop(); }
Orvex::Material* ShaderScope::NewMaterial(int queue) { return m_Impl->fixture.Make(queue); }
Orvex::Material* ShaderScope::NewTwoPassMaterial(int queue) {
  return m_Impl->fixture.Make(queue, m_Impl->fixture.twoPass);
}
Orvex::Material* ShaderScope::NewLitMaterial() { return m_Impl->fixture.Make(-1, m_Impl->fixture.lit); }
Orvex::Material* ShaderScope::NewMaterialWithPasses(const std::vector<std::string>& lightModes) {
  std::string passes;
  // Pass order follows the list, so the light mode at index 1 becomes pass 1.
  for (const std::string& mode : lightModes) passes += shader_asset_tests::Pass(mode);
  Shader* shader = m_Impl->fixture.ShaderFrom("Shader \"Test/Passes\" { SubShader { " + passes + " } }");
  return m_Impl->fixture.Make(-1, shader);
}
Shader* ShaderScope::NewShader(const std::string& text) { return m_Impl->fixture.ShaderFrom(text); }
Orvex::Material* ShaderScope::NewMaterialFor(Shader* shader, int queue) { return m_Impl->fixture.Make(queue, shader); }
std::string ShaderScope::PassText(const std::string& lightMode) { return shader_asset_tests::Pass(lightMode); }
RecordingGfxDevice& ShaderScope::Device() { return m_Impl->fixture.Device(); }

}  // namespace render_pipeline_test
