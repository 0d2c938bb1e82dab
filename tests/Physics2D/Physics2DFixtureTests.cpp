// The 2D settings, material and rigid body as files of the independent Python writer load through the
// persistent manager in both byte orders, the settings' reference reaching the material, and the data
// builder's 2D physics file (Content/TestData/physics2d.desc) holds the very bytes of the writer's objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace {

class Physics2DFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Physics2D/physics2d_writer.py files '" + m_Folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  template <class T>
  T* Load(const char* name, int64_t localID) {
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), localID)).Get();
  }
};

TEST_F(Physics2DFixtureFiles, TheWritersFilesLoadInBothByteOrders) {
  for (const char* name : {"physics2d-le", "physics2d-be"}) {
    SCOPED_TRACE(name);
    auto* settings = Load<Physics2DSettings>(name, 1);
    auto* material = Load<PhysicsMaterial2D>(name, 2);
    auto* body = Load<Rigidbody2D>(name, 3);
    ASSERT_TRUE(settings && material && body);
    EXPECT_EQ(settings->m_Gravity, Vector2f(1.5f, -4.0f));
    EXPECT_EQ(settings->m_VelocityIterations, 6);
    EXPECT_EQ(settings->m_MaxTranslationSpeed, 50.0f);
    EXPECT_TRUE(settings->m_ChangeStopsCallbacks);
    EXPECT_FALSE(settings->m_QueriesHitTriggers);
    EXPECT_TRUE(settings->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(settings->GetIgnoreLayerCollision(4, 5));
    EXPECT_EQ(PPtr<PhysicsMaterial2D>(settings->m_DefaultMaterial.GetInstanceID()).Get(), material);
    EXPECT_STREQ(material->GetName(), "ice");
    EXPECT_EQ(material->m_Friction, 0.05f);
    EXPECT_EQ(material->m_Bounciness, 0.75f);
    EXPECT_TRUE(body->m_UseAutoMass);
    EXPECT_EQ(body->m_GravityScale, -3.0f);
    EXPECT_EQ(body->m_Interpolate, 2);
    EXPECT_EQ(body->m_Constraints, 5);
    // A body on no game object makes no Box2D body.
    EXPECT_EQ(body->GetBody(), nullptr);
  }
}

TEST_F(Physics2DFixtureFiles, TheDataBuildersObjectsHaveTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/physics2d.assets";
  const auto expected = files_test::ObjectDataByLocalID(PathOf("physics2d-le"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_EQ(actual.size(), 3u) << "run the build: it writes " << built;
  for (int64_t localID : {1, 2, 3}) {
    ASSERT_TRUE(actual.count(localID) && expected.count(localID)) << localID;
    EXPECT_EQ(actual.at(localID), expected.at(localID)) << "local ID " << localID;
  }
}

}  // namespace
