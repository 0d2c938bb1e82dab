// Audio: the clip's and the settings' callbacks the engine calls by name, the source's default plays and
// the clip played at a point through a temporary object.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Exception.h"

// Each subscribed target in subscription order; a target's exception ends the chain and reaches the engine.
void OrvexEngine_AudioClip_PCMReaderCallback_Invoke(OrvexEngine_AudioClip_PCMReaderCallback_o* self, TravikArray* data,
                                                    const MethodInfo*) {
  // Every target is handed the same array, so samples written by one target are what the next one
  // finds and may overwrite.
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    // An entry without a method pointer is passed over, so it neither gets called through null nor
    // keeps the later entries from running.
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, data);
  });
}
void OrvexEngine_AudioClip_PCMSetPositionCallback_Invoke(OrvexEngine_AudioClip_PCMSetPositionCallback_o* self,
                                                         int32_t position, const MethodInfo*) {
  // The same walk as for the reader, but the position goes by value: no target can change what the
  // next one receives.
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, position);
  });
}
void OrvexEngine_AudioSettings_AudioConfigurationChangeHandler_Invoke(
    OrvexEngine_AudioSettings_AudioConfigurationChangeHandler_o* self, bool deviceWasChanged, const MethodInfo*) {
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, deviceWasChanged);
  });
}

void OrvexEngine_AudioClip_InvokePCMReaderCallback_Internal(OrvexEngine_AudioClip_o* self, TravikArray* data,
                                                            const MethodInfo*) {
  // A clip without a reader is an ordinary case: the call returns and the array keeps the contents
  // it came with.
  if (self->m_PCMReaderCallback != nullptr)
    OrvexEngine_AudioClip_PCMReaderCallback_Invoke(self->m_PCMReaderCallback, data, nullptr);
}
void OrvexEngine_AudioClip_InvokePCMSetPositionCallback_Internal(OrvexEngine_AudioClip_o* self, int32_t position,
                                                                 const MethodInfo*) {
  // Checked separately from the reader, since a clip may have one callback and not the other.
  if (self->m_PCMSetPositionCallback != nullptr)
    OrvexEngine_AudioClip_PCMSetPositionCallback_Invoke(self->m_PCMSetPositionCallback, position, nullptr);
}

void OrvexEngine_AudioSettings_InvokeOnAudioConfigurationChanged(TravikObject*, bool deviceWasChanged, const MethodInfo*) {
  // Must come before the class below is used, as the usage names of a method are read after its
  // resolve call.
  OrvexEngine_AudioSettings_InvokeOnAudioConfigurationChanged_ResolveUsages();
  // The handler lives in the class's static fields, so one chain serves the whole program and not
  // a single audio source.
  auto* statics = static_cast<OrvexEngine_AudioSettings_StaticFields*>(
      OrvexEngine_AudioSettings_InvokeOnAudioConfigurationChanged_use_settingsClass->staticFields);
  // With no subscriber the field is null, and there is no delegate to walk.
  if (statics->OnAudioConfigurationChanged != nullptr)
    OrvexEngine_AudioSettings_AudioConfigurationChangeHandler_Invoke(statics->OnAudioConfigurationChanged, deviceWasChanged,
                                                                     nullptr);
}

void OrvexEngine_AudioSource_Play_Now(OrvexEngine_AudioSource_o* self, const MethodInfo*) {
  // Passes 0 as the second argument, the same value the play at a point uses.
  OrvexEngine_AudioSource_Play(self, 0, nullptr);
}
void OrvexEngine_AudioSource_PlayOneShot_FullVolume(OrvexEngine_AudioSource_o* self, OrvexEngine_AudioClip_o* clip,
                                                    const MethodInfo*) {
  // Supplies a volume of 1, leaving the rest to the full version.
  OrvexEngine_AudioSource_PlayOneShot(self, clip, 1.0f, nullptr);
}

// The object lives for the clip's length in scaled time; a stopped or nearly stopped clock still frees it,
// after a hundredth of the length.
void OrvexEngine_AudioSource_PlayClipAtPoint(TravikObject*, OrvexEngine_AudioClip_o* clip, OrvexEngine_Vector3_t position,
                                             float volume, const MethodInfo*) {
  OrvexEngine_AudioSource_PlayClipAtPoint_ResolveUsages();
  TravikClass* sourceClass = OrvexEngine_AudioSource_PlayClipAtPoint_use_sourceClass;
  // Allocation alone doesn't run the constructor; the call that follows does, and it has to come
  // before the transform is asked for.
  auto* object = reinterpret_cast<OrvexEngine_GameObject_o*>(
      travik_object_new(OrvexEngine_AudioSource_PlayClipAtPoint_use_gameObjectClass));
  OrvexEngine_GameObject_ctor(object, OrvexEngine_AudioSource_PlayClipAtPoint_use_objectName, nullptr);
  // Placed before the source is added and started, so the sound doesn't begin at the object's
  // initial position.
  OrvexEngine_Transform_set_position(OrvexEngine_GameObject_get_transform(object, nullptr), position, nullptr);
  // Adding a component takes a reflection type object, so the runtime class is converted first.
  auto* sourceType = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(sourceClass)));
  OrvexEngine_Component_o* added = OrvexEngine_GameObject_AddComponent(object, sourceType, nullptr);
  TravikObject* addedObject = reinterpret_cast<TravikObject*>(added);
  // Follows the rules of a managed cast: null passes, while an object of another class raises an
  // exception that names both classes. The cast after it checks nothing itself and relies on this
  // test.
  if (addedObject != nullptr && !orvex_engine::IsInstanceOf(addedObject, sourceClass))
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(addedObject->klass, sourceClass).c_str());
  auto* source = reinterpret_cast<OrvexEngine_AudioSource_o*>(added);
  // Clip, blend and volume are all set before Play, so the sound starts with its final settings.
  OrvexEngine_AudioSource_set_clip(source, clip, nullptr);
  OrvexEngine_AudioSource_set_spatialBlend(source, 1.0f, nullptr);
  OrvexEngine_AudioSource_set_volume(source, volume, nullptr);
  OrvexEngine_AudioSource_Play(source, 0, nullptr);
  const float length = OrvexEngine_AudioClip_get_length(clip, nullptr);
  const float timeScale = OrvexEngine_Time_get_timeScale(nullptr, nullptr);
  // Keeps the factor from dropping below 0.01. A clip of 2 seconds gets a delay of 1 at time scale
  // 0.5, 4 at scale 2, and 0.02 at scale 0, where the plain product would be 0.
  const float factor = timeScale < 0.01f ? 0.01f : timeScale;
  // The game object is destroyed, not just the source, so the temporary object goes together with
  // its component.
  OrvexEngine_Object_Destroy(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(object), length * factor, nullptr);
}
void OrvexEngine_AudioSource_PlayClipAtPoint_FullVolume(TravikObject*, OrvexEngine_AudioClip_o* clip,
                                                        OrvexEngine_Vector3_t position, const MethodInfo*) {
  // Same temporary object and lifetime, with the volume fixed at 1.
  OrvexEngine_AudioSource_PlayClipAtPoint(nullptr, clip, position, 1.0f, nullptr);
}
