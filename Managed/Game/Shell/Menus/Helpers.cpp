// Small UI helpers and behaviours: the screen-list test, child clearing, sprites on materials, chances and
// angle maths, the sorted entry list, the muting overlays, the swaying, rocking and editor-only elements.
#include <algorithm>
#include <cmath>
#include <cwctype>

#include "MenuSupport.h"
#include "mscorlib.h"

using namespace game_menus;

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// Folds one UTF-16 unit at a time, so a character never changes length, and a surrogate pair is
// compared as two separate units.
char16_t Upper(char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); }

// The part [begin, end) of the text, less the ignored character, equals the name ignoring case.
bool PartEquals(const char16_t* text, int32_t begin, int32_t end, char16_t ignored, TravikString* name) {
  const char16_t* n = TravikStringChars(name);
  int32_t j = 0;
  for (int32_t i = begin; i < end; ++i) {
    if (text[i] == ignored) continue;
    // The length test has to come first: it stops n[j] from being read past the end of the name
    // when the part is longer.
    if (j >= name->length || Upper(text[i]) != Upper(n[j])) return false;
    ++j;
  }
  // Reaching the end of the part is not enough. A part "Sho" against the name "Shop" leaves j at 3
  // of 4 and is no match.
  return j == name->length;
}

// The getter passed in selects the singleton instantiation, so each caller hands over its own. The
// cast is unchecked; a getter for another type would give a wrongly typed pointer.
Game_Shell_AdManager_o* Ads(const MethodInfo* getter) {
  return reinterpret_cast<Game_Shell_AdManager_o*>(Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, getter)));
}

// Gives null when there is no manager, no current entry or no group on it. Callers treat null as
// nothing to switch and carry on with the rest of their work.
OrvexEngine_CanvasGroup_o* CurrentGroup() {
  Manager* manager = FindManager();
  if (manager == nullptr || !Present(manager->Current)) return nullptr;
  OrvexEngine_CanvasGroup_o* group = GroupOf(manager->Current);
  return Present(group) ? group : nullptr;
}

void DestroyObject(void* component) {
  OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(component)), nullptr);
}

}  // namespace

bool Game_Shell_UiUtil_ListContains(TravikObject*, TravikString* list, TravikString* name, const MethodInfo*) {
  Game_Shell_UiUtil_ListContains_ResolveUsages();
  if (list == nullptr || list->length == 0 || name == nullptr) return false;
  const char16_t ignored = TravikStringChars(Game_Shell_UiUtil_ListContains_use_ignored)[0];
  const char16_t* text = TravikStringChars(list);
  int32_t begin = 0;
  // The index runs up to and including the length, so the last part is tested without needing a
  // trailing comma. For "Shop,Main" and the name "main", the parts are [0,4) and [5,9), and the
  // second one matches.
  for (int32_t i = 0; i <= list->length; ++i) {
    // At i equal to the length the first condition fails, so text[i] is not read there.
    if (i != list->length && text[i] != u',') continue;
    if (PartEquals(text, begin, i, ignored, name)) return true;
    begin = i + 1;
  }
  return false;
}

// Children are hidden before they are destroyed, so with delayed set they are out of sight during
// the 0.1 wait. The count is taken once and the index always moves forward, which relies on
// children keeping their places after the destroy call.
void Game_Shell_UiUtil_ClearChildren(TravikObject*, OrvexEngine_Transform_o* parent, bool detach, bool delayed, const MethodInfo*) {
  const int32_t count = OrvexEngine_Transform_get_childCount(Checked(parent), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    OrvexEngine_GameObject_o* child = ObjectOf(OrvexEngine_Transform_GetChild(parent, i, nullptr));
    OrvexEngine_GameObject_SetActive(child, false, nullptr);
    if (delayed)
      OrvexEngine_Object_Destroy(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(child), 0.1f, nullptr);
    else
      OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(child), nullptr);
  }
  // Detaching must wait until after the loop, which still finds the children through the parent.
  // It empties the parent at once, even while delayed children are waiting to go.
  if (detach) OrvexEngine_Transform_DetachChildren(parent, nullptr);
}

