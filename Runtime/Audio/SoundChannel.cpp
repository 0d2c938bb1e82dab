/*
 * Implements the channel a source plays through, which may exist before the kit has a channel for
 * it. Until SetFMODChannel attaches one, setters store their values in a buffer with dirty flags;
 * attaching flushes the buffer, then volume, pitch and pause, and later setters go straight to the
 * kit. SoundChannel handles do not own the instance: they share a counted record whose target is
 * cleared when the instance dies, so they may outlive it. The instance deletes itself in the kit's
 * end callback, after telling its source. All entry points that touch the kit channel belong to
 * the main thread.
 */
#include "Runtime/Audio/SoundChannel.h"

#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"

namespace {

constexpr const char* kSoundChannelReportPath = "Runtime/Audio/sound/SoundChannel";

// Hands the result back, so a setter can report and return in one expression. The line and
// expression are arguments supplied by the caller, and must be kept in step with the call they
// describe.
audiokit::Result ReportChannelFailure(audiokit::Result result, int line, const char* expression) {
  ReportKitErrorAt(kSoundChannelReportPath, result, line, expression);
  return result;
}

float ClampChannelValue(float value, float low, float high) {
  // NaN goes to the low end.
  if (!(value > low)) return low;
  return value < high ? value : high;
}

}  // namespace

// ---- handles -------------------------------------------------------------------------------------

SoundChannel::SoundChannel(const SoundChannel& other) : m_Record(other.m_Record) {
  // Copies count references on the record alone; they do not prolong the life of the channel.
  if (m_Record != nullptr) m_Record->Retain();
}

// A null instance makes an empty handle. Otherwise the handle joins the record the instance made
// for itself, so all handles to one channel see its end together.
SoundChannel::SoundChannel(SoundChannelInstance* instance)
    : m_Record(instance != nullptr ? instance->m_Record : nullptr) {
  if (m_Record != nullptr) m_Record->Retain();
}

// Dropping the last handle does not stop the sound: the instance holds its own reference to the
// record and goes on playing.
SoundChannel::~SoundChannel() { ThreadSharedObject::Release(m_Record, kMemAudio); }

SoundChannel& SoundChannel::operator=(const SoundChannel& other) {
  if (m_Record == other.m_Record) return *this;
  // The new record is retained before the old one is released, so the count of the incoming record
  // cannot reach zero in between. Self-assignment has already left through the test above.
  if (other.m_Record != nullptr) other.m_Record->Retain();
  ThreadSharedObject::Release(m_Record, kMemAudio);
  m_Record = other.m_Record;
  return *this;
}

// Assigns an empty handle, which gives up this reference and leaves the channel itself playing.
void SoundChannel::Release() { *this = SoundChannel(); }

// The handle returned does not own the new instance, which lives until the end callback deletes it
// or someone else does. A null allocation comes back as an empty handle.
SoundChannel SoundChannel::Create(SoundHandle sound, bool paused) {
  AssertMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
  return SoundChannel(NewObjectWithLabel<SoundChannelInstance>(kMemAudio, __FILE__, __LINE__, sound, paused));
}

// May return null, for an empty handle or a channel that has ended, so test GetInstance before
// using the arrow on a stored handle.
SoundChannelInstance* SoundChannel::operator->() const {
  AssertMainThread("SoundChannelInstance *SoundChannel::operator->() const");
  return GetInstance();
}

SoundChannelInstance* SoundChannel::GetInstance() const { return m_Record != nullptr ? m_Record->GetTarget() : nullptr; }

