// The shell's small components' defaults; their behaviour comes with its own code.
#include "Game.h"

void Game_Shell_CameraAspectFitter_ctor(Game_Shell_CameraAspectFitter_o* self, const MethodInfo*) {
  self->ReferenceFieldOfView = 60.0f;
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
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}
