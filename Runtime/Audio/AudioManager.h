#pragma once
// The global audio settings manager (manager slot 3) and the owner of the audio kit's system object: it
// starts the kit with the project's settings, builds the four channel groups every source plays into
// and the master unit that keeps the engine's DSP clock, drives the listeners and sources once per
// frame and per fixed step, keeps the pause bookkeeping of the clock, follows output-device changes and
// tells scripts when the configuration changed. Main thread only; the kit's mixing thread touches only
// AudioHostClock.dspTick.
#include <atomic>
#include <cstdint>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/ManagerContext.h"

// The record the kit's mixing thread shares with the engine and native effect plug-ins.
// The main thread writes everything but the tick while effect units read it on the mixing thread, so
// every field is atomic (with the layout of the plain values plug-ins are told of).
struct AudioHostClock {
  std::atomic<uint64_t> dspTick{0};     // frames through the master unit; written by the mixing thread
  std::atomic<uint32_t> flags{0};       // bit 0: an audio update ran; bit 1: the player is paused
  std::atomic<uint32_t> sampleRate{0};
  std::atomic<uint32_t> dspBufferLength{0};
};
static_assert(sizeof(AudioHostClock) == 24);
AudioHostClock& GetAudioHostClock();

// What the manager drives of a listener or a source. The audio behaviours derive from it; the manager
// only walks its lists and calls these.
class AudioPlayback {
 public:
  virtual ~AudioPlayback() = default;
  virtual void PlaybackUpdate() {}
  virtual void PlaybackFixedUpdate() {}
  // Either pause flag changed; GetPauseState is the new state.
  virtual void PlaybackPauseChanged() {}
  // The scheduled start was taken: with a delay, start is the DSP clock the channel begins at.
  virtual void PlaybackScheduledStart(bool hasDelay, uint64_t start) { (void)hasDelay, (void)start; }

  IntrusiveListNode<AudioPlayback> playNode{this};
  IntrusiveListNode<AudioPlayback> scheduleNode{this};
  double scheduledStart = 0.0;
};

struct AudioDriverID {
  uint8_t bytes[16];
};

class AudioScriptBuffers;
class GameObject;
class SampleClip;
class SoundManager;
class WWW;

class AudioManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDAudioManager;

  AudioManager(MemLabel label, CreationMode mode);
  ~AudioManager() override;

  int GetClassID() const override { return kClassIDAudioManager; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Start-up, shutdown and reload of the kit.
  bool InitAudioSystem();
  bool InitOutput();
  // The steps after the output: stream buffer, callbacks, the master group and unit, the four groups.
  bool InitAudioGraph();
  void RerouteReverbUnits();
  void CloseAudioSystem();
  void ReloadAudioSystem();
  bool CheckKitResult(audiokit::Result result, const char* prefix);

  void Update();
  void FixedUpdate();
  void SetPause(bool pause);
  void SetApplicationPause(bool pause);
  bool GetPauseState() const { return m_IsPaused || m_IsApplicationPaused; }
  void SetVolume(float volume);
  uint64_t GetDSPClock() const;
  int GetOutputDriverCount();
  bool SelectOutputDriver(const AudioDriverID* id);
  void SetPendingOutputDriver(const AudioDriverID* id);
  void NotifyConfigurationChanged();
  void ProcessScheduledSources();

  // The kit's listener 0: position, velocity, up and forward (the kit takes forward before up).
  void SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                             const Vector3f& forward);
  bool HasSpatializerPlugin() const { return !m_SpatializerPlugin.empty(); }
  // 1 when the object or an ancestor carries a Rigidbody (its velocity follows the fixed step), else 2
  // (it follows the frame).
  static int GetVelocityUpdateMode(const GameObject& object);

  void AddListener(AudioPlayback& listener);
  void RemoveListener(AudioPlayback& listener);
  AudioPlayback* GetFirstListener();
  void AddSource(AudioPlayback& source);
  void ScheduleSourceStart(AudioPlayback& source, double start);
  void RemoveSource(AudioPlayback& source);
  void UnscheduleSource(AudioPlayback& source);

  audiokit::System* GetKitSystem() const { return m_FMODSystem; }
  audiokit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
  audiokit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
  audiokit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
  audiokit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
  audiokit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
  audiokit::DSP* GetMasterDSP() const { return m_MasterDSP; }
  // Made by a start-up that completes, deleted when the kit shuts down.
  bool HasSoundManager() const { return m_SoundManager != nullptr; }
  SoundManager* GetSoundManager() const { return m_SoundManager; }
  // The managed arrays handed to scripts, made on first use (main thread).
  AudioScriptBuffers& GetScriptBuffers();
  const EngineString& GetLastErrorString() const { return m_LastErrorString; }
  int GetLastErrorCode() const { return m_LastErrorCode; }
  uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
  float GetCurrentVolume() const { return m_CurrentVolume; }
  bool IsResetRequested() const { return m_ResetRequested; }

  // The sound instance of a download's clip (its kit file is the download itself, read through the
  // download hooks), or null without a kit or when the kit refuses, whose result is then the last error.
  SoundHandle::Instance* CreateDownloadSound(WWW& download, int32_t soundType, int32_t sampleFormat, int32_t frequency,
                                             int32_t channels, bool stream, bool compressed, SampleClip* clip);

  // The kit's system callback (device-list changes).
  static audiokit::Result SystemCallback(audiokit::System* system, int32_t type, void* data1, void* data2);
  // The kit's 3D rolloff callback (mixing thread): the attenuation of the source owning the channel,
  // 1 for every other channel.
  static float RolloffCallback(audiokit::Channel* channel, float distance);

  // Serialized settings.
  float m_Volume = 1.0f;
  float m_RolloffScale = 1.0f;
  float m_DopplerFactor = 1.0f;
  int32_t m_DefaultSpeakerMode = 2;
  int32_t m_SampleRate = 0;
  int32_t m_DSPBufferSize = 0;
  int32_t m_VirtualVoiceCount = 512;
  int32_t m_RealVoiceCount = 32;
  EngineString m_SpatializerPlugin;
  bool m_DisableAudio = false;
  bool m_VirtualizeEffects = true;

  // The values the running kit was started with.
  int32_t m_AppliedSpeakerMode = 2;
  int32_t m_AppliedSampleRate = 0;
  int32_t m_AppliedDSPBufferSize = 0;
  int32_t m_AppliedVirtualVoiceCount = 512;
  int32_t m_AppliedRealVoiceCount = 32;
  bool m_AppliedVirtualizeEffects = false;
  int32_t m_DriverSpeakerMode = 2;
  uint32_t m_DriverCaps = 0;
  bool m_ConfigurationChanged = false;
  bool m_DeviceWasChanged = false;
  bool m_ResetRequested = false;
  int m_ConfigurationCallDepth = 0;
  AudioDriverID m_PendingDriverID{};
  AudioDriverID m_CurrentDriverID{};

 private:
  float m_CurrentVolume = 1.0f;
  bool m_IsPaused = false;
  bool m_IsApplicationPaused = false;
  IntrusiveList<AudioPlayback> m_Sources;
  IntrusiveList<AudioPlayback> m_Listeners;
  IntrusiveList<AudioPlayback> m_ScheduledSources;
  audiokit::System* m_FMODSystem = nullptr;
  audiokit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
  audiokit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
  audiokit::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
  audiokit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
  audiokit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
  audiokit::DSP* m_MasterDSP = nullptr;
  EngineString m_LastErrorString;
  int m_LastErrorCode = 0;
  uint64_t m_PausedDSPTicks = 0;
  uint64_t m_PauseStartDSPClock = 0;
  uint32_t m_DefaultDSPBufferLength = 0;
  SoundManager* m_SoundManager = nullptr;
  AudioScriptBuffers* m_ScriptBuffers = nullptr;

  void RefreshPauseState();
  void ReleaseGroups();
  // Script filters across a shutdown: their bypass is kept, their units released; after the start-up
  // the listeners take theirs again and every filter gets its bypass back.
  void SaveAndReleaseScriptFilters();
  void RestoreScriptFilters();
};

// The manager in slot 3; the second form null while the slot is empty.
AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// The engine's standard report of a failed kit call: "%s(%d) : Error executing %s (%s)" with this file's
// path, the line, the expression and the kit's text of the result. Nothing for kOK.
void ReportKitError(audiokit::Result result, int line, const char* expression);
// The same report under another source path (the sound manager's and the channels').
void ReportKitErrorAt(const char* path, audiokit::Result result, int line, const char* expression);

// The kit hooks the manager installs once per run: memory under the labels of the kit's memory types,
// files through the engine's file layer.
MemLabel KitMemoryLabel(uint32_t kitMemoryType);
void* KitAllocate(unsigned size, uint32_t type);
void* KitReallocate(void* pointer, unsigned size, uint32_t type);
void KitFree(void* pointer, uint32_t type);
audiokit::Result KitFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
audiokit::Result KitFileClose(void* handle, void* userData);
audiokit::Result KitFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
audiokit::Result KitFileSeek(void* handle, unsigned position, void* userData);

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  constexpr uint32_t kEditorHidden = 0x800;
  transfer.Transfer(m_Volume, "m_Volume", kEditorHidden);
  transfer.Transfer(m_RolloffScale, "Rolloff Scale");
  transfer.Transfer(m_DopplerFactor, "Doppler Factor");
  transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
  transfer.Transfer(m_SampleRate, "m_SampleRate");
  transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
  transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
  transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
  transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
  transfer.Align();
  transfer.Transfer(m_DisableAudio, "m_DisableAudio");
  transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
  transfer.Align();
}
