// The canvas manager's list: overlay canvases by sorting order with equal orders in enabling order,
// re-sorting after an order change, positions of unlisted canvases, the hooks it fills, and the sorting
// key of canvas batches.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/RenderPipeline/CanvasHooks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace {

std::unique_ptr<Canvas> MakeCanvas(int32_t mode, int16_t order) {
  auto canvas = std::make_unique<Canvas>(kMemBaseObject, CreationMode::Register);
  canvas->m_RenderMode = mode;
  canvas->m_SortingOrder = order;
  return canvas;
}

TEST(CanvasManager, OverlaysListBySortingOrderAndEqualOrdersKeepTheirEnablingOrder) {
  CanvasManager manager;
  auto a = MakeCanvas(Canvas::kScreenSpaceOverlay, 5);
  auto b = MakeCanvas(Canvas::kScreenSpaceOverlay, 1);
  auto c = MakeCanvas(Canvas::kScreenSpaceOverlay, 5);
  auto world = MakeCanvas(Canvas::kWorldSpace, -100);
  for (Canvas* canvas : {a.get(), b.get(), world.get(), c.get()}) manager.AddCanvas(*canvas);
  EXPECT_EQ(manager.GetCanvases(), (std::vector<Canvas*>{b.get(), a.get(), world.get(), c.get()}));
  // Enabling twice lists once.
  manager.AddCanvas(*a);
  EXPECT_EQ(manager.GetCanvases().size(), 4u);

  const std::vector<Canvas*> overlays = {a.get(), b.get(), c.get()};
  CanvasManager sorted;
  for (Canvas* canvas : overlays) sorted.AddCanvas(*canvas);
  EXPECT_EQ(sorted.GetCanvases(), (std::vector<Canvas*>{b.get(), a.get(), c.get()}));
  a->m_SortingOrder = 7;
  sorted.SortCanvases();
  EXPECT_EQ(sorted.GetCanvases(), (std::vector<Canvas*>{b.get(), c.get(), a.get()}));
  EXPECT_EQ(sorted.GetCanvasIndex(*world), 3);
  sorted.RemoveCanvas(*c);
  EXPECT_EQ(sorted.GetCanvases(), (std::vector<Canvas*>{b.get(), a.get()}));
  EXPECT_EQ(sorted.GetCanvasIndex(*a), 1);
}

TEST(CanvasManager, TheCanvasClassFillsTheCanvasHooksUntilItsCleanUp) {
  // The class's initialisation registers its message handlers, as the start-up's does.
  GameObject::InitializeMessageIdentifiers();
  Canvas::InitializeClass();
  ASSERT_NE(GetCanvasManagerPtr(), nullptr);
  EXPECT_EQ(GetCanvasHooks().updateCanvasScales, &PlaceCameraCanvasesHook);
  EXPECT_EQ(GetCanvasHooks().willRenderCanvases, &WillRenderCanvasesHook);
  // Without a managed side the will-render step has nobody to tell and still runs.
  WillRenderCanvasesHook();
  UpdateCanvasRectTransformsHook();
  PlaceCameraCanvasesHook();
  // An enabled canvas is listed; a disabled one leaves.
  auto overlay = MakeCanvas(Canvas::kScreenSpaceOverlay, 0);
  overlay->AddToManager();
  EXPECT_EQ(GetCanvasManagerPtr()->GetCanvasIndex(*overlay), 0);
  overlay->RemoveFromManager();
  EXPECT_TRUE(GetCanvasManagerPtr()->GetCanvases().empty());
  Canvas::CleanupClass();
  EXPECT_EQ(GetCanvasManagerPtr(), nullptr);
  EXPECT_EQ(GetCanvasHooks().updateCanvasScales, nullptr);
  EXPECT_EQ(GetCanvasHooks().willRenderCanvases, nullptr);
}

TEST(CanvasManager, SortingKeysOrderLayersFirstThenOrders) {
  const struct {
    int32_t layer, order;
    uint32_t key;
  } cases[] = {{0, 0, 0x80008000u}, {1, -3, 0x80017FFDu}, {-32768, -32768, 0u}, {32767, 32767, 0xFFFFFFFFu}};
  for (const auto& c : cases) EXPECT_EQ(CanvasSortingKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
  EXPECT_LT(CanvasSortingKey(1, -4), CanvasSortingKey(1, -3));
  EXPECT_LT(CanvasSortingKey(1, 32767), CanvasSortingKey(2, -32768));
}

}  // namespace
