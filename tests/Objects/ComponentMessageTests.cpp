// Component messages: indexing of the declared messages, the message-by-class matrix with inherited
// and default handlers, the start-up reports, and delivery.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "GameObjectTestHelpers.h"

using namespace game_object_tests;

namespace {

using Renderer = ComponentOfClass<kClassIDRenderer>;
using MeshRenderer = ComponentOfClass<kClassIDMeshRenderer>;
using TrailRenderer = ComponentOfClass<kClassIDTrailRenderer>;
using ScriptComponent = ComponentOfClass<kClassIDMonoBehaviour>;
using MeshFilter = ComponentOfClass<kClassIDMeshFilter>;

std::vector<std::string> gCalls;
// The entry holds the receiver's ID, so a test can tell which component was reached. The name is
// looked up from the index handed to the handler, which also shows that this index is the table's
// own.
void RendererHandler(Object* receiver, int32_t index, MessageData*) {
  gCalls.push_back(std::string("renderer:") + GetMessageHandlerTable()->MessageIDToName(index) + ":" +
                   std::to_string(receiver->GetInstanceID()));
}
void TrailHandler(Object*, int32_t index, MessageData*) {
  gCalls.push_back(std::string("trail:") + GetMessageHandlerTable()->MessageIDToName(index));
}
void ScriptHandler(Object*, int32_t index, MessageData*) {
  gCalls.push_back(std::string("script:") + GetMessageHandlerTable()->MessageIDToName(index));
}
// Stands for whether the script has a method for the message. It is global because the handler
// signature has no room for test state, and SetUp resets it since a test may switch it off.
bool gScriptHasMethod = true;
bool ScriptCanHandle(Object*, int32_t, MessageData*) { return gScriptHasMethod; }

void RegisterTestHandlers() {
  GameObject::RegisterMessageHandler(kClassIDRenderer, Messages::kOnLayersChanged, &RendererHandler, 0);
  GameObject::RegisterMessageHandler(kClassIDRenderer, Messages::kOnTransformChanged, &RendererHandler, kMessageParamInt);
  // The trail renderer names a handler of its own for this message. A send then calls that one
  // once and does not also call the renderer's.
  GameObject::RegisterMessageHandler(kClassIDTrailRenderer, Messages::kOnTransformChanged, &TrailHandler, kMessageParamInt);
  // A wrong parameter type code: reported, and the class never receives the message.
  GameObject::RegisterMessageHandler(kClassIDMeshFilter, Messages::kOnDidAddComponent, &TrailHandler, kMessageParamInt);
  // Registers one handler for a whole group of messages instead of a single one. The second
  // function is asked by WillHandleMessage, while delivery goes to the first.
  GameObject::RegisterAllMessagesHandler(kClassIDMonoBehaviour, &ScriptHandler, &ScriptCanHandle);
}

class ComponentMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gScriptHasMethod = true;
    // The table is shared by the process and some tests replace its handlers, so every test of
    // this fixture starts by building it anew.
    BuildMessageTable(&RegisterTestHandlers);
    table = GetMessageHandlerTable();
  }
  template <class T>
  T& Add(GameObject& g) {
    T& component = world.Keep(NewRegisteredObject<T>());
    g.AddComponentInternal(&component);
    return component;
  }
  bool Bit(int classID, const MessageIdentifier& message) { return table->HasMessageBit(classID, message.messageIndex); }

  TestWorld world;
  // Several tests rebuild the table and go on using this pointer without fetching it again, so a
  // rebuild has to refill the same object.
  MessageHandlerTable* table = nullptr;
};

TEST_F(ComponentMessages, DeclaredMessagesAreIndexedByByteWiseNameOrder) {
  ASSERT_NE(GetRegisteredMessageList(), nullptr);
  EXPECT_EQ(GetRegisteredMessageList()->messages.size(), 71u);
  // One fewer than the declared messages: OnDestroyedComponent is declared but gets no index, as
  // the checks for -1 below show.
  EXPECT_EQ(table->GetMessageCount(), 70);
  EXPECT_STREQ(table->MessageIDToName(0), "ForceRecreateCollider");
  EXPECT_STREQ(table->MessageIDToName(69), "OnWillRenderObject");
  // The strict comparison proves two things at once, that the names are sorted and that no name
  // has two indices.
  for (int32_t i = 1; i < table->GetMessageCount(); ++i)
    EXPECT_LT(std::strcmp(table->MessageIDToName(i - 1), table->MessageIDToName(i)), 0) << i;
  // A name that is a prefix of another sorts first.
  EXPECT_LT(Messages::kOnCollisionEnter.messageIndex, Messages::kOnCollisionEnter2D.messageIndex);
  EXPECT_EQ(Messages::kOnDestroyedComponent.messageIndex, -1);
  EXPECT_EQ(table->MessageNameToIndex("OnDestroyedComponent"), -1);
  const MessageIdentifier indexed = table->MessageIDToMessageIdentifier(Messages::kOnServerInitialized.messageIndex);
  EXPECT_STREQ(indexed.scriptParameterClass, "NetworkPlayer");
  EXPECT_EQ(indexed.parameterType, kMessageParamInt);
  EXPECT_EQ(table->MessageIDToParameter(Messages::kOnTriggerEnter.messageIndex), 56);
}

