// The native plug-ins' messages delivered to scripts once per frame: by game-object path and method
// name, in queuing order, to every script component with the method, with the console lines for missing
// objects and receivers; messages a receiver queues join the same pass; the arguments' managed values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/iOS/Glue/SendMessageQueue.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

// A managed value as text: null, int, float, string or an array of them.
std::string Describe(ScriptingObjectPtr value) {
  if (value == nullptr) return "null";
  const CommonScriptingClasses& classes = GetScriptingManager().GetCommonClasses();
  const ScriptingClassPtr klass = ScriptingObjectGetClass(value);
  if (klass == classes.int32) return "int " + std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(value)));
  if (klass == classes.floatSingle) return "float " + std::to_string(*static_cast<float*>(ScriptingObjectUnbox(value)));
  if (klass == classes.systemString)
    return "'" + std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(value)).c_str()) + "'";
  auto array = reinterpret_cast<ScriptingArrayPtr>(value);
  std::string text = ClassNameOf(value) + "[";
  for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
    text += (i > 0 ? " " : "") + Describe(ScriptingArrayGetObjectAt(array, static_cast<int>(i)));
  return text + "]";
}

std::vector<std::string> g_Received;
// Run once by the first receiver that gets "relay": it queues another message, as a script calling a
// plug-in would.
bool g_Relay = false;

void RecordValue(void* instance, void* value) {
  auto* behaviour = ScriptingObjectToNative<MonoBehaviour>(static_cast<ScriptingObjectPtr>(instance));
  const std::string seen = Describe(static_cast<ScriptingObjectPtr>(value));
  g_Received.push_back(std::string(behaviour->GetGameObject().GetName()) + " " + seen);
  if (g_Relay && seen == "'relay'") {
    g_Relay = false;
    OrvexSendMessage("root/b", "Ping", "relayed");
  }
}

struct MessageScene {
  ScriptWorld world;
  MonoScript& listener = world.Script("Bridge.Scripts", "Listener");
  GameObject& root = world.Object("root");
  GameObject& b = world.Object("b", &root);
  GameObject& hidden = world.Object("hidden", &root);
  MessageScene() {
    world.Attach(root, listener);
    world.Attach(b, listener);
    world.Attach(b, listener);
    world.Attach(hidden, listener);
    root.Activate();
    b.Activate();
    g_Received.clear();
    g_PingValueHook = &RecordValue;
  }
};

TEST(SendMessageDeliveryTest, MessagesReachTheNamedObjectsScriptsInQueuingOrder) {
  MessageScene scene;
  struct Case {
    const char* name;
    std::vector<std::vector<const char*>> sent;  // object, method, text
    std::vector<std::string> received;
    std::string console;
  };
  const Case cases[] = {
      {"two messages for one object, in their order, in one pass",
       {{"root", "Ping", "first"}, {"root", "Ping", "second"}},
       {"root 'first'", "root 'second'"},
       ""},
      {"a method on two components calls both; a path with a leading '/' starts at a root",
       {{"/root/b", "Ping", "x"}},
       {"b 'x'", "b 'x'"},
       ""},
      {"an empty text arrives as an empty string", {{"b", "Ping", ""}}, {"b ''", "b ''"}, ""},
      {"an inactive object is not found",
       {{"root/hidden", "Ping", "x"}, {"root", "Ping", "after"}},
       {"root 'after'"},
       "SendMessage: object root/hidden not found!\n"},
      {"a missing object and a missing receiver",
       {{"nowhere", "Ping", "x"}, {"root", "Pong", "x"}},
       {},
       "SendMessage: object nowhere not found!\nSendMessage: object root does not have receiver for function Pong!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Received.clear();
    for (const auto& m : c.sent) OrvexSendMessage(m[0], m[1], m[2]);
    EXPECT_TRUE(g_Received.empty());  // nothing runs on the sender's side
    LogCapture log;
    DeliverPluginMessages();
    EXPECT_EQ(c.received, g_Received);
    EXPECT_EQ(c.console, log.All());
    EXPECT_EQ(GetSendMessageQueue().Count(), 0u);
  }
}

TEST(SendMessageDeliveryTest, AMessageQueuedByAReceiverIsDeliveredInTheSamePass) {
  MessageScene scene;
  g_Relay = true;
  OrvexSendMessage("root", "Ping", "relay");
  OrvexSendMessage("root", "Ping", "queued before");
  DeliverPluginMessages();
  EXPECT_EQ((std::vector<std::string>{"root 'relay'", "root 'queued before'", "b 'relayed'", "b 'relayed'"}), g_Received);
  g_Received.clear();
  DeliverPluginMessages();
  EXPECT_TRUE(g_Received.empty());
}

MessageArgument Nested(int depth) {
  MessageArgument argument;
  if (depth == 0) {
    argument.type = MessageArgument::kInt;
    argument.intValue = 7;
    return argument;
  }
  argument.type = MessageArgument::kArray;
  argument.array.push_back(Nested(depth - 1));
  return argument;
}

TEST(SendMessageDeliveryTest, ArgumentsBecomeManagedValuesUpToTenLevelsDeep) {
  ScopedMonoManager manager;
  MessageArgument mixed;
  mixed.type = MessageArgument::kArray;
  mixed.array.resize(5);
  mixed.array[0].type = MessageArgument::kInt;
  mixed.array[0].intValue = -3;
  mixed.array[1].type = MessageArgument::kFloat;
  mixed.array[1].floatValue = 2.5f;
  mixed.array[2].type = MessageArgument::kString;
  mixed.array[2].string = OwnedCString("t\xc3\xa9");
  mixed.array[3].type = MessageArgument::kString;  // no text: the empty string
  mixed.array[4].type = 9;                          // no such type: null
  EXPECT_EQ("System.Object[][int -3 float 2.500000 't\xc3\xa9' '' null]", Describe(BoxMessageArgument(mixed)));
  // Ten levels convert (nine arrays around the int); the eleventh level is null.
  std::string ten = Describe(BoxMessageArgument(Nested(9)));
  EXPECT_NE(ten.find("int 7"), std::string::npos) << ten;
  std::string eleven = Describe(BoxMessageArgument(Nested(10)));
  EXPECT_EQ(eleven.find("int 7"), std::string::npos) << eleven;
  EXPECT_NE(eleven.find("[null]"), std::string::npos) << eleven;
}

}  // namespace
