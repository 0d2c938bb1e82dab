/*
 * Implements IAudio for tests, with two kinds of observation: application pause requests are
 * counted and the latest value kept, while the two update calls are passed to an optional hook.
 * The remaining overrides do nothing or return null, false or zero.
 */
#pragma once
// A stand-in audio module recording what the core asked of it.
#include <cstdint>

#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

class FakeAudio : public IAudio {
 public:
  int applicationPauseCalls = 0;
  // Starts as false, so it means something only once applicationPauseCalls is above zero.
  bool lastPause = false;
  // Leaves the counters alone; only the application-level pause is recorded.
  void SetPause(bool) override {}
  void SetApplicationPause(bool pause) override {
    ++applicationPauseCalls;
    lastPause = pause;
  }
  // Where the player loop calls the module, when a recorder is set.
  void (*record)(const char* step) = nullptr;
  // The step name tells this call apart from Update, so a recorder shared with other steps can
  // verify their order.
  void FixedUpdate() override {
    if (record != nullptr) record("audioFixedUpdate");
  }
  void Update() override {
    if (record != nullptr) record("audioUpdate");
  }
  void StopClipPlayers() override {}
  void UpdateClipPlayers() override {}
  void NotifyClipPlayersSceneChange() override {}
  void NotifyClipPlayers0() override {}
  void NotifyClipPlayers1() override {}
  AudioClip* CreateAudioClipFromSource(WWW&, bool, bool, int32_t) override { return nullptr; }
  bool IsFormatSupported(const char*) override { return false; }
  DSPHandle* GetOrCreateCustomFilterDSP(AudioCustomFilter&) override { return nullptr; }
  AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour&) override { return nullptr; }
  void DestroyAudioCustomFilter(AudioCustomFilter*) override {}
  DSPHandle* GetCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
  int32_t SetDSPBypass(DSPHandle&, bool) override { return 0; }
  void AudioManagerCall(int32_t) override {}
  bool SelectOutputDriver(const uint8_t*) override { return false; }
  void SetPendingOutputDriver(const uint8_t*) override {}
  int32_t GetOutputDriverCount() override { return 0; }
};
