// The panel probe: at frame 100 it makes the menu root of the game's prefab (a screen canvas with the panel
// manager) and an event system with the standalone input module (touches and the mouse), clones the message box prefab under the root, fills its texts and its first label and pushes it
// in front; from its press frame, once the box is interactive, it presses the first button; each frame to
// 220 it logs "panel: <frame> <alpha>
// <interactable> <active> <button 1> <button 2> <button 3>" (switches as 0 or 1, alpha to two places).
#include <cstdio>
#include <string>

#include "Game.h"
#include "GameTestScripts.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/String.h"

namespace {

constexpr int32_t kFirstFrame = 100;
constexpr int32_t kLastFrame = 220;

System_Type_o* TypeOf(TravikClass* klass) {
  return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass)));
}

OrvexEngine_GameObject_o* NewObject(TravikClass* gameObjectClass, TravikString* name) {
  auto* object = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(gameObjectClass));
  OrvexEngine_GameObject_ctor(object, name, nullptr);
  return object;
}

int On(OrvexEngine_GameObject_o* object) { return OrvexEngine_GameObject_get_activeSelf(object, nullptr) ? 1 : 0; }

}  // namespace

void Game_Tests_PanelProbe_Update(Game_Tests_PanelProbe_o* self, const MethodInfo*) {
  Game_Tests_PanelProbe_Update_ResolveUsages();
  const int32_t frame = ++self->frame;
  if (frame < kFirstFrame || frame > kLastFrame) return;
  if (frame == kFirstFrame) {
    OrvexEngine_GameObject_o* systemObject = NewObject(Game_Tests_PanelProbe_Update_use_gameObjectClass, nullptr);
    OrvexEngine_GameObject_AddComponent(systemObject, TypeOf(Game_Tests_PanelProbe_Update_use_systemClass), nullptr);
    OrvexEngine_GameObject_AddComponent(systemObject, TypeOf(Game_Tests_PanelProbe_Update_use_moduleClass), nullptr);
    // The scene's own interface sounds when it has them (the match scene does): a second is a second
    // singleton.
    OrvexEngine_GameObject_o* audioObject = OrvexEngine_GameObject_Find(nullptr, Game_Tests_PanelProbe_Update_use_audioName, nullptr);
    auto* audio = audioObject == nullptr ? nullptr
                                         : reinterpret_cast<Game_Shell_GameAudio_o*>(OrvexEngine_GameObject_GetComponent(
                                               audioObject, TypeOf(Game_Tests_PanelProbe_Update_use_audioClass), nullptr));
    if (audio == nullptr) {
      audioObject = NewObject(Game_Tests_PanelProbe_Update_use_gameObjectClass, Game_Tests_PanelProbe_Update_use_audioName);
      audio = reinterpret_cast<Game_Shell_GameAudio_o*>(
          OrvexEngine_GameObject_AddComponent(audioObject, TypeOf(Game_Tests_PanelProbe_Update_use_audioClass), nullptr));
    }
    audio->ClickClip = self->click;
    // The menus' own root and canvas: the scene's (the overlay's) steps aside, so that the box's manager,
    // found by the root's name, is the probe's and the box sits where the menus' canvas puts it.
    if (auto* sceneRoot = OrvexEngine_GameObject_Find(nullptr, Game_Tests_PanelProbe_Update_use_rootName, nullptr); sceneRoot != nullptr)
      OrvexEngine_GameObject_SetActive(sceneRoot, false, nullptr);
    auto* root = reinterpret_cast<OrvexEngine_GameObject_o*>(OrvexEngine_Object_Instantiate_Clone(
        nullptr, OrvexEngine_Resources_Load_Any(nullptr, Game_Tests_PanelProbe_Update_use_rootPath, nullptr), nullptr));
    OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(root), Game_Tests_PanelProbe_Update_use_rootName, nullptr);
    auto* prefab = OrvexEngine_Resources_Load_Any(nullptr, Game_Tests_PanelProbe_Update_use_prefabPath, nullptr);
    auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(OrvexEngine_Object_Instantiate_Clone(nullptr, prefab, nullptr));
    OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(clone, nullptr), OrvexEngine_GameObject_get_transform(root, nullptr), false,
                                    nullptr);
    auto* box = reinterpret_cast<Game_Shell_MessageBox_o*>(
        OrvexEngine_GameObject_GetComponent(clone, TypeOf(Game_Tests_PanelProbe_Update_use_boxClass), nullptr));
    self->box = box;
    OrvexEngine_UI_Text_set_text(box->TitleText, Game_Tests_PanelProbe_Update_use_title, nullptr);
    OrvexEngine_UI_Text_set_text(box->BodyText, Game_Tests_PanelProbe_Update_use_body, nullptr);
    OrvexEngine_UI_Text_set_text(box->ExtraText, Game_Tests_PanelProbe_Update_use_extra, nullptr);
    OrvexEngine_UI_Text_set_text(box->Button1Label, Game_Tests_PanelProbe_Update_use_ok, nullptr);
    Game_Shell_PanelManager_PushAndOpen(box->Panels, box, nullptr);
  }
  Game_Shell_MessageBox_o* box = self->box;
  OrvexEngine_CanvasGroup_o* group = box->canvasGroup;
  const bool interactable = OrvexEngine_CanvasGroup_get_interactable(group, nullptr);
  char text[128];
  std::snprintf(text, sizeof text, "panel: %d %.2f %d %d %d %d %d", frame, OrvexEngine_CanvasGroup_get_alpha(group, nullptr), interactable ? 1 : 0,
                On(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(box), nullptr)), On(box->Button1Object),
                On(box->Button2Object), On(box->Button3Object));
  OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf8(text)), nullptr);
  if (interactable && self->pressedAt == 0 && frame >= self->pressFrame) {
    self->pressedAt = frame;
    Game_Shell_MessageBox_Button1Clicked(box, nullptr);
  }
}
