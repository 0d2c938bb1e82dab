// The scripts' display list: one display without a native display until the engine hands the platform's
// screens over, then one per screen with the first as the main display, and the callback told on the
// next frame's deferred events.
#include <gtest/gtest.h>

#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "mscorlib.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

using namespace engine_api_test;

namespace {

int gUpdates = 0;
TravikObject* gTarget = nullptr;
std::vector<int> gOrder;
void CountUpdate(TravikObject* target, const MethodInfo*) {
  ++gUpdates;
  gTarget = target;
  gOrder.push_back(1);
}
void SecondUpdate(TravikObject*, const MethodInfo*) { gOrder.push_back(2); }

OrvexEngine_Display_StaticFields* Statics() {
  TravikClass* display = Class("OrvexEngine", "Display");
  travik::vm::Runtime::RunStaticConstructor(display);
  return static_cast<OrvexEngine_Display_StaticFields*>(display->staticFields);
}

std::vector<intptr_t> NativeDisplays() {
  std::vector<intptr_t> pointers;
  TravikArray* displays = Statics()->displays;
  for (uint32_t i = 0; i < displays->length; ++i)
    pointers.push_back(static_cast<OrvexEngine_Display_o**>(TravikArrayElements(displays))[i]->nativeDisplay);
  return pointers;
}

TravikArray* Pointers(const std::vector<intptr_t>& values) {
  TravikArray* array = travik_array_new(Class("System", "IntPtr"), static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) static_cast<intptr_t*>(TravikArrayElements(array))[i] = values[i];
  return array;
}

OrvexEngine_Display_o* Element(size_t index) {
  return static_cast<OrvexEngine_Display_o**>(TravikArrayElements(Statics()->displays))[index];
}

// The list's state lives for the process: each test puts the list, the main display and the callback back
// as it found them, so that the other sees the list the engine's start-up left whichever runs first.
class ScopedDisplayList {
 public:
  ScopedDisplayList()
      : m_Displays(Statics()->displays), m_Main(Statics()->_mainDisplay), m_Callback(Statics()->onDisplaysUpdated) {}
  ~ScopedDisplayList() {
    Statics()->displays = m_Displays;
    Statics()->_mainDisplay = m_Main;
    Statics()->onDisplaysUpdated = m_Callback;
  }

 private:
  // On the stack for the test's length, where the collector looks.
  TravikArray* m_Displays;
  OrvexEngine_Display_o* m_Main;
  OrvexEngine_Display_DisplaysUpdatedHandler_o* m_Callback;
};

TEST(DisplayListTest, TheManagedListFollowsWhatTheEngineHandsIt) {
  EnsureStarted();
  ScopedDisplayList restore;
  // Before the engine's first list: one display whose native pointer is 0, and it is the main one.
  EXPECT_EQ(std::vector<intptr_t>{0}, NativeDisplays());
  EXPECT_EQ(Element(0), Statics()->_mainDisplay);
  // No callback: firing does nothing.
  Statics()->onDisplaysUpdated = nullptr;
  EXPECT_EQ("", Raised([] { OrvexEngine_Display_FireDisplaysUpdated(nullptr, nullptr); }));

  OrvexEngine_Display_RecreateDisplayList(nullptr, Pointers({0x1000, 0x2000, 0x3000}), nullptr);
  EXPECT_EQ((std::vector<intptr_t>{0x1000, 0x2000, 0x3000}), NativeDisplays());
  EXPECT_EQ(Element(0), Statics()->_mainDisplay);

  // An empty list is stored before the main display is taken from it; the main display stays the last one.
  OrvexEngine_Display_o* previousMain = Statics()->_mainDisplay;
  EXPECT_EQ("System.IndexOutOfRangeException",
            Raised([] { OrvexEngine_Display_RecreateDisplayList(nullptr, Pointers({}), nullptr); }));
  EXPECT_TRUE(NativeDisplays().empty());
  EXPECT_EQ(previousMain, Statics()->_mainDisplay);
}

// The platform's screens reach scripts through the engine's hand-over, and the callback hears of it once,
// on the next frame's deferred events, with its target.
TEST(DisplayListTest, ThePlatformsScreensReachScriptsAndTheCallbackHearsOnTheNextFrame) {
  ScopedScriptingManager scripting;
  ScopedDisplayList restore;
  ProcessDeferredIOSEvents();  // nothing left from earlier tests
  TravikClass* handlerClass = nullptr;
  {
    // The nested delegate class, as the callback field's type names it.
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(Class("OrvexEngine", "Display"), "onDisplaysUpdated");
    handlerClass = ScriptingClassFromType(ScriptingFieldGetType(field));
  }
  auto* handler = reinterpret_cast<OrvexEngine_Display_DisplaysUpdatedHandler_o*>(travik::vm::Object::New(handlerClass));
  TravikObject* target = travik::vm::Object::New(Class("OrvexEngine", "Object"));
  handler->methodPointer = reinterpret_cast<void*>(&CountUpdate);
  handler->target = target;
  Statics()->onDisplaysUpdated = handler;
  gUpdates = 0;

  int first = 0, second = 0;
  void* screens[] = {&first, &second};
  OrvexSetDisplayList(screens, 2);
  EXPECT_EQ((std::vector<intptr_t>{reinterpret_cast<intptr_t>(&first), reinterpret_cast<intptr_t>(&second)}), NativeDisplays());
  EXPECT_EQ(Element(0), Statics()->_mainDisplay);
  EXPECT_EQ(0, gUpdates);
  ProcessDeferredIOSEvents();
  EXPECT_EQ(1, gUpdates);
  EXPECT_EQ(target, gTarget);
  ProcessDeferredIOSEvents();
  EXPECT_EQ(1, gUpdates);

  // The hand-over through the platform's own order: the same screens reversed give the reversed list.
  void* reversed[] = {&second, &first};
  OrvexSetDisplayList(reversed, 2);
  EXPECT_EQ((std::vector<intptr_t>{reinterpret_cast<intptr_t>(&second), reinterpret_cast<intptr_t>(&first)}), NativeDisplays());
  ProcessDeferredIOSEvents();
  EXPECT_EQ(2, gUpdates);

  // A combined callback runs every entry, the earliest first.
  auto* secondHandler = reinterpret_cast<OrvexEngine_Display_DisplaysUpdatedHandler_o*>(travik::vm::Object::New(handlerClass));
  secondHandler->methodPointer = reinterpret_cast<void*>(&SecondUpdate);
  Statics()->onDisplaysUpdated = reinterpret_cast<OrvexEngine_Display_DisplaysUpdatedHandler_o*>(System_Delegate_Combine(
      nullptr, reinterpret_cast<System_Delegate_o*>(handler), reinterpret_cast<System_Delegate_o*>(secondHandler), nullptr));
  gOrder.clear();
  OrvexEngine_Display_FireDisplaysUpdated(nullptr, nullptr);
  EXPECT_EQ((std::vector<int>{1, 2}), gOrder);
  Statics()->onDisplaysUpdated = nullptr;
}

}  // namespace
