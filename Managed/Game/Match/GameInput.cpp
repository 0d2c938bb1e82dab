// The input facade: the kit's players fetched once behind one readiness gate, queries by action name for
// one player or (buttons) all of them, the kit's joystick news turned into three events of its own, and
// the engine's mouse and touches passed through.
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using Facade = Game_Match_GameInput_o;
using KitPlayer = Game_Match_InputKitPlayer_o;

// These three numbers go to the kit's SetMapsEnabled as plain integers, so they must stay equal to
// kJoystickKind, kKeyboardKind and kMouseKind in InputKit.cpp. A changed value on one side alone
// would switch the wrong maps without an error.
constexpr int32_t kFacadeJoystickKind = 0;
constexpr int32_t kFacadeKeyboardKind = 1;
constexpr int32_t kFacadeMouseKind = 2;

// Reads a slot of the facade's own array, which holds the same player objects as the kit. An index
// below zero or past the end raises an index error, so callers that want a quiet answer test the
// range first, as GetAxis and HasController do.
KitPlayer* PlayerAt(Facade* self, int32_t index) {
  TravikArray* players = Checked(self->players);
  if (index < 0 || static_cast<uint32_t>(index) >= players->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<KitPlayer**>(TravikArrayElements(players))[index];
}

// A button query for one player, or with -1 for every player (all of them asked, no early exit).
template <class Query>
bool AskButton(Facade* self, TravikString* action, int32_t index, Query query) {
  // A facade that is disabled or not ready answers false before the index is looked at, so a bad
  // index raises only once the players exist.
  if (!Game_Match_GameInput_EnsurePlayers(Checked(self), nullptr)) return false;
  if (index != -1) return query(Checked(PlayerAt(self, index)), action, nullptr);
  bool any = false;
  // The query stands to the left of the || so that it still runs when an earlier player has
  // already made the result true.
  for (int32_t i = 0; i < self->playerCount; ++i) any = query(Checked(PlayerAt(self, i)), action, nullptr) || any;
  return any;
}

// An event without subscribers is a null delegate, so raising it does nothing.
void Raise(Game_Match_InputEvent_o* event) {
  if (event != nullptr) Game_Match_InputEvent_Invoke(event, nullptr);
}

Game_Match_GameInput_StaticFields* FacadeStatics(TravikClass* inputClass) {
  return static_cast<Game_Match_GameInput_StaticFields*>(inputClass->staticFields);
}

void Log(TravikString* text) { OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(text), nullptr); }

}  // namespace

// Walks the delegate's invocation list and calls the entries in turn; an entry without a method
// pointer is skipped.
void Game_Match_InputEvent_Invoke(Game_Match_InputEvent_o* self, const MethodInfo*) {
  classlib::ForEachInvocation(self, [](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}

Game_Match_GameInput_o* Game_Match_GameInput_FindCurrent(TravikObject*, const MethodInfo*) {
  Game_Match_GameInput_FindCurrent_ResolveUsages();
  return reinterpret_cast<Facade*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Match_GameInput_FindCurrent_use_instance));
}

// Awake makes the first attempt and Start a second one, for the case where the gate was still shut
// at Awake. The queries try again as well, so neither has to succeed, and after a success the
// further calls end at the initialised test.
void Game_Match_GameInput_Awake(Facade* self, const MethodInfo*) { Game_Match_GameInput_EnsurePlayers(self, nullptr); }
void Game_Match_GameInput_Start(Facade* self, const MethodInfo*) { Game_Match_GameInput_EnsurePlayers(self, nullptr); }
void Game_Match_GameInput_OnDestroy(Facade* self, const MethodInfo*) { Game_Match_GameInput_Shutdown(self, nullptr); }

