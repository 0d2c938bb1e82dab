// The promotion pop-up: one of its two layouts fades in after a delay taken from the server document,
// the banner and the UI navigation pause while it is up, the promotion button pings the tracking
// address and opens the link, and the close button ends it half a second of real time later.
#include "EventCalls.h"
#include "Game.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "ShellDownloads.h"
#include "ShellSupport.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using namespace game_shell;

namespace {

using Popup = Game_Shell_PopupNotification_o;
using Wait = Game_Shell_PopupNotification_WaitRoutine_o;

constexpr int32_t kNotStarted = 0, kWaiting = 1, kFinished = -1;
constexpr float kCloseDelay = 0.5f;

template <class T>
T* Checked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

template <class T>
T* InstanceOf(const MethodInfo* getter) {
  return reinterpret_cast<T*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, getter));
}

void SetAlpha(OrvexEngine_CanvasGroup_o* group, float alpha) { OrvexEngine_CanvasGroup_set_alpha(Checked(group), alpha, nullptr); }
void SetInteractable(OrvexEngine_UI_Selectable_o* button, bool on) { OrvexEngine_UI_Selectable_set_interactable(Checked(button), on, nullptr); }

bool SameIgnoringCase(TravikString* a, TravikString* b) {
  return System_StringComparer_Equals_Strings(System_StringComparer_get_InvariantCultureIgnoreCase(nullptr, nullptr), a, b, nullptr);
}

void PlaySound(Popup* self) { OrvexEngine_AudioSource_Play_Now(Checked(self->audioSource), nullptr); }

}  // namespace

#define POPUP(method, name) Game_Shell_PopupNotification_##method##_use_##name

void Game_Shell_PopupNotification_Awake(Popup* self, const MethodInfo*) {
  Game_Shell_PopupNotification_Awake_ResolveUsages();
  Game_Match_GameInput_SetUiNavigationEnabled(nullptr, false, nullptr);
  SetAlpha(self->activeGroup, 0.0f);
  self->elapsed = 0.0f;
  const float r = OrvexEngine_Random_get_value(nullptr, nullptr);
  auto* server = InstanceOf<Game_Shell_ServerConfig_o>(POPUP(Awake, serverInstance));
  Dict* document = server != nullptr ? server->Document : nullptr;
  TravikString* layout = nullptr;
  if (document != nullptr) {
    self->DelaySeconds = static_cast<float>(Game_Shell_PlistStore_GetDouble(nullptr, document, POPUP(Awake, delayKey), self->DelaySeconds * 1000.0, nullptr) / 1000.0);
    self->FadeSeconds = static_cast<float>(Game_Shell_PlistStore_GetDouble(nullptr, document, POPUP(Awake, fadeKey), self->FadeSeconds * 1000.0, nullptr) / 1000.0);
    layout = Game_Shell_PlistStore_GetString(nullptr, document, POPUP(Awake, layoutKey), nullptr, nullptr);
  }
  bool useB = r > 0.5f;
  if (layout != nullptr && SameIgnoringCase(layout, POPUP(Awake, layoutA))) useB = false;
  else if (layout != nullptr && SameIgnoringCase(layout, POPUP(Awake, layoutB))) useB = true;
  self->activeGroup = useB ? self->groupB : self->groupA;
  self->activeButton = useB ? self->buttonB : self->buttonA;
  SetInteractable(self->buttonB, false);
  SetInteractable(self->buttonA, false);
  SetAlpha(self->groupB, 0.0f);
  SetAlpha(self->groupA, 0.0f);
}

