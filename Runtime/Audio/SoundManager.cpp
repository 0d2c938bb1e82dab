/*
 * Opens kit sounds, shares them through counted handles, starts plays on them and takes them down
 * again, nearly all of it on the main thread. An open yields an instance that IntegrateFMODSound
 * links into the loading or the loaded list; Update then steps the opens, starts plays that waited
 * and moves finished sounds over. Dropping the last handle of a finished sound, or an explicit
 * Dispose, queues the instance, and a later Update deletes it. An instance has a single manager
 * node, so it sits in one manager list at a time and has to leave that list before it joins the
 * next.
 */
#include "Runtime/Audio/SoundManager.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

constexpr const char* kSoundManagerReportPath = "Runtime/Audio/sound/SoundManager";

// Callers hand in successes as well as failures and get nothing back, so they carry on whatever
// the result was.
void ReportSoundFailure(audiokit::Result result, int line, const char* expression) {
  ReportKitErrorAt(kSoundManagerReportPath, result, line, expression);
}

int ClipInstanceID(const SampleClip* clip) { return clip != nullptr ? clip->GetInstanceID() : 0; }

// The first sub-sound of sound with that index, or null.
audiokit::Sound* GetSubSound(audiokit::Sound* sound, int index) {
  int count = 0;
  // A query that fails without writing the count leaves it at zero, which reads as a sound without
  // sub-sounds.
  ReportSoundFailure(sound->getNumSubSounds(&count), 193, "sound->getNumSubSounds (&numSubSounds)");
  if (count < 1) return nullptr;
  audiokit::Sound* sub = nullptr;
  // The index is not checked against the count here; an index the kit refuses gives null, and the
  // callers then fall back to the whole sound.
  if (sound->getSubSound(index, &sub) != audiokit::kOK) return nullptr;
  return sub;
}

// A kit channel for the instance's sound: paused, on a free channel.
audiokit::Result StartKitChannel(SoundHandle::Instance& instance, audiokit::Channel** channel) {
  *channel = nullptr;
  AudioManager* manager = GetAudioManagerPtr();
  audiokit::System* system = manager != nullptr ? manager->GetKitSystem() : nullptr;
  if (system == nullptr) return audiokit::kErrUninitialized;
  // Started paused so that volume, position and the other parameters can be set before anything is
  // heard; the pause state is applied afterwards.
  const audiokit::Result result = system->playSound(-1, instance.m_Sound, true, channel);
  // Turned into an error so that a caller may take kOK to mean that there is a channel.
  if (result == audiokit::kOK && *channel == nullptr) return audiokit::kErrChannelAlloc;
  return result;
}

// A sound that is not ready gets a warning, because the play stays queued and is tried again; an
// unknown failure is logged as an error.
void ReportPlayFailure(audiokit::Result result, const SampleClip* clip) {
  const int context = ClipInstanceID(clip);
  if (result == audiokit::kErrChannelAlloc) {
    ORVEX_LOG_WARNING_OBJECT("Ran out of virtual channels. Sound will not be played.", context);
  } else if (result == audiokit::kErrNotReady) {
    const EngineString text =
        FormatString("Streaming system overload -- deferring playback. FMOD Error: %s", audiokit::ErrorString(result));
    ORVEX_LOG_WARNING_OBJECT(text.c_str(), context);
  } else {
    const EngineString text = FormatString("Sound could not be played. FMOD Error: %s", audiokit::ErrorString(result));
    ORVEX_LOG_ERROR_OBJECT(text.c_str(), context);
  }
}

}  // namespace