// The gate in front of the kit. The first call that passes counts the players, makes the array,
// subscribes the facade, fills the slots and raises Ready; later calls return true early. IsReady
// is asked even when the facade is initialised, and through it the kit takes its sample for the
// frame, which can call OnControllerConnected or OnControllerDisconnected before this method goes
// on.
bool Game_Match_GameInput_EnsurePlayers(Facade* self, const MethodInfo*) {
  Game_Match_GameInput_EnsurePlayers_ResolveUsages();
  Checked(self);
  if (self->disabled || !Game_Match_InputKit_IsReady(nullptr, nullptr)) return false;
  if (self->initialised) return true;
  self->playerCount = Game_Match_InputKit_GetPlayerCount(nullptr, nullptr);
  self->players = travik_array_new(Game_Match_GameInput_EnsurePlayers_use_playerClass, self->playerCount);
  // A later start after a shut-down subscribes again, as the facade always has.
  Game_Match_InputKit_Subscribe(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  // Set before Ready is raised: a Ready handler may query the facade, which comes back through
  // this method and would otherwise build the array and subscribe a second time.
  self->initialised = true;
  Game_Match_GameInput_RefreshPlayers(self, nullptr);
  // Raised last, so handlers find the players fetched and their mouse and keyboard maps already
  // switched.
  Raise(FacadeStatics(Game_Match_GameInput_EnsurePlayers_use_inputClass)->Ready);
  return true;
}

// Empties the slots but keeps the array and playerCount. Because disabled is left alone, the next
// query that passes the gate initialises the facade anew.
void Game_Match_GameInput_Shutdown(Facade* self, const MethodInfo*) {
  Game_Match_GameInput_Shutdown_ResolveUsages();
  Checked(self);
  // The array is null when the facade never got through the gate; the loop is bounded by both the
  // count and the array's real length.
  if (self->players != nullptr)
    for (int32_t i = 0; i < self->playerCount && static_cast<uint32_t>(i) < self->players->length; ++i)
      static_cast<KitPlayer**>(TravikArrayElements(self->players))[i] = nullptr;
  self->initialised = false;
  Log(Game_Match_GameInput_Shutdown_use_line);
}

// The count comes from the kit and not from playerCount. Asking on each pass is cheap, since the
// kit does its work once per frame and otherwise returns the length of its array.
void Game_Match_GameInput_RefreshPlayers(Facade* self, const MethodInfo*) {
  for (int32_t i = 0; i < Game_Match_InputKit_GetPlayerCount(nullptr, nullptr); ++i) Game_Match_GameInput_RefreshPlayer(self, i, nullptr);
}

// A build without mouse or keyboard play switches those maps off; the joystick maps stay as the kit set
// them.
void Game_Match_GameInput_RefreshPlayer(Facade* self, int32_t index, const MethodInfo*) {
  // A reference to the slot itself, so the assignment below fills the array. The index is not
  // tested here: players must exist and the index must lie within it.
  KitPlayer*& entry = static_cast<KitPlayer**>(TravikArrayElements(Checked(Checked(self)->players)))[index];
  // The player is fetched once and kept, while the map switches below are applied on each refresh.
  // A slot that stays null is tried again at the next refresh.
  if (entry == nullptr) entry = Game_Match_InputKit_GetPlayer(nullptr, index, nullptr);
  if (entry == nullptr) return;
  // Maps are only switched off here. If the configuration later allows the mouse again, a refresh
  // does not bring the maps back.
  if (!Game_Match_GameInput_IsMouseInputEnabled(nullptr, nullptr)) Game_Match_InputKitPlayer_SetMapsEnabled(entry, false, kFacadeMouseKind, nullptr);
  if (!Game_Match_GameInput_IsKeyboardInputEnabled(nullptr, nullptr))
    Game_Match_InputKitPlayer_SetMapsEnabled(entry, false, kFacadeKeyboardKind, nullptr);
}

// Called by the kit through its listener list, from inside the kit's refresh for the frame. The
// players are refreshed before the event goes out, so subscribers see the slots filled and the
// maps set.
void Game_Match_GameInput_OnControllerConnected(Facade* self, const MethodInfo*) {
  Game_Match_GameInput_OnControllerConnected_ResolveUsages();
  Log(Game_Match_GameInput_OnControllerConnected_use_line);
  Game_Match_GameInput_RefreshPlayers(self, nullptr);
  Raise(FacadeStatics(Game_Match_GameInput_OnControllerConnected_use_inputClass)->ControllerConnected);
}

void Game_Match_GameInput_OnControllerDisconnected(Facade* self, const MethodInfo*) {
  Game_Match_GameInput_OnControllerDisconnected_ResolveUsages();
  Log(Game_Match_GameInput_OnControllerDisconnected_use_line);
  Game_Match_GameInput_RefreshPlayers(self, nullptr);
  Raise(FacadeStatics(Game_Match_GameInput_OnControllerDisconnected_use_inputClass)->ControllerDisconnected);
}

// Asks about joysticks as a whole, not about a given player; HasController answers for one player.
bool Game_Match_GameInput_IsControllerConnected(Facade* self, const MethodInfo*) {
  return Game_Match_GameInput_EnsurePlayers(self, nullptr) && Game_Match_InputKit_GetJoystickCount(nullptr, nullptr) > 0;
}

int32_t Game_Match_GameInput_GetJoystickCount(Facade* self, const MethodInfo*) {
  return Game_Match_GameInput_IsControllerConnected(self, nullptr) ? Game_Match_InputKit_GetJoystickCount(nullptr, nullptr) : 0;
}

// With two joysticks, index 1 gives true and index 2 gives false. Here -1 does not mean all
// players: it is out of range and gives false.
bool Game_Match_GameInput_HasController(Facade* self, int32_t index, const MethodInfo*) {
  if (!Game_Match_GameInput_EnsurePlayers(self, nullptr) || index < 0 || index >= self->playerCount) return false;
  return Game_Match_InputKitPlayer_GetJoystickCount(Checked(PlayerAt(self, index)), nullptr) > 0;
}

TravikString* Game_Match_GameInput_GetFirstControllerName(Facade* self, const MethodInfo*) {
  Game_Match_GameInput_GetFirstControllerName_ResolveUsages();
  if (!Game_Match_GameInput_IsControllerConnected(self, nullptr)) return nullptr;
  TravikArray* names = Game_Match_InputKit_GetJoystickNames(nullptr, nullptr);
  // The names are read from the engine now, while the count tested above was taken at the kit's
  // last sample, so the list may be empty although the count was not.
  if (names == nullptr || names->length == 0) return nullptr;
  TravikString* first = static_cast<TravikString**>(TravikArrayElements(names))[0];
  Log(System_String_Concat(nullptr, Game_Match_GameInput_GetFirstControllerName_use_line, first, nullptr));
  return first;
}

// Does not try the gate: it gives the count stored by the last successful EnsurePlayers, and that
// count outlives Shutdown.
int32_t Game_Match_GameInput_get_PlayerCount(Facade* self, const MethodInfo*) { return Checked(self)->playerCount; }

// An index out of range gives 0 here, whereas the button queries raise for one. There is no form
// for all players, so -1 gives 0 too.
float Game_Match_GameInput_GetAxis(Facade* self, TravikString* action, int32_t index, const MethodInfo*) {
  if (!Game_Match_GameInput_EnsurePlayers(self, nullptr) || index < 0 || index >= self->playerCount) return 0.0f;
  return Game_Match_InputKitPlayer_GetAxis(Checked(PlayerAt(self, index)), action, nullptr);
}

bool Game_Match_GameInput_GetButton(Facade* self, TravikString* action, int32_t index, const MethodInfo*) {
  return AskButton(self, action, index, &Game_Match_InputKitPlayer_GetButton);
}
bool Game_Match_GameInput_GetButtonDown(Facade* self, TravikString* action, int32_t index, const MethodInfo*) {
  return AskButton(self, action, index, &Game_Match_InputKitPlayer_GetButtonDown);
}
bool Game_Match_GameInput_GetButtonUp(Facade* self, TravikString* action, int32_t index, const MethodInfo*) {
  return AskButton(self, action, index, &Game_Match_InputKitPlayer_GetButtonUp);
}
// The negative side exists only for the two stick axes, left and down. For a button action the kit
// finds no bit, and the three negative queries give false.
bool Game_Match_GameInput_GetNegativeButton(Facade* self, TravikString* action, int32_t index, const MethodInfo*) {
  return AskButton(self, action, index, &Game_Match_InputKitPlayer_GetNegativeButton);
}
bool Game_Match_GameInput_GetNegativeButtonDown(Facade* self, TravikString* action, int32_t index, const MethodInfo*) {
  return AskButton(self, action, index, &Game_Match_InputKitPlayer_GetNegativeButtonDown);
}
bool Game_Match_GameInput_GetNegativeButtonUp(Facade* self, TravikString* action, int32_t index, const MethodInfo*) {
  return AskButton(self, action, index, &Game_Match_InputKitPlayer_GetNegativeButtonUp);
}

// The kit's switch of the player's joystick maps: valueB is the state; valueA asks for the switch at all.
void Game_Match_GameInput_SetJoystickMaps(Facade* self, bool valueA, bool valueB, int32_t index, const MethodInfo*) {
  // The gate is tried even when valueA is false, so a call that switches nothing can still
  // initialise the facade. The index has no form for all players: -1 raises in PlayerAt.
  if (!Game_Match_GameInput_EnsurePlayers(self, nullptr)) return;
  if (valueA) Game_Match_InputKitPlayer_SetMapsEnabled(Checked(PlayerAt(self, index)), valueB, kFacadeJoystickKind, nullptr);
}

// The mouse and touch queries use neither the gate nor the configuration, so they answer while the
// facade is disabled and while IsMouseInputEnabled is false.
bool Game_Match_GameInput_GetMouseButton(TravikObject*, int32_t button, const MethodInfo*) {
  return OrvexEngine_Input_GetMouseButton(nullptr, button, nullptr);
}
bool Game_Match_GameInput_GetMouseButtonDown(TravikObject*, int32_t button, const MethodInfo*) {
  return OrvexEngine_Input_GetMouseButtonDown(nullptr, button, nullptr);
}
bool Game_Match_GameInput_GetMouseButtonUp(TravikObject*, int32_t button, const MethodInfo*) {
  return OrvexEngine_Input_GetMouseButtonUp(nullptr, button, nullptr);
}
V2 Game_Match_GameInput_GetMousePosition(TravikObject*, const MethodInfo*) {
  // The engine gives three components; z is dropped.
  const V3 p = OrvexEngine_Input_get_mousePosition(nullptr, nullptr);
  return V2{p.x, p.y};
}
TravikArray* Game_Match_GameInput_GetTouches(TravikObject*, const MethodInfo*) { return OrvexEngine_Input_get_touches(nullptr, nullptr); }
int32_t Game_Match_GameInput_GetTouchCount(TravikObject*, const MethodInfo*) { return OrvexEngine_Input_get_touchCount(nullptr, nullptr); }
