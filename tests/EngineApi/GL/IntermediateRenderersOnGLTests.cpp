// Canvas batch renderers drawn by real cameras on llvmpipe: one queued for a camera shows in that camera's
// read-back only and is gone after its render, one queued for every camera shows in each camera's until
// the frame's list is released. Each read-back is numpy's picture (render_check.py).
#include "RenderOnGLSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

using namespace render_on_gl;

namespace {

class IntermediateRenderersOnGLTest : public CameraFrameOnGLTest {
 protected:
  void SetUp() override {
    CameraFrameOnGLTest::SetUp();
    GfxDevice& device = *fixture.device;
    // One quad's corners, drawn as two triangles; each renderer places it with its own matrix.
    const float corners[12] = {-0.25f, -0.5f, 0, -0.25f, 0.5f, 0, 0.25f, 0.5f, 0, 0.25f, -0.5f, 0};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(corners), corners, 0);
    indexBuffer = device.CreateIndexBuffer();
    device.UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    declaration = device.GetVertexDeclaration(layout);
    otherCamera = MakeEye("other eye");
  }
  void TearDown() override {
    GetRendererScene().ReleaseIntermediates(0);
    fixture.device->DeleteBuffer(vertices);
    fixture.device->DeleteBuffer(indexBuffer);
    CameraFrameOnGLTest::TearDown();
  }

  // The quad centred at (x, y), five units ahead, drawn in one batch.
  CanvasBatchIntermediateRenderer* Queue(float x, float y, Orvex::Material* material, Camera* forCamera) {
    Matrix4x4f place;
    place.SetTranslate(Vector3f(x, y, 5));
    CanvasBatchIntermediateRenderer* renderer =
        QueueCanvasBatchRenderer(nullptr, vertices, declaration, 12, indexBuffer, place, 0,
                                 AABB(Vector3f(0, 0, 0), Vector3f(0.25f, 0.5f, 0)), material->GetInstanceID(), 0, true,
                                 forCamera);
    renderer->AddBatch(DrawBuffersRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0}, nullptr);
    return renderer;
  }
  std::vector<uint8_t> RenderAndRead(Camera& eye) {
    CameraCullingResult results;
    eye.CullDefault(results);
    eye.RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
    return ReadBack(kSize, kSize);
  }

  GfxBuffer* vertices = nullptr;
  GfxBuffer* indexBuffer = nullptr;
  VertexDeclaration* declaration = nullptr;
  Camera* otherCamera = nullptr;
};

// World x -1..1 fills the target: the quad at x -0.5 covers 0.125..0.375, the one at 0.5 0.625..0.875.
constexpr const char* kLeftRect = "0.125 0.25 0.375 0.75";
constexpr const char* kRightRect = "0.625 0.25 0.875 0.75";

TEST_F(IntermediateRenderersOnGLTest, ACameraDrawsItsOwnQueuedBatchAndTheFramesButNotAnotherCamerasOwn) {
  LogCapture log;
  Queue(-0.5f, 0, Tinted("Opaque", ColorRGBAf(1, 0, 0, 1)), camera);
  Queue(0.5f, 0, Tinted("Opaque", ColorRGBAf(0, 1, 0, 1)), nullptr);
  EXPECT_EQ(camera->GetIntermediateRenderers().size(), 1u);

  // The other camera renders first: the frame's green quad only.
  EXPECT_EQ(Check("intermediate_other", RenderAndRead(*otherCamera), kSize, kSize,
                  std::string("clear 0 0 64 255 rect ") + kRightRect + " 0 255 0 255"),
            0);
  EXPECT_EQ(camera->GetIntermediateRenderers().size(), 1u);
  EXPECT_EQ(Check("intermediate_own", RenderAndRead(*camera), kSize, kSize,
                  std::string("clear 0 0 64 255 rect ") + kLeftRect + " 255 0 0 255 rect " + kRightRect + " 0 255 0 255"),
            0);
  // Its render destroyed the camera's own; the frame's stays until the frame ends.
  EXPECT_EQ(camera->GetIntermediateRenderers().size(), 0u);
  EXPECT_EQ(GetRendererScene().GetIntermediateRenderers().size(), 1u);
  EXPECT_EQ(Check("intermediate_again", RenderAndRead(*camera), kSize, kSize,
                  std::string("clear 0 0 64 255 rect ") + kRightRect + " 0 255 0 255"),
            0);
  GetRendererScene().ReleaseIntermediates(0);
  EXPECT_EQ(Check("intermediate_released", RenderAndRead(*camera), kSize, kSize, "clear 0 0 64 255"), 0);
  EXPECT_EQ(log.All(), "");
}

TEST_F(IntermediateRenderersOnGLTest, ABatchWhoseCanvasWentAwayIsCulledButDrawsNothingAndEachBatchKeepsItsProperties) {
  LogCapture log;
  AssetUserList canvas;
  Orvex::Material* red = Tinted("Opaque", ColorRGBAf(1, 0, 0, 1));
  Matrix4x4f left, right;
  left.SetTranslate(Vector3f(-0.5f, 0, 5));
  right.SetTranslate(Vector3f(0.5f, 0, 5));
  const AABB box(Vector3f(0, 0, 0), Vector3f(0.25f, 0.5f, 0));
  CanvasBatchIntermediateRenderer* gone =
      QueueCanvasBatchRenderer(&canvas, vertices, declaration, 12, indexBuffer, left, 0, box, red->GetInstanceID(), 0, true, camera);
  gone->AddBatch(DrawBuffersRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0}, nullptr);
  // A batch's own colour overrides the material's.
  CanvasBatchIntermediateRenderer* kept = QueueCanvasBatchRenderer(nullptr, vertices, declaration, 12, indexBuffer, right, 0,
                                                                   box, red->GetInstanceID(), 0, true, camera);
  ShaderPropertySheet blue(kMemTempAlloc);
  FastPropertyName color;
  color.Init("_Color");
  blue.SetVector(color.index, Vector4f(0, 0, 1, 1), false);
  kept->AddBatch(DrawBuffersRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0}, &blue);
  blue.SetVector(color.index, Vector4f(1, 1, 1, 1), false);
  NotifyAssetUsers(canvas, kAssetDeleted);
  EXPECT_EQ(gone->GetBatchCount(), 0u);

  CameraCullingResult results;
  camera->CullDefault(results);
  EXPECT_EQ(results.visible[kCullCameraIntermediate].size, 2);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  EXPECT_EQ(Check("intermediate_canvas_gone", ReadBack(kSize, kSize), kSize, kSize,
                  std::string("clear 0 0 64 255 rect ") + kRightRect + " 0 0 255 255"),
            0);
  EXPECT_TRUE(canvas.empty());
  EXPECT_EQ(log.All(), "");
}

}  // namespace
