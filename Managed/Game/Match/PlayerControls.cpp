// The per-player control records: button counters (1 on the press frame, rising while held, -1 to -4
// after a release), the stick, the charge and the last release; queries on the current record.
#include <cmath>

#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"

using namespace game_match;

namespace {

using Entry = Game_Match_PlayerControlsEntry_o;
// Records 0 to 3 belong to numbered players. The last one, index 4, gets player number -1 in
// CreateEntries and is driven through the setters.
constexpr int32_t kRecords = 5;

// Button 1 tests Button1 and button 2 tests Button2. Any other value, such as 0, asks about both
// and passes when one of them does. With Button1 = 3 and Button2 = -1, button 0 counts as pressed
// and as released at once.
template <class Test>
bool Either(Entry* e, int32_t button, Test test) {
  Checked(e);
  if (button == 1) return test(e->Button1);
  if (button == 2) return test(e->Button2);
  return test(e->Button1) || test(e->Button2);
}

// The constructor only makes the array and CreateEntries fills it, so records are there to be
// asked from Start on. An index outside the array raises instead of reading past it.
Entry* RecordAt(Game_Match_PlayerControls_o* self, int32_t i) {
  TravikArray* records = Checked(Checked(self)->Records);
  if (i < 0 || static_cast<uint32_t>(i) >= records->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<Entry**>(TravikArrayElements(records))[i];
}

}  // namespace

// True on the press frame and on each frame the button stays down.
bool Game_Match_PlayerControlsEntry_IsPressed(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c > 0; });
}
// False on the press frame itself, where the counter is still 1; true from 2 upwards.
bool Game_Match_PlayerControlsEntry_IsHeld(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c > 1; });
}
bool Game_Match_PlayerControlsEntry_IsPressedThisFrame(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c == 1; });
}
// True for the four updates that a release lasts, while the counter goes from -1 to -4.
bool Game_Match_PlayerControlsEntry_IsReleased(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c < 0; });
}

// Button 0 clears both counters. The release fields are shared by the two buttons, so clearing one
// button also forgets a release of the other. Direction and Charge stay as they are.
void Game_Match_PlayerControlsEntry_ClearButtons(Entry* self, int32_t button, const MethodInfo*) {
  Checked(self);
  if (button == 1 || button == 0) self->Button1 = 0;
  if (button == 2 || button == 0) self->Button2 = 0;
  self->ReleasedButton = 0;
  self->ReleasedCharge = 0.0f;
  self->SinceRelease = 0.0f;
}

// A kit button held across a reset gives no release later: its counter is 0, and a kit release
// needs a counter of 1 or more. PlayerNumber, Controls, StickActive and KitPress are kept.
void Game_Match_PlayerControlsEntry_Reset(Entry* self, const MethodInfo*) {
  Game_Match_PlayerControlsEntry_ClearButtons(self, 0, nullptr);
  self->Direction = V2{0, 0};
  self->Charge = 0.0f;
}

