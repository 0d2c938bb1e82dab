// The replay recorder: a ring of the newest frames (each track's pose, a sound, the match time and the
// frame's duration), reordered oldest-first for playback, and a saved copy of the tracked objects' live
// physics state for the pause around a replay.
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using Replay = Game_Match_ReplaySystem_o;
using TrackO = Game_Match_ReplayTrack_o;

// Slots in the ring, valid indices 0 to 599. Clear copies this into capacity, and Track sizes the
// pose arrays from there, so the pose arrays and the per-frame arrays made in Awake have equal
// lengths and share one index.
constexpr int32_t kCapacity = 600;
// This and kSpriteFlag are single bits tested with a mask, so they combine: flags of 20 (4 + 16)
// ask for both.
constexpr int32_t kBodyFlag = 4;
constexpr int32_t kSpriteFlag = 16;

// No bounds check here. Callers stay below a count or array length they already hold; a frame
// index goes through At instead.
template <class T>
T* Elements(TravikArray* array) {
  return static_cast<T*>(TravikArrayElements(Checked(array)));
}

template <class T>
T& At(TravikArray* array, int32_t i) {
  // The negative test has to come before the unsigned cast, which would turn -1 into a huge value
  // and hide what went wrong.
  if (Checked(array) == nullptr || i < 0 || static_cast<uint32_t>(i) >= array->length)
    travik::vm::Exception::RaiseIndexOutOfRangeException();
  return Elements<T>(array)[i];
}

// Appends to a managed array kept with a count, doubling it when full.
template <class T>
void Append(TravikArray** array, int32_t* count, TravikClass* elementClass, T* item) {
  if (*array == nullptr || static_cast<uint32_t>(*count) >= (*array)->length) {
    // Capacity runs 0, 4, 8, 16 and so on. The array is therefore often longer than its count, and
    // loops over tracks or sources must stop at the count, since later entries are unused.
    const int32_t grown = *count < 4 ? 4 : *count * 2;
    TravikArray* bigger = travik_array_new(elementClass, grown);
    for (int32_t i = 0; i < *count; ++i) Elements<T*>(bigger)[i] = Elements<T*>(*array)[i];
    *array = bigger;
  }
  Elements<T*>(*array)[(*count)++] = item;
}

TrackO* TrackAt(Replay* self, int32_t i) { return Elements<TrackO*>(self->tracks)[i]; }

// A new array of the same length whose entry i is the old entry (i + start) mod length.
template <class T>
TravikArray* Rotated(TravikArray* old, TravikClass* elementClass, int32_t start) {
  const int32_t n = static_cast<int32_t>(old->length);
  TravikArray* fresh = travik_array_new(elementClass, n);
  T* to = Elements<T>(fresh);
  const T* from = Elements<T>(old);
  // With length 5 and start 2, the new entries 0 to 4 come from old entries 2, 3, 4, 0, 1. A
  // length of zero skips the loop, so the modulo never divides by zero.
  for (int32_t i = 0; i < n; ++i) to[i] = from[(i + start) % n];
  return fresh;
}

// Without a wrap, writeIndex is the slot after the last finished frame: ten frames leave it at 10
// and the end is 9. After a wrap and PreparePlayback, writeIndex is itself the last frame, 599, so
// nothing is subtracted. An empty recording counts as being at the end.
bool AtEnd(Replay* self) { return self->playIndex >= self->writeIndex - (self->wrapped ? 0 : 1); }

// Returns null both when the track did not ask for a body and when its object has none, so callers
// need one test only. The component is looked up on each call, not kept in the track.
OrvexEngine_Rigidbody_o* BodyOf(TrackO* track, TravikClass* bodyClass) {
  if ((track->flags & kBodyFlag) == 0) return nullptr;
  auto* body = ComponentOf<OrvexEngine_Rigidbody_o>(track->transform, bodyClass);
  return Present(body) ? body : nullptr;
}

}  // namespace

