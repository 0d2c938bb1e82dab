// The immediate-mode GUI's input-event queue: order, dropped types, lookups by target, removal and
// clearing, on a queue of the test's own and on the engine's instance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIEventManager.h"

namespace {

// Copies the text into its own new[] array, with one byte more than strlen for the terminator, so
// the record never points at the caller's string. Without a text, event.text stays as the
// constructor left it.
InputEvent MakeEvent(uint64_t type, int32_t target, const char* text = nullptr) {
  InputEvent event(target);
  event.type = type;
  if (text != nullptr) {
    event.text = new char[std::strlen(text) + 1];
    std::strcpy(event.text, text);
  }
  return event;
}

// A null text becomes "(null)", since a std::string must not be built from a null pointer.
std::vector<std::string> Texts(GUIEventManager& queue) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < queue.GetEventCount(); ++i) {
    const InputEvent& event = queue.GetEventAt(i);
    texts.push_back(event.text != nullptr ? event.text : "(null)");
  }
  return texts;
}

class GUIEventManagerTest : public testing::Test {
 protected:
  // Five events "e0" to "e4", for targets 0 to 4.
  void QueueFive() {
    // Text and target carry the same number, so either one tells which events are left after a
    // removal.
    for (int i = 0; i < 5; ++i) {
      const std::string text = "e" + std::to_string(i);
      queue.QueueEvent(MakeEvent(0, i, text.c_str()));
    }
  }

  GUIEventManager queue;
};

TEST_F(GUIEventManagerTest, KeepsCopiesInArrivalOrder) {
  {
    // The inner scope destroys this record before the queue is read, so the checks below see only
    // what the queue itself holds.
    InputEvent event = MakeEvent(1, 0, "first");
    queue.QueueEvent(event);
    // The glue reuses and destroys its own record; the queued copy must not follow it.
    event.text[0] = 'X';
    event.type = 4;
    queue.QueueEvent(MakeEvent(2, 1, "second"));
    queue.QueueEvent(MakeEvent(3, 2));
  }
  ASSERT_EQ(queue.GetEventCount(), 3u);
  EXPECT_EQ(Texts(queue), (std::vector<std::string>{"first", "second", "(null)"}));
  EXPECT_EQ(queue.GetEventAt(0).type, 1u);
  EXPECT_EQ(queue.GetEventAt(1).type, 2u);
  EXPECT_EQ(queue.GetEventAt(2).type, 3u);
  EXPECT_EQ(queue.GetEventAt(2).targetIndex, 2);
}

TEST_F(GUIEventManagerTest, DropsOnlyTypesElevenAndSixteen) {
  struct Case {
    uint64_t type;
    bool queued;
  };
  // The last case has 11 in its low 32 bits and a higher bit set: a comparison cut to 32 bits
  // would wrongly drop it.
  const Case cases[] = {{11, false}, {16, false}, {0, true}, {2, true}, {10, true},
                        {12, true},  {15, true},  {17, true}, {(uint64_t{1} << 32) | 11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The queue grows from case to case, so each one is measured against the count just before it.
    const size_t before = queue.GetEventCount();
    queue.QueueEvent(MakeEvent(c.type, 0, "t"));
    EXPECT_EQ(queue.GetEventCount(), before + (c.queued ? 1 : 0));
  }
}

TEST_F(GUIEventManagerTest, FreshRecordIsNotQueued) {
  // Type 0 is queued in the test above, so a record whose type was never set cannot be standing at
  // 0.
  queue.QueueEvent(InputEvent(0));
  EXPECT_EQ(queue.GetEventCount(), 0u);
}

TEST_F(GUIEventManagerTest, FindsTheLatestEventOfATarget) {
  EXPECT_EQ(queue.FindLastEventForTarget(0), nullptr);
  queue.QueueEvent(MakeEvent(1, 0, "a"));
  queue.QueueEvent(MakeEvent(1, 1, "b"));
  queue.QueueEvent(MakeEvent(1, 0, "c"));
  InputEvent* last0 = queue.FindLastEventForTarget(0);
  ASSERT_NE(last0, nullptr);
  // Target 0 has events at positions 0 and 2. The later one is returned, as a pointer to the
  // queue's own element and not to a copy.
  EXPECT_EQ(last0, &queue.GetEventAt(2));
  EXPECT_STREQ(last0->text, "c");
  EXPECT_EQ(queue.FindLastEventForTarget(1), &queue.GetEventAt(1));
  EXPECT_EQ(queue.FindLastEventForTarget(5), nullptr);
  EXPECT_EQ(queue.FindLastEventForTarget(-1), nullptr);
}

TEST_F(GUIEventManagerTest, RemovingHighestFirstKeepsTheOthersInOrder) {
  QueueFive();
  // Taking 3 first leaves e1 at position 1. The other way round, removing 1 would shift e4 into
  // position 3 and e4 would go instead of e3.
  queue.RemoveEventAt(3);
  queue.RemoveEventAt(1);
  EXPECT_EQ(Texts(queue), (std::vector<std::string>{"e0", "e2", "e4"}));
  EXPECT_EQ(queue.GetEventAt(1).targetIndex, 2);
}

TEST_F(GUIEventManagerTest, RemovesFrontAndBack) {
  QueueFive();
  queue.RemoveEventAt(0);
  // The count is read again after the front has gone: it is now 4, so position 3 is e4.
  queue.RemoveEventAt(queue.GetEventCount() - 1);
  EXPECT_EQ(Texts(queue), (std::vector<std::string>{"e1", "e2", "e3"}));
}

TEST_F(GUIEventManagerTest, ClearEmptiesAndTheQueueStaysUsable) {
  // Clearing a queue that never held an event is allowed too.
  queue.Clear();
  EXPECT_EQ(queue.GetEventCount(), 0u);
  QueueFive();
  queue.Clear();
  EXPECT_EQ(queue.GetEventCount(), 0u);
  EXPECT_EQ(queue.FindLastEventForTarget(0), nullptr);
  queue.QueueEvent(MakeEvent(1, 3, "after"));
  EXPECT_EQ(Texts(queue), (std::vector<std::string>{"after"}));
}

TEST_F(GUIEventManagerTest, PositionPastTheEndIsRefused) {
  QueueFive();
  // Position 5 equals the count, the first one out of range. Each death statement runs in a child
  // process, so this queue keeps its five events.
  EXPECT_DEATH(queue.GetEventAt(5), "");
  EXPECT_DEATH(queue.RemoveEventAt(5), "");
}

TEST(GUIEventManagerInstance, ExistsAfterStartUpAndClears) {
  GUIEventManager* manager = GetGUIEventManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager, GetGUIEventManager());
  // The instance is shared by the whole process, so it is emptied before counting and again at the
  // end, leaving no event behind for other tests.
  manager->Clear();
  manager->QueueEvent(MakeEvent(1, 0, "engine"));
  EXPECT_EQ(manager->GetEventCount(), 1u);
  manager->Clear();
  EXPECT_EQ(manager->GetEventCount(), 0u);
}

}  // namespace