// ---- life ----------------------------------------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(SoundHandle sound, bool paused) : m_Sound(sound), m_Paused(paused) {
  AssertMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
  // The kit only hands back an untyped pointer. Tag and text let the callback check that it really
  // belongs to a sound channel before casting it.
  m_UserData.m_TypeText = kSoundChannelUserDataText;
  m_UserData.m_TypeTag = SoundUserDataTag(kSoundChannelUserDataText);
  m_UserData.m_Object = this;
  // This first reference is the instance's own and is given back in the destructor.
  m_Record = NewObjectWithLabel<WeakTargetRecord<SoundChannelInstance>>(kMemAudio, __FILE__, __LINE__, this);
  // Without a sound manager the node stays unlinked, and the channel is in no manager list.
  if (SoundManager* manager = GetSoundManager()) manager->m_AllChannels.push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance() {
  AssertMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
  // The owning source forgets the channel.
  if (AudioSource* source = m_AudioSource.exchange(nullptr)) source->OnChannelEnded(this);
  m_SoundNode.RemoveFromList();
  m_PendingNode.RemoveFromList();
  m_ManagerNode.RemoveFromList();
  // The target is cleared before the reference is released: handles may keep the record alive, and
  // they must find no instance in it from here on.
  m_Record->ClearTarget();
  ThreadSharedObject::Release(m_Record, kMemAudio);
  m_Record = nullptr;
  // m_Sound's destructor runs last and may dispose the sound.
}

// Attaches the kit channel once there is one. Null merely detaches: the buffered values stay, and
// later setters go back to buffering.
void SoundChannelInstance::SetFMODChannel(audiokit::Channel* channel) {
  AssertMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
  m_FMODChannel = channel;
  if (channel == nullptr) return;
  // Set ahead of the callback, so that a callback arriving straight away already finds its
  // instance.
  ReportChannelFailure(channel->setUserData(&m_UserData), 116, "fmodchannel->setUserData(&m_UserData)");
  ReportChannelFailure(channel->setCallback(&SoundChannelInstance::FMODChannelCallback), 117,
         "fmodchannel->setCallback(FMODChannelCallback)");
  // Must be read before the buffered parameters are applied, since UpdatePitch multiplies this
  // value. A sound at 48000 Hz with pitch 0.5 is then set to 24000.
  ReportChannelFailure(channel->getFrequency(&m_BaseFrequency), 118, "fmodchannel->getFrequency(&m_BaseFrequency)");
  ApplyBufferedParameters();
}

// Brings a fresh kit channel up to the state asked for so far. The pause state comes after the
// buffer, volume and pitch, so a channel that starts unpaused starts with its settings in place.
// The source then decides on its effect units with the channel attached.
void SoundChannelInstance::ApplyBufferedParameters() {
  AssertMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
  if (m_FMODChannel == nullptr) return;
  m_Buffer.Apply(m_FMODChannel);
  UpdateVolume();
  UpdatePitch();
  UpdatePauseState();
  if (AudioSource* source = m_AudioSource.load()) source->UpdateEffectActivation(false);
}

