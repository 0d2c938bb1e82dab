// The menu panels' base, the message and confirmation boxes, the one switch of the time scale, the menu
// manager's hand-over to a match, and what the panels ask of the promotions.
#include "MenuSupport.h"
#include "mscorlib/System/DelegateChain.h"

using namespace game_menus;

namespace {

using Box = Game_Shell_MessageBox_o;
using Confirm = Game_Shell_ConfirmBox_o;

// Calls the delegate's entries one after another, leaving out those without a method pointer. It
// takes any of the callback types because all are walked as multicast delegates.
template <class Callback>
void InvokeChain(Callback* callback) {
  classlib::ForEachInvocation(callback, [](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}


void SetEmpty(OrvexEngine_UI_Text_o* label) {
  OrvexEngine_UI_Text_set_text(Checked(label), PANEL_SLOT(empty), nullptr);
}

// Null and zero length both count as no text; a label holding only spaces counts as text. A
// missing label raises.
bool HasText(OrvexEngine_UI_Text_o* label) {
  TravikString* text = OrvexEngine_UI_Text_get_text(Checked(label), nullptr);
  return text != nullptr && text->length != 0;
}

// The order is fixed: click, close, callback. Closing first means that a panel opened by the
// callback is not the one that going back removes. The callback was read from the box before
// closing, so it still runs whatever closing does to the box. The manager is needed only when the
// box is to close.
template <class Callback>
void Pressed(Manager* panels, bool close, Callback* callback) {
  PlayClick();
  if (close) Game_Shell_PanelManager_GoBack(Checked(panels), nullptr);
  if (callback != nullptr) InvokeChain(callback);
}

}  // namespace

// This and the next two methods add nothing to the base panel; they give the boxes derived from
// the popup a level of their own to call.
void Game_Shell_PopupPanel_OnPanelOpened(Game_Shell_PopupPanel_o* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnPanelOpened(self, nullptr);
}
void Game_Shell_PopupPanel_OnOpenComplete(Game_Shell_PopupPanel_o* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnOpenComplete(self, nullptr);
}
void Game_Shell_PopupPanel_DisableInteraction(Game_Shell_PopupPanel_o* self, const MethodInfo*) {
  Game_Shell_UiPanel_DisableInteraction(self, nullptr);
}

void Game_Shell_MessageBox_Awake(Box* self, const MethodInfo*) {
  Game_Shell_UiPanel_Awake(self, nullptr);
  // The manager may be none at this point; that raises only later, when a button has to close the
  // box.
  self->Panels = FindManager();
  SetEmpty(self->Button1Label);
  SetEmpty(self->Button2Label);
  SetEmpty(self->Button3Label);
  // The third button stays hidden until opening completes and its label is found to have text.
  OrvexEngine_GameObject_SetActive(Checked(self->Button3Object), false, nullptr);
}

// A button is shown only if its label has text, so the labels must be filled in before opening
// completes. A text set later does not bring up its button until this runs again. The base step
// comes after the buttons are settled.
void Game_Shell_MessageBox_OnOpenComplete(Box* self, const MethodInfo*) {
  OrvexEngine_GameObject_SetActive(Checked(Checked(self)->Button1Object), HasText(self->Button1Label), nullptr);
  OrvexEngine_GameObject_SetActive(Checked(self->Button2Object), HasText(self->Button2Label), nullptr);
  OrvexEngine_GameObject_SetActive(Checked(self->Button3Object), HasText(self->Button3Label), nullptr);
  Game_Shell_PopupPanel_OnOpenComplete(self, nullptr);
}

// One flag covers all three buttons and is negated here: KeepOpen set means that only the click
// and the callback happen.
void Game_Shell_MessageBox_Button1Clicked(Box* self, const MethodInfo*) { Pressed(Checked(self)->Panels, !self->KeepOpen, self->OnButton1); }
void Game_Shell_MessageBox_Button2Clicked(Box* self, const MethodInfo*) { Pressed(Checked(self)->Panels, !self->KeepOpen, self->OnButton2); }
void Game_Shell_MessageBox_Button3Clicked(Box* self, const MethodInfo*) { Pressed(Checked(self)->Panels, !self->KeepOpen, self->OnButton3); }

// Destroys the box's whole game object, not just this component.
void Game_Shell_MessageBox_DestroySelf(Box* self, const MethodInfo*) {
  OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(self)), nullptr);
}

// The variant's single button is handled as button 1, with the same closing rule and callback.
void Game_Shell_MessageBoxVariant_OnButtonPressed(Game_Shell_MessageBoxVariant_o* self, const MethodInfo*) {
  Game_Shell_MessageBox_Button1Clicked(self, nullptr);
}

