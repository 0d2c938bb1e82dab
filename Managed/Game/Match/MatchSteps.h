#pragma once
// What the match controller's bodies share: typed views of its arrays, the engine's random draws and
// frame time, the stored tables of the match (lengths, minute marks, the formation, the bench line and the
// kick-off control candidates) and the small tests the steps repeat.
#include <cstdint>

#include "Game.h"
#include "MatchDecisions.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace game_match {

constexpr int32_t kSideSize = 11;
constexpr float kGoalLine = 45.375f;
constexpr float kGoalBack = 47.3f;
constexpr float kGoalHalfWidth = 3.75f;
constexpr float kGoalHeight = 3.0f;
constexpr float kTouchLine = 25.25f;
constexpr float kUnitsPerMinute = 3600.0f;

// The match lengths in minutes, by the game data's length choice.
constexpr float kMatchLengths[5] = {3.0f, 5.0f, 8.0f, 10.0f, 90.0f};
// The player each control slot starts with: slots 0-3 the local players, 4 the computer's record.
constexpr int32_t kInitialControlled[5] = {9, 20, 8, 19, 9};
// The minute each period ends (by period; the first half's end is the constant 45) and begins.
constexpr float kEndMarks[5] = {0.0f, 45.0f, 90.0f, 105.0f, 120.0f};
constexpr float kStartMarks[5] = {0.0f, 45.0f, 90.0f, 105.0f, 120.0f};
// A 4-3-3 for the side attacking +x, seen from side 1 with side sign -1 (the keeper's x is replaced).
constexpr float kFormation[11][2] = {{-44.0f, 0.0f},    {-30.0f, -15.0f}, {-32.0f, -5.0f}, {-32.0f, 5.0f},
                                     {-30.0f, 15.0f},   {-18.0f, -10.0f}, {-20.0f, 0.0f},  {-18.0f, 10.0f},
                                     {-6.0f, -12.0f},   {-4.0f, 0.0f},    {-6.0f, 12.0f}};
constexpr int32_t kRoles[11] = {1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4};
// Small offsets that keep the bench line tidy.
constexpr int32_t kBenchOffsets[25] = {0, 1, 0, 2, 1, 0, 1, 2, 0, 1, 0, 2, 1, 0, 1, 2, 0, 1, 0, 2, 1, 0, 1, 2, 0};
// The two candidate lists the kick-off gives the local slots, in order.
constexpr int32_t kKickOffCandidatesA[4] = {9, 20, 8, 19};
constexpr int32_t kKickOffCandidatesB[4] = {6, 17, 5, 16};

template <class T>
T* Elements(TravikArray* array) {
  return static_cast<T*>(TravikArrayElements(Checked(array)));
}

template <class T>
T& At(TravikArray* array, int32_t index) {
  if (static_cast<uint32_t>(index) >= Checked(array)->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return Elements<T>(array)[index];
}

inline Player* PlayerAt(Controller* self, int32_t index) { return Checked(At<Player*>(Checked(self)->players, index)); }
inline int32_t& Score(Controller* self, int32_t side) { return At<int32_t>(self->score, side); }
inline int32_t SideOf(int32_t index) { return index < kSideSize ? 1 : 2; }

inline float Range(float minimum, float maximum) { return OrvexEngine_Random_Range(nullptr, minimum, maximum, nullptr); }
inline int32_t RangeInt(int32_t minimum, int32_t maximum) { return OrvexEngine_Random_Range_Int(nullptr, minimum, maximum, nullptr); }
inline float TimeScale() { return OrvexEngine_Time_get_timeScale(nullptr, nullptr); }

inline V3 BallPosition(Controller* self) { return PositionOf(TransformOf(Checked(Checked(self)->ball))); }
inline Game_Match_MatchGlobals_StaticFields* GlobalsOf(TravikClass* globalsClass) {
  return static_cast<Game_Match_MatchGlobals_StaticFields*>(globalsClass->staticFields);
}

// The planar gap from a player to his target.
inline float GapToTarget(Player* player) {
  const float dx = player->position.x - player->target.x, dz = player->position.z - player->target.z;
  return std::sqrt(dx * dx + dz * dz);
}

inline bool RestartPending(Controller* self) {
  return self->kickOffTeam != 0 || self->goalKickTeam != 0 || self->cornerKind != 0 || self->throwInKind != 0 || self->penaltyTeam != 0;
}

inline void PlayClip(OrvexEngine_AudioClip_o* clip) { Game_Match_Ball_PlayKickSound(nullptr, clip, 1.0f, nullptr); }

// Text operations of the class library the scripts use, over the UTF-16 units.
inline bool TextContains(TravikString* text, TravikString* part) {
  Checked(text);
  Checked(part);
  const char16_t* a = TravikStringChars(text);
  const char16_t* b = TravikStringChars(part);
  for (int32_t i = 0; i + part->length <= text->length; ++i) {
    int32_t k = 0;
    while (k < part->length && a[i + k] == b[k]) ++k;
    if (k == part->length) return true;
  }
  return false;
}
inline TravikString* TextFrom(TravikString* text, int32_t start) {
  return travik::vm::String::NewUtf16(TravikStringChars(Checked(text)) + start, text->length - start);
}
// Every occurrence of the one-unit text `from` replaced by the one-unit text `to`.
inline TravikString* TextReplaceUnit(TravikString* text, TravikString* from, TravikString* to) {
  TravikString* out = travik::vm::String::NewUtf16(TravikStringChars(Checked(text)), text->length);
  const char16_t f = TravikStringChars(Checked(from))[0], t = TravikStringChars(Checked(to))[0];
  char16_t* units = TravikStringChars(out);
  for (int32_t i = 0; i < out->length; ++i)
    if (units[i] == f) units[i] = t;
  return out;
}

}  // namespace game_match