void Game_Match_ReplaySystem_Awake(Replay* self, const MethodInfo*) {
  Game_Match_ReplaySystem_Awake_ResolveUsages();
  Checked(self);
  self->tracks = travik_array_new(Game_Match_ReplaySystem_Awake_use_trackClass, 0);
  self->trackCount = 0;
  self->audioSources = travik_array_new(Game_Match_ReplaySystem_Awake_use_sourceClass, 0);
  self->audioCount = 0;
  self->frameAudio = travik_array_new(Game_Match_ReplaySystem_Awake_use_sourceClass, kCapacity);
  self->frameVolumes = travik_array_new(Game_Match_ReplaySystem_Awake_use_floatClass, kCapacity);
  self->frameTimes = travik_array_new(Game_Match_ReplaySystem_Awake_use_floatClass, kCapacity);
  self->frameDurations = travik_array_new(Game_Match_ReplaySystem_Awake_use_floatClass, kCapacity);
  // Must come after frameAudio is allocated, because Clear writes its slot 0. It also sets
  // capacity, which Track needs, so tracks can be registered only after this has run.
  Game_Match_ReplaySystem_Clear(self, nullptr);
}

// Starts a new recording but keeps the registered tracks and audio sources. Old poses stay in the
// arrays and are overwritten as recording proceeds.
void Game_Match_ReplaySystem_Clear(Replay* self, const MethodInfo*) {
  Checked(self);
  self->writeIndex = 0;
  self->playIndex = 0;
  self->capacity = kCapacity;
  self->wrapped = false;
  // AdvanceWriteIndex empties each slot as it enters it, but slot 0 is not entered that way at the
  // start. Without this, a sound from the previous recording could play with the first frame.
  At<OrvexEngine_AudioSource_o*>(self->frameAudio, 0) = nullptr;
}

void Game_Match_ReplaySystem_Track(Replay* self, OrvexEngine_Transform_o* transform, int32_t flags, const MethodInfo*) {
  Game_Match_ReplaySystem_Track_ResolveUsages();
  Checked(self);
  auto* track = reinterpret_cast<TrackO*>(travik_object_new(Game_Match_ReplaySystem_Track_use_trackClass));
  track->flags = flags;
  track->transform = transform;
  track->positions = travik_array_new(Game_Match_ReplaySystem_Track_use_vector3Class, self->capacity);
  track->rotations = travik_array_new(Game_Match_ReplaySystem_Track_use_quaternionClass, self->capacity);
  if ((flags & kSpriteFlag) != 0) {
    auto* sprite = ComponentOf<OrvexEngine_SpriteRenderer_o>(transform, Game_Match_ReplaySystem_Track_use_spriteClass);
    // sprite and rendererStates are set together. Recording, reordering and playback test only
    // rendererStates before they touch the sprite, so one must not be set without the other.
    if (Present(sprite)) {
      track->sprite = sprite;
      track->rendererStates = travik_array_new(Game_Match_ReplaySystem_Track_use_boolClass, self->capacity);
    }
  }
  Append(&self->tracks, &self->trackCount, Game_Match_ReplaySystem_Track_use_trackClass, track);
}

// Writes into the current slot without moving on, so a second call before AdvanceWriteIndex
// overwrites the same frame. RecordSound uses that slot too; the index should advance only once
// the frame's pose and sounds are in.
void Game_Match_ReplaySystem_RecordFrame(Replay* self, float matchTime, float frameDuration, const MethodInfo*) {
  Checked(self);
  const int32_t w = self->writeIndex;
  for (int32_t i = 0; i < self->trackCount; ++i) {
    TrackO* track = TrackAt(self, i);
    At<V3>(track->positions, w) = PositionOf(track->transform);
    At<Quat>(track->rotations, w) = OrvexEngine_Transform_get_rotation(track->transform, nullptr);
    if (track->rendererStates != nullptr)
      At<bool>(track->rendererStates, w) =
          OrvexEngine_Renderer_get_enabled(reinterpret_cast<OrvexEngine_Renderer_o*>(track->sprite), nullptr);
  }
  At<float>(self->frameTimes, w) = matchTime;
  At<float>(self->frameDurations, w) = frameDuration;
}