void Game_Shell_MessageBox_Callback1_Invoke(Game_Shell_MessageBox_Callback1_o* self, const MethodInfo*) { InvokeChain(self); }
void Game_Shell_MessageBox_Callback2_Invoke(Game_Shell_MessageBox_Callback2_o* self, const MethodInfo*) { InvokeChain(self); }
void Game_Shell_MessageBox_Callback3_Invoke(Game_Shell_MessageBox_Callback3_o* self, const MethodInfo*) { InvokeChain(self); }
void Game_Shell_ConfirmBox_Callback1_Invoke(Game_Shell_ConfirmBox_Callback1_o* self, const MethodInfo*) { InvokeChain(self); }
void Game_Shell_ConfirmBox_Callback2_Invoke(Game_Shell_ConfirmBox_Callback2_o* self, const MethodInfo*) { InvokeChain(self); }

void Game_Shell_ConfirmBox_Awake(Confirm* self, const MethodInfo*) {
  Game_Shell_UiPanel_Awake(self, nullptr);
  self->Panels = FindManager();
  SetEmpty(self->Button1Label);
  SetEmpty(self->Button2Label);
  // Here the object is given as a component, so the switch acts on the game object that carries
  // it.
  SetActive(Checked(self->HiddenOnAwake), false);
}

void Game_Shell_ConfirmBox_OnOpenComplete(Confirm* self, const MethodInfo*) { Game_Shell_PopupPanel_OnOpenComplete(self, nullptr); }

// Showing the box stops time. It stays stopped until SetTimePaused is called with false, as the
// pause panel does on quitting and hiding; the button handlers here do not do so themselves.
void Game_Shell_ConfirmBox_OnShown(Confirm* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnShown(self, nullptr);
  Game_Match_MatchController_SetTimePaused(nullptr, true, nullptr);
}

// Each button of this box has its own closing flag, and it is used as it stands, whereas the
// message box negates a shared one.
void Game_Shell_ConfirmBox_Button1Clicked(Confirm* self, const MethodInfo*) { Pressed(Checked(self)->Panels, self->CloseOnButton1, self->OnButton1); }
void Game_Shell_ConfirmBox_Button2Clicked(Confirm* self, const MethodInfo*) { Pressed(Checked(self)->Panels, self->CloseOnButton2, self->OnButton2); }

void Game_Shell_ConfirmBox_DestroySelf(Confirm* self, const MethodInfo*) {
  OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(self)), nullptr);
}

// A plain switch, not a counter: one call with false resumes time however many callers paused it.
// Resuming sets the scale to 1 and does not bring back an earlier value.
void Game_Match_MatchController_SetTimePaused(TravikObject*, bool paused, const MethodInfo*) {
  OrvexEngine_Time_set_timeScale(nullptr, paused ? 0.0f : 1.0f, nullptr);
}

void Game_Shell_MenuPanelManager_Awake(Game_Shell_MenuPanelManager_o* self, const MethodInfo*) {
  Game_Shell_PanelManager_Awake(self, nullptr);
  // The overlay is optional. It is hidden at the start so that it appears only when a match is
  // loaded.
  if (Present(self->LoadingOverlay)) OrvexEngine_GameObject_SetActive(self->LoadingOverlay, false, nullptr);
}

void Game_Shell_MenuPanelManager_LoadMatchScene(Game_Shell_MenuPanelManager_o* self, Panel* current, const MethodInfo*) {
  Game_Shell_MenuPanelManager_LoadMatchScene_ResolveUsages();
  // The panel's own version of the operation runs, including an override in a derived class. Input
  // is cut off first, then the panel hidden and the overlay shown, so no second press can start
  // another load from this panel.
  CallPanel(Checked(current), PANEL_SLOT(disable));
  SetActive(current, false);
  if (Present(Checked(self)->LoadingOverlay)) OrvexEngine_GameObject_SetActive(self->LoadingOverlay, true, nullptr);
  OrvexEngine_SceneManagement_SceneManager_LoadScene_Name(nullptr, Game_Shell_MenuPanelManager_LoadMatchScene_use_matchScene, nullptr);
}

// The promotion entries come with the server document's promotions; until then no screen shows one, and
// the screen name (none: the application manager's current one) is not needed.
void Game_Shell_PromoManager_ShowForScreen(Game_Shell_PromoManager_o* self, TravikString*, const MethodInfo*) {
  if (Checked(self)->IsShowing) return;
}
