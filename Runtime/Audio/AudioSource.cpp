/*
 * Plays a game object's clip, one-shots or script filter through the kit and keeps the channels in
 * step with the source's settings. Play and PlayOneShot make the groups, take a channel, apply the
 * parameters and join the manager's lists; the manager then drives the 3D pass per frame or fixed
 * step. Sound runs from the dry group through the wet group, where the filters sit, to a mixer or
 * manager group. Setters such as SetVolume store a value and push it to live channels, and
 * ApplyParameters replays them on a new one. CleanupAudio stops playback before it releases units
 * and groups.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/BuiltInAudioFilter.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

constexpr const char* kSourceReportPath = "Runtime/Audio/AudioSource";

void Check(audiokit::Result result, int line, const char* expression) {
  ReportKitErrorAt(kSourceReportPath, result, line, expression);
}

float Clamp(float value, float low, float high) {
  // NaN goes to the low end.
  if (!(value > low)) return low;
  return value < high ? value : high;
}

// The manager while audio is on and its kit runs; null otherwise.
AudioManager* RunningManager() {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_DisableAudio || manager->GetKitSystem() == nullptr) return nullptr;
  return manager;
}

// Discards the whole curve, however many keys it had, and leaves one key at time 0, which
// CurveValue reads as a constant over distance. The cache is cleared last so that it cannot
// describe keys that are gone.
void ReplaceWithSingleKey(AnimationCurve& curve, float value) {
  curve.RemoveKeys(curve.GetKeys().begin(), curve.GetKeys().end());
  curve.AddKey(Keyframe(0.0f, value));
  curve.RemoveInvalidKeys();
  curve.ClearCache();
}

void FillWhenEmpty(AnimationCurve& curve, float value) {
  if (curve.GetKeyCount() == 0) curve.AddKey(Keyframe(0.0f, value));
}

// Touches a curve only when it stands for a constant. A spread stored as a single 1.7 becomes 1.0;
// a curve with several keys passes unchanged, and its readers clamp or limit the evaluated value
// instead.
void ClampSingleKey(AnimationCurve& curve, float high) {
  if (curve.GetKeyCount() != 1) return;
  Keyframe key = curve.GetKeys()[0];
  const float clamped = Clamp(key.value, 0.0f, high);
  if (clamped == key.value) return;
  key.value = clamped;
  ReplaceWithSingleKey(curve, key.value);
}

// Runs when a component is added to the source's object, so a filter added during playback joins
// the chain at once. Before the groups exist AttachFilterDSPs returns early, and Play attaches the
// filter later.
void HandleDidAddComponent(Object* receiver, int32_t, MessageData*) {
  static_cast<AudioSource*>(receiver)->AttachFilterDSPs();
}

}  // namespace

namespace audio_distance {

// Gain from 0 to 1 for a distance, by mode. Mode 0 is inverse distance: with minDistance 1 and
// distance 4 the gain is 1 / 4 = 0.25, and a rolloffScale of 2 stretches the distance to 1 + 2 * 3
// = 7, giving about 0.14. Mode 1 falls in a straight line: between 1 and 11, distance 6 gives 5 /
// 10 = 0.5. Mode 2 reads the custom curve at distance / maxDistance. Another mode, or a range that
// cannot be divided by, gives 1.
float Rolloff(int32_t mode, float minDistance, float maxDistance, float rolloffScale, AnimationCurve& curve,
              float distance) {
  float gain = 1.0f;
  switch (mode) {
    case 0: {
      float scaled = distance;
      if (rolloffScale != 1.0f && distance > minDistance) scaled = minDistance + rolloffScale * (distance - minDistance);
      // The floor keeps a distance of 0 from dividing by zero. The huge quotient that results is
      // cut to 1 by the final clamp, as is the gain at distances below minDistance.
      gain = minDistance / std::max(scaled, 1e-6f);
      break;
    }
    case 1:
      if (maxDistance - minDistance > 0.0f) gain = (maxDistance - distance) / (maxDistance - minDistance);
      break;
    case 2:
      if (maxDistance > 0.0f) gain = curve.Evaluate(distance / maxDistance);
      break;
    default:
      break;
  }
  return Clamp(gain, 0.0f, 1.0f);
}

// Curve times are fractions of maxDistance: with 500, a distance of 250 reads the curve at 0.5. A
// single key is taken as a constant without evaluating, and a maxDistance of 0 falls back to the
// first key, or to 0 when there is none.
float CurveValue(AnimationCurve& curve, float maxDistance, float distance) {
  if (maxDistance > 0.0f && curve.GetKeyCount() != 1) return curve.Evaluate(distance / maxDistance);
  return curve.GetKeyCount() > 0 ? curve.GetKeys()[0].value : 0.0f;
}

// Maps the stored fraction to an angle: 0.25 gives 90 degrees. Values outside 0 to 1 are held at 0
// and 360.
float SpreadDegrees(float value) {
  if (value < 0.0f) return 0.0f;
  if (value > 1.0f) return 360.0f;
  return value * 360.0f;
}

// Converts a linear mix to a room level in hundredths of a decibel. A mix of 0.5 gives log10(0.5)
// * 2000, cut to -602. Above 1 the scale turns linear, so the largest mix of 1.1 adds 1000. Zero,
// for which the logarithm has no finite value, gives -10000.
int32_t RoomLevel(float mix) {
  // The usual full send, without the logarithm.
  if (mix == 1.0f) return 0;
  if (mix > 1.0f) return static_cast<int32_t>((mix - 1.0f) * 10000.0f);
  if (mix > 0.0f) return static_cast<int32_t>(std::log10(mix) * 2000.0f);
  return -10000;
}

}  // namespace audio_distance

AudioSource::AudioSource(MemLabel label, CreationMode mode)
    : AudioBehaviour(label, mode),
      m_RolloffCustomCurve(label),
      m_PanLevelCustomCurve(label),
      m_SpreadCustomCurve(label),
      m_ReverbZoneMixCustomCurve(label) {
  // The rolloff curve stays empty here and gets its two keys from CheckConsistency. The spatial
  // blend starts at 1 here, whereas CheckConsistency fills an emptied blend curve with 0, so a
  // source that went through Reset differs from a freshly constructed one.
  for (AnimationCurve* curve :
       {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve}) {
    curve->SetPreInfinity(2);
    curve->SetPostInfinity(2);
    curve->SetRotationOrder(4);
  }
  m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
  m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
  m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
}

// Channel instances can outlive the source through other references, so their back pointers are
// cleared before the handles are released; a later notice would otherwise reach a destroyed
// source. The check against this leaves an instance alone that has been given to another owner.
AudioSource::~AudioSource() {
  scheduleNode.RemoveFromList();
  playNode.RemoveFromList();
  ForEachInstance([this](SoundChannelInstance& instance) {
    if (instance.m_AudioSource == this) instance.m_AudioSource = nullptr;
  });
  m_Channel.Release();
  // Unlinking before the delete is what moves front() on to the next node and ends the loop.
  while (IntrusiveListNode<OneShotNode>* node = m_OneShots.front()) {
    node->RemoveFromList();
    DeleteObjectWithLabel(node->owner, kMemAudio);
  }
}

void AudioSource::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDAudioSource, Messages::kOnDidAddComponent, &HandleDidAddComponent,
                                     kClassIDComponent);
}

// ---- lifecycle -----------------------------------------------------------------------------------

void AudioSource::Reset() {
  Super::Reset();
  m_Pitch = 1.0f;
  m_Volume = 1.0f;
  m_Priority = 128;
  m_Loop = false;
  m_Pan2D = 0.0f;
  m_DopplerLevel = 1.0f;
  m_MinDistance = 1.0f;
  m_MaxDistance = 500.0f;
  m_RolloffMode = 0;
  m_Mute = m_Spatialize = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
  m_PlayOnAwake = true;
  // The curves are only emptied here; CheckConsistency then supplies their defaults: rolloff from
  // 1 down to 0, blend 0, spread 0 and reverb mix 1.
  for (AnimationCurve* curve :
       {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
    curve->RemoveKeys(curve->GetKeys().begin(), curve->GetKeys().end());
  CheckConsistency();
}

// Brings loaded or edited settings into the ranges the rest of the class expects. Empty curves are
// filled before invalid keys are dropped, and the single-key clamps come last, so they see the
// final keys.
void AudioSource::CheckConsistency() {
  Super::CheckConsistency();
  m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
  m_Priority = std::clamp<int32_t>(m_Priority, 0, 256);
  m_Pitch = Clamp(m_Pitch, -3.0f, 3.0f);
  m_DopplerLevel = Clamp(m_DopplerLevel, 0.0f, 5.0f);
  m_MinDistance = std::max(m_MinDistance, 0.0f);
  // Keeps the maximum above the minimum for the divisions in Rolloff. With a large minimum such as
  // 500 the tiny addend is lost in float rounding and both end up equal, which is why Rolloff's
  // linear mode still has to test the difference.
  m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 1e-6f);

  if (m_RolloffCustomCurve.GetKeyCount() == 0) {
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
  }
  FillWhenEmpty(m_PanLevelCustomCurve, 0.0f);
  FillWhenEmpty(m_SpreadCustomCurve, 0.0f);
  FillWhenEmpty(m_ReverbZoneMixCustomCurve, 1.0f);
  for (AnimationCurve* curve :
       {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve}) {
    curve->RemoveInvalidKeys();
    curve->ClearCache();
  }
  ClampSingleKey(m_PanLevelCustomCurve, 1.0f);
  ClampSingleKey(m_SpreadCustomCurve, 1.0f);
  ClampSingleKey(m_ReverbZoneMixCustomCurve, 1.1f);

  // Old 2D clips play 2D and without reverb.
  if (m_LoadedFromLegacyData && m_PanLevelCustomCurve.GetKeyCount() == 1) {
    AudioClip* clip = GetClip();
    if (clip != nullptr && !clip->m_Legacy3D) {
      ReplaceWithSingleKey(m_PanLevelCustomCurve, 0.0f);
      if (m_ReverbZoneMixCustomCurve.GetKeyCount() > 0) {
        Keyframe first = m_ReverbZoneMixCustomCurve.GetKeys()[0];
        first.value = 0.0f;
        // The first key is removed before its zeroed copy goes in, because AddKey keeps a key that
        // already stands at the same time. Later keys of the curve stay as they were.
        m_ReverbZoneMixCustomCurve.RemoveKeys(m_ReverbZoneMixCustomCurve.GetKeys().begin(),
                                              m_ReverbZoneMixCustomCurve.GetKeys().begin() + 1);
        m_ReverbZoneMixCustomCurve.AddKey(first);
        m_ReverbZoneMixCustomCurve.ClearCache();
      }
    }
  }
}

// An inactive source pushes nothing to the kit here; its settings reach a channel when Play or
// PlayOneShot applies them.
void AudioSource::AfterLoad(int mode) {
  if (IsActive()) {
    ApplyParameters();
    if ((mode & (0x1 | 0x4 | 0x8)) != 0) m_LastPosition = GetWorldPosition();
  }
  Super::AfterLoad(mode);
}

void AudioSource::AddToManager() {
  if (m_PlayOnAwake && ::IsPlaying()) Play(0.0);
}

// Playback ends before the units and groups it runs through are released. A source that is enabled
// again gets new ones from its next Play.
void AudioSource::RemoveFromManager() {
  Stop(true);
  CleanupAudio();
}

// ---- playback ------------------------------------------------------------------------------------

AudioClip* AudioSource::GetClip() const {
  PPtr<AudioClip> clip;
  clip.SetInstanceID(m_AudioClip.GetInstanceID());
  return clip.Get();
}

// Setting the clip already in place changes nothing and lets it play on. A different clip stops
// the source, one-shots included, and does not start by itself: Play has to be called again.
void AudioSource::SetClip(AudioClip* clip) {
  const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
  if (id == m_AudioClip.GetInstanceID()) return;
  Stop(true);
  m_AudioClip.SetInstanceID(id);
}

// Starts the main channel, or restarts it from the beginning. The steps depend on each other:
// groups first, so there is a dry group to route into, then the channel, then filters and
// parameters, which need both. The last step only hands the delay to the manager, which reports
// the actual start through PlaybackScheduledStart. Nothing happens while audio is disabled or the
// kit is not running.
void AudioSource::Play(double delay) {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_DisableAudio) return;
  if (!IsActive()) {
    ORVEX_LOG_WARNING_OBJECT("Can not play a disabled audio source", GetInstanceID());
    return;
  }
  if (manager->GetKitSystem() == nullptr) return;
  CreateChannelGroups();
  WakeOutputMixer();
  AudioClip* clip = GetClip();
  if (clip != nullptr && !clip->IsAudioDataLoaded()) clip->LoadAudioData();

  if (SoundChannelInstance* live = m_Channel.GetInstance()) {
    live->setChannelGroup(m_dryGroup);
    if (live->m_Paused) {
      // Kept while paused: it goes on from where it was when the pause ends.
      ApplyParameters();
      UpdatePauseState();
      return;
    }
    // One-shots ring on through a restart. This releases the main channel, so the block below
    // takes a new one.
    Stop(false);
  }

  if (m_Channel.GetInstance() == nullptr) {
    // Without a clip the source can still sound: its first filter unit, if a script made it, is
    // played as the generator.
    if (clip == nullptr) {
      if (!PlayFirstScriptFilter(*manager)) return;
    } else {
      m_Channel = clip->CreateChannel(true, 0);
      SoundChannelInstance* instance = m_Channel.GetInstance();
      if (instance == nullptr) return;
      clip->m_PlayCount.fetch_add(1, std::memory_order_relaxed);
      // The link back to the source. Stop, OnChannelEnded and the destructor clear it, so it must
      // not be set on a channel this source does not hold.
      instance->m_AudioSource = this;
    }
  }
  SoundChannelInstance* instance = m_Channel.GetInstance();
  instance->setChannelGroup(m_dryGroup);
  // Needed on restarts as well as on the first start: a Stop that leaves no one-shots has just
  // taken the filter units out of the chain.
  AttachFilterDSPs();
  ApplyParameters();
  instance->SetPositionPCM(0);
  manager->ScheduleSourceStart(*this, delay);
}

// Plays a clip beside the main channel, on a channel of its own held by a list node. Any number
// can overlap, and Play does not cut them off. A node leaves the list when OnChannelEnded reports
// its channel, or when the source is destroyed.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale) {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_DisableAudio) return;
  if (!IsActive()) {
    ORVEX_LOG_WARNING_OBJECT("Can not play a disabled audio source", GetInstanceID());
    return;
  }
  if (manager->GetKitSystem() == nullptr) return;
  CreateChannelGroups();
  WakeOutputMixer();
  if (!clip.IsAudioDataLoaded()) clip.LoadAudioData();
  auto* node = NewObjectWithLabel<OneShotNode>(kMemAudio, __FILE__, __LINE__);
  node->channel = clip.CreateChannel(true, 0);
  SoundChannelInstance* instance = node->channel.GetInstance();
  if (instance == nullptr) {
    // No channel could be made: the node is not in the list yet, so it is deleted here directly.
    DeleteObjectWithLabel(node, kMemAudio);
    return;
  }
  clip.m_PlayCount.fetch_add(1, std::memory_order_relaxed);
  instance->m_ChannelFlags |= SoundChannelInstance::kChannelOneShot;
  // The scale is kept apart from m_ChannelVolume, which each SetVolume overwrites, so later volume
  // changes of the source do not erase it.
  instance->m_OneShotVolumeScale = volumeScale;
  instance->UpdateVolume();
  instance->SetLoop(false);
  instance->m_AudioSource = this;
  AttachFilterDSPs();
  if (m_dryGroup != nullptr) instance->setChannelGroup(m_dryGroup);
  const Vector3f position = GetWorldPosition();
  const SoundChannelInstance::ParameterBuffer::Vector at{position.x, position.y, position.z};
  instance->set3DAttributes(&at, nullptr);
  // The node must be listed before ApplyParameters, because ForEachInstance finds one-shots
  // through this list; otherwise the new channel would miss the pitch, priority and distance
  // settings.
  m_OneShots.push_back(node->node);
  ApplyParameters();
  const float distance = DistanceToListener(position);
  Update3DAttributes(node->channel, position, PassVelocity(position), distance);
  PublishAttenuation(distance);
  // One-shots have no scheduled start, so the source joins the manager's update list directly
  // instead of through ScheduleSourceStart.
  manager->AddSource(*this);
  UpdatePauseState();
}

// Ends the main channel and, on request, the one-shots. Filters and list membership are given up
// only once no one-shot remains: after Stop(false) with a one-shot still sounding, the source
// stays in the manager's lists and its filters stay in the chain, so that sound keeps its effects
// and 3D updates.
void AudioSource::Stop(bool stopOneShots) {
  m_HasScheduledStart = false;
  if (SoundChannelInstance* instance = m_Channel.GetInstance()) {
    // Forgotten first: its end arrives while it stops.
    instance->m_AudioSource = nullptr;
    instance->Stop();
  }
  m_Channel.Release();
  if (stopOneShots && !m_OneShots.empty()) {
    // The nodes go with their channels' end notices, which the stops deliver; the list holds its own
    // references so that every channel is still reachable when its turn comes.
    dynamic_array<SoundChannel> stopList(kMemTempAlloc);
    for (OneShotNode* node : m_OneShots) {
      bool listed = false;
      for (const SoundChannel& channel : stopList) listed = listed || channel.GetInstance() == node->channel.GetInstance();
      if (!listed) stopList.push_back(node->channel);
    }
    for (SoundChannel& channel : stopList)
      if (SoundChannelInstance* instance = channel.GetInstance()) instance->Stop();
  }
  // The script filter that served as the sound generator is unhooked and its link to this source
  // cleared, so that AttachFilterDSPs can use it as an ordinary effect again.
  if (m_PlayingDSP != nullptr) {
    Check(m_PlayingDSP->remove(), 714, "m_PlayingDSP->remove()");
    void* data = nullptr;
    Check(m_PlayingDSP->getUserData(&data), 718, "m_PlayingDSP->getUserData((void**)&filter)");
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(m_PlayingDSP)) filter->m_PlayingSource = nullptr;
    m_PlayingDSP = nullptr;
  }
  if (m_OneShots.empty()) {
    dynamic_array<audiokit::DSP*> filters(kMemTempAlloc);
    // Passing false avoids making units for script filters that have none, merely to remove them
    // again.
    GetFilterDSPs(filters, false);
    for (audiokit::DSP* dsp : filters)
      if (!HeldByListener(dsp)) Check(dsp->remove(), 733, "dsp->remove()");
    if (AudioManager* manager = GetAudioManagerPtr()) manager->RemoveSource(*this);
    // Done here as well as through the manager, so the nodes are unlinked even when no manager
    // exists.
    scheduleNode.RemoveFromList();
    playNode.RemoveFromList();
  }
}

// Tells the main channel from the one-shots by its instance. The end of the main channel also
// cancels its scheduled start but leaves the one-shots alone. The end of a one-shot deletes its
// node. An instance this source does not hold, such as one Stop has already let go, changes
// nothing.
void AudioSource::OnChannelEnded(SoundChannelInstance* instance) {
  if (instance == nullptr) return;
  if (instance == m_Channel.GetInstance()) {
    instance->m_AudioSource = nullptr;
    m_Channel.Release();
    m_HasScheduledStart = false;
    scheduleNode.RemoveFromList();
    return;
  }
  for (auto it = m_OneShots.begin(); it != m_OneShots.end();) {
    OneShotNode* node = *it;
    // The iterator moves on before the node can be deleted; stepping afterwards would read freed
    // memory.
    ++it;
    if (node->channel.GetInstance() != instance) continue;
    node->node.RemoveFromList();
    node->channel.Release();
    DeleteObjectWithLabel(node, kMemAudio);
  }
}

bool AudioSource::IsPlaying() {
  // A source still waiting in the manager's schedule counts as playing, so a script that has just
  // called Play sees true.
  if (scheduleNode.IsInList()) return true;
  if (!m_OneShots.empty()) return true;
  SoundChannelInstance* instance = m_Channel.GetInstance();
  if (instance == nullptr) return false;
  bool playing = false;
  return instance->isPlaying(&playing) == audiokit::kOK;
}

int AudioSource::GetOneShotCount() const {
  int count = 0;
  for (OneShotNode* node : const_cast<IntrusiveList<OneShotNode>&>(m_OneShots)) count += node != nullptr ? 1 : 0;
  return count;
}

// Visits the main channel first and then the one-shots, skipping handles without an instance. The
// iterator is advanced before the call, so the callback may cause the current node to be removed.
template <class Call>
void AudioSource::ForEachInstance(Call call) {
  if (SoundChannelInstance* instance = m_Channel.GetInstance()) call(*instance);
  for (auto it = m_OneShots.begin(); it != m_OneShots.end();) {
    OneShotNode* node = *it;
    ++it;
    if (SoundChannelInstance* instance = node->channel.GetInstance()) call(*instance);
  }
}

// Called by the manager when it takes the scheduled start. The kit receives the 64-bit clock as
// two 32-bit halves: 0x100000005 goes as high 1 and low 5. Without a delay no start clock is set.
// The 3D pass then places the channel at once instead of waiting for the next update.
void AudioSource::PlaybackScheduledStart(bool hasDelay, uint64_t start) {
  SoundChannelInstance* instance = m_Channel.GetInstance();
  if (hasDelay && instance != nullptr) {
    instance->setDelay(audiokit::kDelayTypeDSPClockStart, static_cast<uint32_t>(start >> 32),
                       static_cast<uint32_t>(start));
    m_HasScheduledStart = true;
  }
  UpdateChannels3D();
}

// Brings the channels in line with the manager's pause state and moves a scheduled start by the
// time spent paused. If the clock read 48000 at the pause and 72000 at its end, a start set for
// 96000 moves to 120000, so the remaining wait stays the same.
void AudioSource::UpdatePauseState() {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr) return;
  const bool paused = manager->GetPauseState();
  // Zero means no pause has been recorded. Repeated calls during one pause therefore keep the
  // first clock value, from which the whole pause is measured.
  if (paused && m_PauseDSPClock == 0) {
    m_PauseDSPClock = manager->GetDSPClock();
  } else if (!paused && m_PauseDSPClock != 0) {
    if (m_HasScheduledStart) ShiftScheduledStart(manager->GetDSPClock() - m_PauseDSPClock);
    m_PauseDSPClock = 0;
  }
  ForEachInstance([paused](SoundChannelInstance& instance) {
    instance.m_Paused = paused;
    instance.UpdatePauseState();
  });
  UpdateEffectActivation(false);
}

void AudioSource::ShiftScheduledStart(uint64_t ticks) {
  SoundChannelInstance* instance = m_Channel.GetInstance();
  if (instance == nullptr) return;
  uint32_t high = 0, low = 0;
  instance->getDelay(audiokit::kDelayTypeDSPClockStart, &high, &low);
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // Adding in 64 bits carries an overflow of the low half into the high one.
  const uint64_t start = ((uint64_t{high} << 32) | low) + ticks;
  instance->setDelay(audiokit::kDelayTypeDSPClockStart, static_cast<uint32_t>(start >> 32),
                     static_cast<uint32_t>(start));
}

// ---- parameters ----------------------------------------------------------------------------------

void AudioSource::SetVolume(float volume) {
  m_Volume = Clamp(volume, 0.0f, 1.0f);
  // Without a spatializer the distance attenuation comes from the kit's rolloff callback; with one the
  // kit's rolloff is 1 and the attenuation, weighed by the spatial blend, enters here.
  float channelVolume = m_Volume;
  // With volume 0.8, attenuation 0.5 and blend 0.5 the factor is (0.5 - 1) * 0.5 + 1 = 0.75, so
  // the channel gets 0.6. At blend 0 the factor is 1 and distance has no effect.
  if (const auto* record = static_cast<const AudioSpatializerData*>(m_SpatializerData))
    channelVolume *= (Calculate3DAttenuation() - 1.0f) * record->spatialBlend + 1.0f;
  ForEachInstance([channelVolume](SoundChannelInstance& instance) {
    instance.m_ChannelVolume = channelVolume;
    instance.UpdateVolume();
  });
}

// Refused values leave both m_Pitch and the live channels as they were. Finite values are not
// clamped here; the range of -3 to 3 is applied by CheckConsistency.
void AudioSource::SetPitch(float pitch) {
  if (std::isinf(pitch)) {
    ORVEX_LOG_WARNING_OBJECT("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
    return;
  }
  if (std::isnan(pitch)) {
    ORVEX_LOG_WARNING_OBJECT("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
    return;
  }
  if (AudioClip* clip = GetClip()) {
    // Playing backwards needs the decoded samples at hand, so a negative pitch is taken for an
    // uncompressed clip or one decompressed at load. Without a clip there is nothing to test and
    // the value is accepted.
    if (pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->m_LoadType != SampleClip::kDecompressOnLoad) {
      ORVEX_LOG_WARNING_OBJECT(
          "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
          "AudioClips which are stored in an uncompressed format or will be decompressed at load time.",
          GetInstanceID());
      return;
    }
  }
  m_Pitch = pitch;
  ForEachInstance([pitch](SoundChannelInstance& instance) {
    instance.m_Pitch = pitch;
    instance.UpdatePitch();
  });
}

// The flag reaches the main channel alone. One-shots are set to not loop each time, because a
// looping one would not end and its node would stay in the list.
void AudioSource::SetLoop(bool loop) {
  m_Loop = loop;
  if (SoundChannelInstance* instance = m_Channel.GetInstance()) instance->SetLoop(loop);
  for (OneShotNode* node : m_OneShots)
    if (SoundChannelInstance* instance = node->channel.GetInstance()) instance->SetLoop(false);
}

// Replaces a blend curve drawn over distance with a constant. The live channels hear it with the
// next 3D pass, which reads the curve again.
void AudioSource::SetSpatialBlend(float blend) { ReplaceWithSingleKey(m_PanLevelCustomCurve, Clamp(blend, 0.0f, 1.0f)); }

void AudioSource::SetDopplerLevel(float level) {
  m_DopplerLevel = Clamp(level, 0.0f, 5.0f);
  const float value = m_DopplerLevel;
  ForEachInstance([value](SoundChannelInstance& instance) { instance.set3DDopplerLevel(value); });
}

void AudioSource::SetPriority(int32_t priority) {
  m_Priority = std::clamp<int32_t>(priority, 0, 256);
  const int32_t value = m_Priority;
  ForEachInstance([value](SoundChannelInstance& instance) { instance.setPriority(value); });
}

void AudioSource::SetMinDistance(float distance) {
  m_MinDistance = std::max(distance, 0.0f);
  ForEachInstance([this](SoundChannelInstance& instance) { instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance) {
  m_MaxDistance = std::max(distance, m_MinDistance);
  ForEachInstance([this](SoundChannelInstance& instance) { instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMute(bool mute) {
  m_Mute = mute;
  ForEachInstance([mute](SoundChannelInstance& instance) { instance.setMute(mute); });
}

// Compares the wish with whether a unit exists, not with the old flag, so a unit that could not be
// made earlier is tried again. Before the first playback there is no dry group, and
// CreateChannelGroups reads the flag when it makes one.
void AudioSource::SetSpatialize(bool spatialize) {
  m_Spatialize = spatialize;
  if (spatialize != (m_SpatializerDSP != nullptr) && m_dryGroup != nullptr) CreateChannelGroups();
}

// The record was handed out together with the unit by CreateEffectDSP, so the pointer is cleared
// before the unit is released. SetVolume and the 3D pass take a null record to mean that nothing
// is spatialized.
void AudioSource::ReleaseSpatializer() {
  m_SpatializerData = nullptr;
  if (m_SpatializerDSP != nullptr) m_SpatializerDSP->release();
  m_SpatializerDSP = nullptr;
}

// Replays the stored settings on the live channels, for new channels, after loading and when a
// paused channel is played again. Routing comes first so that the channels sound into the right
// groups. The minimum distance precedes the maximum, which is bounded by it: a stored pair of 10
// and 5 ends as 10 and 10.
void AudioSource::ApplyParameters() {
  ApplyOutputRouting();
  SetDopplerLevel(m_DopplerLevel);
  SetPitch(m_Pitch);
  SetPriority(m_Priority);
  SetMinDistance(m_MinDistance);
  SetMaxDistance(m_MaxDistance);
  m_Pan2D = Clamp(m_Pan2D, -1.0f, 1.0f);
  UpdateChannels3D();
  SetVolume(m_Volume);
  SetLoop(m_Loop);
  SetMute(m_Mute);
  SetSpatialize(m_Spatialize);
}

// ---- groups, routing and filters -----------------------------------------------------------------

void AudioSource::CreateChannelGroups() {
  AudioManager* manager = RunningManager();
  if (manager == nullptr) return;
  audiokit::System* system = manager->GetKitSystem();
  if (m_dryGroup == nullptr)
    Check(system->createChannelGroup("ASrcDryGroup", &m_dryGroup), 317,
          "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
  if (m_wetGroup == nullptr)
    Check(system->createChannelGroup("ASrcWetGroup", &m_wetGroup), 324,
          "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
  if (!m_Spatialize) {
    ReleaseSpatializer();
  } else if (m_SpatializerDSP == nullptr && manager->HasSpatializerPlugin()) {
    if (EffectPluginHandle* plugin = FindSpatializerPlugin()) {
      m_SpatializerDSP = CreateEffectDSP(*plugin, *system, nullptr, nullptr, &m_SpatializerData);
      // The spatializer works on the dry group, ahead of the filters on the wet group. A failure
      // is logged, and the source goes on playing.
      if (m_SpatializerDSP != nullptr && m_dryGroup != nullptr)
        m_dryGroup->addDSP(m_SpatializerDSP, nullptr);
      else
        ORVEX_LOG_WARNING_OBJECT(
            "Audio source failed to initialize audio spatializer. Please check that the project audio settings and "
            "make sure that the selected spatializer is compatible with the target.",
            GetInstanceID());
    } else {
      ORVEX_LOG_WARNING_OBJECT(
          "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio "
          "project settings, but the associated plugin was not found or initialized properly. Please make sure "
          "that the selected spatializer is compatible with the target.",
          GetInstanceID());
    }
  }
  ApplyOutputRouting();
  UpdateChannels3D();
}

// Builds the path dry group, wet group, target. With m_BypassEffects the dry group hangs directly
// on the target and so goes around the filters of the wet group; the wet group stays under the
// target either way. A group is moved only when its parent differs, so repeated calls leave a
// correct graph untouched.
void AudioSource::ApplyOutputRouting() {
  AudioManager* manager = RunningManager();
  if (manager == nullptr || m_dryGroup == nullptr || m_wetGroup == nullptr) return;
  // The mixer group's channel group when the group and its mixer resolve and the mixer has one for it;
  // otherwise the manager's groups.
  audiokit::ChannelGroup* target = nullptr;
  const AudioMixerGroupObject* group = nullptr;
  if (AudioMixerObject* mixer = GetOutputMixer(&group)) target = GetGroupChannelGroup(*mixer, group->identifier);
  if (target == nullptr)
    target = m_BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume() : manager->GetChannelGroup_FX_UseVolume();
  audiokit::ChannelGroup* parentGroup = nullptr;
  if (m_BypassEffects) {
    Check(m_dryGroup->getParentGroup(&parentGroup), 401, "m_dryGroup->getParentGroup(&parentGroup)");
    if (parentGroup != target) Check(target->addGroup(m_dryGroup), 403, "newParentGroup->addGroup(m_dryGroup)");
  } else {
    Check(m_dryGroup->getParentGroup(&parentGroup), 411, "m_dryGroup->getParentGroup(&parentGroup)");
    if (parentGroup != m_wetGroup) Check(m_wetGroup->addGroup(m_dryGroup), 413, "m_wetGroup->addGroup(m_dryGroup)");
  }
  parentGroup = nullptr;
  Check(m_wetGroup->getParentGroup(&parentGroup), 418, "m_wetGroup->getParentGroup(&parentGroup)");
  if (parentGroup != target) Check(target->addGroup(m_wetGroup), 420, "newParentGroup->addGroup(m_wetGroup)");
  // m_BypassEffects also decides whether the built-in filters are active, so their state is
  // renewed along with the routing.
  UpdateEffectActivation(false);
}

// Resolves the group anew from its instance id on each call. Both the group and the returned mixer
// may be null, in which case ApplyOutputRouting uses the manager's own groups.
AudioMixerObject* AudioSource::GetOutputMixer(const AudioMixerGroupObject** group) const {
  const AudioMixerGroupObject* resolved = ResolveAudioMixerGroup(m_OutputAudioMixerGroup.GetInstanceID());
  if (group != nullptr) *group = resolved;
  return resolved != nullptr ? resolved->mixer : nullptr;
}

void AudioSource::WakeOutputMixer() {
  // A mixer that fell asleep while nothing played into it must run again before this source sounds.
  if (AudioMixerObject* mixer = GetOutputMixer(nullptr)) UnsuspendProcessing(*mixer);
}

bool AudioSource::HeldByListener(audiokit::DSP* dsp) {
  // A script filter serves either a source or the listener: one the listener beside the source took
  // stays at the head of the listener's branch.
  AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
  // Units for which FromDSP finds no script filter, such as those of built-in filters, are not
  // considered held.
  return filter != nullptr && filter->m_AttachedListener != nullptr;
}

// Appends the filter units of the object in component order, which sets both the order of
// attachment and which unit PlayFirstScriptFilter picks. The create flag concerns script filters:
// when false, those without a unit are left out. The result tells whether the array holds
// anything, so callers start with an empty one.
bool AudioSource::GetFilterDSPs(dynamic_array<audiokit::DSP*>& filters, bool create) {
  GameObject* owner = GetGameObjectPtr();
  if (owner == nullptr) return false;
  for (int i = 0; i < owner->GetComponentCount(); ++i) {
    Component& component = owner->GetComponentAtIndex(i);
    // A built-in filter's unit is made whenever it is asked for.
    if (BuiltInAudioFilter* builtIn = BuiltInAudioFilter::FromComponent(component)) {
      if (audiokit::DSP* dsp = builtIn->GetOrCreateDSP()) {
        filters.push_back(dsp);
        continue;
      }
    }
    if (component.GetCachedClassID() != kClassIDMonoBehaviour) continue;
    auto& behaviour = static_cast<MonoBehaviour&>(component);
    DSPHandle* dsp = create ? behaviour.GetOrCreateAudioFilterDSP() : behaviour.GetAudioFilterDSP();
    if (dsp != nullptr) filters.push_back(reinterpret_cast<audiokit::DSP*>(dsp));
  }
  return !filters.empty();
}

// Takes each unit out and adds it again, so repeated calls do not stack duplicates and the chain
// is rebuilt from the current component order. Two kinds are skipped: the unit that plays as the
// generator on its own channel, and units the listener holds.
void AudioSource::AttachFilterDSPs() {
  if (m_wetGroup == nullptr) return;
  dynamic_array<audiokit::DSP*> filters(kMemTempAlloc);
  GetFilterDSPs(filters, true);
  for (audiokit::DSP* dsp : filters) {
    if (dsp == m_PlayingDSP || HeldByListener(dsp)) continue;
    Check(dsp->remove(), 1672, "dsp->remove()");
    Check(m_wetGroup->addDSP(dsp, nullptr), 1673, "m_wetGroup->addDSP(dsp, 0)");
  }
}

bool AudioSource::PlayFirstScriptFilter(AudioManager& manager) {
  dynamic_array<audiokit::DSP*> filters(kMemTempAlloc);
  if (!GetFilterDSPs(filters, true)) return false;
  // Only the first unit is considered. If a built-in filter stands before the script filter on the
  // object, the source logs the warning below and does not play.
  audiokit::DSP* dsp = filters[0];
  void* data = nullptr;
  dsp->getUserData(&data);
  AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
  if (data == nullptr || filter == nullptr) {
    GameObject* owner = GetGameObjectPtr();
    ORVEX_LOG_WARNING(FormatString("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                   "the audiosource (%s).",
                                   owner != nullptr ? owner->GetName() : "")
                          .c_str());
    return false;
  }
  if (filter->m_AttachedListener != nullptr) {
    ORVEX_LOG_WARNING_OBJECT(
        "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
        "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource "
        "or AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected "
        "to this.",
        GetInstanceID());
    return false;
  }
  filter->m_PlayingSource = this;
  m_PlayingDSP = dsp;
  // The unit may still sit in the wet group as an effect. It is taken out before it becomes the
  // source of a channel, so that it is not processed in two places.
  Check(m_PlayingDSP->remove(), 495, "m_PlayingDSP->remove()");
  audiokit::System* system = manager.GetKitSystem();
  audiokit::Channel* fmodChannel = nullptr;
  const audiokit::Result played = system->playDSP(-1, m_PlayingDSP, true, &fmodChannel);
  if (played != audiokit::kOK) {
    if (played == audiokit::kErrChannelAlloc)
      ORVEX_LOG_WARNING_OBJECT("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
    else
      ORVEX_LOG_ERROR_OBJECT(
          FormatString("Sound could not be played. FMOD Error: %s", audiokit::ErrorString(played)).c_str(),
          GetInstanceID());
    // Undoes the claim on the filter. Otherwise AttachFilterDSPs would keep skipping the unit
    // although no channel plays it.
    filter->m_PlayingSource = nullptr;
    m_PlayingDSP = nullptr;
    return false;
  }
  // Loop, 3D, software mixing: the kit keeps the loop bit.
  constexpr uint32_t kFilterChannelMode = 0x52;
  Check(fmodChannel->setMode(kFilterChannelMode), 505, "fmodChannel->setMode (mode)");
  int samplerate = 0;
  Check(system->getSoftwareFormat(&samplerate, nullptr, nullptr, nullptr, nullptr, nullptr), 508,
        "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
  // Running the channel at the mixer's own sample rate lets the filter's blocks pass without
  // resampling or a change of pitch.
  Check(fmodChannel->setFrequency(static_cast<float>(samplerate)), 509, "fmodChannel->setFrequency(samplerate)");
  // The empty handle marks a channel without a clip's sound behind it. Once it wraps the kit
  // channel, the rest of the class treats it like a clip's channel.
  m_Channel = SoundChannel::Create(SoundHandle(), true);
  SoundChannelInstance* instance = m_Channel.GetInstance();
  if (instance == nullptr) return false;
  instance->SetFMODChannel(fmodChannel);
  instance->m_AudioSource = this;
  return true;
}

// Switches effect units off while nothing of the source is audible. With m_VirtualizeEffects set,
// the units run while at least one channel is real. With it clear, an ordinary call changes
// nothing, and a forced call turns the units on, which brings back those that were resting when
// the setting was switched off.
void AudioSource::UpdateEffectActivation(bool force) {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr) return;
  if (!force && !manager->m_VirtualizeEffects) return;
  // Effect units of a source that only plays virtually (or not at all) need not run. Script filters
  // are left as they are.
  const bool active = (force && !manager->m_VirtualizeEffects) || !AreAllChannelsVirtual();
  if (m_SpatializerDSP != nullptr) Check(m_SpatializerDSP->setActive(active), 1688, "m_SpatializerDSP->setActive (active)");
  GameObject* owner = GetGameObjectPtr();
  if (owner == nullptr) return;
  for (int i = 0; i < owner->GetComponentCount(); ++i) {
    BuiltInAudioFilter* builtIn = BuiltInAudioFilter::FromComponent(owner->GetComponentAtIndex(i));
    if (builtIn == nullptr) continue;
    // Channels bypassing the source's effects never reach its filters: those rest.
    if (audiokit::DSP* dsp = builtIn->GetOrCreateDSP()) dsp->setActive(active && !m_BypassEffects);
  }
}

// True also when the source has no channel at all, so the effects of a silent source rest.
bool AudioSource::AreAllChannelsVirtual() {
  bool all = true;
  if (SoundChannelInstance* instance = m_Channel.GetInstance()) instance->isVirtual(&all);
  for (OneShotNode* node : m_OneShots) {
    if (SoundChannelInstance* instance = node->channel.GetInstance()) {
      bool isVirtual = true;
      instance->isVirtual(&isVirtual);
      all = all && isVirtual;
    }
  }
  return all;
}

// Releases what the source and its filters hold in the kit. Playback stops first, so no channel
// still feeds a group or unit being released; the filters and spatializer go next and the groups
// last. The pointers end up null, which lets CreateChannelGroups build everything again.
void AudioSource::CleanupAudio() {
  Stop(true);
  if (GameObject* owner = GetGameObjectPtr()) {
    for (int i = 0; i < owner->GetComponentCount(); ++i) {
      Component& component = owner->GetComponentAtIndex(i);
      if (BuiltInAudioFilter* builtIn = BuiltInAudioFilter::FromComponent(component)) builtIn->Cleanup();
      if (component.GetCachedClassID() != kClassIDMonoBehaviour) continue;
      if (AudioCustomFilter* filter = static_cast<MonoBehaviour&>(component).GetAudioCustomFilter()) filter->Cleanup();
    }
  }
  ReleaseSpatializer();
  if (m_dryGroup != nullptr) Check(m_dryGroup->release(), 660, "m_dryGroup->release()");
  if (m_wetGroup != nullptr) Check(m_wetGroup->release(), 666, "m_wetGroup->release()");
  m_dryGroup = nullptr;
  m_wetGroup = nullptr;
}

// ---- 3D ------------------------------------------------------------------------------------------

Vector3f AudioSource::GetWorldPosition() const {
  GameObject* owner = GetGameObjectPtr();
  Transform* transform = owner != nullptr ? owner->GetTransform() : nullptr;
  return transform != nullptr ? transform->GetPosition() : Vector3f{0.0f, 0.0f, 0.0f};
}

float AudioSource::GetListenerDistance() const { return DistanceToListener(GetWorldPosition()); }

// Uses the position the listener last recorded, not its current transform. Without a listener the
// distance is 0, so the source is heard as if the listener stood on it.
float AudioSource::DistanceToListener(const Vector3f& position) {
  AudioListener* listener = GetFirstAudioListener();
  return listener != nullptr ? Magnitude(position - listener->GetLastPosition()) : 0.0f;
}

float AudioSource::CalculateRolloff(float distance) {
  AudioManager* manager = GetAudioManagerPtr();
  const float scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
  return audio_distance::Rolloff(m_RolloffMode, m_MinDistance, m_MaxDistance, scale, m_RolloffCustomCurve, distance);
}

// Computes the source's own rolloff and lets the spatializer plug-in replace it. The plug-in's
// answer counts only when its callback returns 0; a missing unit, record, callback or effect state
// falls back to the plain gain. The answer starts out as that gain, so a callback that succeeds
// without writing leaves it in force.
float AudioSource::Calculate3DAttenuation() {
  const float distance = GetListenerDistance();
  const float gain = CalculateRolloff(distance);
  const auto* record = static_cast<const AudioSpatializerData*>(m_SpatializerData);
  if (m_SpatializerDSP == nullptr || record == nullptr || record->distanceAttenuation == nullptr) return gain;
  void* state = nullptr;
  if (m_SpatializerDSP->getUserData(&state) != audiokit::kOK || state == nullptr) return gain;
  float answered = gain;
  return record->distanceAttenuation(static_cast<AudioEffectState*>(state), &answered, distance, gain) == 0 ? answered
                                                                                                             : gain;
}

// Publishes the gain through an atomic for use off the main thread. Relaxed order is enough
// because the number stands alone and guards no other data.
void AudioSource::PublishAttenuation(float distance) {
  // A spatialized source's attenuation enters through its volume instead.
  m_MixerAttenuation.store(m_SpatializerDSP != nullptr ? 1.0f : CalculateRolloff(distance), std::memory_order_relaxed);
}

// A Rigidbody on the object supplies its own velocity when physics is present. Otherwise the
// velocity is the distance moved since the last pass times the inverse frame time: 0.5 units in
// 0.02 seconds give 0.5 * 50 = 25 units per second. It has to be called before m_LastPosition is
// updated.
Vector3f AudioSource::PassVelocity(const Vector3f& position) {
  GameObject* owner = GetGameObjectPtr();
  if (owner != nullptr) {
    if (Component* body = owner->QueryComponentByExactClassID(kClassIDRigidbody)) {
      if (IPhysics* physics = GetIPhysics())
        // Rigidbody derives from Component alone, so both name the same address.
        return physics->GetRigidbodyVelocity(*reinterpret_cast<Rigidbody*>(body));
    }
  }
  TimeManager* time = GetTimeManagerPtr();
  const float inverse = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
  return (position - m_LastPosition) * inverse;
}

void AudioSource::UpdateChannels3D() {
  // One position, velocity and listener distance for every channel of the pass.
  const Vector3f position = GetWorldPosition();
  const Vector3f velocity = PassVelocity(position);
  const float distance = DistanceToListener(position);
  for (auto it = m_OneShots.begin(); it != m_OneShots.end();) {
    OneShotNode* node = *it;
    ++it;
    Update3DAttributes(node->channel, position, velocity, distance);
  }
  Update3DAttributes(m_Channel, position, velocity, distance);
  // Written after PassVelocity has read the old value; set any earlier, the displacement would
  // come out as zero and Doppler would be lost.
  m_LastPosition = position;
  PublishAttenuation(distance);
}

// Pushes position, velocity and the distance-dependent settings to one channel. A channel whose
// kit handle has gone stale is skipped, while one that has no kit channel yet is still given its
// values.
void AudioSource::Update3DAttributes(SoundChannel& channel, const Vector3f& position, const Vector3f& velocity,
                                     float distance) {
  SoundChannelInstance* instance = channel.GetInstance();
  if (instance == nullptr) return;
  bool playing = false;
  if (instance->GetFMODChannel() != nullptr && instance->GetFMODChannel()->isPlaying(&playing) == audiokit::kErrInvalidHandle)
    return;
  const SoundChannelInstance::ParameterBuffer::Vector p{position.x, position.y, position.z};
  const SoundChannelInstance::ParameterBuffer::Vector v{velocity.x, velocity.y, velocity.z};
  instance->set3DAttributes(&p, &v);
  ApplyLowPassCurve(distance);
  ApplySpatialParameters(*instance, distance);
  ApplyReverbMix(*instance, distance);
  UpdateSpatializerMatrices();
  // Comes last because, with a spatializer, the volume is weighed by the spatial blend that
  // ApplySpatialParameters has just written to the record.
  SetVolume(m_Volume);
}

// Lets distance drive the low-pass cutoff when the object has a low-pass filter with a distance
// curve. The source's own maximum distance sets the scale of the curve, so moving it shifts the
// cutoff too.
void AudioSource::ApplyLowPassCurve(float distance) {
  GameObject* owner = GetGameObjectPtr();
  BuiltInAudioFilter* lowPass = owner != nullptr ? BuiltInAudioFilter::FindLowPass(*owner) : nullptr;
  AnimationCurve* curve = lowPass != nullptr ? lowPass->GetDistanceCurve() : nullptr;
  if (curve != nullptr) lowPass->ApplyCutoff(audio_distance::CurveValue(*curve, m_MaxDistance, distance));
}

void AudioSource::UpdateSpatializerMatrices() {
  auto* record = static_cast<AudioSpatializerData*>(m_SpatializerData);
  GameObject* owner = GetGameObjectPtr();
  Transform* transform = owner != nullptr ? owner->GetTransform() : nullptr;
  if (m_SpatializerDSP == nullptr || record == nullptr || transform == nullptr) return;
  const Matrix4x4f source = transform->GetLocalToWorldMatrix();
  std::memcpy(record->sourceMatrix, source.GetPtr(), sizeof(record->sourceMatrix));
  // The listener's entry is its world-to-local matrix. Without a listener the source's own
  // local-to-world matrix is copied in, so the record does not keep values from an earlier pass.
  const AudioListener* listener = GetFirstAudioListener();
  std::memcpy(record->listenerMatrix, listener != nullptr ? listener->GetWorldToLocal().GetPtr() : source.GetPtr(),
              sizeof(record->listenerMatrix));
}

// Blend and spread come from their curves at this distance; the stereo pan is a plain setting and
// does not change with it. With maximum 500 and distance 125, a spread curve that reads 0.25 at
// time 0.25 gives 90 degrees.
void AudioSource::ApplySpatialParameters(SoundChannelInstance& channel, float distance) {
  const float spatialBlendLevel = Clamp(audio_distance::CurveValue(m_PanLevelCustomCurve, m_MaxDistance, distance), 0.0f, 1.0f);
  const float spread = audio_distance::SpreadDegrees(audio_distance::CurveValue(m_SpreadCustomCurve, m_MaxDistance, distance));
  const float stereoPan = Clamp(m_Pan2D, -1.0f, 1.0f);
  if (m_SpatializerDSP != nullptr) {
    // The kit hears a spatialized source fully 3D; the curves reach the plug-in through its record.
    Check(channel.set3DPanLevel(1.0f), 827, "channel->set3DPanLevel (1.0f)");
    Check(channel.set3DSpread(180.0f), 828, "channel->set3DSpread (180.0f)");
    Check(channel.setPan(0.0f), 829, "channel->setPan (0.0f)");
  } else {
    Check(channel.set3DPanLevel(spatialBlendLevel), 833, "channel->set3DPanLevel (spatialBlendLevel)");
    Check(channel.set3DSpread(spread), 834, "channel->set3DSpread (spread * 360.0f)");
    Check(channel.setPan(stereoPan), 835, "channel->setPan (stereoPan)");
  }
  if (auto* record = static_cast<AudioSpatializerData*>(m_SpatializerData)) {
    record->spatialBlend = spatialBlendLevel;
    record->spread = spread;
    record->stereoPan = stereoPan;
  }
}

// Reads the channel's reverb properties, changes the room level alone and writes them back, so the
// other fields survive. Bypassing the zones gives a mix of 0 and therefore a room level of -10000.
// The plug-in's record is updated after the kit, and only when a kit channel exists.
void AudioSource::ApplyReverbMix(SoundChannelInstance& channel, float distance) {
  const float mix = m_BypassReverbZones
                        ? 0.0f
                        : Clamp(audio_distance::CurveValue(m_ReverbZoneMixCustomCurve, m_MaxDistance, distance), 0.0f, 1.1f);
  audiokit::Channel* kitChannel = channel.GetFMODChannel();
  // A channel still waiting for its kit channel gets its send with the next pass.
  if (kitChannel == nullptr) return;
  audiokit::ChannelReverbProperties props{};
  Check(kitChannel->getReverbProperties(&props), 860, "channel->getReverbProperties (&props)");
  props.room = audio_distance::RoomLevel(mix);
  Check(kitChannel->setReverbProperties(&props), 869, "channel->setReverbProperties(&props)");
  if (auto* record = static_cast<AudioSpatializerData*>(m_SpatializerData)) record->reverbZoneMix = mix;
}

// The update mode is worked out once, on the first pass with an object, and then kept; 0 means not
// yet known. Since PlaybackFixedUpdate requires mode 1 and this method mode 2, a source gets its
// 3D pass from one of them, and its movement is measured against a single clock.
void AudioSource::PlaybackUpdate() {
  if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
    m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
  if (m_VelocityUpdateMode == 2 && IsActive()) UpdateChannels3D();
}

void AudioSource::PlaybackFixedUpdate() {
  if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
    m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
  if (m_VelocityUpdateMode == 1 && IsActive()) UpdateChannels3D();
}

// Turns the old factor-based rolloff into keys of the custom curve. The gain is volume /
// ((distance - 1) * rolloffFactor + 1), held between the two limits: volume 1 and factor 1 give
// 0.25 at distance 4. When the limits conflict, minVolume wins. A denominator of zero or less, as
// at distance 0 with factor 1, yields the plain volume.
void AudioSource::ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume) {
  const float volume = m_Volume;
  auto gain = [&](float distance) {
    const float denominator = (distance - 1.0f) * rolloffFactor + 1.0f;
    float g = denominator > 0.0f ? volume / denominator : volume;
    g = std::min(g, maxVolume);
    return std::max(g, minVolume);
  };
  AnimationCurve& curve = m_RolloffCustomCurve;
  curve.RemoveKeys(curve.GetKeys().begin(), curve.GetKeys().end());
  curve.AddKey(Keyframe(0.0f, gain(0.0f)));
  // Key times double from 0.1, which puts them densest near the source, where the gain bends most.
  // With m_MaxDistance 500 the loop adds 13 keys, up to 409.6; the start and end keys make 15. The
  // times are distances here, not yet the fractions that Rolloff looks up.
  for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f) {
    const float step = t / 10.0f;
    Keyframe key(t, gain(t));
    // The tangents are slopes measured over a tenth of the key's distance on either side, so the
    // curve follows the formula between keys, including the corners where a limit sets in.
    key.inSlope = (gain(t) - gain(t - step)) / step;
    key.outSlope = (gain(t + step) - gain(t)) / step;
    curve.AddKey(key);
  }
  // A key already at that time (MaxDistance 0) is kept.
  curve.AddKey(Keyframe(m_MaxDistance, gain(m_MaxDistance)));
}

// Turns key times from distances into fractions of the maximum distance, the form Rolloff and
// CurveValue read. With m_MaxDistance 500 the scale is 0.002 and a key at 250 moves to 0.5. It
// must run once per set of stored curves, since a second run would divide the times again.
void AudioSource::RescaleDistanceCurves() {
  // The unit of the stored times is MaxDistance. A stored 0 (or a value too small to invert, or not a
  // number) gives no unit: the times are left as stored instead of becoming infinite or NaN.
  const float scale = 1.0f / m_MaxDistance;
  if (!(m_MaxDistance > 0.0f) || !std::isfinite(m_MaxDistance) || !std::isfinite(scale)) return;
  m_RolloffCustomCurve.ScaleTime(scale);
  m_PanLevelCustomCurve.ScaleTime(scale);
  m_SpreadCustomCurve.ScaleTime(scale);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AudioSource)
