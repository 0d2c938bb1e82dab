// The shell's small components' defaults; their behaviour comes with its own code.
#include "Game.h"

// Each constructor here writes its component's starting values and then hands on to its base
// constructor. The camera fitter and the entry list go through the Singleton base, which makes
// them managers reachable by get_Instance, while the others call the MonoBehaviour constructor
// directly.
void Game_Shell_CameraAspectFitter_ctor(Game_Shell_CameraAspectFitter_o* self, const MethodInfo*) {
  self->ReferenceFieldOfView = 60.0f;
  // The reference size is landscape, with an aspect of 1136 / 640 = 1.775.
  self->ReferenceWidth = 1136;
  self->ReferenceHeight = 640;
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_ConfettiEmitter_ctor(Game_Shell_ConfettiEmitter_o* self, const MethodInfo*) {
  self->launchChance = 10;
  self->launchInterval = 0.01f;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_ConfettiPiece_ctor(Game_Shell_ConfettiPiece_o* self, const MethodInfo*) {
  self->maximumHeightScale = 1.0f;
  self->flutterStep = 1.0f;
  self->flutterDirection = 1;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_UiNavigation_ctor(Game_Shell_UiNavigation_o* self, const MethodInfo*) {
  self->AutoFindGraphics = true;
  // Four ones give opaque white; the highlight keeps only red and alpha, giving opaque red.
  self->NormalColour = {1.0f, 1.0f, 1.0f, 1.0f};
  self->HighlightColour = {1.0f, 0.0f, 0.0f, 1.0f};
  self->PulseGraphics = true;
  self->PulseImages = true;
  self->PulseObjects = true;
  self->PulseBase = 0.3f;
  self->PulseSpeed = 6.0f;
  self->PulseAmount = 0.3f;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_PanelShortcut_ctor(Game_Shell_PanelShortcut_o* self, const MethodInfo*) {
  // All three requirements start switched on, so a looser shortcut has to turn them off
  // explicitly.
  self->RequireSelected = true;
  self->RequireInteractable = true;
  self->RequireFront = true;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_PopupNotification_ctor(Game_Shell_PopupNotification_o* self, const MethodInfo*) {
  self->DelaySeconds = 2.0f;
  self->FadeSeconds = 1.0f;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_DescendingEntryList_ctor(Game_Shell_DescendingEntryList_o* self, const MethodInfo*) {
  // This class adds no starting values of its own.
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}
