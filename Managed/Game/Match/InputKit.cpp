// The input kit: four players, player i on the engine's joystick i + 1 while it is there, their actions
// by name (two stick axes from the input manager's per-joystick axes, buttons from the joystick button
// keys), their maps switched per controller kind, and the listeners told when joysticks come and go.
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using KitPlayer = Game_Match_InputKitPlayer_o;
using KitStatics = Game_Match_InputKit_StaticFields;

// The size of the players array, and through GetPlayerCount also the size of the facade's array.
constexpr int32_t kPlayers = 4;
// The engine's key codes of joystick N's button B: 350 + (N - 1) x 20 + B.
constexpr int32_t kFirstJoystickKey = 350;
// Also the number of button bits in a sample: buttons take bits 0 to 19, so the side bits must
// start at 20 or later.
constexpr int32_t kKeysPerJoystick = 20;
// The controller's A and B buttons as the engine numbers them.
constexpr int32_t kButtonA = 14;
constexpr int32_t kButtonB = 13;
// Bits past the buttons: the sides of the two axes.
constexpr int32_t kRightBit = 20, kLeftBit = 21, kUpBit = 22, kDownBit = 23;
// The comparison is strict, so a stick at exactly 0.5 holds neither side.
constexpr float kSideThreshold = 0.5f;
constexpr int32_t kJoystickKind = 0, kKeyboardKind = 1, kMouseKind = 2;

// The action names in the order of the kit's table.
enum Action : int32_t { kHorizontal = 0, kVertical, kFirstButton, kSecondButton, kJoin, kLeave, kActionCount, kUnknown = -1 };
// Must keep the order of Action: the text of entry i is stored in actionNames[i], and ActionOf
// turns the matching index straight back into an Action.
const char* const kActionConstants[kActionCount] = {"Horizontal", "Vertical", "FirstButton", "SecondButton", "Join", "Leave"};

// Null until the first Refresh. JoystickOf reads it directly, so code that leads there must have
// gone through Kit or Refresh before.
KitStatics* gKit = nullptr;

KitStatics* Kit() {
  Game_Match_InputKit_Refresh(nullptr, nullptr);
  return gKit;
}

// Compares the given text with the six action texts in order and takes the first match. An
// unmatched name becomes kUnknown, which later yields no bit and so false, or 0 as an axis.
Action ActionOf(TravikString* name) {
  TravikArray* names = Kit()->actionNames;
  auto** texts = static_cast<TravikString**>(TravikArrayElements(names));
  for (int32_t i = 0; i < kActionCount; ++i)
    if (SameText(texts[i], name)) return static_cast<Action>(i);
  return kUnknown;
}

// Join shares a button with FirstButton and Leave shares one with SecondButton, so one press
// answers to both names.
int32_t ButtonOf(Action action) {
  switch (action) {
    case kFirstButton:
    case kJoin: return kButtonA;
    case kSecondButton:
    case kLeave: return kButtonB;
    default: return -1;
  }
}

// The joystick number the player reads, 0 for none (no joystick, or his joystick maps off).
int32_t JoystickOf(KitPlayer* player) {
  // With two joysticks, the players with id 0 and 1 read joysticks 1 and 2, while id 2 and 3 get
  // 0.
  return player->joystickMaps && player->id < gKit->joystickCount ? player->id + 1 : 0;
}

// Reads the engine directly rather than the frame's sample, so joystick maps switched off show as
// 0 at once.
float AxisValue(KitPlayer* player, Action action) {
  if (JoystickOf(player) == 0) return 0.0f;
  if (action == kHorizontal) return OrvexEngine_Input_GetAxisRaw(nullptr, player->axisX, nullptr);
  // The engine's second axis grows downward; the kit's vertical is up.
  if (action == kVertical) return -OrvexEngine_Input_GetAxisRaw(nullptr, player->axisY, nullptr);
  return 0.0f;
}

