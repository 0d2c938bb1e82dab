#pragma once
// A stand-in audio module recording what the core asked of it.
#include <cstdint>

#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

class FakeAudio : public IAudio {
 public:
  int applicationPauseCalls = 0;
  bool lastPause = false;
  void SetPause(bool) override {}
  void SetApplicationPause(bool pause) override {
    ++applicationPauseCalls;
    lastPause = pause;
  }
  void FixedUpdate() override {}
  void Update() override {}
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
  void SetDSPBypass(DSPHandle&, bool) override {}
  void AudioManagerCall(int32_t) override {}
  bool SelectOutputDriver(int32_t) override { return false; }
  void SetPendingOutputDriver(int32_t) override {}
  int32_t GetOutputDriverCount() override { return 0; }
};
