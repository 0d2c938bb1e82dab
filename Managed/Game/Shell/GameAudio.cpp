// Interface sounds and the background music: the click the menus play, the music source, and the two
// player switches.
#include "Game.h"
#include "GameText.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace {

using ShellAudio = Game_Shell_GameAudio_o;
using ClickStepsObject = Game_Shell_GameAudio_ClickSteps_o;

// Presence is decided by the engine's own object-to-bool conversion, not by comparing the pointer
// with null.
bool AudioObjectAlive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }

// Raises on null and otherwise hands self back, so a caller can check and read a field in one
// expression.
ShellAudio* CheckedAudio(ShellAudio* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self;
}

// A music source the engine does not count as present raises the same null-reference error as a
// null self, so callers pass the result straight to the engine.
OrvexEngine_AudioSource_o* MusicSourceOf(ShellAudio* self) {
  if (!AudioObjectAlive(CheckedAudio(self)->MusicSource)) travik::vm::Exception::RaiseNullReferenceException();
  return self->MusicSource;
}

// The save dictionary the switches live in; a missing one is a null-reference error.
Game_Shell_PlistDictionary_o* SaveDictionary(const MethodInfo* saveInstance) {
  // The singleton getter is shared between types, and saveInstance selects the save manager.
  // Callers run their own ResolveUsages before reading that value.
  auto* save = reinterpret_cast<Game_Shell_SaveManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, saveInstance));
  if (save == nullptr || save->Data == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return save->Data;
}

// ClickStepsObject of the deferred click: 0 started (yields once), 1 waited, 2 finished.
constexpr int32_t kStarted = 0;
constexpr int32_t kWaited = 1;
constexpr int32_t kFinished = 2;

}  // namespace

void Game_Shell_GameAudio_ctor(ShellAudio* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

bool Game_Shell_GameAudio_get_SoundMuted(ShellAudio* self, const MethodInfo*) { return CheckedAudio(self)->soundMuted; }
bool Game_Shell_GameAudio_get_MusicMuted(ShellAudio* self, const MethodInfo*) { return CheckedAudio(self)->musicMuted; }
// The sound switch covers music too: with soundMuted true and musicMuted false the result is still
// false.
bool Game_Shell_GameAudio_get_MusicEnabled(ShellAudio* self, const MethodInfo*) {
  return !CheckedAudio(self)->soundMuted && !self->musicMuted;
}

// The file takes the switches with the next save.
void Game_Shell_GameAudio_SetSoundMuted(ShellAudio* self, bool value, const MethodInfo*) {
  Game_Shell_GameAudio_SetSoundMuted_ResolveUsages();
  // The field and the listener volume change before the save dictionary is looked up, so a missing
  // save raises with the new setting already in force but not stored.
  CheckedAudio(self)->soundMuted = value;
  // The switch works on the listener, so it silences music that is already playing without
  // stopping its source.
  OrvexEngine_AudioListener_set_volume(nullptr, value ? 0.0f : 1.0f, nullptr);
  Game_Shell_PlistStore_SetBool(nullptr, SaveDictionary(Game_Shell_GameAudio_SetSoundMuted_use_saveInstance),
                                Game_Shell_GameAudio_SetSoundMuted_use_soundKey, value, nullptr);
}

// Only records the choice. The music source is neither stopped nor started here, so a caller that
// wants an audible change must also call StopMusic or PlayMusic.
void Game_Shell_GameAudio_SetMusicMuted(ShellAudio* self, bool value, const MethodInfo*) {
  Game_Shell_GameAudio_SetMusicMuted_ResolveUsages();
  CheckedAudio(self)->musicMuted = value;
  Game_Shell_PlistStore_SetBool(nullptr, SaveDictionary(Game_Shell_GameAudio_SetMusicMuted_use_saveInstance),
                                Game_Shell_GameAudio_SetMusicMuted_use_musicKey, value, nullptr);
}

void Game_Shell_GameAudio_LoadSettings(ShellAudio* self, const MethodInfo*) {
  Game_Shell_GameAudio_LoadSettings_ResolveUsages();
  // The two setters' usages are resolved here as well, because their key strings are read below
  // before either setter runs.
  Game_Shell_GameAudio_SetSoundMuted_ResolveUsages();
  Game_Shell_GameAudio_SetMusicMuted_ResolveUsages();
  CheckedAudio(self);
  // Goes through the setter rather than assigning the field, so the stored value also reaches the
  // listener volume. A key that was never stored reads as false, meaning unmuted, and is then
  // written back.
  Game_Shell_GameAudio_SetSoundMuted(
      self,
      Game_Shell_PlistStore_GetBool(nullptr, SaveDictionary(Game_Shell_GameAudio_LoadSettings_use_saveInstance),
                                    Game_Shell_GameAudio_SetSoundMuted_use_soundKey, false, nullptr),
      nullptr);
  Game_Shell_GameAudio_SetMusicMuted(
      self,
      Game_Shell_PlistStore_GetBool(nullptr, SaveDictionary(Game_Shell_GameAudio_LoadSettings_use_saveInstance),
                                    Game_Shell_GameAudio_SetMusicMuted_use_musicKey, false, nullptr),
      nullptr);
}

void Game_Shell_GameAudio_Start(ShellAudio* self, const MethodInfo*) { Game_Shell_GameAudio_LoadSettings(self, nullptr); }

void Game_Shell_GameAudio_PlayMusic(ShellAudio* self, const MethodInfo*) {
  // A muted call returns before the source is looked up, so it does not raise when the source is
  // missing. The request is not remembered for a later unmute.
  if (CheckedAudio(self)->soundMuted || self->musicMuted) return;
  OrvexEngine_AudioSource_Play_Now(MusicSourceOf(self), nullptr);
}

// Has no mute check, so music can still be stopped after a switch has been turned on.
void Game_Shell_GameAudio_StopMusic(ShellAudio* self, const MethodInfo*) { OrvexEngine_AudioSource_Stop(MusicSourceOf(self), nullptr); }

// Reports the source's state, not what can be heard: it can be true while the listener volume is
// 0.
bool Game_Shell_GameAudio_get_IsMusicPlaying(ShellAudio* self, const MethodInfo*) {
  return OrvexEngine_AudioSource_get_isPlaying(MusicSourceOf(self), nullptr);
}

// The time scale is 1 for the call, so a clip played at a point while paused lives its whole length; the
// caller's scale comes back however the call ends.
void Game_Shell_GameAudio_PlayClip(ShellAudio* self, OrvexEngine_AudioClip_o* clip, bool useOneShotSource, const MethodInfo*) {
  CheckedAudio(self);
  const float scale = OrvexEngine_Time_get_timeScale(nullptr, nullptr);
  OrvexEngine_Time_set_timeScale(nullptr, 1.0f, nullptr);
  try {
    // If the one-shot source is asked for but not present, the clip falls through to being played
    // at a point.
    if (useOneShotSource && AudioObjectAlive(self->OneShotSource)) {
      OrvexEngine_AudioSource_PlayOneShot(self->OneShotSource, clip, 1.0f, nullptr);
    } else {
      OrvexEngine_Vector3_t at{0.0f, 0.0f, 0.0f};
      // Without a registered anchor the clip plays at the world origin.
      if (AudioObjectAlive(self->ListenerAnchor))
        at = OrvexEngine_Transform_get_position(OrvexEngine_Component_get_transform(self->ListenerAnchor, nullptr), nullptr);
      OrvexEngine_AudioSource_PlayClipAtPoint(nullptr, clip, at, 1.0f, nullptr);
    }
  } catch (...) {
    // C++ has no finally, so the scale is restored here and again after the block; a change to one
    // must be made to both.
    OrvexEngine_Time_set_timeScale(nullptr, scale, nullptr);
    throw;
  }
  OrvexEngine_Time_set_timeScale(nullptr, scale, nullptr);
}

// An immediate click plays at a point, a deferred one through the one-shot source. Neither looks
// at the switches; a muted click still runs and is silenced by the listener volume.
void Game_Shell_GameAudio_PlayClick(ShellAudio* self, bool now, const MethodInfo*) {
  if (now) {
    Game_Shell_GameAudio_PlayClip(self, CheckedAudio(self)->ClickClip, false, nullptr);
    return;
  }
  OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self),
                                                   Game_Shell_GameAudio_ClickNextFrame(self, nullptr), nullptr);
}

