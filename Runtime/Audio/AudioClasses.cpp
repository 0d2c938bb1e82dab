// The audio classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr ClassImplementation kAudioClasses[] = {
    ImplementedClass<AudioSource>({}, {.initialization = &AudioSource::InitializeClass}),
    ImplementedClass<AudioListener>({}, {.initialization = &AudioListener::InitializeClass}),
    ImplementedClass<AudioBehaviour>(),
    ImplementedClass<AudioManager>(),
    ImplementedClass<SampleClip>(),
    ImplementedClass<AudioClip>(),
};

const ClassRegistrationUnit gAudioClasses(kAudioClasses);

}  // namespace