void SoundChannelInstance::ParameterBuffer::Apply(audiokit::Channel* channel) {
  AssertMainThread("void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel *)");
  // The setters raise pending along with their own dirty flag, so one test skips the whole list
  // when nothing has been buffered.
  if (!pending) return;
  pending = false;
  // From here each block sends one value only if a setter touched it, leaving the kit's default in
  // place for the rest.
  if (muteDirty) {
    ReportChannelFailure(channel->setMute(mute), 505, "channel->setMute(mute)");
    muteDirty = false;
  }
  if (loopDirty) {
    channel->setMode(loop ? audiokit::kModeLoopNormal : audiokit::kModeLoopOff);
    loopDirty = false;
  }
  if (position_pcmDirty) {
    ReportChannelFailure(channel->setPosition(position_pcm, audiokit::kTimeUnitPCM), 508,
           "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    position_pcmDirty = false;
  }
  if (groupDirty) {
    ReportChannelFailure(channel->setChannelGroup(group), 510, "channel->setChannelGroup(group)");
    groupDirty = false;
  }
  if (priorityDirty) {
    ReportChannelFailure(channel->setPriority(priority), 511, "channel->setPriority(priority)");
    priorityDirty = false;
  }
  // Reverb properties (512) have no kit call: the kit places no reverb per channel.
  static const char* const kDelayTexts[4] = {
      nullptr,
      "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
      "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
      "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
      "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
      "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
      "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])"};
  // Covers the three DSP clock delays. The high and low words form one 64-bit clock value and
  // setDelay marks them together, so the flag of the high word speaks for both.
  for (int type = 1; type <= 3; ++type) {
    if (!delayhiDirty[type]) continue;
    ReportChannelFailure(channel->setDelay(type, delayhi[type], delaylo[type]), 512 + type, kDelayTexts[type]);
    delayhiDirty[type] = delayloDirty[type] = false;
  }
  if (panDirty) {
    ReportChannelFailure(channel->setPan(pan), 516, "channel->setPan(pan)");
    panDirty = false;
  }
  if (posDirty) {
    const float position[3] = {pos.x, pos.y, pos.z};
    const float velocity[3] = {vel.x, vel.y, vel.z};
    ReportChannelFailure(channel->set3DAttributes(position, velocity), 518, "channel->set3DAttributes(&pos, &vel)");
    posDirty = velDirty = false;
  }
  if (dopplerlevelDirty) {
    ReportChannelFailure(channel->set3DDopplerLevel(dopplerlevel), 521, "channel->set3DDopplerLevel(dopplerlevel)");
    dopplerlevelDirty = false;
  }
  // The kit takes both distances in one call, and set3DMinMaxDistance marks both, so the minimum's
  // flag is enough to test.
  if (minDistDirty) {
    ReportChannelFailure(channel->set3DMinMaxDistance(minDist, maxDist), 522, "channel->set3DMinMaxDistance(minDist, maxDist)");
    minDistDirty = maxDistDirty = false;
  }
  if (panlevelDirty) {
    ReportChannelFailure(channel->set3DPanLevel(panlevel), 523, "channel->set3DPanLevel(panlevel)");
    panlevelDirty = false;
  }
  if (spreadDirty) {
    ReportChannelFailure(channel->set3DSpread(spread), 524, "channel->set3DSpread(spread)");
    spreadDirty = false;
  }
}

// Works from the stored volume and never from the kit's present one, so repeated calls do not
// compound. A one-shot at channel volume 0.5 with a scale of 0.8 is sent as 0.4; the scale does
// not count for other channels.
void SoundChannelInstance::UpdateVolume() {
  AssertMainThread("void SoundChannelInstance::UpdateVolume()");
  if (m_FMODChannel == nullptr) return;
  float mixVolume = m_ChannelVolume;
  if ((m_ChannelFlags & kChannelOneShot) != 0) mixVolume *= m_OneShotVolumeScale;
  ReportChannelFailure(m_FMODChannel->setVolume(mixVolume), 461, "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch() {
  AssertMainThread("void SoundChannelInstance::UpdatePitch()");
  if (m_FMODChannel == nullptr) return;
  // Pitch is a factor on the frequency read when the channel was attached, so setting it back to 1
  // restores that rate exactly.
  ReportChannelFailure(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency), 471, "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState() {
  AssertMainThread("void SoundChannelInstance::UpdatePauseState()");
  if (m_FMODChannel == nullptr) return;
  ReportChannelFailure(m_FMODChannel->setPaused(m_Paused), 483, "m_FMODChannel->setPaused(paused)");
}

// Handles both stages of life: a channel still waiting for its kit channel is detached from its
// source here, while a live one is stopped in the kit and cleaned up by the end callback.
void SoundChannelInstance::Stop() {
  AssertMainThread("void SoundChannelInstance::Stop()");
  if (m_PendingNode.IsInList()) {
    // Stopped before its kit channel came: the owning source forgets it now.
    if (AudioSource* source = m_AudioSource.exchange(nullptr)) source->OnChannelEnded(this);
    m_StoppedWhileWaiting = true;
  }
  // Keep this last. The end callback deletes the instance, so if the kit raises it from inside
  // stop(), no member may be read afterwards.
  if (m_FMODChannel != nullptr) ReportChannelFailure(m_FMODChannel->stop(), 446, "m_FMODChannel->stop()");
}

void SoundChannelInstance::Update() {
  AssertMainThread("void SoundChannelInstance::Update()");
  RetryPosition();
}

// Sends a seek that the kit was not ready for. The buffer holds just the latest position, so a
// newer seek replaces the one waiting.
void SoundChannelInstance::RetryPosition() {
  if (m_FMODChannel == nullptr || !m_Buffer.position_pcmDirty) return;
  // The result is not reported, since a refusal is expected while the sound gets ready. Any
  // failure leaves the flag set, and the next Update tries again.
  if (m_FMODChannel->setPosition(m_Buffer.position_pcm, audiokit::kTimeUnitPCM) == audiokit::kOK)
    m_Buffer.position_pcmDirty = false;
}

// Static because the kit calls it with just its own channel; the instance is found through the
// user data. It handles virtual changes and ends, and an end is where the instance is destroyed.
audiokit::Result SoundChannelInstance::FMODChannelCallback(audiokit::Channel* channel, int32_t type, void*, void*) {
  AssertMainThread(
      "static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
  void* userData = nullptr;
  ReportChannelFailure(channel->getUserData(&userData), 18, "fmodchannel->getUserData ((void**)&userData)");
  auto* instance = static_cast<SoundChannelInstance*>(SoundUserDataObject(userData, kSoundChannelUserDataText));
  // User data that is null or of another kind is ignored, which also covers a channel whose end
  // has been handled already.
  if (instance == nullptr) return audiokit::kOK;
  // On a virtual change, and first on an end, the owning source re-decides its effect units.
  if (type == audiokit::kChannelCallbackVirtualChange || type == audiokit::kChannelCallbackEnd) {
    if (AudioSource* source = instance->m_AudioSource.load()) source->UpdateEffectActivation(false);
  }
  if (type == audiokit::kChannelCallbackVirtualChange) return audiokit::kOK;
  if (type != audiokit::kChannelCallbackEnd) return audiokit::kOK;
  // The user data record lies inside the instance deleted below, so the kit must lose its pointer
  // first; a late callback would otherwise read freed memory.
  ReportChannelFailure(channel->setUserData(nullptr), 35, "fmodchannel->setUserData(NULL)");
  // A stream plays once per open: its clip lets go of it, so that the next play opens the stream again.
  if (SoundHandle::Instance* sound = instance->m_Sound.GetInstance()) {
    // Applies only to streams that came from a clip. It has to precede the deletion, because it
    // needs the instance's sound handle.
    if ((sound->m_Mode & audiokit::kModeCreateStream) != 0 && sound->m_SampleClip != nullptr)
      sound->m_SampleClip->ReleaseSoundIfOwn(instance->m_Sound);
  }
  // The destructor tells the source, unlinks the lists and empties the handles. Nothing may use
  // the instance after this.
  DeleteObjectWithLabel(instance, kMemAudio);
  return audiokit::kOK;
}

// ---- setters -------------------------------------------------------------------------------------

#define SOUND_CHANNEL_SET(field, kitCall, line, text)                                           \
  do {                                                                                           \
    if (m_FMODChannel == nullptr) {                                                              \
      m_Buffer.field##Dirty = true;                                                              \
      m_Buffer.pending = true;                                                                   \
      return audiokit::kOK;                                                                      \
    }                                                                                            \
    m_Buffer.field##Dirty = false;                                                               \
    return ReportChannelFailure(kitCall, line, text);                                                          \
  } while (false)

// A null argument leaves that half as it was: its buffered value is kept, and the kit receives
// null for it. The kit gets the address of x and reads three floats from there, so x, y and z of
// Vector must stay adjacent and in that order.
audiokit::Result SoundChannelInstance::set3DAttributes(const ParameterBuffer::Vector* position,
                                                       const ParameterBuffer::Vector* velocity) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
  if (position != nullptr) m_Buffer.pos = *position;
  if (velocity != nullptr) m_Buffer.vel = *velocity;
  if (m_FMODChannel == nullptr) {
    if (position != nullptr) m_Buffer.posDirty = true;
    if (velocity != nullptr) m_Buffer.velDirty = true;
    m_Buffer.pending = true;
    return audiokit::kOK;
  }
  m_Buffer.posDirty = m_Buffer.velDirty = false;
  return ReportChannelFailure(m_FMODChannel->set3DAttributes(position != nullptr ? &position->x : nullptr,
                                               velocity != nullptr ? &velocity->x : nullptr),
                169, "m_FMODChannel->set3DAttributes(pos, vel)");
}

// The pattern of most setters: the value is stored first, then the macro either marks it dirty and
// returns success, when there is no kit channel, or clears the flag and sends it. Success can
// therefore mean just that the value was buffered. As the macro returns on both paths, code after
// it would never run.
audiokit::Result SoundChannelInstance::set3DDopplerLevel(float level) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
  m_Buffer.dopplerlevel = level;
  SOUND_CHANNEL_SET(dopplerlevel, m_FMODChannel->set3DDopplerLevel(level), 207,
                    "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

audiokit::Result SoundChannelInstance::set3DMinMaxDistance(float minimum, float maximum) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
  m_Buffer.minDist = minimum;
  m_Buffer.maxDist = maximum;
  // Puts the pair into an order the kit can use: a minimum below 0 or NaN becomes 0, and a maximum
  // that is not above the minimum is raised to it. Thus (-1, 5) is sent as (0, 5) and (10, 5) as
  // (10, 10).
  const float sentMinimum = minimum > 0.0f ? minimum : 0.0f;
  const float sentMaximum = sentMinimum < maximum ? maximum : sentMinimum;
  // The macro looks after one flag, the minimum's, and then returns, so the maximum's flag has to
  // be settled before it.
  if (m_FMODChannel == nullptr) m_Buffer.maxDistDirty = true;
  else m_Buffer.maxDistDirty = false;
  SOUND_CHANNEL_SET(minDist, m_FMODChannel->set3DMinMaxDistance(sentMinimum, sentMaximum), 219,
                    "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

audiokit::Result SoundChannelInstance::set3DPanLevel(float level) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
  m_Buffer.panlevel = level;
  // Limited to 0..1 on the way to the kit: 1.5 is sent as 1, NaN as 0.
  SOUND_CHANNEL_SET(panlevel, m_FMODChannel->set3DPanLevel(ClampChannelValue(level, 0.0f, 1.0f)), 229,
                    "m_FMODChannel->set3DPanLevel(panlevel)");
}

audiokit::Result SoundChannelInstance::set3DSpread(float angle) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
  m_Buffer.spread = angle;
  // The angle is in degrees and limited to one full circle: 400 is sent as 360, -20 as 0.
  SOUND_CHANNEL_SET(spread, m_FMODChannel->set3DSpread(ClampChannelValue(angle, 0.0f, 360.0f)), 239,
                    "m_FMODChannel->set3DSpread(spread)");
}

audiokit::Result SoundChannelInstance::setChannelGroup(audiokit::ChannelGroup* group) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
  // Kept as a bare pointer with no reference taken, so a group set on a waiting channel has to
  // stay alive until the buffer is applied or another group replaces it.
  m_Buffer.group = group;
  SOUND_CHANNEL_SET(group, m_FMODChannel->setChannelGroup(group), 257, "m_FMODChannel->setChannelGroup(group)");
}

audiokit::Result SoundChannelInstance::setDelay(int32_t type, uint32_t high, uint32_t low) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
  // Checked before anything is stored, because the type indexes the four-entry delay arrays.
  if (type < 0 || type > 3) return audiokit::kErrInvalidParam;
  m_Buffer.delayhi[type] = high;
  m_Buffer.delaylo[type] = low;
  if (m_FMODChannel == nullptr) {
    m_Buffer.delayhiDirty[type] = m_Buffer.delayloDirty[type] = true;
    m_Buffer.pending = true;
    return audiokit::kOK;
  }
  m_Buffer.delayhiDirty[type] = m_Buffer.delayloDirty[type] = false;
  return ReportChannelFailure(m_FMODChannel->setDelay(type, high, low), 267, "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

audiokit::Result SoundChannelInstance::setMute(bool mute) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
  m_Buffer.mute = mute;
  SOUND_CHANNEL_SET(mute, m_FMODChannel->setMute(mute), 276, "m_FMODChannel->setMute(mute)");
}

// The value is passed on as given, with no clamping here.
audiokit::Result SoundChannelInstance::setPan(float pan) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
  m_Buffer.pan = pan;
  SOUND_CHANNEL_SET(pan, m_FMODChannel->setPan(pan), 285, "m_FMODChannel->setPan(pan)");
}