// The tag is a checksum of these exact characters, so editing the text changes the tag.
// SoundUserDataTag also recognises the array by its address.
const char kSoundInstanceUserDataText[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
const char kSoundChannelUserDataText[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

// Logs before it raises, so the message names the function even when the signal ends the process.
// If a debugger or handler resumes, the caller simply runs on.
void AssertMainThread(const char* signature) {
  if (Thread::CurrentThreadIsMainThread()) return;
  const EngineString text = FormatString("Function %s may only be called from main thread!", signature);
  ORVEX_LOG_ERROR(text.c_str());
  std::raise(SIGTRAP);
}

uint32_t SoundUserDataTag(const char* typeText) {
  // The two texts the sound layer uses, each computed once.
  static const uint32_t instanceTag =
      CRC32End(CRC32Update(CRC32Begin(), kSoundInstanceUserDataText, std::strlen(kSoundInstanceUserDataText)));
  static const uint32_t channelTag =
      CRC32End(CRC32Update(CRC32Begin(), kSoundChannelUserDataText, std::strlen(kSoundChannelUserDataText)));
  // Compares addresses, not characters. An equal text stored elsewhere misses both tests but gets
  // the same tag from the computation below.
  if (typeText == kSoundInstanceUserDataText) return instanceTag;
  if (typeText == kSoundChannelUserDataText) return channelTag;
  return CRC32End(CRC32Update(CRC32Begin(), typeText, std::strlen(typeText)));
}

void* SoundUserDataObject(const void* userData, const char* typeText) {
  if (userData == nullptr) return nullptr;
  const auto* data = static_cast<const SoundUserDataGeneric*>(userData);
  // The tag is read before anything is known about the type, so a non-null userData has to point
  // at a SoundUserDataGeneric. A record of the other type gives null instead of a wrongly cast
  // object.
  return data->m_TypeTag == SoundUserDataTag(typeText) ? data->m_Object : nullptr;
}

// ---- handles -------------------------------------------------------------------------------------

SoundHandle::SoundHandle(const SoundHandle& other) : m_Record(other.m_Record) {
  // Handles count references on the record, not on the instance, so a handle can outlive its sound
  // and then finds a null target.
  if (m_Record != nullptr) m_Record->Retain();
}

// An instance that went through Dispose has no record any more, so a handle made from it is empty.
SoundHandle::SoundHandle(Instance* instance) : m_Record(instance != nullptr ? instance->m_Record : nullptr) {
  if (m_Record != nullptr) m_Record->Retain();
}

SoundHandle::~SoundHandle() {
  // An empty handle shares nothing: a clip released before its batched deletion ends on any thread.
  if (m_Record == nullptr) return;
  AssertMainThread("SoundHandle::~SoundHandle()");
  // Read before the release, which may free the record. The check comes after it because the count
  // must have dropped first: with one handle left the count is 2 here and 1 when
  // ReleaseIfNotReferenced looks.
  Instance* target = GetInstance();
  ThreadSharedObject::Release(m_Record, kMemAudio);
  m_Record = nullptr;
  if (target != nullptr) target->ReleaseIfNotReferenced();
}

void SoundHandle::operator=(const SoundHandle& other) {
  AssertMainThread("void SoundHandle::operator=(const SoundHandle &)");
  // Covers self-assignment and two handles on the same sound, where a release followed by a retain
  // could dispose a sound still in use.
  if (m_Record == other.m_Record) return;
  if (other.m_Record != nullptr) other.m_Record->Retain();
  WeakTargetRecord<Instance>* old = m_Record;
  Instance* oldTarget = old != nullptr ? old->GetTarget() : nullptr;
  ThreadSharedObject::Release(old, kMemAudio);
  m_Record = other.m_Record;
  // Asked last, when this handle already points at the new record and no longer counts for the old
  // sound.
  if (oldTarget != nullptr) oldTarget->ReleaseIfNotReferenced();
}

// Goes through operator=, which drops the record and offers the old sound for disposal; the handle
// can be used again afterwards.
void SoundHandle::Release() {
  AssertMainThread("void SoundHandle::Release()");
  *this = SoundHandle();
}

// Null for an empty handle and for one whose sound was disposed or deleted, so callers check
// before they use the arrow.
SoundHandleAPI* SoundHandle::operator->() const {
  AssertMainThread("SoundHandleAPI *SoundHandle::operator->() const");
  return GetInstance();
}

SoundHandle::Instance* SoundHandle::GetInstance() const { return m_Record != nullptr ? m_Record->GetTarget() : nullptr; }

SoundHandle::LoadState SoundHandle::GetLoadState() const {
  const Instance* instance = GetInstance();
  return instance != nullptr ? instance->GetLoadState() : SoundHandleAPI::kLoadStateNone;
}

SoundChannel SoundHandle::CreateChannel(bool paused) {
  AssertMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
  Instance* instance = GetInstance();
  if (instance == nullptr || instance->m_LoadState == SoundHandleAPI::kLoadStateFailed) return SoundChannel();
  // Passes this handle by reference: a sound limited to one channel may point it at a fresh
  // instance.
  return instance->CreateChannel(*this, paused);
}

SoundHandleAPI::LoadState SoundHandleAPI::GetLoadState() const {
  AssertMainThread("SoundHandle::LoadState SoundHandleAPI::GetLoadState() const");
  // The cast holds because the API pointer that operator-> hands out is the base of an Instance.
  return static_cast<const SoundHandle::Instance*>(this)->m_LoadState;
}

float SoundHandleAPI::GetLengthMS() const {
  AssertMainThread("float SoundHandleAPI::GetLengthMS() const");
  const auto* instance = static_cast<const SoundHandle::Instance*>(this);
  // Zero also stands for a sound that has not finished loading, so it does not prove an empty
  // sound.
  if (instance->m_LoadState != kLoadStateLoaded || instance->m_Sound == nullptr) return 0.0f;
  unsigned length = 0;
  ReportSoundFailure(instance->m_Sound->getLength(&length, audiokit::kTimeUnitMS), 583,
         "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)");
  // A float holds whole milliseconds exactly up to 16,777,216, about 4.66 hours; longer lengths
  // are rounded.
  return static_cast<float>(length);
}

SampleClip* SoundHandleAPI::GetSampleClip() const {
  return static_cast<const SoundHandle::Instance*>(this)->m_SampleClip;
}

// ---- instances -----------------------------------------------------------------------------------

SoundHandle::Instance::Instance() {
  m_UserData.m_TypeText = kSoundInstanceUserDataText;
  m_UserData.m_TypeTag = SoundUserDataTag(kSoundInstanceUserDataText);
  // The kit keeps a pointer to m_UserData, and SoundUserDataObject gets from there back to this
  // instance. The record lies inside the instance, so the instance must outlive the kit sound.
  m_UserData.m_Object = this;
  // The instance holds a reference to its own record, which is why a count of 1 means that no
  // handle is left.
  m_Record = NewObjectWithLabel<WeakTargetRecord<Instance>>(kMemAudio, __FILE__, __LINE__, this);
}

namespace {
// Set while the loading thread throws away an instance it just built and never shared.
thread_local bool tDiscardingNewInstance = false;
}  // namespace

SoundHandle::Instance::~Instance() {
  if (!tDiscardingNewInstance) AssertMainThread("SoundHandle::Instance::~Instance()");
  // Takes the front anew on each pass, because ending a channel unlinks it and may destroy it.
  while (IntrusiveListNode<SoundChannelInstance>* node = m_Channels.front()) {
    SoundChannelInstance* channel = node->owner;
    if (channel->m_StoppedWhileWaiting || channel->GetFMODChannel() == nullptr) {
      // Never started: nothing of the kit's ends it.
      DeleteObjectWithLabel(channel, kMemAudio);
    } else {
      // Stop can destroy the channel through the kit's end callback. Afterwards node is just
      // compared as an address and not followed unless it is still linked.
      channel->Stop();
      // A kit that did not end the channel leaves it linked: it goes here.
      if (m_Channels.front() == node) DeleteObjectWithLabel(channel, kMemAudio);
    }
  }
  if (m_Record != nullptr) {
    // Handles still held elsewhere keep the record alive and read null from now on. After Dispose
    // this was done already and m_Record is null.
    m_Record->ClearTarget();
    ThreadSharedObject::Release(m_Record, kMemAudio);
    m_Record = nullptr;
  }
  // With a container present, m_Sound is null or one of its sub-sounds, which the kit frees
  // together with the container. Releasing both would free the sub-sound twice.
  if (m_FSB != nullptr) {
    ReportSoundFailure(m_FSB->release(), 129, "m_FSB->release()");
  } else if (m_Sound != nullptr) {
    ReportSoundFailure(m_Sound->release(), 131, "m_Sound->release()");
  }
  m_ManagerNode.RemoveFromList();
  m_Channels.clear();
  m_PendingPlays.clear();
}

void SoundHandle::Instance::ReleaseIfNotReferenced() {
  AssertMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
  // The one remaining reference is the instance's own; a larger count means that some handle still
  // uses the sound.
  if (m_Record == nullptr || m_Record->GetRefCount() != 1) return;
  // A sound that is still opening stays in its list even when nobody refers to it.
  if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed) return;
  if (SoundManager* manager = GetSoundManager()) manager->DisposeSound(this);
}

// Ends the sound while handles to it still exist: stops its channels, cuts the handles off from
// the instance and queues it for deletion. ReleaseIfNotReferenced, in contrast, waits for the last
// handle.
void SoundHandle::Instance::Dispose() {
  AssertMainThread("void SoundHandle::Instance::Dispose()");
  // Keeps the count above 1 while channels stop and drop their handles, so none of them queues the
  // sound halfway through. The target is cleared before keep goes, so its destructor asks for
  // nothing.
  const SoundHandle keep(this);
  for (auto it = m_Channels.begin(); it != m_Channels.end();) {
    SoundChannelInstance* channel = *it;
    // Stepped on first, because Stop may destroy the channel and its list node.
    ++it;
    channel->Stop();
  }
  if (m_Record != nullptr) {
    m_Record->ClearTarget();
    ThreadSharedObject::Release(m_Record, kMemAudio);
    m_Record = nullptr;
  }
  if (SoundManager* manager = GetSoundManager()) manager->DisposeSound(this);
}

// Takes at most one step per call. A container with sub-sounds needs two calls: the first goes
// from kLoadStateOpeningFSB to kLoadStateOpeningSubSound, the second to kLoadStateLoaded. A failed
// state query changes nothing, so the next call asks again.
void SoundHandle::Instance::UpdateLoadState() {
  AssertMainThread("void SoundHandle::Instance::UpdateLoadState()");
  int32_t open = 0;
  if (m_LoadState == kLoadStateOpeningSubSound) {
    if (m_Sound == nullptr || m_Sound->getOpenState(&open) != audiokit::kOK) return;
    if (open == audiokit::kOpenStateReady) {
      // IntegrateFMODSound could not set this for a non-blocking open, as m_Sound was still null
      // then.
      ReportSoundFailure(m_Sound->setUserData(&m_UserData), 254, "m_Sound->setUserData(&m_UserData)");
      m_LoadState = kLoadStateLoaded;
    } else if (open == audiokit::kOpenStateError) {
      m_LoadState = kLoadStateFailed;
    }
  } else if (m_LoadState == kLoadStateOpeningFSB) {
    if (m_FSB == nullptr || m_FSB->getOpenState(&open) != audiokit::kOK) return;
    if (open == audiokit::kOpenStateReady) {
      m_Sound = GetSubSound(m_FSB, m_SubSoundIndex);
      if (m_Sound != nullptr) {
        m_LoadState = kLoadStateOpeningSubSound;
      } else {
        // Without a sub-sound the container itself is what plays. Clearing m_FSB leaves one
        // pointer to it, so the destructor releases it once.
        m_Sound = m_FSB;
        m_FSB = nullptr;
        m_LoadState = kLoadStateLoaded;
      }
    } else if (open == audiokit::kOpenStateError) {
      m_LoadState = kLoadStateFailed;
    }
  }
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused) {
  AssertMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
  if (m_LoadState == kLoadStateFailed) return SoundChannel();
  if (m_Disposed) {
    ORVEX_LOG_ERROR("Error: Trying to play disposed sound!\n");
    return SoundChannel();
  }
  SoundManager* manager = GetSoundManager();
  // Such a sound carries a single channel, so a second play needs an instance of its own with the
  // same resource, mode and flags.
  if ((m_Flags & kSoundOneChannelPerInstance) != 0 && !m_Channels.empty() && manager != nullptr) {
    // The last argument forces a new instance; a search could hand back this very one, which
    // already has its channel.
    SoundHandle fresh = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_SampleClip, true);
    Instance* other = fresh.GetInstance();
    if (other == nullptr) return SoundChannel();
    if (other->m_LoadState == kLoadStateFailed) {
      manager->DisposeSound(other);
      return SoundChannel();
    }
    // The caller's handle moves to the fresh instance, so its later calls reach the sound that
    // this play uses.
    handle = fresh;
    // Goes one level deep: the fresh instance has no channel yet and does not enter this branch
    // again.
    if (other->m_LoadState == kLoadStateLoaded) return other->CreateChannel(handle, paused);
    SoundChannel channel = SoundChannel::Create(fresh, paused);
    // Two separate nodes: the pending list is what StartPendingPlays walks, while m_Channels lets
    // Stop and the destructor reach the channel whether or not it has started.
    other->m_PendingPlays.push_back(channel->m_PendingNode);
    other->m_Channels.push_back(channel->m_SoundNode);
    return channel;
  }
  if (m_LoadState == kLoadStateLoaded) {
    SoundChannel channel = SoundChannel::Create(handle, paused);
    audiokit::Channel* kitChannel = nullptr;
    const audiokit::Result result = StartKitChannel(*this, &kitChannel);
    if (result == audiokit::kOK) {
      // The kit channel arrives paused; handing it over comes before linking, so m_Channels
      // receives a channel that is already started.
      channel->SetFMODChannel(kitChannel);
      m_Channels.push_back(channel->m_SoundNode);
      return channel;
    }
    ReportPlayFailure(result, m_SampleClip);
    if (result == audiokit::kErrNotReady) {
      m_PendingPlays.push_back(channel->m_PendingNode);
      m_Channels.push_back(channel->m_SoundNode);
      // A loaded sound is not in the loading list the update walks: it goes back there so that the
      // next update retries the play.
      if (manager != nullptr && m_ManagerNode.IsInList() && !m_Disposed) {
        m_ManagerNode.RemoveFromList();
        manager->m_LoadingSounds.push_back(m_ManagerNode);
      }
      return channel;
    }
    // Nothing can reach the channel instance of a failed play: it goes at once.
    DeleteObjectWithLabel(channel.GetInstance(), kMemAudio);
    return SoundChannel();
  }
  // The sound is still opening, so the caller gets the channel now and can set parameters on it;
  // Update starts it once the sound is loaded.
  SoundChannel channel = SoundChannel::Create(handle, paused);
  m_PendingPlays.push_back(channel->m_PendingNode);
  m_Channels.push_back(channel->m_SoundNode);
  return channel;
}

