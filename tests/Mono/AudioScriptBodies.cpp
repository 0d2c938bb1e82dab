// Method bodies of the audio members the bridge tests' engine assembly declares: the audio code looks them up
// by name and calls none but the configuration notice, so every program on this metadata set links them.
#include <cstdint>

#include "BridgeEngine.h"
#include "TravikApi.h"
#include "TravikCodegen.h"

void OrvexEngine_AudioClip_InvokePCMReaderCallback_Internal(OrvexEngine_AudioClip_o*, TravikArray*, const MethodInfo*) {}
void OrvexEngine_AudioClip_InvokePCMSetPositionCallback_Internal(OrvexEngine_AudioClip_o*, int32_t, const MethodInfo*) {}
void OrvexEngine_AudioSettings_InvokeOnAudioConfigurationChanged(TravikObject*, bool, const MethodInfo*) {}