void Game_Match_ReplaySystem_AdvanceWriteIndex(Replay* self, const MethodInfo*) {
  Checked(self);
  // From slot 599 the index becomes 600, returns to 0 and sets wrapped; from then on each new
  // frame replaces the oldest one.
  if (++self->writeIndex >= self->capacity) {
    self->writeIndex = 0;
    self->wrapped = true;
  }
  // RecordFrame leaves the sound slot alone, so it is emptied here. Otherwise, after a wrap, a
  // silent frame would keep the sound recorded 600 frames earlier. The volume can stay, as it is
  // read only when a source is present.
  At<OrvexEngine_AudioSource_o*>(self->frameAudio, self->writeIndex) = nullptr;
}

void Game_Match_ReplaySystem_RecordSound(Replay* self, OrvexEngine_AudioClip_o* clip, float volume, const MethodInfo*) {
  Game_Match_ReplaySystem_RecordSound_ResolveUsages();
  Checked(self);
  if (!Present(clip) || volume == 0.0f) return;
  OrvexEngine_AudioSource_o* source = nullptr;
  // One source serves each clip and is reused whenever that clip is recorded again. Volume is
  // therefore stored per frame and applied at playback, not kept on the shared source.
  for (int32_t i = 0; i < self->audioCount && source == nullptr; ++i) {
    OrvexEngine_AudioSource_o* candidate = Elements<OrvexEngine_AudioSource_o*>(self->audioSources)[i];
    if (OrvexEngine_AudioSource_get_clip(candidate, nullptr) == clip) source = candidate;
  }
  if (source == nullptr) {
    OrvexEngine_GameObject_o* own = OrvexEngine_Component_get_gameObject(AsComponent(self), nullptr);
    source = reinterpret_cast<OrvexEngine_AudioSource_o*>(OrvexEngine_GameObject_AddComponent(
        own, orvex_engine::TypeOf(Game_Match_ReplaySystem_RecordSound_use_sourceClass), nullptr));
    OrvexEngine_AudioSource_set_clip(Checked(source), clip, nullptr);
    OrvexEngine_AudioSource_set_playOnAwake(source, false, nullptr);
    OrvexEngine_AudioSource_set_loop(source, false, nullptr);
    Append(&self->audioSources, &self->audioCount, Game_Match_ReplaySystem_RecordSound_use_sourceClass, source);
  }
  // One slot holds one sound: a later one in the same frame replaces it.
  At<OrvexEngine_AudioSource_o*>(self->frameAudio, self->writeIndex) = source;
  At<float>(self->frameVolumes, self->writeIndex) = volume;
}

// Run after AdvanceWriteIndex, when slot writeIndex holds the oldest frame and the slot before it
// the newest. With writeIndex 200, old slot 200 moves to 0, old 599 to 399, old 0 to 400 and old
// 199 to 599. Every array turns by the same amount, which keeps pose, sound and times of a frame
// together.
void Game_Match_ReplaySystem_PreparePlayback(Replay* self, const MethodInfo*) {
  Game_Match_ReplaySystem_PreparePlayback_ResolveUsages();
  Checked(self);
  // Before the first wrap the frames already lie oldest-first from slot 0.
  if (!self->wrapped) return;
  const int32_t w = self->writeIndex;
  for (int32_t i = 0; i < self->trackCount; ++i) {
    TrackO* track = TrackAt(self, i);
    track->positions = Rotated<V3>(track->positions, Game_Match_ReplaySystem_PreparePlayback_use_vector3Class, w);
    track->rotations = Rotated<Quat>(track->rotations, Game_Match_ReplaySystem_PreparePlayback_use_quaternionClass, w);
    if (track->rendererStates != nullptr)
      track->rendererStates = Rotated<bool>(track->rendererStates, Game_Match_ReplaySystem_PreparePlayback_use_boolClass, w);
  }
  TravikClass* floats = Game_Match_ReplaySystem_PreparePlayback_use_floatClass;
  self->frameAudio = Rotated<OrvexEngine_AudioSource_o*>(self->frameAudio, Game_Match_ReplaySystem_PreparePlayback_use_sourceClass, w);
  self->frameVolumes = Rotated<float>(self->frameVolumes, floats, w);
  self->frameTimes = Rotated<float>(self->frameTimes, floats, w);
  self->frameDurations = Rotated<float>(self->frameDurations, floats, w);
  // wrapped stays true on purpose of AtEnd, which then takes this index as the last playable
  // frame.
  self->writeIndex = self->capacity - 1;
}