TravikObject* Game_Shell_GameAudio_ClickNextFrame(ShellAudio* self, const MethodInfo*) {
  Game_Shell_GameAudio_ClickNextFrame_ResolveUsages();
  auto* steps = reinterpret_cast<ClickStepsObject*>(travik_object_new(Game_Shell_GameAudio_ClickNextFrame_use_stepsClass));
  Game_Shell_GameAudio_ClickSteps_ctor(steps, nullptr);
  // The steps object carries its owner because MoveNext receives nothing else. No sound is played
  // until the coroutine is advanced.
  steps->owner = self;
  return reinterpret_cast<TravikObject*>(steps);
}

void Game_Shell_GameAudio_ClickSteps_ctor(ClickStepsObject* self, const MethodInfo*) {
  self->state = kStarted;
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// The first call moves state 0 to 1 and returns true, the second moves 1 to 2, plays the click and
// returns false, and later calls just return false.
bool Game_Shell_GameAudio_ClickSteps_MoveNext(ClickStepsObject* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (self->state == kStarted) {
    self->state = kWaited;
    return true;
  }
  if (self->state == kWaited) {
    // Marked finished before playing, so a failure in PlayClip cannot lead to a second attempt.
    self->state = kFinished;
    ShellAudio* owner = CheckedAudio(self->owner);
    // The clip is read after the wait, so one assigned in the meantime is the one played.
    Game_Shell_GameAudio_PlayClip(owner, owner->ClickClip, true, nullptr);
  }
  return false;
}

TravikObject* Game_Shell_GameAudio_ClickSteps_get_Current(ClickStepsObject*, const MethodInfo*) { return nullptr; }

void Game_Shell_GameAudio_ClickSteps_Reset(ClickStepsObject*, const MethodInfo*) {
  Game_Shell_GameAudio_ClickSteps_Reset_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", "");
  reinterpret_cast<System_Exception_o*>(error)->message = Game_Shell_GameAudio_ClickSteps_Reset_use_unsupported;
  travik::vm::Exception::Raise(error);
}

// Disposing during the wait cancels the click, since MoveNext does nothing in the finished state.
void Game_Shell_GameAudio_ClickSteps_Dispose(ClickStepsObject* self, const MethodInfo*) {
  if (self != nullptr) self->state = kFinished;
}

void Game_Shell_ListenerAnchorRegistration_Start(Game_Shell_ListenerAnchorRegistration_o* self, const MethodInfo*) {
  Game_Shell_ListenerAnchorRegistration_Start_ResolveUsages();
  auto* audio = reinterpret_cast<ShellAudio*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_ListenerAnchorRegistration_Start_use_audio));
  // With no audio object the registration is dropped without a retry.
  if (audio == nullptr) return;
  // The last component to start replaces any earlier anchor.
  audio->ListenerAnchor = reinterpret_cast<OrvexEngine_Component_o*>(self);
}
