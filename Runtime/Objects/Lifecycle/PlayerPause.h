#pragma once
// The process-wide pause state of the player and the one operation that changes it. When the
// application goes to the background the player pauses: audio stops, the clock must not jump when it
// resumes, and the subsystems that keep timers are told. The same unit keeps the player loop's timing
// record and the playing flag, which never clears in the player.
//
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/CallbackArray.h"

enum PlayerPauseState : int32_t {
  kPlayerRunning = 0,
  kPlayerPaused = 2,
};

// What pausing asks of the player's managers, which live above the object model. All null until the
// player fills the table; then those steps are skipped.
struct PlayerPauseHooks {
  // The time manager's next update advances by one fixed step, not by the time spent paused.
  void (*markTimePauseResync)();
  // The screen manager's two pause-sensitive values, reset on pausing.
  void (*setScreenPauseLockMode)(int32_t mode);
  void (*setScreenPauseFlag)(bool flag);
  // The platform's resume step.
  void (*platformResume)();
};
void SetPlayerPauseHooks(const PlayerPauseHooks& hooks);

// Called with true on pausing and false on resuming.
CallbackArray<void(bool paused)>& GetPlayerPauseCallbacks();

// Nothing changes for the current state, or while the build settings are not loaded yet.
void SetPlayerPause(PlayerPauseState state, bool notify);
PlayerPauseState GetPlayerPause();
// Tells the audio module, when there is one.
void SetAudioPauseForPlayerPause(PlayerPauseState state);

// Seconds accumulated per player-loop phase in the current frame; the player loop fills and resets it.
struct FrameTimingStats {
  static constexpr int kMaxPhases = 32;
  double phaseSeconds[kMaxPhases];
  void Reset() {
    for (double& seconds : phaseSeconds) seconds = 0.0;
  }
};
FrameTimingStats& GetFrameTimingStats();

bool IsPlaying();
