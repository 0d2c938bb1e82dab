// The platform's pause and resume reach scripts as "OnApplicationPause": at once for a plain pause, on
// the next frame's deferred events when the platform announced it first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "ScriptComponentSupport.h"

namespace bridge_test {
namespace {

// A script that hears "OnApplicationPause" on an active game object; messages reach script components
// as the engine's start-up wires them, and the player can only pause once build settings are loaded.
class PlatformPauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MonoBehaviour::InitializeClass();
    GameObject::InitializeMessageHandlers();
    m_Build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotBuildSettings, m_Build);
    GameObject& gameObject = m_World.Object("g");
    m_World.Attach(gameObject, m_World.Script("Bridge.Scripts", "PauseListener"));
    gameObject.Activate();
    g_ScriptCalls.clear();
  }
  void TearDown() override {
    SetPlayerPause(kPlayerRunning, false);
    ProcessDeferredIOSEvents();
    SetManagerInContext(kManagerSlotBuildSettings, nullptr);
    DestroySingleObject(m_Build);
    // Back to the indexed messages without handlers the other script tests run with.
    GameObject::InitializeMessageIdentifiers();
  }

  ScriptWorld m_World;
  BuildSettings* m_Build = nullptr;
};

TEST_F(PlatformPauseTest, AnnouncedPausesReachScriptsOnTheNextFrameAndPlainOnesAtOnce) {
  struct Case {
    const char* name;
    void (*announce)();  // null: a plain pause
    int pause;
    std::vector<std::string> atOnce;
    std::vector<std::string> nextFrame;
  } cases[] = {
      {"plain pause", nullptr, 1, {"PauseListener.OnApplicationPause true"}, {}},
      {"plain resume", nullptr, 0, {"PauseListener.OnApplicationPause false"}, {}},
      {"announced pause", &OrvexWillPause, 1, {}, {"PauseListener.OnApplicationPause true"}},
      {"announced resume", &OrvexWillResume, 0, {}, {"PauseListener.OnApplicationPause false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ScriptCalls.clear();
    if (c.announce != nullptr) c.announce();
    OrvexPause(c.pause);
    EXPECT_EQ(c.atOnce, g_ScriptCalls);
    // The state changes at once either way.
    EXPECT_EQ(c.pause == 1, OrvexIsPaused());
    g_ScriptCalls.clear();
    ProcessDeferredIOSEvents();
    EXPECT_EQ(c.nextFrame, g_ScriptCalls);
    // Delivered once: a second frame sends nothing.
    g_ScriptCalls.clear();
    ProcessDeferredIOSEvents();
    EXPECT_TRUE(g_ScriptCalls.empty());
  }
}

// The marker is spent by the pause it announced: the pause after it informs scripts at once again.
TEST_F(PlatformPauseTest, AnAnnouncementCoversOnlyTheNextPause) {
  OrvexWillPause();
  OrvexPause(1);
  OrvexPause(0);
  EXPECT_EQ(std::vector<std::string>{"PauseListener.OnApplicationPause false"}, g_ScriptCalls);
  g_ScriptCalls.clear();
  ProcessDeferredIOSEvents();
  EXPECT_EQ(std::vector<std::string>{"PauseListener.OnApplicationPause true"}, g_ScriptCalls);
}

}  // namespace
}  // namespace bridge_test
