// The player's pause state: each change runs its steps once, nothing changes before the build settings
// are loaded, audio and the callbacks hear the new state, and the playing flag never clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Modules/FakeAudio.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

// In these tests a pause takes effect only while this manager slot is filled, so they fill or
// empty it to choose the case.
constexpr int kBuildSettingsSlot = 10;

// A function-local static, because the capture-free hooks and the static callback cannot reach the
// fixture. The list outlives each test, which is why SetUp clears it.
std::vector<std::string>& Steps() {
  static std::vector<std::string> steps;
  return steps;
}

class PlayerPauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Steps().clear();
    PlayerPauseHooks hooks{};
    hooks.markTimePauseResync = [] { Steps().push_back("resync"); };
    hooks.setScreenPauseLockMode = [](int32_t mode) { Steps().push_back("lock:" + std::to_string(mode)); };
    hooks.setScreenPauseFlag = [](bool flag) { Steps().push_back(flag ? "flag:1" : "flag:0"); };
    hooks.platformResume = [] { Steps().push_back("resume"); };
    SetPlayerPauseHooks(hooks);
    GetPlayerPauseCallbacks().Register(&Callback);
    SetIAudio(&audio);
  }
  void TearDown() override {
    // The pause state outlives the fixture, and a change is refused while the slot is empty. The
    // slot is therefore filled before the player is set running again, and emptied only
    // afterwards; otherwise a paused state would leak into the next test. Passing false keeps the
    // callback silent.
    if (ManagerPtrByIndex(kBuildSettingsSlot) == nullptr) SetManagerInContext(kBuildSettingsSlot, &buildSettings);
    SetPlayerPause(kPlayerRunning, false);
    SetManagerInContext(kBuildSettingsSlot, nullptr);
    // The module slot points at a fixture member, so it is cleared before that member is
    // destroyed.
    SetIAudio(nullptr);
    GetPlayerPauseCallbacks().Unregister(&Callback);
    SetPlayerPauseHooks(PlayerPauseHooks{});
  }
  static void Callback(bool paused) { Steps().push_back(paused ? "callback:1" : "callback:0"); }

  FakeAudio audio;
  // Stands in for the build settings manager: only its presence in the slot matters.
  TestObjectOfClass<kClassIDGameManager> buildSettings{kMemBaseObject, CreationMode::Deferred};
};

TEST_F(PlayerPauseTest, PausingAndResumingRunTheirStepsOnceEach) {
  SetManagerInContext(kBuildSettingsSlot, &buildSettings);
  SetPlayerPause(kPlayerPaused, true);
  SetPlayerPause(kPlayerPaused, true);
  EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
  // Four entries for two calls: the second finds the player already paused and adds nothing.
  EXPECT_EQ(Steps(), (std::vector<std::string>{"resync", "lock:0", "flag:0", "callback:1"}));
  EXPECT_EQ(audio.applicationPauseCalls, 1);
  EXPECT_TRUE(audio.lastPause);
  EXPECT_TRUE(IsPlaying());

  Steps().clear();
  SetPlayerPause(kPlayerRunning, true);
  EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
  EXPECT_EQ(Steps(), (std::vector<std::string>{"resync", "resume", "callback:0"}));
  EXPECT_FALSE(audio.lastPause);

  // Resuming while running does nothing; without notify the callbacks stay silent.
  Steps().clear();
  SetPlayerPause(kPlayerRunning, true);
  EXPECT_TRUE(Steps().empty());
  // The player is still running here, so this is a real change: the three pause hooks run and only
  // the callback entry is left out.
  SetPlayerPause(kPlayerPaused, false);
  EXPECT_EQ(Steps(), (std::vector<std::string>{"resync", "lock:0", "flag:0"}));
}

TEST_F(PlayerPauseTest, APauseBeforeTheBuildSettingsAreLoadedLeavesThePlayerRunning) {
  // A manager left over from elsewhere would let the pause through, so the empty slot is checked
  // first.
  ASSERT_EQ(ManagerPtrByIndex(kBuildSettingsSlot), nullptr);
  SetPlayerPause(kPlayerPaused, true);
  EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
  EXPECT_TRUE(Steps().empty());
  EXPECT_EQ(audio.applicationPauseCalls, 0);
}

TEST_F(PlayerPauseTest, WithoutAnAudioModuleOrHooksTheStateStillChanges) {
  SetIAudio(nullptr);
  // This drops the hooks from SetUp, but the callback is registered separately and stays, so it is
  // the one step expected below.
  SetPlayerPauseHooks(PlayerPauseHooks{});
  SetManagerInContext(kBuildSettingsSlot, &buildSettings);
  SetPlayerPause(kPlayerPaused, true);
  EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
  EXPECT_EQ(Steps(), (std::vector<std::string>{"callback:1"}));
  EXPECT_TRUE(IsPlaying());
}

}  // namespace