// The rectangle's y is the top edge, not the bottom, which is the layout PointInRectMargin
// expects. The orthographic size is half the view height: size 5, aspect 2 and a camera at the
// origin give x -10, y 5, width 20, height 10.
OrvexEngine_Rect_t Game_Shell_UiUtil_CameraWorldRect(TravikObject*, const MethodInfo*) {
  OrvexEngine_Camera_o* camera = Checked(OrvexEngine_Camera_get_main(nullptr, nullptr));
  const float size = OrvexEngine_Camera_get_orthographicSize(camera, nullptr);
  const float h = 2.0f * size;
  const float w = 2.0f * size * OrvexEngine_Camera_get_aspect(camera, nullptr);
  const V3 p = OrvexEngine_Transform_get_position(TransformOf(camera), nullptr);
  return OrvexEngine_Rect_t{p.x - w / 2.0f, p.y + h / 2.0f, w, h};
}

// Turns the sprite's pixel rectangle into fractions of its texture, so the material shows just
// that part of an atlas. On a 1024 by 512 texture, a 128 by 64 sprite at (256, 128) gets offset
// (0.25, 0.25) and scale (0.125, 0.125). The given material itself is changed, so everything drawn
// with it is affected.
void Game_Shell_SpriteMaterialUtil_ApplySprite(TravikObject*, OrvexEngine_Sprite_o* sprite, OrvexEngine_Material_o* material, const MethodInfo*) {
  OrvexEngine_Texture2D_o* texture = OrvexEngine_Sprite_get_texture(Checked(sprite), nullptr);
  auto* asTexture = reinterpret_cast<OrvexEngine_Texture_o*>(Checked(texture));
  const float w = static_cast<float>(OrvexEngine_Texture_get_width(asTexture, nullptr));
  const float h = static_cast<float>(OrvexEngine_Texture_get_height(asTexture, nullptr));
  const OrvexEngine_Rect_t r = OrvexEngine_Sprite_get_textureRect(sprite, nullptr);
  OrvexEngine_Material_set_mainTexture(Checked(material), asTexture, nullptr);
  OrvexEngine_Material_set_mainTextureOffset(material, V2{r.m_XMin / w, r.m_YMin / h}, nullptr);
  OrvexEngine_Material_set_mainTextureScale(material, V2{r.m_Width / w, r.m_Height / h}, nullptr);
}