void Game_Match_PlayerControls_ctor(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  Game_Match_PlayerControls_ctor_ResolveUsages();
  // CreateEntries later writes kRecords slots through a raw pointer without a bounds check, so
  // this length and that loop must stay equal.
  Checked(self)->Records = travik_array_new(Game_Match_PlayerControls_ctor_use_entryClass, kRecords);
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

// The queries and setters without a player argument go through here. A CurrentIndex outside the
// array raises in RecordAt.
Entry* Game_Match_PlayerControls_Current(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return RecordAt(self, Checked(self)->CurrentIndex);
}

// Without anyPlayer only the current record is asked and slotValue is ignored. With it, the first
// LocalPlayerCount records are asked, limited to those whose player slot equals slotValue. With
// three players, slots 1, 2, 1 and slotValue 2, only record 1 is asked.
bool Game_Match_PlayerControls_IsPressed(Game_Match_PlayerControls_o* self, int32_t button, bool anyPlayer, int32_t slotValue,
                                         const MethodInfo*) {
  if (!anyPlayer) return Game_Match_PlayerControlsEntry_IsPressed(Game_Match_PlayerControls_Current(self, nullptr), button, nullptr);
  Game_Shell_GameData_o* data = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
  for (int32_t i = 0; i < data->LocalPlayerCount; ++i) {
    // A slotValue of 0 means no filter, and PlayerSlots is then not read at all.
    if (slotValue != 0) {
      TravikArray* slots = Checked(data->PlayerSlots);
      if (static_cast<uint32_t>(i) >= slots->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
      if (static_cast<const int32_t*>(TravikArrayElements(slots))[i] != slotValue) continue;
    }
    if (Game_Match_PlayerControlsEntry_IsPressed(RecordAt(self, i), button, nullptr)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------
// The per-frame reading: ageing, the on-screen controls of record 0, the kit's stick and buttons.

namespace {

// Below this on both axes the kit's stick counts as untouched and leaves Direction to the
// on-screen stick or to SetDirection.
constexpr float kStickRest = 0.01f;
constexpr float kStickDeadZone = 0.2f;
// The knob moves at most this share of the base's radius away from the centre.
constexpr float kKnobReach = 0.9f;
// In canvas units; HandleTouch multiplies it by the canvas scale to compare it with screen pixels.
constexpr float kTouchDeadZone = 10.0f;
// The button column and the stick zone meet without overlapping: on a screen 1000 wide, the stick
// takes x from 0 to 600 and the buttons 600 to 1000.
constexpr float kButtonZoneWidth = 0.4f;
constexpr float kStickZoneSize = 0.6f;
constexpr int32_t kPhaseBegan = 0;
constexpr int32_t kPhaseEnded = 3;
constexpr int32_t kComputerNumber = -1;

OrvexEngine_RectTransform_o* RectOf(OrvexEngine_GameObject_o* object, TravikClass* rectClass) {
  return reinterpret_cast<OrvexEngine_RectTransform_o*>(
      OrvexEngine_GameObject_GetComponent(Checked(object), orvex_engine::TypeOf(rectClass), nullptr));
}

// Rect sizes are in canvas units while touches are in screen pixels; this factor converts from the
// first to the second.
float ScaleOf(Game_Match_PlayerControls_o* controls) { return OrvexEngine_Canvas_get_scaleFactor(Checked(controls->TouchCanvas), nullptr); }

// The radius r comes in screen pixels, but a local position is in canvas units, hence the division
// by s. A base 200 wide at scale 2 has r = 200; full right then puts the knob at 200 * 0.9 / 2 =
// 90, inside the base's half width of 100.
void PlaceKnob(Game_Match_PlayerControls_o* controls, float r, float s, V2 d) {
  OrvexEngine_Transform_set_localPosition(OrvexEngine_GameObject_get_transform(Checked(controls->StickKnob), nullptr),
                                          V3{r * d.x * kKnobReach / s, r * d.y * kKnobReach / s, 0.0f}, nullptr);
}

// Works on each axis alone and does not rescale: (0.15, 0.9) becomes (0, 0.9), and 0.2 itself
// passes unchanged.
float DeadZoned(float v) { return std::fabs(v) < kStickDeadZone ? 0.0f : v; }

// Returns a reference, so callers change the record in place. Here any value but 1 means Button2;
// 0 does not mean both as it does in Either.
int32_t& Counter(Entry* e, int32_t button) { return button == 1 ? e->Button1 : e->Button2; }

}  // namespace

// Moves a release on by one step: -1, -2, -3, -4, then 0. Counters at rest or in a press are left
// alone.
void Game_Match_PlayerControlsEntry_AgeRelease(Entry* self, int32_t button, const MethodInfo*) {
  int32_t& counter = Counter(Checked(self), button);
  if (counter >= 0) return;
  counter = counter < -3 ? 0 : counter - 1;
}

// Ageing must come before the touches and the kit. A counter that they set to 1 or -1 then keeps
// that value until the next update, and the charge and release steps at the end can recognise it.
void Game_Match_PlayerControlsEntry_UpdateInput(Entry* self, const MethodInfo*) {
  Game_Match_PlayerControlsEntry_UpdateInput_ResolveUsages();
  Checked(self);
  Game_Match_PlayerControls_o* controls = self->Controls;
  // CreateEntries gives Controls to record 0 alone, so the on-screen controls and the freeze by an
  // open panel concern that record; the others go on.
  if (controls != nullptr) {
    for (OrvexEngine_GameObject_o* shown : {controls->StickBase, controls->ButtonA, controls->ButtonB})
      OrvexEngine_GameObject_SetActive(Checked(shown), controls->SchemeFlag, nullptr);
    // An open menu panel freezes the record: its counters neither age nor change.
    if (controls->PanelOpen) return;
  }
  Game_Match_PlayerControlsEntry_AgeRelease(self, 1, nullptr);
  Game_Match_PlayerControlsEntry_AgeRelease(self, 2, nullptr);
  const float dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  // A press becomes 2 on the update after it began. Charge is shared, so it gains the frame time
  // once for each button that is down.
  for (int32_t button : {1, 2}) {
    int32_t& counter = Counter(self, button);
    if (counter <= 0) continue;
    ++counter;
    self->Charge += dt;
  }
  // The computer's record stops here. Its counters age and its charge grows, but the new-press
  // reset of Charge and the release fields below are not run for it.
  if (self->PlayerNumber == kComputerNumber) return;
  if (controls != nullptr) {
    TravikArray* touches = Game_Match_GameInput_GetTouches(nullptr, nullptr);
    const auto* each = static_cast<const OrvexEngine_Touch_t*>(TravikArrayElements(Checked(touches)));
    for (uint32_t i = 0; i < touches->length; ++i)
      Game_Match_PlayerControlsEntry_HandleTouch(self, each[i].m_Phase, each[i].m_Position.x, each[i].m_Position.y, nullptr);
  }
  // Without an input object only the kit's part is skipped; touches and the charge and release
  // steps still count.
  Game_Match_GameInput_o* input = Game_Match_GameInput_FindCurrent(nullptr, nullptr);
  if (Present(input)) {
    TravikClass* actions = Game_Match_PlayerControlsEntry_UpdateInput_use_actionsClass;
    TravikString* horizontal = ConstantText(actions, "Horizontal");
    TravikString* vertical = ConstantText(actions, "Vertical");
    const float h = Game_Match_GameInput_GetAxis(input, horizontal, self->PlayerNumber, nullptr);
    const float v = Game_Match_GameInput_GetAxis(input, vertical, self->PlayerNumber, nullptr);
    // StickActive gives the stick one more pass after it returns to rest. That pass writes (0, 0)
    // and clears the flag, and from then on an idle stick no longer overwrites a direction set by
    // touch.
    if (std::fabs(h) > kStickRest || std::fabs(v) > kStickRest || self->StickActive) {
      self->Direction = V2{DeadZoned(Game_Match_GameInput_GetAxis(input, horizontal, self->PlayerNumber, nullptr)),
                           DeadZoned(Game_Match_GameInput_GetAxis(input, vertical, self->PlayerNumber, nullptr))};
      self->StickActive = self->Direction.x != 0.0f || self->Direction.y != 0.0f;
      if (controls != nullptr) {
        const float s = ScaleOf(controls);
        const float r = OrvexEngine_RectTransform_get_rect(RectOf(controls->StickBase, Game_Match_PlayerControlsEntry_UpdateInput_use_rectClass),
                                                           nullptr)
                            .m_Width *
                        0.5f * s;
        PlaceKnob(controls, r, s, self->Direction);
      }
    }
    const char* const buttons[] = {"FirstButton", "SecondButton"};
    for (int32_t button : {1, 2}) {
      TravikString* action = ConstantText(actions, buttons[button - 1]);
      // A down that arrives while the counter is still between -1 and -4 starts nothing, as a kit
      // press needs a counter of 0.
      int32_t& counter = Counter(self, button);
      const bool held = Game_Match_GameInput_GetButton(input, action, self->PlayerNumber, nullptr);
      const bool down = Game_Match_GameInput_GetButtonDown(input, action, self->PlayerNumber, nullptr);
      // Only a kit press ends with the kit's button; a kit press starts only from rest.
      if (!held && counter >= 1 && self->KitPress) {
        counter = -1;
      } else if (down && counter == 0) {
        counter = 1;
        self->KitPress = true;
      }
    }
  }
  // A new press starts the shared charge from zero, even if the other button is still down.
  if (self->Button1 == 1 || self->Button2 == 1) self->Charge = 0.0f;
  self->SinceRelease += dt;
  // The counter is -1 only in the update of the release, so each release is recorded once. If both
  // buttons end together, button 1 is the one reported. Charge is copied and itself stays until
  // the next press or reset.
  if (self->Button1 == -1 || self->Button2 == -1) {
    self->ReleasedButton = self->Button1 == -1 ? 1 : 2;
    self->ReleasedCharge = self->Charge;
    self->SinceRelease = 0.0f;
  }
}

// Position is in screen pixels from the bottom left. The button column is tried first, then the
// stick zone; a touch elsewhere does nothing.
void Game_Match_PlayerControlsEntry_HandleTouch(Entry* self, int32_t phase, float x, float y, const MethodInfo*) {
  Game_Match_PlayerControlsEntry_HandleTouch_ResolveUsages();
  Game_Match_PlayerControls_o* controls = Checked(Checked(self)->Controls);
  TravikClass* rects = Game_Match_PlayerControlsEntry_HandleTouch_use_rectClass;
  const float w = static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr));
  const float h = static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr));
  const float s = ScaleOf(controls);
  OrvexEngine_RectTransform_o* buttonA = RectOf(controls->ButtonA, rects);
  // The upper edge of button A in screen pixels. With the button at y = 150, a height of 200 and
  // scale 1, b is 250: button 1 then takes y from 0 up to 250 and button 2 from 250 up to 500.
  const float b = PositionOf(reinterpret_cast<OrvexEngine_Transform_o*>(buttonA)).y +
                  OrvexEngine_RectTransform_get_rect(buttonA, nullptr).m_Height * 0.5f * s;
  const bool buttonColumn = x >= w - kButtonZoneWidth * w && x < w;
  for (int32_t button : {1, 2}) {
    // The lower bound is included and the upper is not, so y = b belongs to button 2 alone.
    const float bottom = button == 1 ? 0.0f : b, top = button == 1 ? b : 2.0f * b;
    if (!buttonColumn || y < bottom || y >= top) continue;
    if (phase == kPhaseEnded) {
      Counter(self, button) = -1;
    } else if (phase == kPhaseBegan) {
      Counter(self, button) = 1;
      // Marks the press as not the kit's. Otherwise the kit loop later in the same update would
      // find its own button up and end the press at once.
      self->KitPress = false;
    }
    return;
  }
  if (x < 0.0f || x >= kStickZoneSize * w || y < 0.0f || y >= kStickZoneSize * h) return;
  OrvexEngine_RectTransform_o* base = RectOf(controls->StickBase, rects);
  const float r = OrvexEngine_RectTransform_get_rect(base, nullptr).m_Width * 0.5f * s;
  // A lifted finger centres the direction, and the call at the end brings the knob back with it.
  if (phase == kPhaseEnded) {
    self->Direction = V2{0, 0};
  } else {
    const V3 centre = OrvexEngine_Transform_TransformPoint(reinterpret_cast<OrvexEngine_Transform_o*>(base), V3{0, 0, 0}, nullptr);
    const V2 d{x - centre.x, y - centre.y};
    const float m = std::sqrt(d.x * d.x + d.y * d.y);
    // The dead zone also keeps m = 0 out of the division. With r = 200, an offset of (60, 80) has
    // length 100 and gives (0.3, 0.4); (300, 400) has length 500 and gives (0.6, 0.8).
    if (m < s * kTouchDeadZone)
      self->Direction = V2{0, 0};
    else
      // Proportional inside the base, never longer than 1.
      self->Direction = r > m ? V2{d.x / r, d.y / r} : V2{d.x / m, d.y / m};
  }
  PlaceKnob(controls, r, s, self->Direction);
}

void Game_Match_PlayerControls_Start(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  Game_Match_PlayerControls_CreateEntries(self, nullptr);
}

// The control scheme's loading comes with the overlay.
void Game_Match_PlayerControls_CreateEntries(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  Game_Match_PlayerControls_CreateEntries_ResolveUsages();
  Checked(self);
  Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
  auto** records = static_cast<Entry**>(TravikArrayElements(Checked(self->Records)));
  for (int32_t i = 0; i < kRecords; ++i) {
    Entry* entry = reinterpret_cast<Entry*>(travik_object_new(Game_Match_PlayerControls_CreateEntries_use_entryClass));
    entry->PlayerNumber = i;
    Game_Match_PlayerControlsEntry_Reset(entry, nullptr);
    records[i] = entry;
  }
  // This link is what makes record 0 handle touches and the knob.
  records[0]->Controls = self;
  records[kRecords - 1]->PlayerNumber = kComputerNumber;
  // Must come after the loop, since it resets a record through Current.
  Game_Match_PlayerControls_ResetCurrent(self, nullptr);
}

// Record 0 runs even with no local players, and the computer's record runs last. The cap on the
// loop keeps record 4 from running twice. With two local players the order is 0, 1, 4.
void Game_Match_PlayerControls_Update(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  Checked(self);
  Game_Match_PlayerControlsEntry_UpdateInput(RecordAt(self, 0), nullptr);
  const int32_t local = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr))->LocalPlayerCount;
  for (int32_t i = 1; i < local && i < kRecords - 1; ++i) Game_Match_PlayerControlsEntry_UpdateInput(RecordAt(self, i), nullptr);
  Game_Match_PlayerControlsEntry_UpdateInput(RecordAt(self, kRecords - 1), nullptr);
}

