#pragma once
// The sound manager: turns audio resources into kit sounds, shares them between the clips that ask for
// the same resource, follows their background opening, starts channels on them (at once, or once the
// sound has opened) and disposes of them when nothing refers to them any more.
//
// Sounds are held through SoundHandle, a weak handle over a reference-counted record: copying a handle
// never keeps the sound from being disposed by the manager, and every handle turns empty when its
// sound is. Everything runs on the main thread but CreateSoundInstance, which the loading thread may
// call to build an instance not yet in any list.
#include <atomic>
#include <cstdint>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Files/StreamedResource.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

class SampleClip;
class SoundChannelInstance;
class SoundChannel;

// Logs "Function %s may only be called from main thread!" with the signature and stops the process with
// a debug break when the calling thread is not the engine's main thread.
void AssertMainThread(const char* signature);

// The user data the kit objects carry, so that kit callbacks find the engine object: tag, object and
// the type text the tag is the zlib CRC-32 of.
struct SoundUserDataGeneric {
  uint32_t m_TypeTag = 0;
  void* m_Object = nullptr;
  const char* m_TypeText = nullptr;
};
extern const char kSoundInstanceUserDataText[];
extern const char kSoundChannelUserDataText[];
// The tag of a type text, computed once per text.
uint32_t SoundUserDataTag(const char* typeText);
// The object of the user data when it carries the tag of typeText, else null.
void* SoundUserDataObject(const void* userData, const char* typeText);

// The shared record of a weak handle: count (the target's own reference plus one per handle) and target.
template <class T>
class WeakTargetRecord : public ThreadSharedObject {
 public:
  explicit WeakTargetRecord(T* target) : m_Target(target) {}
  virtual T* GetTarget() const { return m_Target.load(std::memory_order_acquire); }
  void ClearTarget() { m_Target.store(nullptr, std::memory_order_release); }

 private:
  std::atomic<T*> m_Target;
};

// The read-only face of a sound instance (SoundHandle::GetLoadState answers for an empty handle).
class SoundHandleAPI {
 public:
  enum LoadState : uint32_t {
    kLoadStateNone = 0,
    kLoadStateOpeningFSB = 1,
    kLoadStateOpeningSubSound = 2,
    kLoadStateLoaded = 3,
    kLoadStateFailed = 4,
  };
  LoadState GetLoadState() const;
  float GetLengthMS() const;
  SampleClip* GetSampleClip() const;
};

class SoundHandle {
 public:
  class Instance;
  using LoadState = SoundHandleAPI::LoadState;
  static constexpr uint32_t kSoundShareable = 1;
  static constexpr uint32_t kSoundOneChannelPerInstance = 2;

  SoundHandle() = default;
  SoundHandle(const SoundHandle& other);
  explicit SoundHandle(Instance* instance);
  ~SoundHandle();
  void operator=(const SoundHandle& other);
  void Release();
  SoundHandleAPI* operator->() const;
  Instance* GetInstance() const;
  bool IsEmpty() const { return GetInstance() == nullptr; }
  // The instance's load state; kLoadStateNone for an empty handle.
  LoadState GetLoadState() const;
  SoundChannel CreateChannel(bool paused);
  bool SharesRecordWith(const SoundHandle& other) const { return m_Record == other.m_Record; }

 private:
  WeakTargetRecord<Instance>* m_Record = nullptr;
};

class SoundHandle::Instance : public SoundHandleAPI {
 public:
  Instance();
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  void ReleaseIfNotReferenced();
  void Dispose();
  void UpdateLoadState();
  SoundChannel CreateChannel(SoundHandle& handle, bool paused);

  IntrusiveListNode<Instance> m_ManagerNode{this};
  SoundUserDataGeneric m_UserData;
  int32_t m_SubSoundIndex = -1;
  IntrusiveList<SoundChannelInstance> m_Channels;
  audiokit::Sound* m_FSB = nullptr;
  audiokit::Sound* m_Sound = nullptr;
  LoadState m_LoadState = kLoadStateNone;
  uint32_t m_Mode = 0;
  SampleClip* m_SampleClip = nullptr;
  uint32_t m_Flags = 0;
  StreamedResource m_Resource;
  IntrusiveList<SoundChannelInstance> m_PendingPlays;
  bool m_Disposed = false;
  WeakTargetRecord<Instance>* m_Record = nullptr;
};

class SoundManager {
 public:
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode, uint32_t flags,
                        SampleClip* clip, bool forceNew);
  audiokit::Result CreateSoundInternal(const char* nameOrData, uint32_t mode, audiokit::CreateSoundExInfo* info,
                                       SoundHandle& out, uint32_t flags, SampleClip* clip);
  SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
  SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                 int subSoundIndex, SoundHandle::LoadState state);
  void Update();
  void UpdateChannels();
  void DisposeSound(SoundHandle::Instance* instance);
  void FlushDisposedSounds();
  void OnExitPlayMode();
  // Moves the clip to the end of the clips whose audio data was loaded while playing.
  void RegisterModifiedClip(SampleClip* clip);
  // Disposes every sound, opening or loaded, of the clip's resource, flushes the disposals and drops the
  // clip from the modified clips.
  void UnloadClip(SampleClip* clip);
  static void OnExitPlayModeStatic();

  // Read by tests and by the channel instances that link themselves in.
  IntrusiveList<SoundChannelInstance> m_AllChannels;
  IntrusiveList<SoundHandle::Instance> m_LoadingSounds;
  IntrusiveList<SoundHandle::Instance> m_LoadedSounds;
  IntrusiveList<SoundHandle::Instance> m_DisposedSounds;
  // Disposed sounds the kit is still opening: destroyed by the update that sees their open end.
  IntrusiveList<SoundHandle::Instance> m_DisposedWhileOpening;
  // Clips whose audio data was loaded while playing; each clip owns its node.
  IntrusiveList<SampleClip> m_ModifiedClips;

 private:
  // Starts waiting channels of a loaded sound; true when every waiter had been stopped.
  bool StartPendingPlays(SoundHandle::Instance& instance);
};

// The audio manager's sound manager, null while the kit is not running.
SoundManager* GetSoundManager();

// Builds an instance and its kit sound (out null and the kit result on failure). The loading thread may
// call it.
audiokit::Result CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, uint32_t mode,
                                     SampleClip* clip, uint32_t length, uint32_t fileOffset,
                                     audiokit::CreateSoundExInfo* info);