// The comparison is strict and the draw starts at 0, so a percent of 0 or less never succeeds.
bool Game_Shell_RandomUtil_Chance(TravikObject*, int32_t percent, const MethodInfo*) {
  return OrvexEngine_Random_Range_Int(nullptr, 0, 100, nullptr) < percent;
}
bool Game_Shell_RandomUtil_CoinFlip(TravikObject*, const MethodInfo*) { return OrvexEngine_Random_Range_Int(nullptr, 0, 100, nullptr) < 50; }
// Maps a to c and b to d linearly, and goes beyond c and d when v lies outside a to b. The two
// input bounds must differ, since their difference is the divisor.
float Game_Shell_RandomUtil_Remap(TravikObject*, float v, float a, float b, float c, float d, const MethodInfo*) {
  return (v - a) * (d - c) / (b - a) + c;
}
// Gives the same line as Remap, written for c above d: v 2.5 in 0 to 10, mapped to 100 down to 20,
// gives 100 - 2.5 * 80 / 10 = 80.
float Game_Shell_RandomUtil_RemapDown(TravikObject*, float v, float a, float b, float c, float d, const MethodInfo*) {
  return c - (v - a) * (c - d) / (b - a);
}
// Needs a below b. With the bounds reversed, the clamp yields b for every v and the result is
// always d.
float Game_Shell_RandomUtil_RemapClamped(TravikObject*, float v, float a, float b, float c, float d, const MethodInfo*) {
  return Game_Shell_RandomUtil_Remap(nullptr, std::min(std::max(v, a), b), a, b, c, d, nullptr);
}
float Game_Shell_RandomUtil_RemapDownClamped(TravikObject*, float v, float a, float b, float c, float d, const MethodInfo*) {
  return Game_Shell_RandomUtil_RemapDown(nullptr, std::min(std::max(v, a), b), a, b, c, d, nullptr);
}
// The result lies in -180 to 180, with y passed first; AngleDegreesXY differs only in taking x
// first, so swapping the two calls compiles but changes the angle.
float Game_Shell_RandomUtil_AngleDegrees(TravikObject*, float y, float x, const MethodInfo*) { return std::atan2(y, x) * kDegreesPerRadian; }
float Game_Shell_RandomUtil_AngleDegreesXY(TravikObject*, float x, float y, const MethodInfo*) { return std::atan2(y, x) * kDegreesPerRadian; }
// Measured from the positive y axis towards positive x, because the x difference goes in as the
// first atan2 argument. From (0, 0) to (1, 0) this gives 90, where DirectionAngleYX gives 0.
float Game_Shell_RandomUtil_DirectionAngle(TravikObject*, V2 p, V2 q, const MethodInfo*) {
  return std::atan2(q.x - p.x, q.y - p.y) * kDegreesPerRadian;
}
float Game_Shell_RandomUtil_DirectionAngleYX(TravikObject*, V2 p, V2 q, const MethodInfo*) {
  return std::atan2(q.y - p.y, q.x - p.x) * kDegreesPerRadian;
}
float Game_Shell_RandomUtil_DirectionAngleMirrored(TravikObject*, V2 p, V2 q, const MethodInfo*) {
  return 180.0f - Game_Shell_RandomUtil_DirectionAngle(nullptr, p, q, nullptr);
}
// Expects angles in -180 to 180, as the atan2 helpers return them. Only angles of opposite sign
// can be nearer across the 180 seam: for -170 and 170 the plain difference is 340, the wrapped one
// |360 - 170 - 170| = 20, and the smaller wins.
float Game_Shell_RandomUtil_AngleDifference(TravikObject*, float a, float b, const MethodInfo*) {
  if ((a < 0) == (b < 0)) return std::fabs(a - b);
  const float wrapped = a < 0 ? std::fabs(360.0f - b + a) : std::fabs(360.0f - a + b);
  return std::min(std::fabs(a - b), wrapped);
}
float Game_Shell_RandomUtil_Atan2(TravikObject*, bool radians, float y, float x, const MethodInfo*) {
  const float angle = std::atan2(y, x);
  return radians ? angle : angle * kDegreesPerRadian;
}
// Takes radians, so a result of the degree helpers above must be converted before it is passed in.
V2 Game_Shell_RandomUtil_DirectionFromAngle(TravikObject*, float angle, const MethodInfo*) { return V2{std::cos(angle), std::sin(angle)}; }
// Here m_YMin is the top edge and the rectangle extends downwards from it, as CameraWorldRect
// builds it. Edges count as inside. For x -10, y 5, width 20, height 10 and margin 1, x may run
// from -11 to 11 and y from -6 to 6.
bool Game_Shell_RandomUtil_PointInRectMargin(TravikObject*, OrvexEngine_Rect_t r, float px, float py, float m, const MethodInfo*) {
  return r.m_XMin - m <= px && px <= r.m_XMin + r.m_Width + m && r.m_YMin - r.m_Height - m <= py && py <= r.m_YMin + m;
}
bool Game_Shell_RandomUtil_PointInRect(TravikObject*, OrvexEngine_Rect_t r, float px, float py, const MethodInfo*) {
  return Game_Shell_RandomUtil_PointInRectMargin(nullptr, r, px, py, 0.0f, nullptr);
}
// Takes m_YMin as the lower edge, unlike PointInRectMargin, so the two need differently built
// rectangles. Each axis contributes its overshoot or 0, hence 0 for a point inside. For a 10 by 10
// rectangle at the origin, the point (13, 14) gives 3 and 4, so 5.
float Game_Shell_RandomUtil_DistanceToRect(TravikObject*, V2 point, OrvexEngine_Rect_t r, const MethodInfo*) {
  const float dx = std::max({r.m_XMin - point.x, 0.0f, point.x - (r.m_XMin + r.m_Width)});
  const float dy = std::max({r.m_YMin - point.y, 0.0f, point.y - (r.m_YMin + r.m_Height)});
  return std::sqrt(dx * dx + dy * dy);
}

void Game_Shell_DescendingEntryList_Start(Game_Shell_DescendingEntryList_o* self, const MethodInfo*) {
  TravikArray* entries = Checked(self)->entries;
  if (entries == nullptr) return;
  auto** items = static_cast<Game_Shell_DescendingEntry_o**>(TravikArrayElements(entries));
  // Sorts the array in place, largest number first. The comparison must stay strict, as std::sort
  // requires; entries with equal numbers may end up in either order.
  std::sort(items, items + entries->length, [](Game_Shell_DescendingEntry_o* a, Game_Shell_DescendingEntry_o* b) {
    return Checked(a)->number > Checked(b)->number;
  });
}

