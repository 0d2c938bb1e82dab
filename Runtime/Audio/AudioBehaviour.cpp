/*
 * Gives the audio components' base class its out-of-line destructor and virtual transfer
 * functions.
 */
#include "Runtime/Audio/AudioBehaviour.h"

#include "Runtime/Objects/GameObjects/GameObject.h"

AudioBehaviour::~AudioBehaviour() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AudioBehaviour)