TEST_F(ComponentMessages, TheMatrixHoldsOwnInheritedAndDefaultHandlers) {
  // MeshRenderer registers nothing and inherits Renderer's handlers.
  EXPECT_TRUE(Bit(kClassIDMeshRenderer, Messages::kOnLayersChanged));
  EXPECT_TRUE(Bit(kClassIDMeshRenderer, Messages::kOnTransformChanged));
  EXPECT_FALSE(Bit(kClassIDMeshRenderer, Messages::kOnBecameVisible));
  // The default handler covers exactly the messages sent to scripts.
  EXPECT_FALSE(Bit(kClassIDMonoBehaviour, Messages::kOnTransformChanged));
  EXPECT_TRUE(Bit(kClassIDMonoBehaviour, Messages::kOnWillRenderObject));
  EXPECT_TRUE(Bit(kClassIDMonoBehaviour, Messages::kOnApplicationPause));
  // Counts the script's bits and the messages flagged for scripts over the whole table, so a
  // handler that covered too many or too few messages shows up without listing them by name.
  int scriptBits = 0, sentToScripts = 0;
  for (int32_t i = 0; i < table->GetMessageCount(); ++i) {
    scriptBits += table->HasMessageBit(kClassIDMonoBehaviour, i) ? 1 : 0;
    sentToScripts += (table->MessageIDToMessageIdentifier(i).options & kMessageSendToScripts) ? 1 : 0;
  }
  EXPECT_EQ(scriptBits, sentToScripts);
  // A class never registered with anything handles nothing; the unindexed message reaches no class.
  EXPECT_FALSE(Bit(kClassIDLight, Messages::kOnLayersChanged));
  // This message has the index -1, so the query has to accept a negative index and answer false.
  EXPECT_FALSE(Bit(kClassIDMonoBehaviour, Messages::kOnDestroyedComponent));
}

TEST_F(ComponentMessages, AMismatchedParameterTypeIsReportedAndNeverDelivered) {
  LogCapture log;
  // SetUp has already built the table once, before the capture existed. The second build repeats
  // the report where the test can read it.
  BuildMessageTable(&RegisterTestHandlers);
  EXPECT_TRUE(log.Contains(
      "The message: OnDidAddComponent in the class with classID: 33 uses a parameter type that is different from the "
      "message's parameter type: 100000 != 2."));
  EXPECT_FALSE(Bit(kClassIDMeshFilter, Messages::kOnDidAddComponent));
  GameObject& g = world.Make("g");
  Add<MeshFilter>(g);
  // The data carries the parameter type the message declares, so the argument gives no reason to
  // withhold it. What stops delivery is the bit that the rejected registration left clear.
  MessageData data = MessageData::Pointer(kClassIDComponent, nullptr);
  g.SendMessageAny(Messages::kOnDidAddComponent, data);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(ComponentMessages, ASendReachesHandlingComponentsInListOrderWithTheirOwnHandler) {
  GameObject& g = world.Make("g");
  MeshRenderer& first = Add<MeshRenderer>(g);
  Add<TrailRenderer>(g);
  Add<MeshFilter>(g);
  Add<ScriptComponent>(g);
  // Drops whatever was logged while the components were being added, so the list below belongs to
  // the send alone.
  gCalls.clear();
  MessageData data = MessageData::Int(1);
  g.SendMessageAny(Messages::kOnTransformChanged, data);
  // The mesh renderer comes first because it was added first. The mesh filter's only registration
  // was rejected, and the default handler does not cover this message because it is not sent to
  // scripts.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"renderer:OnTransformChanged:" + std::to_string(first.GetInstanceID()),
                                             "trail:OnTransformChanged"}));
  gCalls.clear();
  MessageData empty;
  g.SendMessageAny(Messages::kOnBecameVisible, empty);
  EXPECT_EQ(gCalls, std::vector<std::string>{"script:OnBecameVisible"});
  gCalls.clear();
  g.SendMessageAny(Messages::kOnDestroyedComponent, empty);
  EXPECT_TRUE(gCalls.empty());

  GameObject& bare = world.Make("bare");
  // Emptying the container directly removes the transform too, so the send has to cope with a list
  // of no components at all.
  bare.GetComponentContainerInternal().clear();
  bare.SendMessageAny(Messages::kOnLayersChanged, empty);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(ComponentMessages, WillHandleAsksTheScriptWhetherItHasTheMethod) {
  GameObject& g = world.Make("g");
  Add<ScriptComponent>(g);
  EXPECT_TRUE(g.WillHandleMessage(Messages::kOnBecameVisible));
  gScriptHasMethod = false;
  // The class bit is still set; the answer changes because the script itself is asked. For
  // OnTransformChanged, checked next, the bit is already clear.
  EXPECT_FALSE(g.WillHandleMessage(Messages::kOnBecameVisible));
  EXPECT_FALSE(g.WillHandleMessage(Messages::kOnTransformChanged));
  Add<TrailRenderer>(g);
  // The script comes earlier in the list and does not handle the message, so the query has to go
  // on to the later components before it answers.
  EXPECT_TRUE(g.WillHandleMessage(Messages::kOnTransformChanged));
}