// Opens the muted state that Close undoes. The selection is stored first so that Close can hand it
// back, and sound is already off when the shown event is raised.
void Game_Shell_SoundToggle_Start(Game_Shell_SoundToggle_o* self, const MethodInfo*) {
  Game_Shell_SoundToggle_Start_ResolveUsages();
  Checked(self)->savedSelection = Game_Match_GameInput_GetSelectedObject(nullptr, nullptr);
  Log(Game_Shell_SoundToggle_Start_use_line);
  Ads(Game_Shell_SoundToggle_Start_use_ads)->LastInterstitialTime = System_DateTime_get_Now(nullptr, nullptr);
  OrvexEngine_AudioListener_set_volume(nullptr, 0.0f, nullptr);
  Game_Shell_AdManager_RaiseAdShown(nullptr, nullptr);
  if (OrvexEngine_CanvasGroup_o* group = CurrentGroup()) OrvexEngine_CanvasGroup_set_interactable(group, false, nullptr);
}

void Game_Shell_SoundToggle_Close(Game_Shell_SoundToggle_o* self, const MethodInfo*) {
  Game_Shell_SoundToggle_Close_ResolveUsages();
  Game_Match_GameInput_SetSelectedObject(nullptr, Checked(self)->savedSelection, nullptr);
  if (OrvexEngine_CanvasGroup_o* group = CurrentGroup()) OrvexEngine_CanvasGroup_set_interactable(group, true, nullptr);
  OrvexEngine_AudioListener_set_volume(nullptr, 1.0f, nullptr);
  // The time is stamped again on closing, so an interval measured from it starts when the overlay
  // ends, not when it appeared.
  Ads(Game_Shell_SoundToggle_Close_use_ads)->LastInterstitialTime = System_DateTime_get_Now(nullptr, nullptr);
  Game_Shell_AdManager_RaiseAdClosed(nullptr, nullptr);
  DestroyObject(self);
}

void Game_Shell_AdOverlay_Start(Game_Shell_AdOverlay_o* self, const MethodInfo*) {
  Game_Shell_AdOverlay_Start_ResolveUsages();
  Checked(self)->SavedSelection = Game_Match_GameInput_GetSelectedObject(nullptr, nullptr);
  Log(Game_Shell_AdOverlay_Start_use_line);
  Ads(Game_Shell_AdOverlay_Start_use_ads)->LastInterstitialTime = System_DateTime_get_Now(nullptr, nullptr);
  OrvexEngine_AudioListener_set_volume(nullptr, 0.0f, nullptr);
  Game_Shell_AdManager_RaiseAdShown(nullptr, nullptr);
  // Unlike SoundToggle_Start, this demands a manager, a current entry and a group instead of
  // skipping a missing one.
  OrvexEngine_CanvasGroup_o* group = Checked(GroupOf(Checked(Checked(FindManager())->Current)));
  // Must be read before the group is switched off on the next line, or Close would always write
  // back false.
  self->SavedInteractable = OrvexEngine_CanvasGroup_get_interactable(group, nullptr);
  OrvexEngine_CanvasGroup_set_interactable(group, false, nullptr);
}

// The ending that grants the reward, raised before the closed event; Close raises only the closed
// event.
void Game_Shell_AdOverlay_Finish(Game_Shell_AdOverlay_o* self, const MethodInfo*) {
  Game_Shell_AdOverlay_Finish_ResolveUsages();
  Game_Match_GameInput_SetSelectedObject(nullptr, Checked(self)->SavedSelection, nullptr);
  if (OrvexEngine_CanvasGroup_o* group = CurrentGroup()) OrvexEngine_CanvasGroup_set_interactable(group, true, nullptr);
  OrvexEngine_AudioListener_set_volume(nullptr, 1.0f, nullptr);
  Ads(Game_Shell_AdOverlay_Finish_use_ads)->LastInterstitialTime = System_DateTime_get_Now(nullptr, nullptr);
  Game_Shell_AdManager_RaiseReward(nullptr, nullptr);
  Game_Shell_AdManager_RaiseAdClosed(nullptr, nullptr);
  DestroyObject(self);
}