// Builds an instance and opens its kit sound. On success the caller owns *out, with the kit sound
// in m_FSB and m_Sound null, and passes it on to be integrated; on failure *out is null and the
// instance is gone.
audiokit::Result CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData, uint32_t mode,
                                     SampleClip* clip, uint32_t length, uint32_t fileOffset,
                                     audiokit::CreateSoundExInfo* info) {
  if (out == nullptr) return audiokit::kErrInvalidParam;
  audiokit::CreateSoundExInfo local{};
  const bool ownRecord = info == nullptr;
  if (ownRecord) {
    local.cbsize = 216;
    local.length = length;
    local.fileOffset = fileOffset;
    if ((mode & audiokit::kModeNonBlocking) == 0) local.suggestedSoundType = 8;
    info = &local;
  }
  auto* instance = NewObjectWithLabel<SoundHandle::Instance>(kMemAudio, __FILE__, __LINE__);
  instance->m_LoadState = (mode & audiokit::kModeNonBlocking) != 0 ? SoundHandleAPI::kLoadStateOpeningFSB
                                                                     : SoundHandleAPI::kLoadStateOpeningSubSound;
  instance->m_Mode = mode;
  instance->m_SampleClip = clip;
  // Overwrites the user data in a caller's record too, so the kit sound leads back to this
  // instance from the moment it is created.
  info->userData = &instance->m_UserData;
  AudioManager* manager = GetAudioManagerPtr();
  audiokit::System* system = manager != nullptr ? manager->GetKitSystem() : nullptr;
  audiokit::Sound* sound = nullptr;
  audiokit::Result result = audiokit::kErrUninitialized;
  if (system != nullptr) {
    result = system->createSound(nameOrData, mode, info, &sound);
    // Tried once more with the suggested type cleared, and just for the record built here; a
    // caller's own record is left with the type it asked for.
    if (result == audiokit::kErrFormat && ownRecord) {
      local.suggestedSoundType = 0;
      result = system->createSound(nameOrData, mode, info, &sound);
    }
  }
  if (result != audiokit::kOK) {
    // A name handed to the sound's own file hooks is no text either.
    const bool fromMemory = (mode & audiokit::kModeOpenMemory) != 0 || info->fileUserOpen != nullptr;
    const EngineString text = FormatString("Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                                           fromMemory ? "(memory)" : nameOrData, audiokit::ErrorString(result));
    ORVEX_LOG_ERROR(text.c_str());
    // This may run on the loading thread, where the destructor's thread check would trap. Clearing
    // the flag right after the deletion restores the check for other instances this thread
    // deletes.
    tDiscardingNewInstance = true;
    DeleteObjectWithLabel(instance, kMemAudio);
    tDiscardingNewInstance = false;
    *out = nullptr;
    return result;
  }
  instance->m_FSB = sound;
  instance->m_Sound = nullptr;
  *out = instance;
  return audiokit::kOK;
}

// ---- the manager ---------------------------------------------------------------------------------

SoundManager::SoundManager() {
  AssertMainThread("SoundManager::SoundManager()");
  GetGlobalCallbacks().ExitPlayModeCallbacks.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager() {
  AssertMainThread("SoundManager::~SoundManager()");
  GetGlobalCallbacks().ExitPlayModeCallbacks.Unregister(&SoundManager::OnExitPlayModeStatic);
  AudioManager* audio = GetAudioManagerPtr();
  audiokit::System* system = audio != nullptr ? audio->GetKitSystem() : nullptr;
  // Sounds still opening finish first. A loaded sound whose waiting plays the kit keeps refusing would
  // keep the loading list from ever emptying: the wait is for the opens alone.
  const auto opening = [this] {
    // Tests the state and not whether the list is empty, since loaded sounds with refused plays
    // stay in it too.
    for (SoundHandle::Instance* instance : m_LoadingSounds)
      if (instance->m_LoadState == SoundHandleAPI::kLoadStateOpeningFSB ||
          instance->m_LoadState == SoundHandleAPI::kLoadStateOpeningSubSound)
        return true;
    return false;
  };
  while (opening()) {
    // Both calls are needed: Update reads the open states and moves the instances on, the kit's
    // own update lets its work proceed.
    Update();
    if (system != nullptr) system->update();
  }
  for (IntrusiveList<SoundHandle::Instance>* list : {&m_LoadingSounds, &m_LoadedSounds}) {
    for (auto it = list->begin(); it != list->end();) {
      SoundHandle::Instance* instance = *it;
      // DisposeSound moves the node to another list, so the next element is fetched first.
      ++it;
      DisposeSound(instance);
    }
  }
  FlushDisposedSounds();
  // Sounds disposed while their open ran: the kit is done with them now.
  while (IntrusiveListNode<SoundHandle::Instance>* node = m_DisposedWhileOpening.front()) {
    if (node->owner->m_FSB != nullptr && system != nullptr) {
      int32_t open = audiokit::kOpenStateLoading;
      while (node->owner->m_FSB->getOpenState(&open) == audiokit::kOK && open == audiokit::kOpenStateLoading)
        system->update();
    }
    DeleteObjectWithLabel(node->owner, kMemAudio);
  }
  // Unlinks the channels and clips that remain, so their nodes do not point into a manager that is
  // gone.
  m_AllChannels.clear();
  m_ModifiedClips.clear();
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode, uint32_t flags,
                                    SampleClip* clip, bool forceNew) {
  AssertMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *, bool)");
  if (!forceNew) {
    // Searches loaded sounds alone, so two requests made while the first still opens give two
    // instances. The shareable flag tested is that of the existing instance, not the one asked
    // for.
    for (SoundHandle::Instance* instance : m_LoadedSounds) {
      if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
          (instance->m_Flags & SoundHandle::kSoundShareable) != 0)
        return SoundHandle(instance);
    }
  }
  // The kit takes 32-bit offsets and lengths: cut to their low halves, a range past 4 GiB would read
  // other bytes of the file.
  if (resource.m_Offset > UINT32_MAX || resource.m_Size > UINT32_MAX) {
    const EngineString text = FormatString(
        "Error: Cannot create FMOD::Sound instance for resource %s, (the range at offset %llu of %llu bytes lies past 4 GiB)",
        resource.m_Source.c_str(), static_cast<unsigned long long>(resource.m_Offset),
        static_cast<unsigned long long>(resource.m_Size));
    ORVEX_LOG_ERROR_OBJECT(text.c_str(), ClipInstanceID(clip));
    return SoundHandle();
  }
  SoundHandle::Instance* instance = nullptr;
  // The casts lose nothing after the check above; without it an offset of 4,294,967,312 would come
  // out as 16.
  if (CreateSoundInstance(&instance, resource.m_Source.c_str(), mode, clip, static_cast<uint32_t>(resource.m_Size),
                          static_cast<uint32_t>(resource.m_Offset), nullptr) != audiokit::kOK)
    return SoundHandle();
  // The opening state is passed even for a blocking open; IntegrateFMODSound turns it into loaded
  // when the mode says so.
  return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandleAPI::kLoadStateOpeningFSB);
}

