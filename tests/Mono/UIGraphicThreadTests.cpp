// Graphics rebuilt on the main thread while the canvases' batch jobs run on the job threads: every
// frame each graphic refills the one shared work mesh and hands it to its renderer, while the jobs the
// frame before started still read the data their renderers were handed then. Each frame's batches hold
// the colour that frame gave the graphics.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BridgeScripts.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchGeneration.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"

using namespace bridge_test;

namespace ui_graphic_thread_test {

TEST(UIGraphicJobs, GraphicsRefillTheWorkMeshWhileTheCanvasJobsReadTheFrameBefore) {
  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  const bool ownsManager = GetCanvasManagerPtr() == nullptr;
  if (ownsManager) Canvas::InitializeClass();
  CreateJobSystem(4);
  {
    constexpr int kCanvases = 3, kGraphics = 30, kFrames = 30;
    std::vector<GameObject*> objects;
    std::vector<Canvas*> canvases;
    std::vector<OrvexEngine_UI_Graphic_o*> graphics;
    MonoScript& script = world.Script("Bridge.UI", "BareGraphic");
    for (int c = 0; c < kCanvases; ++c) {
      GameObject* root = CreateGameObjectWithHideFlags("canvas", false, 0, "RectTransform", "Canvas", nullptr);
      objects.push_back(root);
      canvases.push_back(root->QueryComponent<Canvas>());
      for (int i = 0; i < kGraphics; ++i) {
        GameObject* g = CreateGameObjectWithHideFlags("graphic", false, 0, "RectTransform", "CanvasRenderer", nullptr);
        g->GetTransform()->SetParent(root->GetTransform(), false);
        static_cast<RectTransform*>(g->GetTransform())->SetSizeDelta(Vector2f(6, 6));
        static_cast<RectTransform*>(g->GetTransform())->SetAnchoredPosition(Vector2f(static_cast<float>(i % 6) * 7, static_cast<float>(i / 6) * 7));
        graphics.push_back(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(world.Attach(*g, script).GetInstance()));
        objects.push_back(g);
      }
    }
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) (*it)->Activate();
    for (int frame = 0; frame < kFrames; ++frame) {
      const float red = static_cast<float>(frame % 3) * 0.25f;
      // Marked while the jobs of the frame before may still read their renderers' data.
      for (OrvexEngine_UI_Graphic_o* g : graphics) OrvexEngine_UI_Graphic_set_color(g, {red, 1, 1, 1}, nullptr);
      // The graphics rebuild into the work mesh, then every canvas starts its job on what it was handed.
      WillRenderCanvasesHook();
    }
    for (Canvas* canvas : canvases) {
      const CanvasBatches& batches = canvas->GetBatches();
      EXPECT_EQ(4u * kGraphics, batches.vertexCount);
      CanvasVertex first;
      std::memcpy(&first, canvas->GetVertexBytes().data(), sizeof(first));
      // The last frame (29) gave red 0.5, which a graphic's vertices hold as 127.
      EXPECT_EQ(ColorRGBA32(127, 255, 255, 255), first.color);
    }
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  }
  DestroyJobSystem();
  // The graphics' shared work mesh and default material go with the world.
  auto* statics = static_cast<OrvexEngine_UI_Graphic_StaticFields*>(Class("OrvexEngine.UI", "Graphic")->staticFields);
  if (statics != nullptr) {
    for (TravikObject* kept : {reinterpret_cast<TravikObject*>(statics->s_Mesh), reinterpret_cast<TravikObject*>(statics->s_DefaultUI)})
      if (Object* native = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(kept))) DestroySingleObject(native);
    statics->s_Mesh = nullptr;
    statics->s_DefaultUI = nullptr;
  }
  ForgetDefaultCanvasMaterial();
  if (ownsManager) Canvas::CleanupClass();
}

}  // namespace ui_graphic_thread_test
