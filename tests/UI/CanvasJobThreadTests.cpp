// Canvas batches generated on job threads: four canvases' jobs run while the main thread changes their
// renderers, destroys some, syncs the records and releases the canvases' graphics resources; every
// operation on the records waits for the jobs, and each frame's batches hold what the frame asked for.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace {

TEST(CanvasJobs, FourCanvasesGenerateOnWorkersWhileTheMainThreadChangesTheirRenderers) {
  GameObject::InitializeMessageIdentifiers();
  RectTransform::InitializeClass();
  Canvas::InitializeClass();
  CanvasRenderer::InitializeClass();
  GameObject::InitializeMessageHandlers();
  CreateJobSystem(4);
  {
    ScopedObjects assets;
    auto* material = assets.Add(NewRegisteredObject<Orvex::Material>());
    auto* quad = assets.Add(NewRegisteredObject<Mesh>());
    const Vector3f positions[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    quad->SetVertices(positions, 4);
    ASSERT_TRUE(quad->SetTriangles(triangles, 6, 0));

    constexpr int kCanvases = 4, kRenderers = 40, kFrames = 30;
    std::vector<GameObject*> roots;
    std::vector<Canvas*> canvases;
    std::vector<std::vector<CanvasRenderer*>> renderers(kCanvases);
    for (int c = 0; c < kCanvases; ++c) {
      GameObject* root = CreateGameObjectWithHideFlags("canvas", true, 0, "RectTransform", "Canvas", nullptr);
      roots.push_back(root);
      canvases.push_back(root->QueryComponent<Canvas>());
      for (int r = 0; r < kRenderers; ++r) {
        GameObject* g = CreateGameObjectWithHideFlags("image", true, 0, "RectTransform", "CanvasRenderer", nullptr);
        g->GetTransform()->SetParent(root->GetTransform(), false);
        g->GetTransform()->SetLocalPosition(Vector3f(static_cast<float>(r % 8) * 7.0f, static_cast<float>(r / 8) * 7.0f, 0));
        auto* renderer = g->QueryComponent<CanvasRenderer>();
        renderer->SetMesh(quad);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderers[c].push_back(renderer);
      }
    }
    for (int frame = 0; frame < kFrames; ++frame) {
      // Jobs of all four canvases start here and run on.
      WillRenderCanvasesHook();
      for (int c = 0; c < kCanvases; ++c) {
        std::vector<CanvasRenderer*>& list = renderers[c];
        // Changes recorded for the next sync while the job reads the records.
        for (CanvasRenderer* renderer : list)
          renderer->SetColor(ColorRGBAf(static_cast<float>(frame % 3) * 0.25f, 1, 1, 1));
        // A destroyed renderer leaves the store, which waits for the canvas's job.
        if (frame % 5 == 4 && list.size() > 1) {
          DestroyObjectImmediate(list.back()->GetGameObjectPtr(), true);
          list.pop_back();
        }
      }
      if (frame % 7 == 6) Canvas::ReleaseAllGfxResources();
    }
    WillRenderCanvasesHook();
    for (int c = 0; c < kCanvases; ++c) {
      const CanvasBatches& batches = canvases[c]->GetBatches();
      EXPECT_EQ(batches.vertexCount, 4u * renderers[c].size()) << c;
      CanvasVertex first;
      std::memcpy(&first, canvases[c]->GetVertexBytes().data(), sizeof(first));
      // The colour of the last frame's changes (frame 29): red 0.5 x 255, rounded.
      EXPECT_EQ(first.color, ColorRGBA32(128, 255, 255, 255)) << c;
    }
    for (GameObject* root : roots) DestroyObjectImmediate(root, true);
  }
  DestroyJobSystem();
  Canvas::CleanupClass();
}

}  // namespace