audiokit::Result SoundManager::CreateSoundInternal(const char* nameOrData, uint32_t mode,
                                                   audiokit::CreateSoundExInfo* info, SoundHandle& out,
                                                   uint32_t flags, SampleClip* clip) {
  AssertMainThread(
      "FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
  SoundHandle::Instance* instance = nullptr;
  const audiokit::Result result = CreateSoundInstance(&instance, nameOrData, mode, clip, 0, 0, info);
  if (result != audiokit::kOK) {
    // Empties the handle, so a sound it held before is not mistaken for the result.
    out = SoundHandle();
    return result;
  }
  // Used whole, without a sub-sound lookup; the index of -1 passed below records that none was
  // chosen.
  instance->m_Sound = instance->m_FSB;
  instance->m_FSB = nullptr;
  out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleAPI::kLoadStateLoaded);
  return audiokit::kOK;
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip) {
  AssertMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, SampleClip *)");
  (void)clip;
  if (instance == nullptr) return SoundHandle();
  audiokit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
  if (sound == nullptr) return SoundHandle();
  // The same kit sound is not integrated twice. When a loaded instance already has it, that one is
  // returned and the passed instance is left as it is.
  for (SoundHandle::Instance* loaded : m_LoadedSounds)
    if (loaded->m_LoadState == SoundHandleAPI::kLoadStateLoaded && loaded->m_Sound == sound) return SoundHandle(loaded);
  // Put back as the container, with m_Sound cleared, so that integration can look for a sub-sound
  // as it does after a fresh open.
  instance->m_FSB = sound;
  instance->m_Sound = nullptr;
  return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandleAPI::kLoadStateOpeningFSB);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int subSoundIndex, SoundHandle::LoadState state) {
  AssertMainThread(
      "SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const StreamedResource &, UInt32, int, SoundHandle::LoadState)");
  // A blocking open has already finished when it gets here, so the sub-sound is picked at once and
  // the instance skips the loading list.
  if (state == SoundHandleAPI::kLoadStateOpeningFSB && (instance->m_Mode & audiokit::kModeNonBlocking) == 0) {
    instance->m_Sound = GetSubSound(instance->m_FSB, subSoundIndex);
    if (instance->m_Sound == nullptr) {
      instance->m_Sound = instance->m_FSB;
      instance->m_FSB = nullptr;
    }
    state = SoundHandleAPI::kLoadStateLoaded;
  }
  instance->m_Flags = flags;
  instance->m_SubSoundIndex = subSoundIndex;
  instance->m_LoadState = state;
  instance->m_Resource = resource;
  // Null while a non-blocking open runs; UpdateLoadState sets the user data of the sub-sound
  // later.
  if (instance->m_Sound != nullptr)
    ReportSoundFailure(instance->m_Sound->setUserData(&instance->m_UserData), 936,
           "instance->m_Sound->setUserData(&instance->m_UserData)");
  // One node serves all of the manager's lists, so it is unlinked before it is linked again.
  instance->m_ManagerNode.RemoveFromList();
  (state == SoundHandleAPI::kLoadStateLoaded ? m_LoadedSounds : m_LoadingSounds).push_back(instance->m_ManagerNode);
  if (instance->m_SampleClip != nullptr)
    instance->m_SampleClip->SetLoopPoints(instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound);
  return SoundHandle(instance);
}

