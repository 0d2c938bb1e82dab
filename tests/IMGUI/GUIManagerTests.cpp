// The GUI manager over the queue with no OnGUI behaviours: events stay queued for scripts, mouse moves
// only become the display's latest event, and the display index of an event is kept in range.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"

namespace {

InputEvent Event(uint64_t type, int32_t display, float x) {
  InputEvent event(display);
  event.type = type;
  event.mousePosition = Vector2f(x, 2 * x);
  return event;
}

// The module as the engine's start-up makes it, for one test.
class GUIManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
  }
  void TearDown() override { CleanupIMGUIModule(nullptr); }
};

TEST_F(GUIManagerTest, ModuleFillsItsSlotAndMakesTheStates) {
  EXPECT_NE(GetIIMGUI(), nullptr);
  ASSERT_NE(GetGUIManagerPtr(), nullptr);
  EXPECT_TRUE(HasGUIStates());
  CleanupIMGUIModule(nullptr);
  EXPECT_EQ(GetIIMGUI(), nullptr);
  EXPECT_EQ(GetGUIManagerPtr(), nullptr);
  EXPECT_FALSE(HasGUIStates());
  InitializeIMGUIModule(nullptr);
}

TEST_F(GUIManagerTest, WithoutBehavioursEventsStayQueuedAndMovesBecomeLatest) {
  GUIManager* manager = GetGUIManagerPtr();
  GUIEventManager* queue = GetGUIEventManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(queue, nullptr);
  ASSERT_FALSE(manager->HasGUIScripts());
  queue->Clear();
  const InputEvent events[] = {Event(kInputEventKeyDown, 0, 1), Event(kInputEventMouseMove, 0, 5),
                               Event(kInputEventMouseDown, 3, 7), Event(kInputEventMouseMove, 42, 9)};
  for (const InputEvent& e : events) queue->QueueEvent(e);
  GUIInputEventsHook();
  ASSERT_EQ(queue->GetEventCount(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(queue->GetEventAt(i).type, events[i].type);
  // The newest event of each display; display 42 counts as display 0, so its move is display 0's latest.
  EXPECT_EQ(manager->GetLatestEvent(0).type, kInputEventMouseMove);
  EXPECT_EQ(manager->GetLatestEvent(0).mousePosition.x, 9);
  EXPECT_EQ(manager->GetLatestEvent(3).mousePosition.y, 14);
  EXPECT_FALSE(manager->GetMouseUsed());
  // A repaint of a display out of range is display 0's and leaves the queue alone.
  GUIRepaintHook(12);
  EXPECT_EQ(queue->GetEventCount(), 4u);
  queue->Clear();
}

}  // namespace