void Game_Match_ReplaySystem_ApplyFrame(Replay* self, const MethodInfo*) {
  Checked(self);
  const int32_t p = self->playIndex;
  for (int32_t i = 0; i < self->trackCount; ++i) {
    TrackO* track = TrackAt(self, i);
    OrvexEngine_Transform_set_position(track->transform, At<V3>(track->positions, p), nullptr);
    OrvexEngine_Transform_set_rotation(track->transform, At<Quat>(track->rotations, p), nullptr);
    if (track->rendererStates != nullptr)
      OrvexEngine_Renderer_set_enabled(reinterpret_cast<OrvexEngine_Renderer_o*>(track->sprite), At<bool>(track->rendererStates, p),
                                       nullptr);
  }
}

void Game_Match_ReplaySystem_PlayFrameAudio(Replay* self, const MethodInfo*) {
  Checked(self);
  OrvexEngine_AudioSource_o* source = At<OrvexEngine_AudioSource_o*>(self->frameAudio, self->playIndex);
  if (source == nullptr) return;
  // Set before every play, because the source may have been muted or last used by a frame with
  // another volume.
  OrvexEngine_AudioSource_set_volume(source, At<float>(self->frameVolumes, self->playIndex), nullptr);
  OrvexEngine_AudioSource_Play_Now(source, nullptr);
}

// Returns whether playback was already at the end before the call. With ten frames, stepping from
// 8 to 9 returns false; the next call stays on 9, applies it again and returns true.
bool Game_Match_ReplaySystem_StepForward(Replay* self, bool withAudio, const MethodInfo*) {
  Checked(self);
  const bool end = AtEnd(self);
  if (!end) ++self->playIndex;
  Game_Match_ReplaySystem_ApplyFrame(self, nullptr);
  if (withAudio) Game_Match_ReplaySystem_PlayFrameAudio(self, nullptr);
  return end;
}

void Game_Match_ReplaySystem_StepBack(Replay* self, const MethodInfo*) {
  Checked(self);
  if (self->playIndex > 0) --self->playIndex;
  Game_Match_ReplaySystem_ApplyFrame(self, nullptr);
  Game_Match_ReplaySystem_PlayFrameAudio(self, nullptr);
}

void Game_Match_ReplaySystem_Rewind(Replay* self, const MethodInfo*) {
  Checked(self)->playIndex = 0;
  Game_Match_ReplaySystem_ApplyFrame(self, nullptr);
  Game_Match_ReplaySystem_PlayFrameAudio(self, nullptr);
}

// Applies the pose only; unlike Rewind and StepBack, it starts no sound.
void Game_Match_ReplaySystem_Seek(Replay* self, int32_t index, const MethodInfo*) {
  Checked(self)->playIndex = index < self->writeIndex ? index : self->writeIndex;
  Game_Match_ReplaySystem_ApplyFrame(self, nullptr);
}

// True means the end is reached and duration is 0; false means duration holds the current frame's
// length.
bool Game_Match_ReplaySystem_TryGetNextFrameTime(Replay* self, float* duration, const MethodInfo*) {
  Checked(self);
  *duration = 0.0f;
  if (AtEnd(self)) return true;
  *duration = At<float>(self->frameDurations, self->playIndex);
  return false;
}