// Returns true when no waiting play was still wanted, which tells Update to drop the sound. A play
// that started or was refused makes it false.
bool SoundManager::StartPendingPlays(SoundHandle::Instance& instance) {
  bool allStopped = true;
  for (auto it = instance.m_PendingPlays.begin(); it != instance.m_PendingPlays.end();) {
    SoundChannelInstance* channel = *it;
    ++it;
    if (channel->m_StoppedWhileWaiting) {
      // Leaves just the pending list; the channel stays in m_Channels, where the instance's
      // destructor deletes it.
      channel->m_PendingNode.RemoveFromList();
      continue;
    }
    allStopped = false;
    audiokit::Channel* kitChannel = nullptr;
    const audiokit::Result result = StartKitChannel(instance, &kitChannel);
    if (result == audiokit::kOK) {
      // The order matters: the kit channel must be set before the buffered parameters can reach
      // it, and the pause state comes last because the kit channel was started paused and could be
      // heard from then on.
      channel->SetFMODChannel(kitChannel);
      channel->ApplyBufferedParameters();
      channel->UpdateVolume();
      channel->UpdatePauseState();
      // Unlinked on success alone, so a refused play is still in the list for the next update.
      channel->m_PendingNode.RemoveFromList();
    } else {
      ReportPlayFailure(result, instance.m_SampleClip);
    }
  }
  return allStopped;
}

