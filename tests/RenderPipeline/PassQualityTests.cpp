// Passes that require soft vegetation run only at quality levels that turn it on; passes that require
// nothing always run, and a pass the material lacks never does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RenderPipelineTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/RenderPipeline/LightmapBindings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"

namespace {

// Puts the tag directly behind the opening of the pass's tag block, so the text from PassText must
// contain "Tags { " with exactly that spacing. Empty options return the pass unchanged.
std::string PassRequiring(const std::string& options) {
  std::string pass = render_pipeline_test::ShaderScope::PassText("Always");
  if (!options.empty()) {
    const std::string tags = "Tags { ";
    pass.insert(pass.find(tags) + tags.size(), "\"RequireOptions\" = \"" + options + "\" ");
  }
  return pass;
}

TEST(PassQuality, SoftVegetationPassesFollowTheQualityLevel) {
  render_pipeline_test::ShaderScope shaders;
  Orvex::Material* material = shaders.NewMaterialFor(
      shaders.NewShader("Shader \"Test/Vegetation\" { SubShader { " + PassRequiring("") +
                        PassRequiring("SoftVegetation") + PassRequiring("softvegetation") + " } }"),
      -1);
  ASSERT_NE(material, nullptr);
  ASSERT_EQ(material->GetPassCount(), 3);

  // The fatal checks come before this swap, so a failed one cannot leave the slot changed. With no
  // manager in the slot soft vegetation reads as 0, which allows pass 0 and refuses pass 1.
  Object* saved = ManagerPtrByIndex(kManagerSlotQualitySettings);
  SetManagerInContext(kManagerSlotQualitySettings, nullptr);
  EXPECT_EQ(GetSoftVegetation(), 0);
  EXPECT_TRUE(IsPassAllowedByQuality(0, *material));
  EXPECT_FALSE(IsPassAllowedByQuality(1, *material));

  auto quality = std::make_unique<QualitySettings>(kMemBaseObject, CreationMode::Register);
  quality->Reset();
  SetManagerInContext(kManagerSlotQualitySettings, quality.get());
  struct Case {
    bool softVegetation;
    int32_t pass;
    bool allowed;
  };
  // Passes 1 and 2 differ only in the letter case of the option and expect equal results. Indices
  // 3 and -1 lie outside the three passes and are refused even with soft vegetation on.
  const Case cases[] = {
      {false, 0, true}, {false, 1, false}, {false, 2, false}, {true, 0, true},
      {true, 1, true},  {true, 2, true},   {true, 3, false},  {true, -1, false},
  };
  for (const Case& c : cases) {
    // Writes into the level of the installed manager, so both checks below see each case's value.
    const_cast<QualitySetting&>(quality->GetCurrent()).softVegetation = c.softVegetation;
    EXPECT_EQ(GetSoftVegetation(), c.softVegetation ? 1 : 0);
    EXPECT_EQ(IsPassAllowedByQuality(c.pass, *material), c.allowed)
        << "soft vegetation " << c.softVegetation << ", pass " << c.pass;
  }
  // Must happen before quality goes out of scope, or the slot would keep a pointer to a destroyed
  // object.
  SetManagerInContext(kManagerSlotQualitySettings, saved);
}

}  // namespace