void Game_Shell_PopupNotification_Start(Popup* self, const MethodInfo*) {
  Game_Shell_PopupNotification_Start_ResolveUsages();
  auto* own = reinterpret_cast<OrvexEngine_Component_o*>(self);
  self->audioSource = reinterpret_cast<OrvexEngine_AudioSource_o*>(
      OrvexEngine_Component_GetComponent_Type(own, orvex_engine::TypeOf(POPUP(Start, audioClass)), nullptr));
  Game_Shell_PopupNotification_SetImage(self, nullptr);
  OrvexEngine_Transform_SetAsLastSibling(OrvexEngine_Component_get_transform(own, nullptr), nullptr);
  TrackShellEvent(POPUP(Start, shownEvent), OneParameter(POPUP(Start, parametersClass), POPUP(Start, nameKey), Checked(self->Entry)->name));
  if (auto* ads = InstanceOf<Game_Shell_AdManager_o>(POPUP(Start, adsInstance))) Game_Shell_AdManager_SetBannerSuppressed(ads, true, nullptr);
  Game_Shell_AppManager_add_ScreenResized(nullptr, NewAction(POPUP(Start, actionClass), POPUP(Start, setImage), AsObject(self)), nullptr);
  Game_Shell_AdManager_RaiseAdShown(nullptr, nullptr);
  SetInteractable(self->activeButton, false);
}

void Game_Shell_PopupNotification_SetImage(Popup* self, const MethodInfo*) {
  Game_Shell_PromoEntry_o* entry = self->Entry;
  if (entry == nullptr) return;
  const int32_t orientation = OrvexEngine_Screen_get_orientation(nullptr, nullptr);
  OrvexEngine_Texture2D_o* texture = nullptr;
  if ((orientation == 1 || orientation == 2) && game_shell::Alive(entry->portraitTexture))
    texture = entry->portraitTexture;
  else if (game_shell::Alive(entry->landscapeTexture))
    texture = entry->landscapeTexture;
  if (texture == nullptr) return;
  auto* asTexture = reinterpret_cast<OrvexEngine_Texture_o*>(texture);
  const OrvexEngine_Rect_t whole{0.0f, 0.0f, static_cast<float>(OrvexEngine_Texture_get_width(asTexture, nullptr)),
                                 static_cast<float>(OrvexEngine_Texture_get_height(asTexture, nullptr))};
  OrvexEngine_UI_Image_set_sprite(Checked(self->image), OrvexEngine_Sprite_Create(nullptr, texture, whole, {0.5f, 0.5f}, nullptr), nullptr);
}

void Game_Shell_PopupNotification_Update(Popup* self, const MethodInfo*) {
  self->elapsed += OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
  if (self->elapsed <= self->DelaySeconds) return;
  SetInteractable(self->activeButton, true);
  const float alpha = 1.0f - (self->FadeSeconds + self->DelaySeconds - self->elapsed);
  SetAlpha(self->activeGroup, alpha > 1.0f ? 1.0f : alpha);
}

void Game_Shell_PopupNotification_OnPromoButton(Popup* self, const MethodInfo*) {
  Game_Shell_PopupNotification_OnPromoButton_ResolveUsages();
  PlaySound(self);
  Game_Shell_PromoEntry_o* entry = Checked(self->Entry);
  if (entry->trackingUrl != nullptr && entry->trackingUrl->length > 0)
    OrvexEngine_MonoBehaviour_StartCoroutine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), POPUP(OnPromoButton, pingMethod),
                                             AsObject(entry->trackingUrl), nullptr);
  TrackShellEvent(POPUP(OnPromoButton, clickedEvent), nullptr);
  auto* app = Checked(InstanceOf<Game_Shell_AppManager_o>(POPUP(OnPromoButton, appInstance)));
  OrvexEngine_Application_OpenURL(nullptr, Game_Shell_AppManager_TagStoreUrl(app, entry->linkUrl, nullptr), nullptr);
}

void Game_Shell_PopupNotification_OnCloseButton(Popup* self, const MethodInfo*) {
  Game_Shell_PopupNotification_OnCloseButton_ResolveUsages();
  PlaySound(self);
  OrvexEngine_MonoBehaviour_StartCoroutine_Name(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), POPUP(OnCloseButton, closeMethod), nullptr);
  TrackShellEvent(POPUP(OnCloseButton, closedEvent), nullptr);
}

TravikObject* Game_Shell_PopupNotification_PingUrl(Popup* self, TravikString* address, const MethodInfo*) {
  Game_Shell_PopupNotification_PingUrl_ResolveUsages();
  auto* routine = reinterpret_cast<Wait*>(travik::vm::Object::New(Game_Shell_PopupNotification_PingUrl_use_routineClass));
  Game_Shell_PopupNotification_WaitRoutine_ctor(routine, self, address, nullptr);
  return AsObject(routine);
}

