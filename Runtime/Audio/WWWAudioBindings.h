#pragma once
// The web request's native the audio module answers, registered by WWWAudioBindings.inc. Main thread.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// A new clip fed by the download (the 3D flag is not passed on); null without an audio module, and null
// with the cached-data error for a cached download.
ScriptingObjectPtr WWW_CUSTOM_GetAudioClipInternal(ScriptingObjectPtr self, bool threeD, bool stream, bool compressed,
                                                   int32_t audioType);
