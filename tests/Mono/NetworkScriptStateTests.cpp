// A script's OnSerializeNetworkView packs its state through the managed bit stream: the view's initial
// state carries the values (read apart by tests/Network/net_model.py), a second view's script unpacks
// them, the sender's message info reaches the script, and a stream the script kept raises "CHECK_PTR".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BridgeTestSupport.h"
#include "BuildPaths.h"
#include "NetworkScriptState.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "ScriptComponentSupport.h"

namespace network_script_state_test {
namespace {

std::vector<std::string> RunModel(const std::string& arguments) {
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                              "/Network/net_model.py " + arguments;
  std::vector<std::string> lines;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char text[1024];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::string line(text);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return lines;
}

class NetworkScriptStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Manager = static_cast<NetworkManager*>(
        ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
    m_Manager->Reset();
    SetManagerInContext(kManagerSlotNetworkManager, m_Manager);
  }
  void TearDown() override {
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
  }

  // A view observing a state script on an active game object.
  NetworkView& MakeView(const char* name, Bridge_Scripts_NetworkState_o** script) {
    GameObject& object = m_World.Object(name);
    MonoBehaviour& behaviour = m_World.Attach(object, m_World.Script("Bridge.Scripts", "NetworkState"));
    auto* view = static_cast<NetworkView*>(AddComponent(object, kClassIDNetworkView, nullptr, nullptr));
    view->SetObserved(&behaviour);
    object.Activate();
    view->SetViewID(NetworkViewID::MakeSceneID(1));
    *script = reinterpret_cast<Bridge_Scripts_NetworkState_o*>(behaviour.GetInstance());
    return *view;
  }

  bridge_test::ScriptWorld m_World;
  NetworkManager* m_Manager = nullptr;
};

TEST_F(NetworkScriptStateTest, AScriptsValuesTravelInTheInitialStateAndReachAnotherScript) {
  Bridge_Scripts_NetworkState_o* source = nullptr;
  Bridge_Scripts_NetworkState_o* target = nullptr;
  NetworkView& sender = MakeView("sender", &source);
  NetworkView& receiver = MakeView("receiver", &target);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  source->count = 42;
  source->flag = true;
  source->label = reinterpret_cast<TravikString*>(ScriptingStringNew("kick-off"));
  source->where = OrvexEngine_Vector3_t{1.5f, -2.0f, 0.25f};

  netkit::BitStream stream;
  std::vector<uint8_t> image;
  EXPECT_TRUE(sender.Pack(stream, &image, nullptr, 0, kInitialState));
  EXPECT_EQ(bridge_test::g_LastNetworkSender, -1);
  // After the head (27, the send time, 128) and the 16-bit view ID, the script's values as the model
  // reads them against an empty image.
  const std::string hex = [&] {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint32_t i = 12; i < stream.GetNumberOfBytesUsed(); ++i) {
      text += kDigits[stream.GetData()[i] >> 4];
      text += kDigits[stream.GetData()[i] & 15];
    }
    return text;
  }();
  const std::vector<std::string> model = RunModel("values 1 " + hex + " int bool string float float float");
  ASSERT_GE(model.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(model.begin(), model.begin() + 6),
            (std::vector<std::string>{"42", "1", "kick-off", "1.5", "-2", "0.25"}));

  // The kept stream is cut off from the engine's once the call returns.
  ASSERT_NE(bridge_test::g_KeptNetworkStream, nullptr);
  EXPECT_EQ(bridge_test::RaisedWithMessage([] {
              OrvexEngine_BitStream_get_isReading(
                  reinterpret_cast<OrvexEngine_BitStream_o*>(bridge_test::g_KeptNetworkStream), nullptr);
            }),
            "System.NullReferenceException: CHECK_PTR");

  stream.SetReadOffset(8 * 12);
  NetworkMessageInfo info;
  info.sender = 7;
  receiver.Unpack(stream, info, kInitialState);
  EXPECT_EQ(bridge_test::g_LastNetworkSender, 7);
  EXPECT_EQ(target->count, 42);
  EXPECT_TRUE(target->flag);
  EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(target->label)), "kick-off");
  EXPECT_EQ(target->where.x, 1.5f);
  EXPECT_EQ(target->where.y, -2.0f);
  EXPECT_EQ(target->where.z, 0.25f);
  EXPECT_EQ(receiver.GetLastReceivedState(), image);
}

