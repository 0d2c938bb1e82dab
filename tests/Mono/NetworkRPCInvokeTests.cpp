// A received remote procedure call reaches the script method of its name on the view's game object:
// the arguments decoded by the parameter types (a last message info reads no bits), the first script
// in component order that completes it, the next one tried when it throws, the attribute required, and
// the errors of calls whose bits do not fit the method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"

namespace network_rpc_invoke_test {
namespace {

// Differs from the player argument's 2, so confusing the sender with that argument would be
// noticed.
constexpr int32_t kSenderIndex = 3;
// In milliseconds; the script sees it as 12.345 seconds.
constexpr uint64_t kSendTime = 12345;

// The arguments of Take, written as a sender writes them.
struct TakeArguments {
  int32_t count = 7;
  bool flag = true;
  std::string label = "corner";
  Vector3f where{1.5f, -2.0f, 0.25f};
  Quaternionf turn{0.0f, 0.70710677f, 0.0f, 0.70710677f};
  int32_t player = 2;
  NetworkViewID viewID = NetworkViewID::MakeAllocatedID(77);
};

// The stream carries no type tags, so the order must be that of Take's parameters. The flag takes
// a single bit, which leaves everything after it off byte boundaries.
void WriteTake(netkit::BitStream& stream, const TakeArguments& a) {
  stream.Write(a.count);
  stream.WriteBit(a.flag);
  netkit::string_coder::Encode(a.label.data(), a.label.size(), 4096, stream);
  for (float v : {a.where.x, a.where.y, a.where.z}) stream.Write(v);
  for (float v : {a.turn.x, a.turn.y, a.turn.z, a.turn.w}) stream.Write(v);
  stream.Write(a.player);
  a.viewID.Write(stream);
}

class NetworkRPCInvokeTest : public ::testing::Test {
 protected:
  // The manager must be in its context slot and must know the sender before a call is delivered:
  // the player entry is what links the sender's address to index 3. The receiver starts without
  // scripts or a view, and each test adds its own.
  void SetUp() override {
    m_Manager = static_cast<NetworkManager*>(
        ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
    m_Manager->Reset();
    SetManagerInContext(kManagerSlotNetworkManager, m_Manager);
    PlayerTable sender;
    sender.playerIndex = kSenderIndex;
    sender.playerAddress = m_Sender;
    m_Manager->GetPlayersForChange().push_back(sender);
    m_Object = &m_World.Object("receiver");
  }
  // The slot is cleared first so that the context does not keep pointing at a destroyed manager.
  void TearDown() override {
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
  }

  // The order of Attach calls gives the component order in which scripts are tried. The result is
  // cast to RPCTarget whatever the class name, so with another class the pointer should not be
  // used for field access; the RPCUnmarked test drops it.
  Bridge_Scripts_RPCTarget_o* Attach(const char* className = "RPCTarget") {
    MonoBehaviour& behaviour = m_World.Attach(*m_Object, m_World.Script("Bridge.Scripts", className));
    return reinterpret_cast<Bridge_Scripts_RPCTarget_o*>(behaviour.GetInstance());
  }
  // Also activates the receiver. The tests attach their scripts before calling this, so those are
  // on the object by then.
  void AddView() {
    auto* view = static_cast<NetworkView*>(AddComponent(*m_Object, kClassIDNetworkView, nullptr, nullptr));
    view->SetStateSynchronization(kSyncOff);
    m_Object->Activate();
    view->SetViewID(m_View);
  }

  // Delivers a call to the view: its head (view ID, mode 0), then the given argument bits.
  void Deliver(const char* name, const netkit::BitStream& arguments, const NetworkViewID* view = nullptr) {
    netkit::BitStream payload;
    (view != nullptr ? *view : m_View).Write(payload);
    const uint8_t mode = 0;
    payload.WriteBits(&mode, 3, true);
    // Reading moves a stream's read pointer, so a rewound copy is consumed and the caller's stream
    // stays as it was. Going bit by bit keeps the exact length, where copying whole bytes would
    // add padding bits.
    netkit::BitStream copy = arguments;
    copy.ResetReadPointer();
    while (copy.GetNumberOfUnreadBits() > 0) payload.WriteBit(copy.ReadBit());
    // The call points into payload's buffer without owning it, so payload has to live until
    // ReceiveRPC returns. The size is given in bits.
    netkit::RPCParameters call;
    call.input = payload.GetData();
    call.numberOfBitsOfData = payload.GetNumberOfBitsUsed();
    call.sender = m_Sender;
    call.remoteTimestamp = kSendTime;
    call.functionName = name;
    m_Manager->ReceiveRPC(call);
  }

  bridge_test::ScriptWorld m_World;
  NetworkManager* m_Manager = nullptr;
  GameObject* m_Object = nullptr;
  // The ID the view takes in AddView and the default target of Deliver; the missing-view test uses
  // scene ID 9 instead.
  const NetworkViewID m_View = NetworkViewID::MakeSceneID(4);
  const netkit::SystemAddress m_Sender = netkit::SystemAddress::FromHost(0x7F000001u, 4000);
};

TEST_F(NetworkRPCInvokeTest, EveryArgumentKindArrivesAndTheMessageInfoTellsTheSendersTimeAndIndex) {
  Bridge_Scripts_RPCTarget_o* script = Attach();
  AddView();
  netkit::BitStream arguments;
  const TakeArguments sent;
  WriteTake(arguments, sent);
  Deliver("Take", arguments);
  ASSERT_EQ(script->calls, 1);
  EXPECT_EQ(script->count, 7);
  EXPECT_TRUE(script->flag);
  EXPECT_STREQ(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(script->label)).c_str(), "corner");
  EXPECT_EQ(script->where.x, 1.5f);
  EXPECT_EQ(script->where.y, -2.0f);
  EXPECT_EQ(script->where.z, 0.25f);
  EXPECT_EQ(script->turn.y, 0.70710677f);
  EXPECT_EQ(script->turn.w, 0.70710677f);
  EXPECT_EQ(script->player.index, 2);
  EXPECT_EQ(script->viewID.a, 77);
  EXPECT_EQ(script->viewID.c, 0);
  EXPECT_DOUBLE_EQ(script->stamp, 12.345);
  EXPECT_EQ(script->sender.index, kSenderIndex);
}

TEST_F(NetworkRPCInvokeTest, TheFirstScriptThatCompletesTheCallIsTheOnlyOneAndAThrowingOneHandsItOn) {
  struct Case {
    bool firstThrows;
    int firstCalls;
    int secondCalls;
  };
  // When the first script completes, the second is not called (1, 0). When it throws, its call
  // still counts and the second gets one too (1, 1).
  const Case cases[] = {{false, 1, 0}, {true, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstThrows);
    // Each case gets its own receiver, so scripts from the previous case cannot answer.
    m_Object = &m_World.Object("receiver");
    Bridge_Scripts_RPCTarget_o* first = Attach();
    Bridge_Scripts_RPCTarget_o* second = Attach();
    AddView();
    first->throws = c.firstThrows;
    netkit::BitStream arguments;
    WriteTake(arguments, TakeArguments());
    bridge_test::ExceptionLog exceptions;
    Deliver("Take", arguments);
    EXPECT_EQ(first->calls, c.firstCalls);
    EXPECT_EQ(second->calls, c.secondCalls);
    // The second script decoded the arguments from their start again.
    if (c.secondCalls == 1) {
      EXPECT_EQ(second->count, 7);
    }
    // Takes the view away with its object, so the next case can give the same view ID to a new
    // one.
    DestroyGameObjectHierarchy(*m_Object);
  }
}

TEST_F(NetworkRPCInvokeTest, AMethodWithoutTheAttributeStopsTheSearchWithItsError) {
  // Attached first and therefore examined first: the missing attribute ends the search there, and
  // the valid script behind it gets no call.
  Attach("RPCUnmarked");
  Bridge_Scripts_RPCTarget_o* marked = Attach();
  AddView();
  netkit::BitStream arguments;
  WriteTake(arguments, TakeArguments());
  LogCapture log;
  Deliver("Take", arguments);
  EXPECT_EQ(marked->calls, 0);
  EXPECT_TRUE(log.Contains("RPC call failed because the function 'Take' in 'RPCUnmarked' does not have the RPC "
                           "attribute. You need to add the RPC attribute in front of the function declaration"));
}

TEST_F(NetworkRPCInvokeTest, CallsWhoseBitsDoNotFitTheMethodFailWithTheMismatchErrorAndAnUndecodableStringIsNull) {
  Bridge_Scripts_RPCTarget_o* script = Attach();
  AddView();
  const std::string mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function "
                               "declaration.";
  struct Case {
    const char* name;
    const char* method;
    std::vector<uint8_t> bytes;  // the argument bits, whole bytes
    bool completes;
  };
  std::vector<Case> cases;
  {
    netkit::BitStream full;
    WriteTake(full, TakeArguments());
    std::vector<uint8_t> bytes(full.GetData(), full.GetData() + full.GetNumberOfBytesUsed());
    // Six bytes less leaves the leading arguments whole while the bits run out before the last
    // parameter is complete.
    bytes.resize(bytes.size() - 6);
    cases.push_back({"arguments cut short", "Take", bytes, false});
  }
  {
    // A text count past the limit: the text is null, the rest of the bits are enough for the others.
    std::vector<uint8_t> bytes = {0, 0, 0, 9, 0x80 | 0x7F, 0xFF};
    // The first four bytes are count and the top bit of the fifth is the flag. Of the added zeros,
    // 32 bytes cover the position, rotation and player, and the rest leaves room for the view ID.
    bytes.resize(bytes.size() + 64, 0);
    cases.push_back({"a text that does not decode", "Take", bytes, true});
  }
  // The length travels high byte first, the elements low byte first: 0, 0, 0, 3 is three, and
  // 0xFD, 0xFF, 0xFF, 0xFF is -3.
  cases.push_back({"an array of three ints", "TakeNumbers", {0, 0, 0, 3, 1, 0, 0, 0, 2, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF},
                   true});
  // The length reads as 0x40000000 with only four bytes behind it. Times four bytes per element it
  // wraps to 0 in 32 bits, so a size check done in that width would let it through.
  cases.push_back({"an array longer than the call", "TakeNumbers", {0x40, 0, 0, 0, 1, 2, 3, 4}, false});
  cases.push_back({"an array of negative length", "TakeNumbers", {0xFF, 0xFF, 0xFF, 0xFF}, false});
  // Four bytes are supplied, so the expected failure is about the parameter's type and not about
  // an empty stream.
  cases.push_back({"a parameter type that does not travel", "TakeObject", {0, 0, 0, 0}, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One script serves all cases, so its count restarts each time. The label is preset so that a
    // null afterwards must come from the decoded call and not from an untouched field.
    script->calls = 0;
    script->label = reinterpret_cast<TravikString*>(ScriptingStringNew("before"));
    netkit::BitStream arguments;
    arguments.WriteBytes(c.bytes.data(), c.bytes.size());
    LogCapture log;
    Deliver(c.method, arguments);
    EXPECT_EQ(script->calls, c.completes ? 1 : 0);
    // Checked both ways: the error appears when the call fails and must be absent when it
    // completes.
    EXPECT_EQ(log.Contains(mismatch), !c.completes) << log.All();
    if (std::string(c.name) == "a text that does not decode") {
      EXPECT_EQ(script->label, nullptr);
    }
    if (std::string(c.name) == "an array of three ints") {
      ASSERT_NE(script->numbers, nullptr);
      ASSERT_EQ(script->numbers->length, 3);
      const auto* numbers = static_cast<const int32_t*>(TravikArrayElements(script->numbers));
      EXPECT_EQ(numbers[0], 1);
      EXPECT_EQ(numbers[1], 2);
      EXPECT_EQ(numbers[2], -3);
    }
  }
}

TEST_F(NetworkRPCInvokeTest, ACallForAMissingViewOrFromADisabledGroupReachesNoScript) {
  Bridge_Scripts_RPCTarget_o* script = Attach();
  AddView();
  netkit::BitStream arguments;
  WriteTake(arguments, TakeArguments());
  LogCapture log;
  const NetworkViewID missing = NetworkViewID::MakeSceneID(9);
  Deliver("Take", arguments, &missing);
  EXPECT_TRUE(log.Contains(
      "Could't invoke RPC function 'Take' because the networkView 'SceneID: 9 Level Prefix: 0' doesn't exist"));
  // Clears bit 0 alone in the sender's group mask and leaves the other groups enabled; the front
  // entry is the player added in SetUp. The debug level is raised before the delivery whose
  // message is expected.
  m_Manager->GetPlayersForChange().front().incomingGroups = ~1u;
  m_Manager->SetDebugLevel(1);
  Deliver("Take", arguments);
  EXPECT_TRUE(log.Contains("RPC Take is ignored since the group of the network view is disabled."));
  // Covers both deliveries: neither the unknown view nor the disabled group let the call through.
  EXPECT_EQ(script->calls, 0);
}

}  // namespace
}  // namespace network_rpc_invoke_test
