// The developer options panel: a smoothed frame rate on a toggle that opens the quality, anti-aliasing,
// fog, behaviour, light, shadow and far-clip controls; every control writes the engine setting itself.
#include <algorithm>

#include "Game.h"
#include "OrvexEngine.h"
#include "ShellSupport.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_shell;

namespace {

using Options = Game_Shell_GraphicsOptionsGui_o;

// Builds the panel's label arrays once, lays out two rectangles from the screen size, and then
// redraws the controls from the engine's current settings on each GUI pass. Update feeds a
// smoothed frame time that OnGUI turns into the number on the toggle, and the toggle's answer is
// kept in Expanded for the next pass. No setting is cached here: a control reads its value from
// the engine, draws it and hands the result back in the same pass. The order of the label arrays
// matters, because toolbars answer with an index into them.
template <class T>
T* Checked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

// The texts keep their order in the new array, so a text's position in the braces is the toolbar
// index it will stand for.
TravikArray* Texts(TravikClass* stringClass, std::initializer_list<TravikString*> texts) {
  TravikArray* array = travik_array_new(stringClass, static_cast<int32_t>(texts.size()));
  int32_t i = 0;
  for (TravikString* text : texts) static_cast<TravikString**>(TravikArrayElements(array))[i++] = text;
  return array;
}

// Anti-aliasing samples to the toolbar entry and back; any other sample count shows the first entry.
int32_t EntryOfSamples(int32_t samples) { return samples == 2 ? 1 : samples == 4 ? 2 : samples == 8 ? 3 : 0; }
// Entry 0 and an index outside the list both give 0, which is off; entry 3 gives 8.
int32_t SamplesOfEntry(int32_t entry) { return entry == 1 ? 2 : entry == 2 ? 4 : entry == 3 ? 8 : 0; }

}  // namespace

// Pastes both names into one identifier, so GFX(ctor, low) reads
// Game_Shell_GraphicsOptionsGui_ctor_use_low. It resolves nothing itself, so a method must run its
// own ResolveUsages first.
#define GFX(method, name) Game_Shell_GraphicsOptionsGui_##method##_use_##name

void Game_Shell_GraphicsOptionsGui_ctor(Options* self, const MethodInfo*) {
  Game_Shell_GraphicsOptionsGui_ctor_ResolveUsages();
  TravikClass* stringClass = GFX(ctor, stringClass);
  self->QualityNames = Texts(stringClass, {GFX(ctor, low), GFX(ctor, medium), GFX(ctor, high)});
  // This order is tied to EntryOfSamples and SamplesOfEntry: a label moved here without changing
  // both would set the wrong sample count.
  self->AntiAliasingNames = Texts(stringClass, {GFX(ctor, off), GFX(ctor, two), GFX(ctor, four), GFX(ctor, eight)});
  // The index in this array is written to the light as its shadow setting without any mapping, so
  // the labels must stay in the order of the engine's values.
  self->ShadowNames = Texts(stringClass, {GFX(ctor, off), GFX(ctor, hard), GFX(ctor, soft)});
  // One empty array serves all the layout calls, so OnGUI need not allocate one for each control.
  self->noOptions = travik_array_new(GFX(ctor, optionClass), 0);
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
}

void Game_Shell_GraphicsOptionsGui_Start(Options* self, const MethodInfo*) {
  const int32_t width = OrvexEngine_Screen_get_width(nullptr, nullptr);
  const int32_t height = OrvexEngine_Screen_get_height(nullptr, nullptr);
  // The division is on integers: a height of 1080 gives a row of 27, and a height under 40 gives
  // 0.
  const float h = static_cast<float>(height / 40);
  self->RowHeight = h;
  // At 1920 by 1080 the area starts at y 108 and measures 640 by 360; the toggle covers y 54 to
  // 81, which leaves one free row between them.
  self->AreaRect = {20.0f, 4.0f * h, static_cast<float>(width / 3), static_cast<float>(height / 3)};
  self->ToggleRect = {20.0f, 2.0f * h, static_cast<float>(width / 3), h};
}

void Game_Shell_GraphicsOptionsGui_Update(Options* self, const MethodInfo*) {
  // Each frame closes a tenth of the gap to the latest frame time. From 0 with steady frames of
  // 0.02 the value goes 0.002, 0.0038 and so on, so the shown rate starts at the cap and settles
  // towards 50.
  self->SmoothedDeltaTime += (OrvexEngine_Time_get_deltaTime(nullptr, nullptr) - self->SmoothedDeltaTime) * 0.1f;
}

