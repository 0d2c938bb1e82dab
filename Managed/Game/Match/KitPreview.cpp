// The kit preview: the team's four kit variants on the preview body, a dot per variant with the shown one
// highlighted, and a horizontal swipe of more than the threshold stepping to the next or previous kit with
// a click.
#include <cmath>

#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using Preview = Game_Match_KitColouring_o;

// Valid kit indices run from 0 to 3; both cycle methods wrap on this count, and the dot pool is
// asked for the same number.
constexpr int32_t kKitVariants = 4;
// Compared with the horizontal travel of a drag in pointer units. The travel must exceed it, so a
// move of exactly 10 changes nothing.
constexpr int32_t kDefaultSwipeThreshold = 10;

void PreviewClick(const MethodInfo* audioUsage) {
  auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, audioUsage));
  Game_Shell_GameAudio_PlayClick(Checked(audio), true, nullptr);
}

// Depth is filled with zero because the drag start is kept as a three-part vector; the swipe
// itself compares x alone.
V3 PointerAt(OrvexEngine_EventSystems_PointerEventData_o* eventData) {
  const V2 at = OrvexEngine_EventSystems_PointerEventData_get_position(Checked(eventData), nullptr);
  return V3{at.x, at.y, 0.0f};
}

}  // namespace

void Game_Match_KitColouring_ctor(Preview* self, const MethodInfo*) {
  Checked(self)->swipeThreshold = kDefaultSwipeThreshold;
  // Set from the start, so the first drag event records a start point even if no begin-drag event
  // came before it.
  self->dragStartPending = true;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Match_KitColouring_Start(Preview* self, const MethodInfo*) {
  Game_Shell_ChildPool_EnsureChildren(Checked(Checked(self)->pageDots), 0, kKitVariants, nullptr);
}

// The shown variant is the current one from here on, so the dots and the next swipe follow what the
// screen asked for.
void Game_Match_KitColouring_ApplyKit(Preview* self, int32_t type, const MethodInfo*) {
  Checked(self);
  self->kitType = type;
  // Without a team the model keeps its present colours, while the stored index and the dots still
  // move on.
  if (Present(self->team)) {
    Game_Shell_Team_o* team = self->team;
    Colour a = Black(), b = Black(), c = Black();
    switch (type) {
      case 0: a = team->kitSecondA, b = team->kitMainA, c = team->kitThirdA; break;
      case 1: a = team->kitSecondB, b = team->kitMainB, c = team->kitThirdB; break;
      // Kits 2 and 3 are not stored on the team: the helpers derive them from it and write through
      // the three pointers, so the black defaults above are replaced.
      case 2: Game_Match_PlayerCharacter_PickAccentColours(nullptr, team, &a, &b, &c, nullptr); break;
      case 3: Game_Match_PlayerCharacter_PickShadeColours(nullptr, team, &a, &b, &c, nullptr); break;
      default: break;  // black: painted as greys
    }
    Game_Match_KitColouring_SetMaterialColours(nullptr, self->model, false, a, b, c, nullptr);
  }
  Game_Shell_ChildPool_EnsureChildren(Checked(self->pageDots), self->kitType, kKitVariants, nullptr);
}

void Game_Match_KitColouring_CycleKit(Preview* self, const MethodInfo*) {
  Game_Match_KitColouring_CycleKit_ResolveUsages();
  PreviewClick(Game_Match_KitColouring_CycleKit_use_audio);
  // The last kit wraps to the first: 2 becomes 3, and 3 or anything above it becomes 0.
  Checked(self)->kitType = self->kitType >= kKitVariants - 1 ? 0 : self->kitType + 1;
  Game_Match_KitColouring_ApplyKit(self, self->kitType, nullptr);
}

void Game_Match_KitColouring_CycleKitBack(Preview* self, const MethodInfo*) {
  Game_Match_KitColouring_CycleKitBack_ResolveUsages();
  PreviewClick(Game_Match_KitColouring_CycleKitBack_use_audio);
  // The first kit wraps to the last: 0 or anything below it becomes 3, and 3 becomes 2.
  Checked(self)->kitType = self->kitType <= 0 ? kKitVariants - 1 : self->kitType - 1;
  Game_Match_KitColouring_ApplyKit(self, self->kitType, nullptr);
}

void Game_Match_KitColouring_OnBeginDrag(Preview* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  Checked(self)->dragStart = PointerAt(eventData);
  self->dragging = true;
}

void Game_Match_KitColouring_OnDrag(Preview* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  // Only the first drag event after a release passes. OnBeginDrag leaves the flag set, so that
  // first event also overwrites the start point recorded there.
  if (!Checked(self)->dragStartPending) return;
  self->dragStart = PointerAt(eventData);
  self->dragging = true;
  self->dragStartPending = false;
}

void Game_Match_KitColouring_OnEndDrag(Preview* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  Checked(self);
  // Set again before the threshold test, so a drag too short to change the kit still lets the next
  // one record its own start.
  self->dragStartPending = true;
  self->swiped = false;
  self->dragging = false;
  // Positive when the pointer moved left. From x 300 to 250 gives 50 and steps to the next kit;
  // from 300 to 320 gives -20 and steps back; from 300 to 308 does nothing.
  const float d = self->dragStart.x - PointerAt(eventData).x;
  if (std::fabs(d) <= static_cast<float>(self->swipeThreshold)) return;
  self->swiped = true;
  if (d > 0.0f)
    Game_Match_KitColouring_CycleKit(self, nullptr);
  else
    Game_Match_KitColouring_CycleKitBack(self, nullptr);
}