// Runs a play asked for during an open through several updates: the first finds the container
// ready, the second finds the sub-sound ready and starts the play at once, the third moves the
// sound to the loaded list.
void SoundManager::Update() {
  AssertMainThread("void SoundManager::Update()");
  UpdateChannels();
  for (auto it = m_LoadingSounds.begin(); it != m_LoadingSounds.end();) {
    SoundHandle::Instance* instance = *it;
    // The instance may change lists below, so the iterator moves on before that.
    ++it;
    instance->UpdateLoadState();
    if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded && !instance->m_PendingPlays.empty()) {
      // A play still waiting keeps the sound here, so the next update retries it; once none waits the
      // next update moves it to the loaded sounds.
      if (StartPendingPlays(*instance)) DisposeSound(instance);
    } else if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded) {
      instance->m_ManagerNode.RemoveFromList();
      m_LoadedSounds.push_back(instance->m_ManagerNode);
    } else if (instance->m_LoadState == SoundHandleAPI::kLoadStateFailed) {
      DisposeSound(instance);
    }
  }
  // Each pass takes the front off the list, by deletion or by moving it, so the loop ends with the
  // list empty.
  while (IntrusiveListNode<SoundHandle::Instance>* node = m_DisposedSounds.front()) {
    SoundHandle::Instance* instance = node->owner;
    if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded ||
        instance->m_LoadState == SoundHandleAPI::kLoadStateFailed) {
      DeleteObjectWithLabel(instance, kMemAudio);
    } else {
      // The kit still opens it: it waits, and goes once its open ends.
      node->RemoveFromList();
      m_DisposedWhileOpening.push_back(*node);
    }
  }
  for (auto it = m_DisposedWhileOpening.begin(); it != m_DisposedWhileOpening.end();) {
    SoundHandle::Instance* instance = *it;
    ++it;
    // A disposed sound still steps through its open states, so one with sub-sounds may need more
    // than one update before it can go.
    instance->UpdateLoadState();
    if (instance->m_LoadState == SoundHandleAPI::kLoadStateLoaded ||
        instance->m_LoadState == SoundHandleAPI::kLoadStateFailed)
      DeleteObjectWithLabel(instance, kMemAudio);
  }
}