TEST_F(ComponentMessages, SwitchingABitOffStopsDeliveryToThatClassOnly) {
  GameObject& g = world.Make("g");
  Add<MeshRenderer>(g);
  Add<TrailRenderer>(g);
  gCalls.clear();
  // The bit belongs to the class, not to this one component, so while it is off no trail renderer
  // receives the message.
  table->SetMessageEnabled(kClassIDTrailRenderer, Messages::kOnTransformChanged.messageIndex, false);
  MessageData data = MessageData::Int(1);
  g.SendMessageAny(Messages::kOnTransformChanged, data);
  ASSERT_EQ(gCalls.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix
  // without knowing the instance ID.
  EXPECT_EQ(gCalls[0].rfind("renderer:", 0), 0u);
  table->SetMessageEnabled(kClassIDTrailRenderer, Messages::kOnTransformChanged.messageIndex, true);
  gCalls.clear();
  g.SendMessageAny(Messages::kOnTransformChanged, data);
  EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(ComponentMessages, SendDirectMessagesOneObjectByItsClass) {
  MeshRenderer& renderer = world.Keep(NewRegisteredObject<MeshRenderer>());
  MeshFilter& filter = world.Keep(NewRegisteredObject<MeshFilter>());
  MessageData empty;
  // Neither object is attached to a game object here. Delivery depends only on the class's entry
  // in the table, which the mesh filter does not have for this message.
  SendMessageDirect(renderer, Messages::kOnLayersChanged, empty);
  SendMessageDirect(filter, Messages::kOnLayersChanged, empty);
  EXPECT_EQ(gCalls, std::vector<std::string>{"renderer:OnLayersChanged:" + std::to_string(renderer.GetInstanceID())});
}

// Handlers that change the list being walked.
GameObject* gWalked = nullptr;
std::vector<int32_t> gVisited;
void RemoveSelf(Object* receiver, int32_t, MessageData*) {
  gVisited.push_back(receiver->GetInstanceID());
  // The index is looked up at the moment of removal, since earlier changes may have moved the
  // component. The receiver is only taken off the list, not destroyed, so it stays valid for the
  // rest of the handler.
  gWalked->RemoveComponentAtIndex(gWalked->GetComponentIndex(static_cast<Component*>(receiver)));
}
void Record(Object* receiver, int32_t, MessageData*) { gVisited.push_back(receiver->GetInstanceID()); }
Component* gToAppend = nullptr;
void AppendOnce(Object* receiver, int32_t, MessageData*) {
  gVisited.push_back(receiver->GetInstanceID());
  if (gToAppend != nullptr) {
    Component* appended = gToAppend;
    // Cleared before the component is added, so a further delivery to this handler, even one
    // caused by the adding itself, does not append it twice.
    gToAppend = nullptr;
    gWalked->AddComponentInternal(appended);
  }
}

TEST_F(ComponentMessages, TheWalkRereadsTheListAfterEveryDelivery) {
  // Replaces the fixture's handlers with ones that edit the component list while a send is walking
  // it.
  BuildMessageTable([] {
    GameObject::RegisterMessageHandler(kClassIDMeshRenderer, Messages::kOnBecameVisible, &RemoveSelf, 0);
    GameObject::RegisterMessageHandler(kClassIDTrailRenderer, Messages::kOnBecameVisible, &Record, 0);
    GameObject::RegisterMessageHandler(kClassIDLight, Messages::kOnBecameVisible, &AppendOnce, 0);
  });
  GameObject& g = world.Make("g");
  gWalked = &g;
  MeshRenderer& remover = Add<MeshRenderer>(g);
  TrailRenderer& skipped = Add<TrailRenderer>(g);
  gVisited.clear();
  MessageData empty;
  // The list is transform, remover, trail renderer at indices 0, 1 and 2. The remover's turn at 1
  // shortens the list to two entries, so when the walk moves on to 2 it is already past the end.
  g.SendMessageAny(Messages::kOnBecameVisible, empty);
  // The trail renderer moved into the removed component's place and is not visited in this send.
  EXPECT_EQ(gVisited, std::vector<int32_t>{remover.GetInstanceID()});
  // The component was kept by the world when it was added. It has to be released there first,
  // because it is destroyed by hand on the next line.
  world.Forget(&remover);
  DestroySingleObject(&remover);

  auto& appender = Add<ComponentOfClass<kClassIDLight>>(g);
  TrailRenderer& appended = world.Keep(NewRegisteredObject<TrailRenderer>());
  gToAppend = &appended;
  gVisited.clear();
  g.SendMessageAny(Messages::kOnBecameVisible, empty);
  // The list now starts with the transform, the trail renderer skipped before and the light. The
  // light appends another trail renderer during its turn, and the walk still reaches it because
  // the length is read again after each delivery.
  EXPECT_EQ(gVisited, (std::vector<int32_t>{skipped.GetInstanceID(), appender.GetInstanceID(), appended.GetInstanceID()}));
}

TEST_F(ComponentMessages, ConflictingDeclarationsShareAnIndexAndTheFirstWins) {
  // Static, because the shared message list stores pointers to these identifiers. The third
  // declaration agrees with the original and must cause no report.
  static MessageIdentifier otherParameter("OnLayersChanged", kMessageParamInt);
  static MessageIdentifier otherOptions("OnLayersChanged", kMessageParamNone, nullptr, kMessageSendToScripts);
  static MessageIdentifier same("OnLayersChanged", kMessageParamNone);
  RegisteredMessageList* list = GetRegisteredMessageList();
  // The length is remembered so that the three extra declarations can be cut off after the build;
  // otherwise they would stay in the shared list for later tests.
  const size_t declared = list->messages.size();
  for (MessageIdentifier* m : {&otherParameter, &otherOptions, &same}) RegisterMessageIdentifier(m);
  LogCapture log;
  // The usual test handlers are left out on purpose: their mismatched registration for the mesh
  // filter would add a report of its own and upset the count of two below.
  BuildMessageTable([] { GameObject::RegisterAllMessagesHandler(kClassIDMonoBehaviour, &ScriptHandler, &ScriptCanHandle); });
  list->messages.resize_initialized(declared);

  EXPECT_TRUE(log.Contains("There are conflicting definitions of the message: OnLayersChanged. The parameter of one "
                           "message has to be the same across all definitions of that message."));
  EXPECT_TRUE(log.Contains("There are conflicting options of the message: OnLayersChanged"));
  EXPECT_EQ(log.Entries().size(), 2u) << log.All();
  EXPECT_EQ(same.messageIndex, Messages::kOnLayersChanged.messageIndex);
  // Even a declaration that conflicts gets the shared index, so sending through any of the
  // identifiers reaches the same message.
  EXPECT_EQ(otherParameter.messageIndex, Messages::kOnLayersChanged.messageIndex);
  const MessageIdentifier kept = table->MessageIDToMessageIdentifier(Messages::kOnLayersChanged.messageIndex);
  EXPECT_EQ(kept.parameterType, kMessageParamNone);
  EXPECT_EQ(kept.options, 0);
  // The later declaration asked for delivery to scripts, but the first one's options, 0, are the
  // ones kept. The default handler therefore does not cover the message.
  EXPECT_FALSE(Bit(kClassIDMonoBehaviour, Messages::kOnLayersChanged));
  // The declaration list has been cut back, so this build leaves a table without any trace of the
  // extra declarations.
  BuildMessageTable(&RegisterTestHandlers);
}

}  // namespace