TravikObject* Game_Shell_PopupNotification_CloseAfterDelay(Popup* self, const MethodInfo*) {
  Game_Shell_PopupNotification_CloseAfterDelay_ResolveUsages();
  auto* routine = reinterpret_cast<Wait*>(travik::vm::Object::New(Game_Shell_PopupNotification_CloseAfterDelay_use_routineClass));
  Game_Shell_PopupNotification_WaitRoutine_ctor(routine, self, nullptr, nullptr);
  return AsObject(routine);
}

void Game_Shell_PopupNotification_Close(Popup* self, const MethodInfo*) {
  Game_Shell_PopupNotification_Close_ResolveUsages();
  // Two presses of close in one frame wake their waits in one frame too, before the destroy at the end
  // of it: the close steps (the shown time saved, the closed notice) must run once.
  if (self->closed) return;
  self->closed = true;
  Game_Shell_AdManager_RaiseAdClosed(nullptr, nullptr);
  if (auto* promo = InstanceOf<Game_Shell_PromoManager_o>(POPUP(Close, promoInstance))) Game_Shell_PromoManager_OnPopupClosed(promo, nullptr);
  if (auto* ads = InstanceOf<Game_Shell_AdManager_o>(POPUP(Close, adsInstance))) Game_Shell_AdManager_SetBannerSuppressed(ads, false, nullptr);
  Game_Shell_AppManager_remove_ScreenResized(nullptr, NewAction(POPUP(Close, actionClass), POPUP(Close, setImage), AsObject(self)), nullptr);
  Game_Match_GameInput_SetUiNavigationEnabled(nullptr, true, nullptr);
  OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(OrvexEngine_Component_get_gameObject(
                                                  reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr)),
                                     nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The two waits: with an address, one request whose answer is ignored; without, half a second of real
// time and then the close.

void Game_Shell_PopupNotification_WaitRoutine_ctor(Wait* self, Popup* popup, TravikString* address, const MethodInfo*) {
  System_Object_ctor(AsObject(self), nullptr);
  self->m_Popup = popup;
  self->m_Address = address;
}

bool Game_Shell_PopupNotification_WaitRoutine_MoveNext(Wait* self, const MethodInfo*) {
  Game_Shell_PopupNotification_WaitRoutine_MoveNext_ResolveUsages();
  if (self->m_State == kFinished) return false;
  if (self->m_Address != nullptr) {
    if (self->m_State == kNotStarted) {
      auto* request = reinterpret_cast<OrvexEngine_WWW_o*>(travik::vm::Object::New(Game_Shell_PopupNotification_WaitRoutine_MoveNext_use_wwwClass));
      OrvexEngine_WWW_ctor(request, self->m_Address, nullptr);
      self->m_Request = request;
      self->m_State = kWaiting;
      return true;
    }
    self->m_State = kFinished;
    self->m_Request = nullptr;
    return false;
  }
  const float now = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr);
  if (self->m_State == kNotStarted) {
    self->m_Started = now;
    self->m_State = kWaiting;
  }
  if (now - self->m_Started < kCloseDelay) return true;
  self->m_State = kFinished;
  Game_Shell_PopupNotification_Close(self->m_Popup, nullptr);
  return false;
}

TravikObject* Game_Shell_PopupNotification_WaitRoutine_get_Current(Wait* self, const MethodInfo*) { return AsObject(self->m_Request); }

void Game_Shell_PopupNotification_WaitRoutine_Reset(Wait*, const MethodInfo*) {
  Game_Shell_PopupNotification_WaitRoutine_Reset_ResolveUsages();
  travik::vm::Exception::RaiseNotSupportedException(Utf8(Game_Shell_PopupNotification_WaitRoutine_Reset_use_cannotReset).c_str());
}

void Game_Shell_PopupNotification_WaitRoutine_Dispose(Wait* self, const MethodInfo*) {
  self->m_State = kFinished;
  self->m_Request = nullptr;
}
