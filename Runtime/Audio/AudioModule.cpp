/*
 * Connects the engine's module callbacks and player loop to the audio and sound managers through
 * one object in the IAudio slot. RegisterAudioModule queues the start-up and clean-up; the
 * start-up builds the object and fills the two loop hooks, and the clean-up undoes both. In
 * between, a call runs from a loop hook to the slot, to the object and on to the manager. The
 * object holds no state of its own, so the managers are looked up again on each call.
 */
#include "Runtime/Audio/AudioModule.h"

#include <strings.h>

#include <new>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"

namespace {

// SelectOutputDriver and SetPendingOutputDriver reinterpret the caller's raw bytes as this struct,
// so its size must stay at 16.
static_assert(sizeof(AudioDriverID) == 16, "driver identifiers cross the interface as 16 bytes");

// The players of clips are not built: their slots answer as with nothing registered and nothing made.
//
// A data folder need not hold an audio manager: the slots that act on it do nothing while it is absent
// rather than reach through an empty manager slot.
class AudioModule final : public IAudio {
 public:
  void SetPause(bool pause) override {
    if (AudioManager* manager = GetAudioManagerPtr()) manager->SetPause(pause);
  }
  void SetApplicationPause(bool pause) override {
    if (AudioManager* manager = GetAudioManagerPtr()) manager->SetApplicationPause(pause);
  }
  void FixedUpdate() override {
    if (AudioManager* manager = GetAudioManagerPtr()) manager->FixedUpdate();
  }
  // The two look-ups are independent: a missing audio manager does not keep the sound manager from
  // its update. When both exist, the audio manager runs first.
  void Update() override {
    if (AudioManager* manager = GetAudioManagerPtr()) manager->Update();
    if (SoundManager* sounds = GetSoundManager()) sounds->Update();
  }
  void StopClipPlayers() override {}
  void UpdateClipPlayers() override {}
  void NotifyClipPlayersSceneChange() override {}
  void NotifyClipPlayers0() override {}
  void NotifyClipPlayers1() override {}
  // The legacy data is attached before InitFromDownload runs. If that refuses the download, the
  // clip is destroyed here, so the caller gets an initialized clip or null and has nothing to
  // clean up.
  AudioClip* CreateAudioClipFromSource(WWW& request, bool stream, bool compressed, int32_t audioType) override {
    auto* clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    clip->m_LegacyData = NewObjectWithLabel<LegacyClipData>(kMemAudio, __FILE__, __LINE__);
    if (clip->InitFromDownload(request, stream, compressed, audioType)) return clip;
    DestroySingleObject(clip);
    return nullptr;
  }
  bool IsFormatSupported(const char* extension) override { return IsAudioFormatSupported(extension); }
  DSPHandle* GetOrCreateCustomFilterDSP(AudioCustomFilter& filter) override {
    return reinterpret_cast<DSPHandle*>(filter.GetOrCreateDSP());
  }
  AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour& behaviour) override {
    return NewObjectWithLabel<AudioCustomFilter>(kMemAudio, __FILE__, __LINE__, behaviour);
  }
  void DestroyAudioCustomFilter(AudioCustomFilter* filter) override { DeleteObjectWithLabel(filter, kMemAudio); }
  DSPHandle* GetCustomFilterDSP(AudioCustomFilter* filter) override {
    return filter != nullptr ? reinterpret_cast<DSPHandle*>(filter->GetDSP()) : nullptr;
  }
  int32_t SetDSPBypass(DSPHandle& dsp, bool bypass) override {
    audiokit::DSP& unit = reinterpret_cast<audiokit::DSP&>(dsp);
    // The enabling and disabling of a script filter's behaviour come this way: the mixing thread reads
    // the flag from the filter, never from the behaviour.
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(&unit)) filter->PublishEnabled();
    return unit.setBypass(bypass);
  }
  // The number is handed on unchanged as the mode of the manager's AfterLoad.
  void AudioManagerCall(int32_t call) override {
    if (AudioManager* manager = GetAudioManagerPtr()) manager->AfterLoad(call);
  }
  bool SelectOutputDriver(const uint8_t* driverIdentifier) override {
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SelectOutputDriver(reinterpret_cast<const AudioDriverID*>(driverIdentifier));
  }
  void SetPendingOutputDriver(const uint8_t* driverIdentifier) override {
    if (AudioManager* manager = GetAudioManagerPtr())
      manager->SetPendingOutputDriver(reinterpret_cast<const AudioDriverID*>(driverIdentifier));
  }
  int32_t GetOutputDriverCount() override {
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetOutputDriverCount() : 0;
  }
};

void* AudioModuleSecondListEntry(void* context) { return context; }

}  // namespace

// The extension is compared without a dot: "WAV" matches, ".wav" does not, and null answers false.
bool IsAudioFormatSupported(const char* extension) {
  if (extension == nullptr) return false;
  for (const char* known : {"wav", "mp3", "mp2", "it", "xm", "s3m", "mod"})
    if (strcasecmp(extension, known) == 0) return true;
  return false;
}

void RegisterAudioModule() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.alongside.Register(&AudioModuleSecondListEntry);
  registry.startup.Register(&InitializeAudioModule);
  registry.cleanup.Register(&CleanupAudioModule);
}

// The object is constructed by hand in labelled memory, so CleanupAudioModule has to run the
// destructor and free the memory as two steps, under the same label.
void* InitializeAudioModule(void* context) {
  void* memory = AllocateWithLabel(sizeof(AudioModule), 16, kMemAudio, 0, __FILE__, __LINE__);
  SetIAudio(new (memory) AudioModule());
  GetPlayerLoopCallbacks().audioFixedUpdate = &AudioFixedUpdateHook;
  GetPlayerLoopCallbacks().audioUpdate = &AudioUpdateHook;
  return context;
}

// The loop hooks go first, so the player loop has no way into the object while it is destroyed.
// The cast relies on InitializeAudioModule having filled the slot. An empty slot skips the
// destruction, so running this twice frees nothing twice.
void* CleanupAudioModule(void* context) {
  GetPlayerLoopCallbacks().audioFixedUpdate = nullptr;
  GetPlayerLoopCallbacks().audioUpdate = nullptr;
  if (IAudio* module = GetIAudio()) {
    static_cast<AudioModule*>(module)->~AudioModule();
    FreeWithLabel(module, kMemAudio);
  }
  SetIAudio(nullptr);
  return context;
}

void AudioFixedUpdateHook() {
  if (IAudio* audio = GetIAudio()) audio->FixedUpdate();
}
void AudioUpdateHook() {
  if (IAudio* audio = GetIAudio()) audio->Update();
}
