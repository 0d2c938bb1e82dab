// The advertising manager's static events: the reward callback and the ad-free, banner, shown and closed
// notices that full-screen overlays and the match listen to.
#include "EventCalls.h"
#include "Game.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace {

using AdAction = OrvexEngine_Events_OrvexAction_o;

Game_Shell_AdManager_StaticFields* AdEventStatics() {
  Game_Shell_AdManager_RaiseReward_ResolveUsages();
  return static_cast<Game_Shell_AdManager_StaticFields*>(Game_Shell_AdManager_RaiseReward_use_adsClass->staticFields);
}

TravikClass* AdActionClass() {
  Game_Shell_AdManager_AddListener_ResolveUsages();
  return Game_Shell_AdManager_AddListener_use_actionClass;
}

// A combination or removal keeps the handler's class: a delegate of another class stored alone would be
// called with the wrong signature.
AdAction* CheckedAdHandler(System_Delegate_o* result) {
  if (result != nullptr && result->klass != AdActionClass())
    travik::vm::Exception::RaiseInvalidCastException(travik::vm::Exception::FormatInvalidCastMessage(result->klass, AdActionClass()).c_str());
  return reinterpret_cast<AdAction*>(result);
}

void CombineAdHandler(AdAction*& slot, void* value) {
  slot = CheckedAdHandler(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(slot), static_cast<System_Delegate_o*>(value), nullptr));
}

void RemoveAdHandler(AdAction*& slot, void* value) {
  slot = CheckedAdHandler(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(slot), static_cast<System_Delegate_o*>(value), nullptr));
}

void RaiseAdEvent(AdAction* handler) {
  if (handler != nullptr) OrvexEngine_Events_OrvexAction_Invoke(handler, nullptr);
}

}  // namespace

void Game_Shell_AdManager_ctor(Game_Shell_AdManager_o* self, const MethodInfo*) {
  // The zero date-time is the earliest: no interstitial was shown yet.
  self->LastInterstitialTime = System_DateTime_t{};
  self->VideosForReward = 3;
  self->RewardSeconds = 10800;
  self->BannerAtTop = true;
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_AdManager_add_RewardCallback(TravikObject*, AdAction* value, const MethodInfo*) { CombineAdHandler(AdEventStatics()->s_RewardCallback, value); }
void Game_Shell_AdManager_remove_RewardCallback(TravikObject*, AdAction* value, const MethodInfo*) { RemoveAdHandler(AdEventStatics()->s_RewardCallback, value); }
void Game_Shell_AdManager_add_AdFreeChanged(TravikObject*, AdAction* value, const MethodInfo*) { CombineAdHandler(AdEventStatics()->s_AdFreeChanged, value); }
void Game_Shell_AdManager_remove_AdFreeChanged(TravikObject*, AdAction* value, const MethodInfo*) { RemoveAdHandler(AdEventStatics()->s_AdFreeChanged, value); }
void Game_Shell_AdManager_add_BannerChanged(TravikObject*, AdAction* value, const MethodInfo*) { CombineAdHandler(AdEventStatics()->s_BannerChanged, value); }
void Game_Shell_AdManager_remove_BannerChanged(TravikObject*, AdAction* value, const MethodInfo*) { RemoveAdHandler(AdEventStatics()->s_BannerChanged, value); }
void Game_Shell_AdManager_add_AdShown(TravikObject*, AdAction* value, const MethodInfo*) { CombineAdHandler(AdEventStatics()->s_AdShown, value); }
void Game_Shell_AdManager_remove_AdShown(TravikObject*, AdAction* value, const MethodInfo*) { RemoveAdHandler(AdEventStatics()->s_AdShown, value); }
void Game_Shell_AdManager_add_AdClosed(TravikObject*, AdAction* value, const MethodInfo*) { CombineAdHandler(AdEventStatics()->s_AdClosed, value); }
void Game_Shell_AdManager_remove_AdClosed(TravikObject*, AdAction* value, const MethodInfo*) { RemoveAdHandler(AdEventStatics()->s_AdClosed, value); }

// The shown event's accessors for callers holding a delegate of any class: a result of another class
// than the event's is an invalid cast, and the event keeps its value.
void Game_Shell_AdManager_AddListener(TravikObject*, System_Delegate_o* handler, const MethodInfo*) { CombineAdHandler(AdEventStatics()->s_AdShown, handler); }
void Game_Shell_AdManager_RemoveListener(TravikObject*, System_Delegate_o* handler, const MethodInfo*) { RemoveAdHandler(AdEventStatics()->s_AdShown, handler); }

// The callback stays set after it ran.
void Game_Shell_AdManager_RaiseReward(TravikObject*, const MethodInfo*) { RaiseAdEvent(AdEventStatics()->s_RewardCallback); }
void Game_Shell_AdManager_RaiseAdShown(TravikObject*, const MethodInfo*) { RaiseAdEvent(AdEventStatics()->s_AdShown); }
void Game_Shell_AdManager_RaiseAdClosed(TravikObject*, const MethodInfo*) { RaiseAdEvent(AdEventStatics()->s_AdClosed); }
void Game_Shell_AdManager_RaiseBannerChanged(TravikObject*, const MethodInfo*) { RaiseAdEvent(AdEventStatics()->s_BannerChanged); }