void SoundManager::UpdateChannels() {
  AssertMainThread("void SoundManager::UpdateChannels()");
  for (auto it = m_AllChannels.begin(); it != m_AllChannels.end();) {
    SoundChannelInstance* channel = *it;
    // Moved on before the call, so a channel that leaves the list during it does not break the
    // walk.
    ++it;
    // Every channel's own check would ask the same thread the same question again.
    channel->RetryPosition();
  }
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance) {
  AssertMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
  // Deleting an instance destroys channels that hold handles to it, and those can lead back here.
  // The flag turns such repeats away, so an instance is queued once.
  if (instance == nullptr || instance->m_Disposed) return;
  instance->m_ManagerNode.RemoveFromList();
  m_DisposedSounds.push_back(instance->m_ManagerNode);
  instance->m_Disposed = true;
}

// Runs whole updates, so other sounds also advance and their waiting plays may start. On return a
// disposed sound is deleted or, if the kit still opens it, parked in m_DisposedWhileOpening.
void SoundManager::FlushDisposedSounds() {
  AssertMainThread("void SoundManager::FlushDisposedSounds()");
  AudioManager* audio = GetAudioManagerPtr();
  audiokit::System* system = audio != nullptr ? audio->GetKitSystem() : nullptr;
  while (!m_DisposedSounds.empty()) {
    Update();
    if (system != nullptr) system->update();
    // The update empties the disposal list whole: nothing is left to wait for.
  }
}