void Game_Shell_GraphicsOptionsGui_OnGUI(Options* self, const MethodInfo*) {
  Game_Shell_GraphicsOptionsGui_OnGUI_ResolveUsages();
  // At start the smoothed time is 0: the division gives infinity, which the cap takes to 99.
  const int32_t fps = static_cast<int32_t>(std::min(1.0f / self->SmoothedDeltaTime, 99.0f));
  // The conversion takes the number by address, so it gets a local that is not const.
  int32_t shown = fps;
  self->Expanded = OrvexEngine_GUI_Toggle_Text(nullptr, self->ToggleRect, self->Expanded,
                                               Join(GFX(OnGUI, fpsPrefix), System_Int32_ToString(&shown, nullptr)), nullptr);
  // The return comes before the first Begin call, so a closed panel leaves no layout group open.
  if (!self->Expanded) return;
  TravikArray* none = self->noOptions;
  OrvexEngine_GUILayout_BeginArea_Rect(nullptr, self->AreaRect, nullptr);
  OrvexEngine_GUILayout_BeginVertical_Options(nullptr, none, nullptr);

  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, none, nullptr);
  OrvexEngine_GUILayout_Label_Text(nullptr, GFX(OnGUI, qualityLabel), none, nullptr);
  const int32_t level = OrvexEngine_QualitySettings_GetQualityLevel(nullptr, nullptr);
  const int32_t chosenLevel = OrvexEngine_GUILayout_Toolbar_Texts(nullptr, level, self->QualityNames, none, nullptr);
  // Written only on a change, and before the sample count is read below, so the anti-aliasing
  // toolbar already shows what the new level brought.
  if (chosenLevel != level) OrvexEngine_QualitySettings_SetQualityLevel(nullptr, chosenLevel, true, nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);

  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, none, nullptr);
  OrvexEngine_GUILayout_Label_Text(nullptr, GFX(OnGUI, antiAliasingLabel), none, nullptr);
  const int32_t samples = OrvexEngine_QualitySettings_get_antiAliasing(nullptr, nullptr);
  const int32_t entry = EntryOfSamples(samples);
  // A click on the entry already shown (a sample count the toolbar does not list shows the first)
  // writes it too; an untouched toolbar writes nothing.
  const bool changedBefore = OrvexEngine_GUI_get_changed(nullptr, nullptr);
  // The flag is shared by the whole GUI pass; clearing it makes the value read after the toolbar
  // speak for this toolbar alone.
  OrvexEngine_GUI_set_changed(nullptr, false, nullptr);
  const int32_t chosen = OrvexEngine_GUILayout_Toolbar_Texts(nullptr, entry, self->AntiAliasingNames, none, nullptr);
  const bool clicked = OrvexEngine_GUI_get_changed(nullptr, nullptr);
  // Puts back a change reported by an earlier control, which the clearing above would otherwise
  // lose.
  OrvexEngine_GUI_set_changed(nullptr, changedBefore || clicked, nullptr);
  // With 16 samples the toolbar shows entry 0; a click on it leaves chosen equal to entry, but
  // clicked is true and 0 differs from 16, so 0 is written. With 4 samples a click on entry 2
  // writes nothing.
  if ((chosen != entry || clicked) && SamplesOfEntry(chosen) != samples)
    OrvexEngine_QualitySettings_set_antiAliasing(nullptr, SamplesOfEntry(chosen), nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);

  OrvexEngine_RenderSettings_set_fog(nullptr, OrvexEngine_GUILayout_Toggle_Text(nullptr, OrvexEngine_RenderSettings_get_fog(nullptr, nullptr),
                                                                                 GFX(OnGUI, fogLabel), none, nullptr),
                                     nullptr);

  // A missing array or an empty place in it raises a null reference; an array of length 0 just
  // draws no toggles.
  TravikArray* behaviours = Checked(self->Behaviours);
  for (uint32_t i = 0; i < behaviours->length; ++i) {
    auto* behaviour = Checked(static_cast<OrvexEngine_Behaviour_o**>(TravikArrayElements(behaviours))[i]);
    const bool on = OrvexEngine_GUILayout_Toggle_Text(nullptr, OrvexEngine_Behaviour_get_enabled(behaviour, nullptr), GFX(OnGUI, behaviourLabel), none, nullptr);
    OrvexEngine_Behaviour_set_enabled(behaviour, on, nullptr);
  }
  TravikArray* lights = Checked(self->Lights);
  for (uint32_t i = 0; i < lights->length; ++i) {
    auto* light = Checked(static_cast<OrvexEngine_Light_o**>(TravikArrayElements(lights))[i]);
    // The enabled switch belongs to the behaviour type, the shadows to the light type, so the same
    // object is used through both pointers.
    auto* asBehaviour = reinterpret_cast<OrvexEngine_Behaviour_o*>(light);
    OrvexEngine_Behaviour_set_enabled(
        asBehaviour, OrvexEngine_GUILayout_Toggle_Text(nullptr, OrvexEngine_Behaviour_get_enabled(asBehaviour, nullptr), GFX(OnGUI, lightLabel), none, nullptr),
        nullptr);
    OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, none, nullptr);
    OrvexEngine_GUILayout_Label_Text(nullptr, GFX(OnGUI, shadowLabel), none, nullptr);
    OrvexEngine_Light_set_shadows(
        light, OrvexEngine_GUILayout_Toolbar_Texts(nullptr, OrvexEngine_Light_get_shadows(light, nullptr), self->ShadowNames, none, nullptr), nullptr);
    OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
  }

  OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, none, nullptr);
  OrvexEngine_GUILayout_Label_Text(nullptr, GFX(OnGUI, farClipLabel), none, nullptr);
  // The slider needs a main camera; without one this raises a null reference.
  OrvexEngine_Camera_o* camera = Checked(OrvexEngine_Camera_get_main(nullptr, nullptr));
  OrvexEngine_Camera_set_farClipPlane(
      camera, OrvexEngine_GUILayout_HorizontalSlider(nullptr, OrvexEngine_Camera_get_farClipPlane(camera, nullptr), 0.01f, 250.0f, none, nullptr), nullptr);
  OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);

  // The groups close in the reverse order of their opening, the vertical one inside the area
  // first.
  OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
  OrvexEngine_GUILayout_EndArea(nullptr, nullptr);
}
