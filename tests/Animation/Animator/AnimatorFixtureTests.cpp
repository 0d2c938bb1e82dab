// Stored Animators as files: older layouts from the independent Python writer (tests/Animation/Animator/
// animator_writer.py) load in both byte orders, the former physics flag deciding the update mode; the
// data builder's Animator (Content/TestData/animator.desc) has the writer's bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/PPtr.h"
#include "SerializeTestSupport.h"

namespace {

std::string Writer() {
  return std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
         "/Animation/Animator/animator_writer.py";
}

class AnimatorFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
  }
  Animator* Load(const std::string& name) {
    return PPtr<Animator>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name.c_str()).c_str(), 1)).Get();
  }
};

TEST_F(AnimatorFixtureFiles, OlderLayoutsTakeTheirUpdateModeFromTheFormerPhysicsFlag) {
  ASSERT_EQ(std::system((Writer() + " versions '" + m_Folder + "'").c_str()), 0);
  struct Case {
    const char* version;
    int32_t culling, update;
    bool rootMotion, velocityBlending, hierarchy, constantSampling;
  };
  const Case cases[] = {
      // Version 1 knew no update mode: the flag gives the fixed step; the fields it lacks keep their defaults.
      {"v1", 1, Animator::kUpdateAnimatePhysics, true, false, true, true},
      // No flag stored: the normal mode, whatever "m_UpdateMode" held.
      {"v2", 2, Animator::kUpdateNormal, false, true, false, false},
      {"v2physics", 2, Animator::kUpdateAnimatePhysics, false, true, false, false},
  };
  for (const Case& c : cases) {
    for (const char* order : {"le", "be"}) {
      const std::string name = std::string("animator-") + c.version + "-" + order;
      SCOPED_TRACE(name);
      Animator* animator = Load(name);
      ASSERT_NE(animator, nullptr);
      EXPECT_EQ(animator->m_CullingMode, c.culling);
      EXPECT_EQ(animator->m_UpdateMode, c.update);
      EXPECT_EQ(animator->m_ApplyRootMotion, c.rootMotion);
      EXPECT_EQ(animator->m_LinearVelocityBlending, c.velocityBlending);
      EXPECT_EQ(animator->m_HasTransformHierarchy, c.hierarchy);
      EXPECT_EQ(animator->m_AllowConstantClipSamplingOptimization, c.constantSampling);
      EXPECT_EQ(animator->m_Controller.GetInstanceID(), 0);
      EXPECT_EQ(animator->m_Avatar.GetInstanceID(), 0);
      EXPECT_TRUE(animator->GetEnabled());
    }
  }
}

TEST_F(AnimatorFixtureFiles, TheDataBuildersAnimatorHasTheWritersBytes) {
  const std::string hexPath = PathOf("built.hex");
  ASSERT_EQ(std::system((Writer() + " built > '" + hexPath + "'").c_str()), 0);
  std::ifstream in(hexPath);
  std::string hex;
  in >> hex;
  const std::vector<uint8_t> expected = serialize_test::FromHex(hex);
  ASSERT_FALSE(expected.empty());
  const std::string built = std::string(build_paths::kTestDataDir) + "/animator.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_TRUE(actual.count(3)) << "run the build: it writes " << built;
  EXPECT_EQ(actual.at(3), expected);

  // Loaded, it names the controller of controllers.assets and keeps the described modes.
  GetPersistentManager().SetDataFolder(build_paths::kTestDataDir);
  auto* animator = PPtr<Animator>(GetPersistentManager().InstanceIDFromPathAndLocalID("animator.assets", 3)).Get();
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->GetController(), nullptr);
  EXPECT_STREQ(animator->GetController()->GetName(), "Striker");
  EXPECT_EQ(animator->m_CullingMode, 1);
  EXPECT_EQ(animator->GetTimeMode(), 2u) << "unscaled time";
  EXPECT_TRUE(animator->m_ApplyRootMotion);
  EXPECT_FALSE(animator->m_AllowConstantClipSamplingOptimization);
}

}  // namespace