void SoundManager::OnExitPlayMode() {
  AssertMainThread("void SoundManager::OnExitPlayMode()");
  for (auto it = m_ModifiedClips.begin(); it != m_ModifiedClips.end();) {
    SampleClip* clip = *it;
    ++it;
    // A clip with preload off and its data loaded is just unloaded; the other three combinations
    // read it from disk again.
    if (clip->m_PreloadAudioData || !clip->m_AudioDataLoaded) clip->ReloadFromDisk();
    else clip->UnloadAudioData();
  }
}

void SoundManager::RegisterModifiedClip(SampleClip* clip) {
  AssertMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
  // Unlinked first, so a clip registered twice appears once, at the end of the list.
  clip->m_ModifiedClipsNode.RemoveFromList();
  m_ModifiedClips.push_back(clip->m_ModifiedClipsNode);
}

void SoundManager::UnloadClip(SampleClip* clip) {
  AssertMainThread("void SoundManager::UnloadClip(SampleClip *)");
  for (IntrusiveList<SoundHandle::Instance>* list : {&m_LoadingSounds, &m_LoadedSounds}) {
    for (auto it = list->begin(); it != list->end();) {
      SoundHandle::Instance* instance = *it;
      ++it;
      // Matches by resource, so instances opened for another clip with the same resource go too.
      // Dispose, unlike DisposeSound, also stops the channels and makes handles still held read as
      // empty.
      if (instance->m_Resource == clip->m_Resource) instance->Dispose();
    }
  }
  // Finished sounds are deleted before this returns instead of waiting for the next regular
  // update.
  FlushDisposedSounds();
  clip->m_ModifiedClipsNode.RemoveFromList();
}

void SoundManager::OnExitPlayModeStatic() {
  AssertMainThread("static void SoundManager::OnExitPlayModeStatic()");
  // The callback list takes a plain function without an object, so the manager is looked up at the
  // time of the call; without one nothing happens.
  if (SoundManager* manager = GetSoundManager()) manager->OnExitPlayMode();
}

SoundManager* GetSoundManager() {
  AssertMainThread("SoundManager *GetSoundManager()");
  AudioManager* audio = GetAudioManagerPtr();
  // Null while there is no audio manager, so callers test the result before they use it.
  return audio != nullptr ? audio->GetSoundManager() : nullptr;
}