// Gives the recorded match time, not the frame's duration.
float Game_Match_ReplaySystem_GetCurrentFrameTime(Replay* self, const MethodInfo*) {
  return At<float>(Checked(self)->frameTimes, self->playIndex);
}

float Game_Match_ReplaySystem_GetFrameTime(Replay* self, int32_t index, const MethodInfo*) {
  return At<float>(Checked(self)->frameTimes, index);
}

int32_t Game_Match_ReplaySystem_get_PlaybackIndex(Replay* self, const MethodInfo*) { return Checked(self)->playIndex; }

int32_t Game_Match_ReplaySystem_GetLastFrameIndex(Replay* self, const MethodInfo*) {
  const int32_t last = Checked(self)->writeIndex - 1;
  // An empty recording gives 0 instead of -1, so callers still get a valid slot.
  return last < 0 ? 0 : last;
}

int32_t Game_Match_ReplaySystem_GetNewestFrameIndex(Replay* self, const MethodInfo*) {
  const int32_t newest = Checked(self)->wrapped ? self->capacity : self->writeIndex - 1;
  return newest < 0 ? 0 : newest;
}

void Game_Match_ReplaySystem_StopAllAudio(Replay* self, const MethodInfo*) {
  for (int32_t i = 0; i < Checked(self)->audioCount; ++i)
    OrvexEngine_AudioSource_Stop(Elements<OrvexEngine_AudioSource_o*>(self->audioSources)[i], nullptr);
}

// The sources keep playing silently. The mute lasts for each source until PlayFrameAudio sets its
// volume again.
void Game_Match_ReplaySystem_MuteAllAudio(Replay* self, const MethodInfo*) {
  for (int32_t i = 0; i < Checked(self)->audioCount; ++i)
    OrvexEngine_AudioSource_set_volume(Elements<OrvexEngine_AudioSource_o*>(self->audioSources)[i], 0.0f, nullptr);
}

// Call before the first frame is applied, since playback moves these same transforms and a later
// save would capture replay poses. Each track has room for one saved state, so a second save
// replaces the first.
void Game_Match_ReplaySystem_SavePhysicsState(Replay* self, const MethodInfo*) {
  Game_Match_ReplaySystem_SavePhysicsState_ResolveUsages();
  for (int32_t i = 0; i < Checked(self)->trackCount; ++i) {
    TrackO* track = TrackAt(self, i);
    track->savedPosition = PositionOf(track->transform);
    track->savedRotation = OrvexEngine_Transform_get_rotation(track->transform, nullptr);
    if (OrvexEngine_Rigidbody_o* body = BodyOf(track, Game_Match_ReplaySystem_SavePhysicsState_use_bodyClass)) {
      track->savedAngularVelocity = OrvexEngine_Rigidbody_get_angularVelocity(body, nullptr);
      track->savedVelocity = OrvexEngine_Rigidbody_get_velocity(body, nullptr);
    }
  }
}

void Game_Match_ReplaySystem_RestorePhysicsState(Replay* self, const MethodInfo*) {
  Game_Match_ReplaySystem_RestorePhysicsState_ResolveUsages();
  for (int32_t i = 0; i < Checked(self)->trackCount; ++i) {
    TrackO* track = TrackAt(self, i);
    OrvexEngine_Transform_set_position(track->transform, track->savedPosition, nullptr);
    OrvexEngine_Transform_set_rotation(track->transform, track->savedRotation, nullptr);
    // Velocities are written back under the same test that guarded saving them; tracks without a
    // body get only their position and rotation.
    if (OrvexEngine_Rigidbody_o* body = BodyOf(track, Game_Match_ReplaySystem_RestorePhysicsState_use_bodyClass)) {
      OrvexEngine_Rigidbody_set_angularVelocity(body, track->savedAngularVelocity, nullptr);
      OrvexEngine_Rigidbody_set_velocity(body, track->savedVelocity, nullptr);
    }
  }
}