// Packs the player's buttons and stick sides into one integer, so that a press or a release is
// found by comparing two samples. A player without a joystick samples as 0, which releases
// whatever he held.
int32_t Sample(KitPlayer* player) {
  const int32_t joystick = JoystickOf(player);
  if (joystick == 0) return 0;
  int32_t bits = 0;
  // For joystick 2 this is 350 + 20 = 370, so its button 14 is key 384 and lands in bit 14.
  const int32_t first = kFirstJoystickKey + (joystick - 1) * kKeysPerJoystick;
  for (int32_t b = 0; b < kKeysPerJoystick; ++b)
    if (OrvexEngine_Input_GetKeyInt(nullptr, first + b, nullptr)) bits |= 1 << b;
  // The vertical value is already turned round by AxisValue: an engine reading of -0.9 becomes 0.9
  // and sets the up bit.
  const float x = AxisValue(player, kHorizontal), y = AxisValue(player, kVertical);
  if (x > kSideThreshold) bits |= 1 << kRightBit;
  if (x < -kSideThreshold) bits |= 1 << kLeftBit;
  if (y > kSideThreshold) bits |= 1 << kUpBit;
  if (y < -kSideThreshold) bits |= 1 << kDownBit;
  return bits;
}

// The bit of an action's positive (or negative) side; -1 for none.
int32_t BitOf(Action action, bool negative) {
  if (action == kHorizontal) return negative ? kLeftBit : kRightBit;
  if (action == kVertical) return negative ? kDownBit : kUpBit;
  return negative ? -1 : ButtonOf(action);
}

// The test for a negative bit comes first because shifting by -1 is undefined; it also makes
// actions without a bit read as not held.
bool Held(int32_t bits, int32_t bit) { return bit >= 0 && (bits & (1 << bit)) != 0; }

KitPlayer* Refreshed(KitPlayer* player) {
  Kit();
  return Checked(player);
}

// The common path of the six button queries; which is 0 for held, 1 for just pressed and 2 for
// just released. If button 14 is missing from heldBefore and set in heldNow, FirstButton is held
// and pressed but not released. The samples change once per frame, so repeated queries in a frame
// agree.
bool Side(KitPlayer* self, TravikString* action, bool negative, int which) {
  Refreshed(self);
  const int32_t bit = BitOf(ActionOf(action), negative);
  const bool now = Held(self->heldNow, bit), before = Held(self->heldBefore, bit);
  return which == 0 ? now : which == 1 ? now && !before : before && !now;
}

int32_t JoystickCount() {
  TravikArray* names = OrvexEngine_Input_GetJoystickNames(nullptr, nullptr);
  return names != nullptr ? static_cast<int32_t>(names->length) : 0;
}

// The method is looked up on the listener's own class, so the implementation belonging to that
// object is the one called. Count and array are read again on each pass, so a listener that
// subscribes during the call is reached too.
void Tell(KitStatics* kit, const MethodInfo* method) {
  for (int32_t i = 0; i < kit->listenerCount; ++i) {
    TravikObject* listener = static_cast<TravikObject**>(TravikArrayElements(kit->listeners))[i];
    travik::CallMethodBody(travik_object_get_virtual_method(listener, method), listener);
  }
}

}  // namespace