audiokit::Result SoundChannelInstance::setPriority(int priority) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
  m_Buffer.priority = priority;
  SOUND_CHANNEL_SET(priority, m_FMODChannel->setPriority(priority), 294, "m_FMODChannel->setPriority(priority)");
}

// Written out without the macro because a seek has a third outcome: a kit channel may exist and
// still not be ready. The caller gets success in every case; other failures are only reported.
audiokit::Result SoundChannelInstance::SetPositionPCM(uint32_t position) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
  m_Buffer.position_pcm = position;
  if (m_FMODChannel == nullptr) {
    m_Buffer.position_pcmDirty = true;
    m_Buffer.pending = true;
    return audiokit::kOK;
  }
  // Cleared up front, so a seek waiting from earlier is dropped in favour of this one.
  m_Buffer.position_pcmDirty = false;
  const audiokit::Result result = m_FMODChannel->setPosition(position, audiokit::kTimeUnitPCM);
  if (result == audiokit::kErrNotReady) {
    // Not ready yet: Update sends it again.
    m_Buffer.position_pcmDirty = true;
    m_Buffer.pending = true;
  } else {
    ReportChannelFailure(result, 367, "result");
  }
  return audiokit::kOK;
}

// Loop on and loop off are two separate kit modes, so turning looping off also needs a call.
audiokit::Result SoundChannelInstance::SetLoop(bool loop) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
  m_Buffer.loop = loop;
  SOUND_CHANNEL_SET(loop, m_FMODChannel->setMode(loop ? audiokit::kModeLoopNormal : audiokit::kModeLoopOff), 400,
                    "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

#undef SOUND_CHANNEL_SET

// ---- queries -------------------------------------------------------------------------------------

audiokit::Result SoundChannelInstance::getDelay(int32_t type, uint32_t* high, uint32_t* low) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
  if (type < 0 || type > 3) return audiokit::kErrInvalidParam;
  if (high != nullptr) *high = m_Buffer.delayhi[type];
  if (low != nullptr) *low = m_Buffer.delaylo[type];
  return audiokit::kOK;
}

// A channel still waiting for its kit channel counts as not playing, even when a start has been
// asked for.
audiokit::Result SoundChannelInstance::isPlaying(bool* playing) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
  if (m_FMODChannel == nullptr) {
    *playing = false;
    return audiokit::kOK;
  }
  return ReportChannelFailure(m_FMODChannel->isPlaying(playing), 159, "m_FMODChannel->isPlaying(playing)");
}

// Without a kit channel the answer is true, since nothing can be heard yet; a waiting channel is
// thus both virtual and not playing.
audiokit::Result SoundChannelInstance::isVirtual(bool* isVirtual) {
  AssertMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
  if (m_FMODChannel == nullptr) {
    *isVirtual = true;
    return audiokit::kOK;
  }
  return ReportChannelFailure(m_FMODChannel->isVirtual(isVirtual), 323, "m_FMODChannel->isVirtual(isVirtual)");
}
