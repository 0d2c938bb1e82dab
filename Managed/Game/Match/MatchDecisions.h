#pragma once
// What the player decisions share: the players by index, teams and attack directions, the per-side
// tables, the ball's position, the distance table's cell and the engine's draws in the order the steps
// make them.
#include <cmath>
#include <cstdint>
#include <limits>

#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace game_match {

using Controller = Game_Match_MatchController_o;
using Player = Game_Match_PlayerCharacter_o;
using Record = Game_Match_PlayerControlsEntry_o;

constexpr int32_t kPlayerCount = 22;
constexpr int32_t kComputerSlot = 4;
constexpr int32_t kTableCells = 450;
// The holder's action requests, as the match globals name them.
constexpr int32_t kPassRequest = 1;
constexpr int32_t kShotRequest = 2;

// Float to int as the managed code's conversion does it: towards zero, saturating at the int range, NaN
// giving 0 (a plain cast of such a value is undefined and may land anywhere).
inline int32_t TruncateSaturating(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline int32_t* IntsOf(TravikArray* array) { return static_cast<int32_t*>(TravikArrayElements(Checked(array))); }
inline float* FloatsOf(TravikArray* array) { return static_cast<float*>(TravikArrayElements(Checked(array))); }

// Entry i of a per-side or per-slot table, checked against its length.
template <class T>
T& EntryOf(TravikArray* array, int32_t i) {
  Checked(array);
  if (i < 0 || static_cast<uint32_t>(i) >= array->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<T*>(TravikArrayElements(array))[i];
}

inline Player* MatchPlayer(Controller* self, int32_t i) { return Checked(EntryOf<Player*>(Checked(self)->players, i)); }
inline int32_t TeamOf(Controller* self, int32_t i) { return MatchPlayer(self, i)->team; }
inline int32_t RoleOf(Player* p) { return Game_Match_PlayerCharacter_get_Role(p, nullptr); }
inline bool CanAct(Player* p) { return Game_Match_PlayerCharacter_CanAct(p, nullptr); }
// Team 2 attacks towards x = 45 x side sign, team 1 the other way.
inline int32_t AttackSign(Controller* self, int32_t team) { return team == 2 ? self->sideSign : -self->sideSign; }
inline int32_t BaseIndex(int32_t team) { return team == 2 ? 11 : 0; }
inline int32_t OtherTeam(int32_t team) { return team == 2 ? 1 : 2; }

inline Game_Match_Ball_o* BallOf(Controller* self) { return Checked(Checked(self)->ball); }
// The ball's position, read once where a step needs more than one of its coordinates.
inline V3 BallPoint(Controller* self) { return PositionOf(TransformOf(BallOf(self))); }
inline float BallX(Controller* self) { return Game_Match_Ball_GetPositionX(BallOf(self), nullptr); }
inline float BallY(Controller* self) { return Game_Match_Ball_GetPositionY(BallOf(self), nullptr); }
inline float BallZ(Controller* self) { return Game_Match_Ball_GetPositionZ(BallOf(self), nullptr); }

inline Game_Shell_GameData_o* DataOf(Controller* self) { return Checked(Checked(self)->gameData); }
inline bool TouchMode(Controller* self) { return DataOf(self)->MatchToggleA; }
inline int32_t Difficulty(Controller* self) { return DataOf(self)->MatchLevel; }
inline Game_Match_PlayerControls_o* ControlsOf(Controller* self) { return Checked(Checked(self)->controls); }
inline V2 Stick(Controller* self) { return Game_Match_PlayerControls_GetDirection(ControlsOf(self), nullptr); }
inline bool IsHumanSlot(Controller* self, int32_t index, bool select) {
  return Game_Match_MatchController_IsHumanControlled(self, index, select, nullptr);
}
// The tutorial and five-a-side kinds play no shot sound and give no penalties.
inline bool QuietKinds(Controller* self) { return self->isTutorial || self->isFiveASide; }
inline bool ChallengeKind(Controller* self) { return self->isSkillChallenge; }

inline float DeltaTime() { return OrvexEngine_Time_get_deltaTime(nullptr, nullptr); }
// Random.Range(0, 1), Random.Range(-1, 1) and Random.value: one draw of the engine's generator each.
inline float Draw01() { return OrvexEngine_Random_Range(nullptr, 0.0f, 1.0f, nullptr); }
inline float DrawSigned() { return OrvexEngine_Random_Range(nullptr, -1.0f, 1.0f, nullptr); }
inline float DrawRange(float lo, float hi) { return OrvexEngine_Random_Range(nullptr, lo, hi, nullptr); }
inline float DrawValue() { return OrvexEngine_Random_get_value(nullptr, nullptr); }

// The distance table's planar distance: each axis truncated to 0.1 and saturated at cell 449.
inline float TableDistance(Controller* self, float x1, float z1, float x2, float z2) {
  TravikArray* table = Checked(Checked(self)->distanceTable);
  if (table->length < static_cast<uint32_t>(kTableCells * kTableCells)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  int32_t i = TruncateSaturating(std::fabs(x1 - x2) * 10.0f);
  int32_t j = TruncateSaturating(std::fabs(z1 - z2) * 10.0f);
  if (i > kTableCells - 1) i = kTableCells - 1;
  if (j > kTableCells - 1) j = kTableCells - 1;
  if (i == kTableCells - 1) j = kTableCells - 1;
  return FloatsOf(table)[i * kTableCells + j];
}
inline float PlayerDistance(Controller* self, int32_t a, int32_t b) {
  const V3 pa = MatchPlayer(self, a)->position, pb = MatchPlayer(self, b)->position;
  return TableDistance(self, pa.x, pa.z, pb.x, pb.z);
}
inline float BallDistance(Controller* self, int32_t i, V3 b) {
  const V3 p = MatchPlayer(self, i)->position;
  return TableDistance(self, p.x, p.z, b.x, b.z);
}
inline float BallDistance(Controller* self, int32_t i) { return BallDistance(self, i, BallPoint(self)); }

inline void SetTarget(Player* p, float x, float z) { p->target = V3{x, 0.0f, z}; }
inline void PlayBody(Controller* self) { Game_Match_Ball_PlayKickSound(nullptr, BallOf(self)->bodyClip, 1.0f, nullptr); }

}  // namespace game_match

namespace game_match {

// Every kick the decisions make, as it is made: the form (below), the kicker, the aim point and the
// power (0 for a cross). Null unless a trace is wanted (the match's determinism runs keep one).
enum KickForm : int32_t { kPlainKick = 0, kChipKick, kDriveKick, kLoftKick, kCrossKick };
using KickObserver = void (*)(int32_t form, int32_t kicker, float x, float z, float power);
inline KickObserver gKickObserver = nullptr;
inline void TraceKick(int32_t form, int32_t kicker, float x, float z, float power) {
  if (gKickObserver != nullptr) gKickObserver(form, kicker, x, z, power);
}

// The moments of a match a probe may watch as they happen: the clock step's start (value 0), a whistle
// (value: its kind, 0 to 2) and the end of a frame of play (after the match-phase step; value 0). Null
// unless a test keeps a log of the match's course.
enum MatchMoment : int32_t { kClockStepStarts = 0, kWhistleBlown, kFrameOfPlayEnds };
using MatchObserver = void (*)(Controller* controller, int32_t moment, int32_t value);
inline MatchObserver gMatchObserver = nullptr;
inline void TraceMoment(Controller* controller, int32_t moment, int32_t value) {
  if (gMatchObserver != nullptr) gMatchObserver(controller, moment, value);
}

inline void KickBall(Controller* self, int32_t kicker, bool chip, bool sound, float x, float z, float power) {
  TraceKick(chip ? kChipKick : kPlainKick, kicker, x, z, power);
  Game_Match_Ball_Kick(BallOf(self), chip, sound, x, z, power, nullptr);
}
inline void DriveBall(Controller* self, int32_t kicker, bool low, bool high, float x, float z, float power) {
  TraceKick(kDriveKick, kicker, x, z, power);
  Game_Match_Ball_DriveKick(BallOf(self), low, high, x, z, power, nullptr);
}
inline void LoftBall(Controller* self, int32_t kicker, float x, float z, float power) {
  TraceKick(kLoftKick, kicker, x, z, power);
  Game_Match_Ball_LoftKick(BallOf(self), x, z, power, nullptr);
}
inline void CrossBall(Controller* self, int32_t kicker, float x, float z) {
  TraceKick(kCrossKick, kicker, x, z, 0.0f);
  Game_Match_Ball_CrossKick(BallOf(self), x, z, nullptr);
}

inline Record* CurrentRecord(Controller* self) { return Checked(Game_Match_PlayerControls_Current(ControlsOf(self), nullptr)); }
inline void ClearButtons(Controller* self) { Game_Match_PlayerControls_ClearButtons(ControlsOf(self), 0, false, nullptr); }
inline float Charge(Controller* self) { return Game_Match_PlayerControls_GetCharge(ControlsOf(self), nullptr); }
inline bool IsZeroStick(V2 v) { return v.x == 0.0f && v.y == 0.0f; }

// A rig part's position: the forearms stand for the hands.
inline V3 PartPosition(OrvexEngine_Rigidbody_o* part) { return PositionOf(TransformOf(Checked(part))); }
// The point between the player's hands, z pulled 2% towards the centre line, and its height.
inline void HoldInHands(Controller* self, Player* p) {
  Game_Shell_CharacterRig_o* rig = Checked(p->model);
  const V3 a = PartPosition(rig->leftForearm), b = PartPosition(rig->rightForearm);
  Game_Match_Ball_o* ball = BallOf(self);
  ball->holdPosition = V3{(a.x + b.x) * 0.5f, BallY(self), (a.z + b.z) * 0.5f * 0.98f};
  ball->holdHeight = (a.y + b.y) * 0.5f;
}

// The opposing keeper of a team's shot.
inline int32_t OpposingKeeper(int32_t team) { return team == 1 ? 11 : 0; }
inline float KeeperDelay(Controller* self, int32_t team) {
  float delay = Draw01() * (1.2f - EntryOf<float>(self->teamSkillB, team)) * 0.2f + 0.1f;
  if (Draw01() > 0.95f) delay += 0.1f;
  return delay;
}

}  // namespace game_match
