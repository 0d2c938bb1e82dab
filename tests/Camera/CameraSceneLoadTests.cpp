// The baked first scene's cameras, loaded the way the player loads them: the camera manager lists them by
// depth, and the camera aimed at a display this device lacks switches itself off. (The player's own runs
// over the same folder are the player process tests'.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Player/SceneTestSupport.h"

namespace {

class CameraSceneLoadTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    camera_test::BuildRenderingMessageTable();
    CreateCameraManager();
    SceneTest::SetUp();
  }
  void TearDown() override {
    SceneTest::TearDown();
    DestroyCameraManager();
  }
  static Camera* CameraOf(const char* gameObjectName) {
    GameObject* gameObject = FindGameObject(gameObjectName);
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
  }
  camera_test::ScopedScreen screen{1136, 640};
};

TEST_F(CameraSceneLoadTest, TheFirstScenesCamerasRenderByDepthAndTheSecondDisplaysCameraTurnsOff) {
  LogCapture log;
  ASSERT_NE(Scenes().LoadScene(NamesOf(0), kLoadSceneFirst), nullptr);
  Camera* main = CameraOf("Main Camera");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->IsAddedToManager());
  Camera* display = CameraOf("Display Camera");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->GetTargetDisplay(), 1);
  EXPECT_FALSE(display->GetEnabled());
  std::vector<float> depths;
  for (const int32_t id : GetCameraManager()->GetOnscreenCameras()) {
    Object* object = PPtr<Object>(id).Resolve();
    ASSERT_NE(object, nullptr);
    depths.push_back(static_cast<Camera*>(object)->GetDepth());
  }
  EXPECT_EQ(depths, (std::vector<float>{-1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(GetCameraManager()->GetOnscreenCameras()[0], CameraOf("Back Camera")->GetInstanceID());
  EXPECT_FLOAT_EQ(CameraOf("Main Camera")->GetAspect(), 1136.0f / 640.0f);
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

}  // namespace
