#include "Runtime/Objects/Lifecycle/PlayerPause.h"

#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

PlayerPauseState gPlayerPause = kPlayerRunning;
PlayerPauseHooks gPauseHooks = {};
constinit CallbackArray<void(bool paused)> gPlayerPauseCallbacks;
FrameTimingStats gFrameTimingStats = {};
// Nothing in the player ever leaves play mode.
constexpr bool kPlaying = true;

}  // namespace

void SetPlayerPauseHooks(const PlayerPauseHooks& hooks) { gPauseHooks = hooks; }

CallbackArray<void(bool paused)>& GetPlayerPauseCallbacks() { return gPlayerPauseCallbacks; }

void SetAudioPauseForPlayerPause(PlayerPauseState state) {
  if (IAudio* audio = GetIAudio()) audio->SetApplicationPause(state != kPlayerRunning);
}

void SetPlayerPause(PlayerPauseState state, bool notify) {
  if (state == gPlayerPause) return;
  // Before start-up has loaded the build settings there is nothing to pause.
  if (!IsManagerLoaded(kManagerSlotBuildSettings)) return;

  SetAudioPauseForPlayerPause(state);
  if (gPauseHooks.markTimePauseResync != nullptr) gPauseHooks.markTimePauseResync();
  if (state == kPlayerPaused) {
    if (gPauseHooks.setScreenPauseLockMode != nullptr) gPauseHooks.setScreenPauseLockMode(0);
    if (gPauseHooks.setScreenPauseFlag != nullptr) gPauseHooks.setScreenPauseFlag(false);
  } else if (gPauseHooks.platformResume != nullptr) {
    gPauseHooks.platformResume();
  }
  gPlayerPause = state;
  if (notify) gPlayerPauseCallbacks.Invoke(state == kPlayerPaused);
}

// A virtual-reality device could report its own state here; this system has none.
PlayerPauseState GetPlayerPause() { return gPlayerPause; }

FrameTimingStats& GetFrameTimingStats() { return gFrameTimingStats; }

bool IsPlaying() { return kPlaying; }