// There is no separate update step: the first kit call in a frame that comes through here takes
// the samples, and the rest of that frame's calls return early. In a frame without such a call
// nothing is sampled, so presses and releases are measured against the last sampled frame.
void Game_Match_InputKit_Refresh(TravikObject*, const MethodInfo*) {
  Game_Match_InputKit_Refresh_ResolveUsages();
  KitStatics* kit = static_cast<KitStatics*>(Game_Match_InputKit_Refresh_use_kitClass->staticFields);
  // Set before anything is sampled, because Sample reaches gKit through JoystickOf.
  gKit = kit;
  if (kit->players == nullptr) {
    // The first look: the players, their axes' names, the listeners' list and the joysticks already there.
    TravikClass* actions = Game_Match_InputKit_Refresh_use_actionsClass;
    kit->actionNames = travik_array_new(Game_Match_InputKit_Refresh_use_stringClass, kActionCount);
    for (int32_t i = 0; i < kActionCount; ++i)
      static_cast<TravikString**>(TravikArrayElements(kit->actionNames))[i] = ConstantText(actions, kActionConstants[i]);
    kit->players = travik_array_new(Game_Match_InputKit_Refresh_use_playerClass, kPlayers);
    TravikString* prefix = ConstantText(actions, "AxisPrefix");
    for (int32_t i = 0; i < kPlayers; ++i) {
      auto* player = reinterpret_cast<KitPlayer*>(travik_object_new(Game_Match_InputKit_Refresh_use_playerClass));
      player->id = i;
      // For id 0 the number is 1, so the axis names are the prefix, then 1, then the text for the
      // X or Y axis. They must match the axes defined in the input manager.
      int32_t number = i + 1;
      TravikString* numbered = System_String_Concat(nullptr, prefix, System_Int32_ToString(&number, nullptr), nullptr);
      player->axisX = System_String_Concat(nullptr, numbered, ConstantText(actions, "AxisX"), nullptr);
      player->axisY = System_String_Concat(nullptr, numbered, ConstantText(actions, "AxisY"), nullptr);
      player->joystickMaps = player->keyboardMaps = player->mouseMaps = true;
      static_cast<KitPlayer**>(TravikArrayElements(kit->players))[i] = player;
    }
    kit->listeners = travik_array_new(Game_Match_InputKit_Refresh_use_listenerClass, 4);
    // Counted before the comparison further down, so joysticks present at the first look are not
    // announced as new.
    kit->joystickCount = JoystickCount();
    // One frame behind on purpose: the test below then sees a new frame and samples at once,
    // instead of leaving the first frame without input.
    kit->frame = OrvexEngine_Time_get_frameCount(nullptr, nullptr) - 1;
  }
  const int32_t frame = OrvexEngine_Time_get_frameCount(nullptr, nullptr);
  if (frame == kit->frame) return;
  // Stored before the listeners are told, as they call back into the kit. A nested call that
  // passed the test above would copy heldNow into heldBefore again and wipe out the frame's
  // presses.
  kit->frame = frame;
  const int32_t before = kit->joystickCount;
  kit->joystickCount = JoystickCount();
  auto** players = static_cast<KitPlayer**>(TravikArrayElements(kit->players));
  for (int32_t i = 0; i < kPlayers; ++i) {
    // The old sample must be saved before it is overwritten, and the joystick count must be
    // updated before Sample reads it.
    players[i]->heldBefore = players[i]->heldNow;
    players[i]->heldNow = Sample(players[i]);
  }
  // One message per joystick of difference: from 1 to 3 the connected method is called twice, and
  // the second loop does not run. Both come after the sampling, so listeners already see the new
  // state.
  for (int32_t n = before; n < kit->joystickCount; ++n) Tell(kit, Game_Match_InputKit_Refresh_use_connected);
  for (int32_t n = kit->joystickCount; n < before; ++n) Tell(kit, Game_Match_InputKit_Refresh_use_disconnected);
}

// The call itself builds the players through Kit, so asking is enough to make the kit ready.
bool Game_Match_InputKit_IsReady(TravikObject*, const MethodInfo*) { return Kit()->players != nullptr; }

int32_t Game_Match_InputKit_GetPlayerCount(TravikObject*, const MethodInfo*) {
  return static_cast<int32_t>(Kit()->players->length);
}

