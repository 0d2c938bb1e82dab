#pragma once
// The natives behind the managed audio classes, registered by AudioSourceBindings.inc, and the managed
// methods and classes the audio code looks up. A null or destroyed receiver raises the managed
// null-reference exception before anything happens, but where a native says otherwise. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

float AudioClip_Get_Custom_PropLength(ScriptingObjectPtr self);
void AudioListener_Set_Custom_PropVolume(float volume);
float AudioSource_Get_Custom_PropVolume(ScriptingObjectPtr self);
void AudioSource_Set_Custom_PropVolume(ScriptingObjectPtr self, float volume);
float AudioSource_Get_Custom_PropPitch(ScriptingObjectPtr self);
// Infinite and NaN values are refused with a warning, also for a dead receiver (context 0).
void AudioSource_Set_Custom_PropPitch(ScriptingObjectPtr self, float pitch);
ScriptingObjectPtr AudioSource_Get_Custom_PropClip(ScriptingObjectPtr self);
// A null or destroyed clip sets no clip.
void AudioSource_Set_Custom_PropClip(ScriptingObjectPtr self, ScriptingObjectPtr clip);
// delay counts samples at 44100 Hz; a non-zero one warns that the argument is deprecated.
void AudioSource_CUSTOM_Play(ScriptingObjectPtr self, uint64_t delay);
// Seconds from now; negative plays at once.
void AudioSource_CUSTOM_PlayDelayed(ScriptingObjectPtr self, float delay);
void AudioSource_CUSTOM_Stop(ScriptingObjectPtr self);
bool AudioSource_Get_Custom_PropIsPlaying(ScriptingObjectPtr self);
// A null or destroyed clip does nothing, whatever the receiver.
void AudioSource_CUSTOM_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale);
void AudioSource_Set_Custom_PropLoop(ScriptingObjectPtr self, bool loop);
void AudioSource_Set_Custom_PropPlayOnAwake(ScriptingObjectPtr self, bool playOnAwake);
void AudioSource_Set_Custom_PropSpatialBlend(ScriptingObjectPtr self, float blend);

// The managed members the audio code calls, found in the engine assembly on first use and again
// whenever the managed classes are reloaded.
struct AudioScriptingClasses {
  ScriptingMethodPtr invokePCMReaderCallback = nullptr;
  ScriptingMethodPtr invokePCMSetPositionCallback = nullptr;
  ScriptingMethodPtr invokeOnAudioConfigurationChanged = nullptr;
  ScriptingClassPtr webCamDevice = nullptr;
};
AudioScriptingClasses& GetAudioScriptingClasses();