// The handles' own rules: view IDs equal by their three fields with a hash of their XOR, the unassigned
// player and its text, boxes of one kind not equal to the other, and the bit stream's bool and char forms.
TEST_F(NetworkScriptStateTest, TheHandlesCompareHashAndSerializeByTheirOwnRules) {
  const OrvexEngine_NetworkViewID_t none = OrvexEngine_NetworkViewID_get_unassigned(nullptr, nullptr);
  OrvexEngine_NetworkViewID_t zero{};
  EXPECT_TRUE(OrvexEngine_NetworkViewID_op_Equality(nullptr, none, zero, nullptr));
  EXPECT_EQ(OrvexEngine_NetworkViewID_GetHashCode(&zero, nullptr), 0);
  OrvexEngine_NetworkViewID_t a{5, 3, 0}, b{5, 3, 1};
  EXPECT_FALSE(OrvexEngine_NetworkViewID_op_Equality(nullptr, a, b, nullptr));
  EXPECT_TRUE(OrvexEngine_NetworkViewID_op_Inequality(nullptr, a, b, nullptr));
  EXPECT_EQ(OrvexEngine_NetworkViewID_GetHashCode(&b, nullptr), 5 ^ 3 ^ 1);
  EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(
                OrvexEngine_NetworkViewID_ToString(&b, nullptr))),
            "SceneID: 5 Level Prefix: 3");

  const OrvexEngine_NetworkPlayer_t nobody = OrvexEngine_NetworkPlayer_get_unassigned(nullptr, nullptr);
  EXPECT_EQ(nobody.index, -1);
  OrvexEngine_NetworkPlayer_t copy = nobody;
  EXPECT_EQ(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(
                OrvexEngine_NetworkPlayer_ToString(&copy, nullptr))),
            "-1");
  // A boxed player is no view ID, even with the same number.
  OrvexEngine_NetworkPlayer_t three{3};
  OrvexEngine_NetworkViewID_t threeID{3, 0, 0};
  TravikObject* boxedPlayer = reinterpret_cast<TravikObject*>(
      ScriptingValueBox(GetCoreScriptingClasses().networkPlayer, &three));
  EXPECT_FALSE(OrvexEngine_NetworkViewID_Equals(&threeID, boxedPlayer, nullptr));
  EXPECT_TRUE(OrvexEngine_NetworkPlayer_Equals(&three, boxedPlayer, nullptr));
  EXPECT_FALSE(OrvexEngine_NetworkPlayer_Equals(&three, nullptr, nullptr));

  netkit::BitStream wire;
  BitStream writer(wire, false);
  auto* handle = reinterpret_cast<OrvexEngine_BitStream_o*>(ScriptingObjectNew(GetCoreScriptingClasses().bitStream));
  handle->m_Ptr = reinterpret_cast<intptr_t>(&writer);
  int32_t five = 5;
  OrvexEngine_BitStream_Serializeb(handle, &five, nullptr);
  EXPECT_EQ(five, 1);
  char16_t letter = 0x0141;
  OrvexEngine_BitStream_Serializec(handle, &letter, nullptr);
  EXPECT_FALSE(OrvexEngine_BitStream_get_isReading(handle, nullptr));
  EXPECT_TRUE(OrvexEngine_BitStream_get_isWriting(handle, nullptr));
  // One bit for the bool, then the low byte of the character.
  ASSERT_EQ(wire.GetNumberOfBitsUsed(), 9u);
  EXPECT_EQ(wire.GetData()[0], 0x80 | (0x41 >> 1));
  EXPECT_EQ(wire.GetData()[1] & 0x80, (0x41 & 1) << 7);
  handle->m_Ptr = 0;
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { OrvexEngine_BitStream_get_isWriting(handle, nullptr); }),
            "System.NullReferenceException: CHECK_PTR");
}

}  // namespace
}  // namespace network_script_state_test
