// The first scene's loading panel: opens itself through the menu root's panel manager, then waits while
// the remote settings download, at most 5 seconds from the last entry into the wait, and loads the first
// menu scene; every state change restarts the timer.
#include "MenuSupport.h"

using namespace game_menus;

namespace {

using Loader = Game_Shell_SceneLoader_o;

// The loader moves from opening to opened to waiting, and Update acts on whichever of these is
// current.
constexpr int32_t kOpening = 0;
constexpr int32_t kOpened = 1;
constexpr int32_t kWaitingForRemote = 2;
constexpr float kRemoteWaitSeconds = 5.0f;

// Sets the timer to zero together with the state, so loadingTimer always counts from the latest
// entry. Writing the state directly would carry old time into the remote wait.
void Enter(Loader* self, int32_t state) {
  self->loadingTimer = 0.0f;
  self->state = state;
}

}  // namespace

// The base Awake deactivates the object, so SetActive(true) has to come after it; otherwise Update
// would not run and the loader would never open itself.
void Game_Shell_SceneLoader_Awake(Loader* self, const MethodInfo*) {
  Game_Shell_UiPanel_Awake(Checked(self), nullptr);
  self->SkipPromotions = true;
  self->panelManager = FindManager();
  SetActive(self, true);
  Game_Shell_SceneLoader_ResetLoading(self, nullptr);
}

void Game_Shell_SceneLoader_OnPanelOpened(Loader* self, const MethodInfo*) { Enter(Checked(self), kOpened); }
// The loader is never covered; the hook shares the opened body.
void Game_Shell_SceneLoader_OnCovered(Loader* self, const MethodInfo*) { Enter(Checked(self), kOpened); }

// If the wait has already begun when opening completes, this puts the state back to opened. The
// next Update then begins the wait again with the timer at zero.
void Game_Shell_SceneLoader_OnOpenComplete(Loader* self, const MethodInfo*) {
  Game_Shell_PopupPanel_OnOpenComplete(Checked(self), nullptr);
  Enter(self, kOpened);
}

void Game_Shell_SceneLoader_ResetLoading(Loader* self, const MethodInfo*) {
  Game_Shell_SceneLoader_ResetLoading_ResolveUsages();
  Log(Game_Shell_SceneLoader_ResetLoading_use_line);
  Enter(Checked(self), kOpening);
  OrvexEngine_UI_Text_set_text(Checked(self->statusText), Game_Shell_SceneLoader_ResetLoading_use_status, nullptr);
}

void Game_Shell_SceneLoader_BeginRemoteWait(Loader* self, const MethodInfo*) {
  Game_Shell_SceneLoader_BeginRemoteWait_ResolveUsages();
  Log(Game_Shell_SceneLoader_BeginRemoteWait_use_line);
  Enter(Checked(self), kWaitingForRemote);
  OrvexEngine_UI_Text_set_text(Checked(self->statusText), Game_Shell_SceneLoader_BeginRemoteWait_use_status, nullptr);
  // Makes sure the settings store exists before Step asks for it and reads its loading flag.
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, Game_Shell_SceneLoader_BeginRemoteWait_use_store);
}

void Game_Shell_SceneLoader_LoadFirstScene(Loader*, const MethodInfo*) {
  Game_Shell_SceneLoader_LoadFirstScene_ResolveUsages();
  OrvexEngine_SceneManagement_SceneManager_LoadScene_Name(nullptr, Game_Shell_SceneLoader_LoadFirstScene_use_scene, nullptr);
}

// These are separate tests, not an else chain, so a state changed by one call is seen by the next
// and several stages can pass in a single frame. While the state stays at opening, the open call
// is repeated every frame.
void Game_Shell_SceneLoader_Update(Loader* self, const MethodInfo*) {
  Checked(self)->loadingTimer += OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  if (self->state == kOpening) Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self, false, nullptr);
  if (self->state == kOpened) Game_Shell_SceneLoader_BeginRemoteWait(self, nullptr);
  if (self->state == kWaitingForRemote) Game_Shell_SceneLoader_Step(self, nullptr);
}

void Game_Shell_SceneLoader_Step(Loader* self, const MethodInfo*) {
  Game_Shell_SceneLoader_Step_ResolveUsages();
  if (self->loadingTimer > kRemoteWaitSeconds) {
    Log(Game_Shell_SceneLoader_Step_use_timedOut);
    Game_Shell_SceneLoader_LoadFirstScene(self, nullptr);
  }
  auto* store = reinterpret_cast<Game_Shell_PlistStore_o*>(
      Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_SceneLoader_Step_use_store)));
  if (store->IsLoading) return;
  // A failed download does not block the start: ready and failed differ only in the logged line,
  // and both load the scene.
  Log(store->IsReady ? Game_Shell_SceneLoader_Step_use_ready : Game_Shell_SceneLoader_Step_use_failed);
  Game_Shell_SceneLoader_LoadFirstScene(self, nullptr);
}