// Hands out the kit's own player object, so maps switched through the returned pointer affect the
// kit's sampling.
Game_Match_InputKitPlayer_o* Game_Match_InputKit_GetPlayer(TravikObject*, int32_t index, const MethodInfo*) {
  TravikArray* players = Kit()->players;
  if (index < 0 || static_cast<uint32_t>(index) >= players->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<KitPlayer**>(TravikArrayElements(players))[index];
}

// The count from the frame's sample, while the names below are read from the engine at the moment
// of the call.
int32_t Game_Match_InputKit_GetJoystickCount(TravikObject*, const MethodInfo*) { return Kit()->joystickCount; }

TravikArray* Game_Match_InputKit_GetJoystickNames(TravikObject*, const MethodInfo*) {
  Kit();
  return OrvexEngine_Input_GetJoystickNames(nullptr, nullptr);
}

void Game_Match_InputKit_Subscribe(TravikObject*, TravikObject* listener, const MethodInfo*) {
  KitStatics* kit = Kit();
  if (listener == nullptr) return;
  // When the array is full, one of twice the size replaces it: the fifth listener finds 4 of 4
  // slots taken, the four entries are copied into an array of 8, and it goes into slot 4.
  if (static_cast<uint32_t>(kit->listenerCount) >= kit->listeners->length) {
    TravikArray* bigger = travik_array_new(Game_Match_InputKit_Refresh_use_listenerClass, kit->listenerCount * 2);
    for (int32_t i = 0; i < kit->listenerCount; ++i)
      static_cast<TravikObject**>(TravikArrayElements(bigger))[i] = static_cast<TravikObject**>(TravikArrayElements(kit->listeners))[i];
    kit->listeners = bigger;
  }
  static_cast<TravikObject**>(TravikArrayElements(kit->listeners))[kit->listenerCount++] = listener;
}

// A button action also works as an axis, giving 1 while held and 0 otherwise. Stick values are
// live, while the button comes from the frame's sample.
float Game_Match_InputKitPlayer_GetAxis(KitPlayer* self, TravikString* action, const MethodInfo*) {
  Refreshed(self);
  const Action a = ActionOf(action);
  if (a == kHorizontal || a == kVertical) return AxisValue(self, a);
  return Held(self->heldNow, ButtonOf(a)) ? 1.0f : 0.0f;
}

// For a stick action the plain queries mean right or up beyond the threshold, and the negative
// ones further down mean left or down.
bool Game_Match_InputKitPlayer_GetButton(KitPlayer* self, TravikString* action, const MethodInfo*) {
  return Side(self, action, false, 0);
}
bool Game_Match_InputKitPlayer_GetButtonDown(KitPlayer* self, TravikString* action, const MethodInfo*) {
  return Side(self, action, false, 1);
}
bool Game_Match_InputKitPlayer_GetButtonUp(KitPlayer* self, TravikString* action, const MethodInfo*) {
  return Side(self, action, false, 2);
}
bool Game_Match_InputKitPlayer_GetNegativeButton(KitPlayer* self, TravikString* action, const MethodInfo*) {
  return Side(self, action, true, 0);
}
bool Game_Match_InputKitPlayer_GetNegativeButtonDown(KitPlayer* self, TravikString* action, const MethodInfo*) {
  return Side(self, action, true, 1);
}
bool Game_Match_InputKitPlayer_GetNegativeButtonUp(KitPlayer* self, TravikString* action, const MethodInfo*) {
  return Side(self, action, true, 2);
}

// Either 1 or 0, as a player has at most one joystick. The joystick maps are not considered, so a
// player whose maps are off still counts as having one.
int32_t Game_Match_InputKitPlayer_GetJoystickCount(KitPlayer* self, const MethodInfo*) {
  Refreshed(self);
  return self->id < gKit->joystickCount ? 1 : 0;
}

// Only stores the flag; a kind outside the three changes nothing. With the joystick maps off, axes
// read 0 at once, but held buttons stay in heldNow until the next sample, which then reports them
// as released.
void Game_Match_InputKitPlayer_SetMapsEnabled(KitPlayer* self, bool state, int32_t kind, const MethodInfo*) {
  Checked(self);
  if (kind == kJoystickKind) self->joystickMaps = state;
  if (kind == kKeyboardKind) self->keyboardMaps = state;
  if (kind == kMouseKind) self->mouseMaps = state;
}
