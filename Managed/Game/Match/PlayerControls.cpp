// The per-player control records: button counters (1 on the press frame, rising while held, -1 to -4
// after a release), the stick, the charge and the last release; queries on the current record.
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"

using namespace game_match;

namespace {

using Entry = Game_Match_PlayerControlsEntry_o;
constexpr int32_t kRecords = 5;

template <class Test>
bool Either(Entry* e, int32_t button, Test test) {
  Checked(e);
  if (button == 1) return test(e->Button1);
  if (button == 2) return test(e->Button2);
  return test(e->Button1) || test(e->Button2);
}

Entry* RecordAt(Game_Match_PlayerControls_o* self, int32_t i) {
  TravikArray* records = Checked(Checked(self)->Records);
  if (i < 0 || static_cast<uint32_t>(i) >= records->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<Entry**>(TravikArrayElements(records))[i];
}

}  // namespace

bool Game_Match_PlayerControlsEntry_IsPressed(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c > 0; });
}
bool Game_Match_PlayerControlsEntry_IsHeld(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c > 1; });
}
bool Game_Match_PlayerControlsEntry_IsPressedThisFrame(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c == 1; });
}
bool Game_Match_PlayerControlsEntry_IsReleased(Entry* self, int32_t button, const MethodInfo*) {
  return Either(self, button, [](int32_t c) { return c < 0; });
}

void Game_Match_PlayerControlsEntry_ClearButtons(Entry* self, int32_t button, const MethodInfo*) {
  Checked(self);
  if (button == 1 || button == 0) self->Button1 = 0;
  if (button == 2 || button == 0) self->Button2 = 0;
  self->ReleasedButton = 0;
  self->ReleasedCharge = 0.0f;
  self->SinceRelease = 0.0f;
}

void Game_Match_PlayerControlsEntry_Reset(Entry* self, const MethodInfo*) {
  Game_Match_PlayerControlsEntry_ClearButtons(self, 0, nullptr);
  self->Direction = V2{0, 0};
  self->Charge = 0.0f;
}

void Game_Match_PlayerControls_ctor(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  Game_Match_PlayerControls_ctor_ResolveUsages();
  Checked(self)->Records = travik_array_new(Game_Match_PlayerControls_ctor_use_entryClass, kRecords);
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

Entry* Game_Match_PlayerControls_Current(Game_Match_PlayerControls_o* self, const MethodInfo*) {
  return RecordAt(self, Checked(self)->CurrentIndex);
}

bool Game_Match_PlayerControls_IsPressed(Game_Match_PlayerControls_o* self, int32_t button, bool anyPlayer, int32_t slotValue,
                                         const MethodInfo*) {
  if (!anyPlayer) return Game_Match_PlayerControlsEntry_IsPressed(Game_Match_PlayerControls_Current(self, nullptr), button, nullptr);
  Game_Shell_GameData_o* data = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
  for (int32_t i = 0; i < data->LocalPlayerCount; ++i) {
    if (slotValue != 0) {
      TravikArray* slots = Checked(data->PlayerSlots);
      if (static_cast<uint32_t>(i) >= slots->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
      if (static_cast<const int32_t*>(TravikArrayElements(slots))[i] != slotValue) continue;
    }
    if (Game_Match_PlayerControlsEntry_IsPressed(RecordAt(self, i), button, nullptr)) return true;
  }
  return false;
}
