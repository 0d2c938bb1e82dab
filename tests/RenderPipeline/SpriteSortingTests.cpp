// Sprite renderers in a camera's transparent pass on the recording device: their sorting order decides
// the drawing order before their distance does, and a change of the order takes effect at the next frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Sprite.h"

namespace {

using camera_test::World;

class SpriteSortingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<render_pipeline_test::ShaderScope>();
    camera_test::BuildRenderingMessageTable();
    SpriteRenderer::InitializeClass();
    InstallCameraRendering(true);
    world = std::make_unique<World>();
    camera = &world->MakeCamera("camera", 0);
  }
  void TearDown() override {
    world.reset();
    for (Sprite* sprite : sprites) DestroySingleObject(sprite);
    SpriteRenderer::CleanupClass();
    shaders.reset();
  }
  // A sprite of side units, centred, in front of the camera at depth z.
  SpriteRenderer& Add(float side, float z, int16_t order, Orvex::Material* material) {
    auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
    sprite->Initialize(nullptr, Rectf(0, 0, side, side), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 1);
    sprites.push_back(sprite);
    GameObject& gameObject = world->Make("sprite");
    gameObject.GetTransform()->SetPosition(Vector3f(0, 0, z));
    SpriteRenderer& renderer = world->Add<SpriteRenderer>(gameObject);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    renderer.SetSprite(sprite->GetInstanceID());
    renderer.SetSortingOrder(order);
    return renderer;
  }
  // The half sides of the sprites in the order one frame drew them: the two share a material, so they
  // arrive as one batch in world space, in drawing order.
  std::vector<float> DrawnHalfSides() {
    SystemMemoryDynamicVBO& vbo = *shaders->Device().GetSystemMemoryDynamicVBO();
    std::vector<float> halves;
    const int before = vbo.GetChunksDrawn();
    CameraCullingResult result;
    camera->CullDefault(result);
    camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
    EXPECT_EQ(vbo.GetChunksDrawn(), before + 1);
    const std::vector<uint8_t> vertices = vbo.GetLastDrawnVertices();
    for (size_t at = 0; at + 24 <= vertices.size(); at += 4 * 24) {
      Vector3f corner;
      std::memcpy(&corner, vertices.data() + at + 24, 12);
      halves.push_back(corner.x);
    }
    return halves;
  }

  camera_test::ScopedScreen screen{64, 64};
  std::unique_ptr<render_pipeline_test::ShaderScope> shaders;
  std::unique_ptr<World> world;
  Camera* camera = nullptr;
  std::vector<Sprite*> sprites;
};

TEST_F(SpriteSortingTest, TheSortingOrderComesBeforeTheDistance) {
  Orvex::Material* glass = shaders->NewMaterial(3000);
  Add(2, 5, 0, glass);
  SpriteRenderer& farSprite = Add(4, 10, 0, glass);
  // One order: back to front, the far sprite (half side 2) first.
  EXPECT_EQ(DrawnHalfSides(), (std::vector<float>{2, 1}));
  // A higher order draws over the nearer sprite.
  farSprite.SetSortingOrder(1);
  EXPECT_EQ(DrawnHalfSides(), (std::vector<float>{1, 2}));
}

}  // namespace
