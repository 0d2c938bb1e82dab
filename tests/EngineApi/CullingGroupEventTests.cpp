// A culling group's state changes handed from the engine's event buffer to the script's handler, one
// call per 8-byte record, through the managed SendEvents the engine calls by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CurveBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

struct Received {
  TravikObject* target;
  int32_t index;
  int previous;
  int current;
};
std::vector<Received> gReceived;
OrvexEngine_CullingGroup_o* gClearOnSecond = nullptr;

// A handler's body as compiled code takes it: its target first, the event by value.
void RecordEvent(TravikObject* target, OrvexEngine_CullingGroupEvent_t e, const MethodInfo*) {
  gReceived.push_back({target, OrvexEngine_CullingGroupEvent_get_index(&e, nullptr), e.m_PrevState, e.m_ThisState});
  if (gClearOnSecond != nullptr && gReceived.size() == 2) gClearOnSecond->m_OnStateChanged = nullptr;
}
void Throwing(TravikObject*, OrvexEngine_CullingGroupEvent_t e, const MethodInfo*) {
  gReceived.push_back({nullptr, e.m_Index, 0, 0});
  if (gReceived.size() == 2) travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "InvalidOperationException", "from the handler"));
}

class CullingGroupEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    gReceived.clear();
    gClearOnSecond = nullptr;
    group = reinterpret_cast<OrvexEngine_CullingGroup_o*>(travik::vm::Object::New(Class("OrvexEngine", "CullingGroup")));
  }
  OrvexEngine_CullingGroup_StateChanged_o* Handler(void (*body)(TravikObject*, OrvexEngine_CullingGroupEvent_t, const MethodInfo*),
                                                   TravikObject* target) {
    // The nested delegate class, as the handler field's type names it.
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(Class("OrvexEngine", "CullingGroup"), "m_OnStateChanged");
    TravikClass* klass = ScriptingClassFromType(ScriptingFieldGetType(field));
    auto* handler = reinterpret_cast<OrvexEngine_CullingGroup_StateChanged_o*>(travik::vm::Object::New(klass));
    handler->methodPointer = reinterpret_cast<void*>(body);
    handler->target = target;
    return handler;
  }
  OrvexEngine_CullingGroup_o* group = nullptr;
};

TEST_F(CullingGroupEventTest, EachRecordOfTheBufferReachesTheHandlerInOrder) {
  const CullingGroupEvent events[3] = {{7, 0, 1, {}}, {-2, 3, 4, {}}, {1000, 255, 0, {}}};
  TravikObject* target = travik::vm::Object::New(Class("OrvexEngine", "Object"));
  group->m_OnStateChanged = Handler(&RecordEvent, target);
  OrvexEngine_CullingGroup_SendEvents(nullptr, group, reinterpret_cast<intptr_t>(events), 3, nullptr);
  ASSERT_EQ(3u, gReceived.size());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(target, gReceived[i].target);
    EXPECT_EQ(events[i].index, gReceived[i].index);
    EXPECT_EQ(events[i].previousState, gReceived[i].previous);
    EXPECT_EQ(events[i].currentState, gReceived[i].current);
  }
  // No count, a negative one, or no handler: nothing is called.
  gReceived.clear();
  OrvexEngine_CullingGroup_SendEvents(nullptr, group, reinterpret_cast<intptr_t>(events), 0, nullptr);
  OrvexEngine_CullingGroup_SendEvents(nullptr, group, reinterpret_cast<intptr_t>(events), -1, nullptr);
  group->m_OnStateChanged = nullptr;
  OrvexEngine_CullingGroup_SendEvents(nullptr, group, reinterpret_cast<intptr_t>(events), 3, nullptr);
  EXPECT_TRUE(gReceived.empty());
  EXPECT_EQ("System.NullReferenceException",
            Raised([&] { OrvexEngine_CullingGroup_SendEvents(nullptr, nullptr, reinterpret_cast<intptr_t>(events), 3, nullptr); }));
}

TEST_F(CullingGroupEventTest, AHandlerClearedOrRaisingEndsTheLoop) {
  const CullingGroupEvent events[4] = {{0, 0, 1, {}}, {1, 0, 1, {}}, {2, 0, 1, {}}, {3, 0, 1, {}}};
  // The field is read again before every record: cleared by the second call, the third read fails.
  group->m_OnStateChanged = Handler(&RecordEvent, nullptr);
  gClearOnSecond = group;
  EXPECT_EQ("System.NullReferenceException",
            Raised([&] { OrvexEngine_CullingGroup_SendEvents(nullptr, group, reinterpret_cast<intptr_t>(events), 4, nullptr); }));
  EXPECT_EQ(2u, gReceived.size());
  // A handler's own error goes back to the engine's call after the records before it.
  gReceived.clear();
  gClearOnSecond = nullptr;
  group->m_OnStateChanged = Handler(&Throwing, nullptr);
  EXPECT_EQ("System.InvalidOperationException: from the handler",
            Raised([&] { OrvexEngine_CullingGroup_SendEvents(nullptr, group, reinterpret_cast<intptr_t>(events), 4, nullptr); }));
  EXPECT_EQ(2u, gReceived.size());
}

// The engine's side: a group's script object, held by a GC handle, gets the buffer through the managed
// SendEvents that the core class table names; a handler's error is logged, not raised into the engine.
TEST_F(CullingGroupEventTest, TheEngineSendsABufferToTheGroupsScriptObject) {
  ScopedScriptingManager manager;
  const CullingGroupEvent events[2] = {{4, 0, 1, {}}, {9, 1, 0, {}}};
  group->m_OnStateChanged = Handler(&RecordEvent, nullptr);
  const ScriptingGCHandle handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(group));
  SendCullingGroupEventsToScript(handle, events, 2);
  ASSERT_EQ(2u, gReceived.size());
  EXPECT_EQ(4, gReceived[0].index);
  EXPECT_EQ(9, gReceived[1].index);
  EXPECT_EQ(1, gReceived[1].previous);
  // No events, or a handle whose object is gone: nothing is called.
  gReceived.clear();
  SendCullingGroupEventsToScript(handle, events, 0);
  SendCullingGroupEventsToScript(0, events, 2);
  EXPECT_TRUE(gReceived.empty());
  group->m_OnStateChanged = Handler(&Throwing, nullptr);
  EXPECT_EQ("", Raised([&] { SendCullingGroupEventsToScript(handle, events, 2); }));
  EXPECT_EQ(2u, gReceived.size());
  ScriptingGCHandleFree(handle);
}

}  // namespace