bool Game_Match_PlayerControls_IsHeld(Game_Match_PlayerControls_o* self, int32_t button, const MethodInfo*) {
  return Game_Match_PlayerControlsEntry_IsHeld(Game_Match_PlayerControls_Current(self, nullptr), button, nullptr);
}
bool Game_Match_PlayerControls_IsPressedThisFrame(Game_Match_PlayerControls_o* self, int32_t button, const MethodInfo*) {
  return Game_Match_PlayerControlsEntry_IsPressedThisFrame(Game_Match_PlayerControls_Current(self, nullptr), button, nullptr);
}
bool Game_Match_PlayerControls_IsReleased(Game_Match_PlayerControls_o* self, int32_t button, const MethodInfo*) {
  return Game_Match_PlayerControlsEntry_IsReleased(Game_Match_PlayerControls_Current(self, nullptr), button, nullptr);
}
int32_t Game_Match_PlayerControls_GetButton1Counter(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return Checked(Game_Match_PlayerControls_Current(self, nullptr))->Button1;
}
int32_t Game_Match_PlayerControls_GetButton2Counter(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return Checked(Game_Match_PlayerControls_Current(self, nullptr))->Button2;
}
// The value is stored unchecked. A 1 counts as pressed this frame until the next update of the
// record turns it into 2.
void Game_Match_PlayerControls_SetButton1Counter(Game_Match_PlayerControls_o* self, int32_t value, const MethodInfo*) {
  Checked(Game_Match_PlayerControls_Current(self, nullptr))->Button1 = value;
}
void Game_Match_PlayerControls_SetButton2Counter(Game_Match_PlayerControls_o* self, int32_t value, const MethodInfo*) {
  Checked(Game_Match_PlayerControls_Current(self, nullptr))->Button2 = value;
}
V2 Game_Match_PlayerControls_GetDirection(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return Checked(Game_Match_PlayerControls_Current(self, nullptr))->Direction;
}
// Stored without normalising or a dead zone; it holds until a stick, a touch or a reset writes
// Direction again.
void Game_Match_PlayerControls_SetDirection(Game_Match_PlayerControls_o* self, float x, float y, const MethodInfo*) {
  Checked(Game_Match_PlayerControls_Current(self, nullptr))->Direction = V2{x, y};
}
float Game_Match_PlayerControls_GetCharge(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return Checked(Game_Match_PlayerControls_Current(self, nullptr))->Charge;
}
void Game_Match_PlayerControls_SetCharge(Game_Match_PlayerControls_o* self, float value, const MethodInfo*) {
  Checked(Game_Match_PlayerControls_Current(self, nullptr))->Charge = value;
}
// 0 while no release is recorded, otherwise the button released last, 1 or 2.
int32_t Game_Match_PlayerControls_GetState(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return Checked(Game_Match_PlayerControls_Current(self, nullptr))->ReleasedButton;
}
float Game_Match_PlayerControls_GetValueA(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return Checked(Game_Match_PlayerControls_Current(self, nullptr))->ReleasedCharge;
}
// Also grows from 0 after a clear with no release behind it, so a caller must check GetState
// first.
float Game_Match_PlayerControls_GetValueB(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return Checked(Game_Match_PlayerControls_Current(self, nullptr))->SinceRelease;
}

// PanelOpen belongs to the controls and not to a record, so this lifts the freeze on record 0
// whichever record is current.
void Game_Match_PlayerControls_ResetCurrent(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  Game_Match_PlayerControlsEntry_Reset(Checked(Game_Match_PlayerControls_Current(self, nullptr)), nullptr);
  self->PanelOpen = false;
}

// With allPlayers the loop covers the local players' records only; with up to four of them the
// computer's record keeps its counters.
void Game_Match_PlayerControls_ClearButtons(Game_Match_PlayerControls_o* self, int32_t button, bool allPlayers, const MethodInfo*) {
  if (!allPlayers) {
    Game_Match_PlayerControlsEntry_ClearButtons(Game_Match_PlayerControls_Current(self, nullptr), button, nullptr);
    return;
  }
  const int32_t local = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr))->LocalPlayerCount;
  for (int32_t i = 0; i < local; ++i) Game_Match_PlayerControlsEntry_ClearButtons(RecordAt(Checked(self), i), button, nullptr);
}
