/*
 * Connects the managed audio classes to the native objects: each native resolves its managed
 * receiver to an AudioSource or AudioClip and forwards the call, converting or filtering arguments
 * where the two sides differ. Delays, for instance, become the negative seconds that Play reads as
 * "from now". The natives reach managed code through the call table at the end. In the other
 * direction, a cache of managed methods and classes is filled on first use, then refilled or
 * dropped by the callbacks it registers for class reloads.
 */
#include "Runtime/Audio/AudioSourceBindings.h"

#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace {

constexpr const char* kEngineAssembly = "OrvexEngine.dll";

// Resolves a receiver that must be alive; natives that have to act before that test call this
// later in their body.
AudioSource& SelfSource(ScriptingObjectPtr self) { return *ScriptingObjectToNative<AudioSource>(self); }

// The warnings of a dead receiver carry no context.
int ContextOf(ScriptingObjectPtr self) {
  AudioSource* source = ScriptingObjectToNativeOrNull<AudioSource>(self);
  return source != nullptr ? source->GetInstanceID() : 0;
}

// Owned by this cache: allocated in FillAudioScriptingClasses, freed in
// ClearAudioScriptingClasses, null before first use and after a clear.
AudioScriptingClasses* gClasses = nullptr;
// Stays true when the cache is cleared, so that a later refill does not register the callbacks a
// second time.
bool gCallbacksRegistered = false;

void ClearAudioScriptingClasses() {
  if (gClasses == nullptr) return;
  DeleteObjectWithLabel(gClasses, kMemScriptManager);
  gClasses = nullptr;
}

// Looks everything up into a new record before the old one goes, so a failed allocation leaves the
// present cache as it was.
void FillAudioScriptingClasses() {
  auto* fresh = NewObjectWithLabel<AudioScriptingClasses>(kMemScriptManager, __FILE__, __LINE__);
  if (fresh == nullptr) return;
  fresh->invokePCMReaderCallback =
      FindScriptingMethod(kEngineAssembly, "OrvexEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
  fresh->invokePCMSetPositionCallback =
      FindScriptingMethod(kEngineAssembly, "OrvexEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
  fresh->invokeOnAudioConfigurationChanged =
      FindScriptingMethod(kEngineAssembly, "OrvexEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged");
  fresh->webCamDevice = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "WebCamDevice");
  ClearAudioScriptingClasses();
  gClasses = fresh;
}

}  // namespace

// The reference is valid only until the next refill or clear, which deletes the record behind it;
// fetch it again for each use.
AudioScriptingClasses& GetAudioScriptingClasses() {
  if (gClasses == nullptr) {
    FillAudioScriptingClasses();
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&FillAudioScriptingClasses, &ClearAudioScriptingClasses);
    }
  }
  // Stands in when no record could be allocated: its members are all null, so callers test the
  // member and not the cache. The next call tries the fill again.
  static AudioScriptingClasses none;
  return gClasses != nullptr ? *gClasses : none;
}

float AudioClip_Get_Custom_PropLength(ScriptingObjectPtr self) { return ScriptingObjectToNative<AudioClip>(self)->GetLength(); }

void AudioListener_Set_Custom_PropVolume(float volume) {
  if (AudioManager* manager = GetAudioManagerPtr()) manager->SetVolume(volume);
}

float AudioSource_Get_Custom_PropVolume(ScriptingObjectPtr self) { return SelfSource(self).GetVolume(); }
void AudioSource_Set_Custom_PropVolume(ScriptingObjectPtr self, float volume) { SelfSource(self).SetVolume(volume); }
float AudioSource_Get_Custom_PropPitch(ScriptingObjectPtr self) { return SelfSource(self).GetPitch(); }

void AudioSource_Set_Custom_PropPitch(ScriptingObjectPtr self, float pitch) {
  // True for both signs of infinity. The receiver is resolved only after both tests.
  if (std::isinf(pitch)) {
    ORVEX_LOG_WARNING_OBJECT("Attempt to set pitch to infinite value from script ignored!", ContextOf(self));
    return;
  }
  if (std::isnan(pitch)) {
    ORVEX_LOG_WARNING_OBJECT("Attempt to set pitch to NaN value from script ignored!", ContextOf(self));
    return;
  }
  SelfSource(self).SetPitch(pitch);
}

ScriptingObjectPtr AudioSource_Get_Custom_PropClip(ScriptingObjectPtr self) {
  return GetScriptingWrapperForObject(SelfSource(self).GetClip());
}

void AudioSource_Set_Custom_PropClip(ScriptingObjectPtr self, ScriptingObjectPtr clip) {
  // Resolved before the clip, so a dead receiver raises even when the clip is null.
  AudioSource& source = SelfSource(self);
  source.SetClip(ScriptingObjectToNativeOrNull<AudioClip>(clip));
}

void AudioSource_CUSTOM_Play(ScriptingObjectPtr self, uint64_t delay) {
  if (delay != 0)
    ORVEX_LOG_WARNING_OBJECT("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                             ContextOf(self));
  AudioSource& source = SelfSource(self);
  // Samples become negative seconds: 22050 gives -0.5, half a second from now. A delay of 0 gives
  // -0.0, which compares equal to 0 and so still means at once.
  source.Play(static_cast<double>(delay) * (-1.0 / 44100.0));
}

void AudioSource_CUSTOM_PlayDelayed(ScriptingObjectPtr self, float delay) {
  // The sign is flipped for Play: 1.5 becomes -1.5. A negative delay must not be flipped too, as
  // the positive result would be read as an absolute DSP time.
  SelfSource(self).Play(delay < 0.0f ? 0.0 : -static_cast<double>(delay));
}

// Passing true ends the one-shots along with the main clip.
void AudioSource_CUSTOM_Stop(ScriptingObjectPtr self) { SelfSource(self).Stop(true); }
bool AudioSource_Get_Custom_PropIsPlaying(ScriptingObjectPtr self) { return SelfSource(self).IsPlaying(); }

void AudioSource_CUSTOM_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale) {
  AudioClip* native = ScriptingObjectToNativeOrNull<AudioClip>(clip);
  if (native == nullptr) return;
  SelfSource(self).PlayOneShot(*native, volumeScale);
}

void AudioSource_Set_Custom_PropLoop(ScriptingObjectPtr self, bool loop) { SelfSource(self).SetLoop(loop); }
void AudioSource_Set_Custom_PropPlayOnAwake(ScriptingObjectPtr self, bool playOnAwake) {
  SelfSource(self).SetPlayOnAwake(playOnAwake);
}
void AudioSource_Set_Custom_PropSpatialBlend(ScriptingObjectPtr self, float blend) {
  SelfSource(self).SetSpatialBlend(blend);
}

namespace {

const InternalCallEntry kAudioCalls[] = {
#include "Runtime/Audio/AudioSourceBindings.inc"
};
// A namespace-scope object, so the table is handed over during static initialization, with no call
// from elsewhere.
const InternalCallRegistrationUnit gAudioCalls(kAudioCalls);

}  // namespace
