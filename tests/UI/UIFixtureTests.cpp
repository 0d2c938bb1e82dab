// The canvas and group as files of the independent Python writer load through the persistent manager in
// both byte orders, and the data builder's UI file (Content/TestData/ui.desc) holds the very bytes of the
// writer's objects; its baked canvas hierarchy (Content/TestData/uiscene.desc) reads back with its
// rect transforms, nesting, sorting override and groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace {

class UIFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/UI/ui_writer.py files '" + m_Folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  template <class T>
  T* Load(const char* name, int64_t localID) {
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), localID)).Get();
  }
};

TEST_F(UIFixtureFiles, TheWritersFilesLoadInBothByteOrders) {
  for (const char* name : {"ui-le", "ui-be"}) {
    SCOPED_TRACE(name);
    auto* canvas = Load<Canvas>(name, 1);
    auto* group = Load<CanvasGroup>(name, 2);
    ASSERT_TRUE(canvas && group);
    EXPECT_EQ(canvas->m_RenderMode, 1);
    EXPECT_EQ(canvas->m_Camera.GetInstanceID(), 0);
    // Camera mode without a camera counts as overlay.
    EXPECT_EQ(canvas->GetRenderMode(), Canvas::kScreenSpaceOverlay);
    EXPECT_EQ(canvas->m_PlaneDistance, 42.5f);
    EXPECT_EQ(canvas->m_SortingOrder, -300);
    EXPECT_EQ(canvas->GetSortingOrder(), -300);
    EXPECT_EQ(canvas->GetTargetDisplay(), 3);
    EXPECT_EQ(canvas->m_SortingBucketNormalizedSize, 0.25f);
    EXPECT_FALSE(group->GetEnabled());
    EXPECT_EQ(group->GetAlpha(), 0.375f);
    EXPECT_TRUE(group->GetIgnoreParentGroups());
  }
}

TEST_F(UIFixtureFiles, TheDataBuildersObjectsHaveTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/ui.assets";
  const auto expected = files_test::ObjectDataByLocalID(PathOf("ui-le"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_EQ(actual.size(), 2u) << "run the build: it writes " << built;
  for (int64_t localID : {1, 2}) {
    ASSERT_TRUE(actual.count(localID) && expected.count(localID)) << localID;
    EXPECT_EQ(actual.at(localID), expected.at(localID)) << "local ID " << localID;
  }
}

TEST_F(UIFixtureFiles, TheBakedCanvasHierarchyReadsBackWithItsRectTransforms) {
  const std::string path = std::string(build_paths::kTestDataDir) + "/uiscene.assets";
  const auto load = [&](int64_t localID) {
    return PPtr<Object>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)).Resolve();
  };
  auto* rootRect = dynamic_cast<RectTransform*>(load(2));
  auto* nestedRect = dynamic_cast<RectTransform*>(load(11));
  auto* root = dynamic_cast<Canvas*>(load(3));
  auto* nested = dynamic_cast<Canvas*>(load(12));
  auto* renderer = dynamic_cast<CanvasRenderer*>(load(14));
  ASSERT_TRUE(rootRect && nestedRect && root && nested && renderer) << "run the build: it writes " << path;
  EXPECT_EQ(rootRect->GetSizeDelta(), Vector2f(64, 48));
  EXPECT_EQ(rootRect->GetPivot(), Vector2f(0, 0));
  EXPECT_EQ(nestedRect->GetAnchorMin(), Vector2f(0.25f, 0.5f));
  EXPECT_EQ(nestedRect->GetAnchorMax(), Vector2f(0.75f, 1.0f));
  EXPECT_EQ(nestedRect->GetAnchoredPosition(), Vector2f(4, -2));
  EXPECT_EQ(nestedRect->GetSizeDelta(), Vector2f(-8, 6));
  EXPECT_EQ(nestedRect->GetPivot(), Vector2f(0.5f, 0.25f));
  EXPECT_EQ(nestedRect->GetParent(), rootRect);
  EXPECT_EQ(renderer->GetGameObjectPtr(), nested->GetGameObjectPtr());
  EXPECT_EQ(root->GetRenderMode(), Canvas::kScreenSpaceOverlay);
  EXPECT_EQ(root->m_SortingOrder, 5);
  EXPECT_TRUE(nested->m_OverrideSorting);
  EXPECT_EQ(nested->m_SortingOrder, -2);
  // Two groups of 0.5 on the way up fade the nested canvas to a quarter.
  EXPECT_FLOAT_EQ(AccumulateCanvasGroupAlpha(nestedRect, nullptr, 1.0f), 0.25f);
}

}  // namespace
