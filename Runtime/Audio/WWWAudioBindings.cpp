/*
 * Answers the scripting call that turns a web request's download into an audio clip, and hands the
 * call table to a registration unit. The audio module is looked up first, so without one the
 * request is neither resolved nor checked.
 */
#include "Runtime/Audio/WWWAudioBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Textures/WWWBindings.h"

ScriptingObjectPtr WWW_CUSTOM_GetAudioClipInternal(ScriptingObjectPtr self, bool, bool stream, bool compressed,
                                                   int32_t audioType) {
  IAudio* audio = GetIAudio();
  if (audio == nullptr) return nullptr;
  WWW* request = ScriptingHandleToNative<WWW>(self, kWWWDisposedMessage);
  // Refused before the audio module sees the request, so no clip is created for it.
  if (request->GetType() == kCachedDownload) {
    ReportLogMessage(kCachedDataMessage, 0, "", 0, kLogModeError, 0, 0, nullptr);
    return nullptr;
  }
  return GetScriptingWrapperForObject(audio->CreateAudioClipFromSource(*request, stream, compressed, audioType));
}

namespace {

// The entries come from the included list; the array stays above the unit that takes it.
const InternalCallEntry kWWWAudioCalls[] = {
#include "Runtime/Audio/WWWAudioBindings.inc"
};
const InternalCallRegistrationUnit gWWWAudioCalls(kWWWAudioCalls);

}  // namespace