void Game_Shell_AdOverlay_Close(Game_Shell_AdOverlay_o* self, const MethodInfo*) {
  Game_Shell_AdOverlay_Close_ResolveUsages();
  OrvexEngine_AudioListener_set_volume(nullptr, 1.0f, nullptr);
  Ads(Game_Shell_AdOverlay_Close_use_ads)->LastInterstitialTime = System_DateTime_get_Now(nullptr, nullptr);
  Game_Shell_AdManager_RaiseAdClosed(nullptr, nullptr);
  DestroyObject(Checked(self));
  Game_Match_GameInput_SetSelectedObject(nullptr, self->SavedSelection, nullptr);
  // Writes back the stored flag, so a group that was already off when the overlay started stays
  // off. This comes after the closed event, so its handlers run before the flag is restored.
  OrvexEngine_CanvasGroup_set_interactable(Checked(GroupOf(Checked(Checked(FindManager())->Current))), self->SavedInteractable, nullptr);
}

// Tests for exactly 1; any other value leaves the element as it is. Nothing here makes it active
// again.
void Game_Shell_BlinkingElement_HideOnceReached(Game_Shell_BlinkingElement_o* self, const MethodInfo*) {
  if (Game_Shell_TournamentManager_GetGlobalInt(nullptr, 0, nullptr) == 1) SetActive(self, false);
}

void Game_Shell_BlinkingElement_Start(Game_Shell_BlinkingElement_o* self, const MethodInfo*) { Game_Shell_BlinkingElement_HideOnceReached(self, nullptr); }

void Game_Shell_BlinkingElement_Update(Game_Shell_BlinkingElement_o* self, const MethodInfo*) {
  Game_Shell_BlinkingElement_HideOnceReached_ResolveUsages();
  const float t = OrvexEngine_Time_get_time(nullptr, nullptr);
  auto* rect = Checked(ComponentOf<OrvexEngine_RectTransform_o>(self, Game_Shell_BlinkingElement_HideOnceReached_use_rectClass));
  const V2 at = OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr);
  // x is overwritten on each update with a swing of 50 either side of 0, so a position set
  // elsewhere is lost on that axis; y is kept. One swing takes about 1.57 seconds.
  OrvexEngine_RectTransform_set_anchoredPosition(rect, V2{50.0f * std::sin(4.0f * t), at.y}, nullptr);
  // The cosine would reach 0.85 to 1.15, and the clamp flattens it to 0.9 to 1.1: at time 0 the
  // raw 1.15 becomes 1.1. Scale is a quarter cycle off the swing, so it passes through 1 at the
  // far ends.
  const float k = std::min(std::max(1.0f + 0.15f * std::cos(4.0f * t), 0.9f), 1.1f);
  OrvexEngine_Transform_set_localScale(TransformOf(self), V3{k, k, 1.0f}, nullptr);
  Game_Shell_BlinkingElement_HideOnceReached(self, nullptr);
}

// Must run before Update, which builds each rotation from the angles and phase stored here. The
// factor turns degrees into radians, so 90 becomes about 1.5708.
void Game_Shell_UiRotator_Start(Game_Shell_UiRotator_o* self, const MethodInfo*) {
  Checked(self)->startAngles = OrvexEngine_Transform_get_localEulerAngles(TransformOf(self), nullptr);
  self->phase = static_cast<float>(self->PhaseDegrees) * 0.01745329f;
}

void Game_Shell_UiRotator_Update(Game_Shell_UiRotator_o* self, const MethodInfo*) {
  // Unscaled time keeps the rocking going when the game's time scale is 0. The factor is 8 radians
  // per second, about 0.79 seconds per cycle.
  Checked(self)->accumulator += OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr) * 8.0f;
  const V3 a = self->startAngles;
  // Each rotation starts from the stored angles, not the current ones, so no error builds up.
  // Adding 1 to the sine keeps the tilt between 0 and 2 degrees above the starting z.
  OrvexEngine_Transform_set_localRotation(TransformOf(self),
                                          OrvexEngine_Quaternion_Euler(nullptr, a.x, a.y, a.z + std::sin(self->phase + self->accumulator) + 1.0f, nullptr),
                                          nullptr);
}

// Removed at wake-up, before any other component's start can use the object.
void Game_Shell_EditorOnlyObject_Awake(Game_Shell_EditorOnlyObject_o* self, const MethodInfo*) { Game_Shell_EditorOnlyObject_RemoveOutsideEditor(self, nullptr); }

void Game_Shell_EditorOnlyObject_RemoveOutsideEditor(Game_Shell_EditorOnlyObject_o* self, const MethodInfo*) {
  if (OrvexEngine_Application_get_isEditor(nullptr, nullptr)) return;
  // The immediate form removes the object before the call returns, so nothing may use it
  // afterwards in this method.
  OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(self)), nullptr);
}
