// The promotions: the entries of the server document, their landscape and portrait images cached as
// files under the persistent data folder (downloaded once per document when missing, brought to
// 1024 x 1024), and the first entry shown in the promotion pop-up on the screens the rules allow.
//
// An image's cache name comes from the server: a name with a folder separator or a parent reference
// could reach any file the game may write, so such a name is refused and the image left out.
#include <string>

#include "EventCalls.h"
#include "Game.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "ShellDownloads.h"
#include "ShellSupport.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using namespace game_shell;

namespace {

using Promo = Game_Shell_PromoManager_o;
using Entry = Game_Shell_PromoEntry_o;
using Routine = Game_Shell_PromoManager_ImageRoutine_o;
using Popup = Game_Shell_PopupNotification_o;
using Wait = Game_Shell_PopupNotification_WaitRoutine_o;

// ImageRoutine_MoveNext steps through these states. The first one has to be 0, because the
// routine's constructor leaves m_State alone and a new managed object starts out zeroed.
constexpr int32_t kNotStarted = 0, kWaiting = 1, kFinished = -1;
// DateTime counts in ticks of 100 nanoseconds, so one second is ten million of them. The constant
// is 64-bit so that a product with a 32-bit count of seconds is worked out in 64 bits: 3600
// seconds give 36,000,000,000 ticks.
constexpr int64_t kTicksPerSecond = 10000000LL;
constexpr int32_t kPromotionSize = 1024;

[[noreturn]] void NullReference() { travik::vm::Exception::RaiseNullReferenceException(); }

// Hands the pointer back so the test can sit inside an expression. A null raises the managed
// null-reference exception and does not return to the caller.
template <class T>
T* Checked(T* object) {
  if (object == nullptr) NullReference();
  return object;
}

System_DateTime_t ClockNow() { return System_DateTime_get_Now(nullptr, nullptr); }

// The shared generic getter returns a plain object, so the caller has to pass the method record of
// the save manager's own singleton for this cast to hold.
Game_Shell_SaveManager_o* SaveOf(const MethodInfo* instance) {
  return Checked(reinterpret_cast<Game_Shell_SaveManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance)));
}

bool Present(TravikString* text) { return text != nullptr && text->length > 0; }

// A plain file name: no folder separator, no parent reference, nothing the system reads as a path.
bool PlainFileName(TravikString* name) {
  // Reads the name's length at once, so a null has to be sorted out by the caller. Two dots are
  // refused anywhere, not just as a whole part: "promo.png" passes, while "a..b.png" and "a/b.png"
  // do not.
  const std::u16string text(TravikStringChars(name), static_cast<size_t>(name->length));
  if (text.empty() || text == u"." || text.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : text)
    if (c == u'/' || c == u'\\' || c == u'\0' || c == u':') return false;
  return true;
}

// Null stands for a missing key, and callers rely on that: an entry without a link is dropped, and
// an image without a file name gets no path.
TravikString* TextIn(Dict* dictionary, TravikString* key) {
  TravikObject* value = Game_Shell_PlistStore_GetValue(nullptr, dictionary, key, nullptr);
  return value != nullptr ? TextOf(value) : nullptr;
}

// The texture of a cached or downloaded image: read into a 4 x 4 texture, which the load resizes.
OrvexEngine_Texture2D_o* NewTexture(TravikClass* textureClass) {
  auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik::vm::Object::New(textureClass));
  OrvexEngine_Texture2D_ctor(texture, 4, 4, nullptr);
  return texture;
}

// Orientation 0 fits neither this test nor the next. ShowForScreen therefore deals with 0 before
// it uses them to pick the image it needs.
bool IsPortrait(int32_t orientation) { return orientation == 1 || orientation == 2; }
bool IsLandscape(int32_t orientation) { return orientation == 3 || orientation == 4; }

// The class record belongs to SaveImage's usages. They are resolved here because OnServerDocument
// loads cached images with the same class, possibly before SaveImage has ever run.
TravikClass* TextureClass() {
  Game_Shell_PromoManager_SaveImage_ResolveUsages();
  return Game_Shell_PromoManager_SaveImage_use_textureClass;
}

}  // namespace

#define PROMO_DOC(name) Game_Shell_PromoManager_OnServerDocument_use_##name

void Game_Shell_PromoEntry_ctor(Entry* self, const MethodInfo*) { System_Object_ctor(AsObject(self), nullptr); }

void Game_Shell_PromoManager_Awake(Promo* self, const MethodInfo*) {
  Game_Shell_PromoManager_Awake_ResolveUsages();
  // The order of these two defaults matters. The second interval copies the first, so with both at
  // 0 the first becomes 3600 and the second then takes 3600 as well.
  if (self->IntervalSeconds == 0) self->IntervalSeconds = 3600;
  if (self->IntervalSecondsState2 == 0) self->IntervalSecondsState2 = self->IntervalSeconds;
  Game_Shell_ServerConfig_AddLoadedListener(
      nullptr, NewAction(Game_Shell_PromoManager_Awake_use_actionClass, Game_Shell_PromoManager_Awake_use_onDocument, AsObject(self)), nullptr);
  Game_Shell_AppManager_add_ScreenChanged(
      nullptr,
      reinterpret_cast<System_Action_1_System_String_o*>(
          NewAction(Game_Shell_PromoManager_Awake_use_screenHandlerClass, Game_Shell_PromoManager_Awake_use_onScreen, AsObject(self))),
      nullptr);
  // The time written by RecordShown in an earlier run. Without a stored one the default is a
  // DateTime of zero ticks, which lies before any current time and so holds nothing back.
  self->NextAllowedTime = Game_Shell_PlistStore_GetDateTime(nullptr, SaveOf(Game_Shell_PromoManager_Awake_use_saveInstance)->Data,
                                                            Game_Shell_PromoManager_Awake_use_nextKey, System_DateTime_t{}, nullptr);
}

// A null screen makes ShowForScreen ask the application manager for the current one.
void Game_Shell_PromoManager_ShowCurrentScreen(Promo* self, const MethodInfo*) { Game_Shell_PromoManager_ShowForScreen(self, nullptr, nullptr); }

// Rebuilds the entry list from the server document, then tries to show the first entry. Settings
// go straight into the manager, images found on disk are loaded at once, and missing ones are left
// to routines that call ShowForScreen again when they finish.
void Game_Shell_PromoManager_OnServerDocument(Promo* self, const MethodInfo*) {
  Game_Shell_PromoManager_OnServerDocument_ResolveUsages();
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, PROMO_DOC(serverInstance)));
  Dict* document = server != nullptr ? server->Document : nullptr;
  // Without a document the entries of the previous one stay in place.
  if (document == nullptr) return;
  auto* entries = orvex_engine::NewList(PROMO_DOC(listClass));
  // The manager and the local name share one list object, so entries added below are visible
  // through self->Entries. Storing it this early also means that a section of the wrong kind, or
  // one that is switched off, leaves an empty list and not the old entries.
  self->Entries = reinterpret_cast<decltype(self->Entries)>(entries);
  TravikObject* section = Game_Shell_PlistStore_GetValue(nullptr, document, PROMO_DOC(sectionKey), nullptr);
  // An absent section is not an error: it passes here as null, is skipped below, and the list
  // stays empty.
  if (section != nullptr && !IsDictionary(section)) {
    LogError(PROMO_DOC(wrongKind));
    return;
  }
  auto* promotions = reinterpret_cast<Dict*>(section);
  if (promotions != nullptr && Game_Shell_PlistStore_GetBool(nullptr, promotions, PROMO_DOC(enabledKey), false, nullptr)) {
    // The current value is the fallback for each of these settings, so a key the document leaves
    // out keeps what was set before.
    self->AllowedScreens = Game_Shell_PlistStore_GetString(nullptr, promotions, PROMO_DOC(allowedKey), self->AllowedScreens, nullptr);
    self->ExcludedScreens = Game_Shell_PlistStore_GetString(nullptr, promotions, PROMO_DOC(excludedKey), self->ExcludedScreens, nullptr);
    self->IntervalSeconds = Game_Shell_PlistStore_GetInt(nullptr, promotions, PROMO_DOC(intervalKey), self->IntervalSeconds, nullptr);
    // Falls back to the interval read on the line before, not to its own old value. A document
    // with an interval of 600 and no second interval sets both to 600, so these two lines must
    // keep their order.
    self->IntervalSecondsState2 = Game_Shell_PlistStore_GetInt(nullptr, promotions, PROMO_DOC(interval2Key), self->IntervalSeconds, nullptr);
    // The delay sits in a section of its own at the top of the document, not among the promotions.
    // If that section is no dictionary the old delay stays; if it is one but lacks the key, the
    // delay becomes 0 and IsTooEarly holds nothing back.
    TravikObject* delays = Game_Shell_PlistStore_GetValue(nullptr, document, PROMO_DOC(delaySection), nullptr);
    if (IsDictionary(delays))
      self->StartDelayMinutes = Game_Shell_PlistStore_GetInt(nullptr, reinterpret_cast<Dict*>(delays), PROMO_DOC(delayKey), 0, nullptr);
    TravikObject* items = Game_Shell_PlistStore_GetValue(nullptr, promotions, PROMO_DOC(itemsKey), nullptr);
    // The class is compared by its exact name because the cast below reads the ArrayList's
    // internal fields directly, and another kind of list would be laid out differently.
    if (items != nullptr && std::string(travik_class_get_name(items->klass)) != "ArrayList") {
      LogError(PROMO_DOC(wrongKind));
      return;
    }
    auto* list = reinterpret_cast<System_Collections_ArrayList_o*>(items);
    // Made when the first usable image name turns up and then shared by the remaining entries, so
    // a document without images creates no folder.
    TravikString* folder = nullptr;
    // Bounded by the list's _size and not by the array's length, as an ArrayList usually keeps
    // spare slots behind its last item.
    for (int32_t i = 0; list != nullptr && i < list->_size; ++i) {
      TravikObject* item = static_cast<TravikObject**>(TravikArrayElements(list->_items))[i];
      // One item of the wrong kind is passed over and the rest are still read, unlike a wrong kind
      // for the whole list, which ends the reading.
      if (!IsDictionary(item)) continue;
      auto* values = reinterpret_cast<Dict*>(item);
      // The switch counts as off when missing, so an item has to enable itself explicitly.
      if (!Game_Shell_PlistStore_GetBool(nullptr, values, PROMO_DOC(enabledKey), false, nullptr)) continue;
      auto* entry = reinterpret_cast<Entry*>(travik::vm::Object::New(PROMO_DOC(entryClass)));
      Game_Shell_PromoEntry_ctor(entry, nullptr);
      entry->enabled = true;
      entry->name = Game_Shell_PlistStore_GetString(nullptr, values, PROMO_DOC(nameKey), PROMO_DOC(placeholder), nullptr);
      entry->linkUrl = TextIn(values, PROMO_DOC(linkKey));
      // An entry without a link is left out of the list altogether, before its image names are
      // looked at and before any download starts.
      if (!Present(entry->linkUrl)) continue;
      entry->trackingUrl = TextIn(values, PROMO_DOC(trackingKey));
      entry->landscapeFile = TextIn(values, PROMO_DOC(landscapeFileKey));
      entry->portraitFile = TextIn(values, PROMO_DOC(portraitFileKey));
      entry->landscapeUrl = TextIn(values, PROMO_DOC(landscapeUrlKey));
      entry->portraitUrl = TextIn(values, PROMO_DOC(portraitUrlKey));
      // Pairs of pointers to the entry's own fields, so one body can clear a refused name and fill
      // in the path for both images.
      for (auto [file, path] : {std::pair{&entry->landscapeFile, &entry->landscapePath}, std::pair{&entry->portraitFile, &entry->portraitPath}}) {
        if (*file == nullptr) continue;
        if (!PlainFileName(*file)) {
          LogError(Join(PROMO_DOC(badName), *file));
          *file = nullptr;
          // The path stays null, and the image loop below takes a null path to mean there is no
          // such image. The entry itself is still listed.
          continue;
        }
        if (folder == nullptr) {
          folder = System_IO_Path_Combine(nullptr, OrvexEngine_Application_get_persistentDataPath(nullptr, nullptr), PROMO_DOC(cacheFolder), nullptr);
          System_IO_Directory_CreateDirectory(nullptr, folder, nullptr);
        }
        *path = System_IO_Path_Combine(nullptr, folder, *file, nullptr);
      }
      orvex_engine::Add(entries, AsObject(entry));
      // Landscape goes first, then portrait. The two are independent: one may come from the disk
      // while the other is being downloaded.
      for (bool portrait : {false, true}) {
        TravikString* path = portrait ? entry->portraitPath : entry->landscapePath;
        if (path == nullptr) continue;
        // Just the presence of the file counts. A picture changed on the server under the same
        // file name is therefore not fetched again; it needs a new name.
        if (!System_IO_File_Exists(nullptr, path, nullptr)) {
          (portrait ? self->PortraitLoading : self->LandscapeLoading) = true;
          // The loading flag is set before the routine starts and cleared by the routine at its
          // end. ShowForScreen reads it to tell an image that is still on its way from one that is
          // not coming.
          OrvexEngine_MonoBehaviour_StartCoroutine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self),
                                                   portrait ? PROMO_DOC(portraitMethod) : PROMO_DOC(landscapeMethod), AsObject(entry), nullptr);
          continue;
        }
        Log(Join(PROMO_DOC(cachedLog), path));
        // No scaling is needed here, since SaveImage wrote the file after bringing the picture to
        // its final size.
        OrvexEngine_Texture2D_o* texture = NewTexture(TextureClass());
        OrvexEngine_Texture2D_LoadImage_Readable(texture, System_IO_File_ReadAllBytes(nullptr, path, nullptr), nullptr);
        (portrait ? entry->portraitTexture : entry->landscapeTexture) = texture;
        TrackShellEvent(PROMO_DOC(cachedEvent), nullptr);
      }
    }
  }
  // Also reached when the section is absent or switched off; the list is empty then and the call
  // returns at once.
  Game_Shell_PromoManager_ShowForScreen(self, nullptr, nullptr);
}

// Builds the routine and nothing more. The request goes out with the first MoveNext.
TravikObject* Game_Shell_PromoManager_DownloadLandscapeImage(Promo* self, Entry* entry, const MethodInfo*) {
  Game_Shell_PromoManager_DownloadLandscapeImage_ResolveUsages();
  auto* routine = reinterpret_cast<Routine*>(travik::vm::Object::New(Game_Shell_PromoManager_DownloadLandscapeImage_use_routineClass));
  Game_Shell_PromoManager_ImageRoutine_ctor(routine, self, entry, false, nullptr);
  return AsObject(routine);
}

TravikObject* Game_Shell_PromoManager_DownloadPortraitImage(Promo* self, Entry* entry, const MethodInfo*) {
  Game_Shell_PromoManager_DownloadPortraitImage_ResolveUsages();
  auto* routine = reinterpret_cast<Routine*>(travik::vm::Object::New(Game_Shell_PromoManager_DownloadPortraitImage_use_routineClass));
  Game_Shell_PromoManager_ImageRoutine_ctor(routine, self, entry, true, nullptr);
  return AsObject(routine);
}

// Turns a finished request into the texture to show and writes the same picture to the cache. It
// uses no manager state, and the caller stores the returned texture in the entry.
OrvexEngine_Texture2D_o* Game_Shell_PromoManager_SaveImage(TravikObject*, OrvexEngine_WWW_o* request, TravikString* fileName, TravikString* path,
                                                           const MethodInfo*) {
  Game_Shell_PromoManager_SaveImage_ResolveUsages();
  TravikString* marker = Game_Shell_PromoManager_SaveImage_use_jpegMarker;
  const std::u16string name(TravikStringChars(Checked(fileName)), static_cast<size_t>(fileName->length));
  // The marker may stand anywhere in the name and is compared with its exact case. A name that
  // contains it gives a JPG of quality 75, any other a PNG, both for the step in between and for
  // the file.
  const bool jpeg = name.find(std::u16string(TravikStringChars(marker), static_cast<size_t>(marker->length))) != std::u16string::npos;
  auto encode = [jpeg](OrvexEngine_Texture2D_o* texture) {
    return jpeg ? OrvexEngine_Texture2D_EncodeToJPG(texture, 75, nullptr) : OrvexEngine_Texture2D_EncodeToPNG(texture, nullptr);
  };
  // The downloaded image as a texture, encoded again and read into the one that is scaled.
  OrvexEngine_Texture2D_o* downloaded = NewTexture(TextureClass());
  OrvexEngine_Texture2D_LoadImage_Readable(downloaded, OrvexEngine_WWW_get_bytes(Checked(request), nullptr), nullptr);
  OrvexEngine_Texture2D_o* texture = NewTexture(TextureClass());
  OrvexEngine_Texture2D_LoadImage_Readable(texture, encode(downloaded), nullptr);
  // The first texture has served its purpose once its picture is encoded. It is destroyed here, as
  // the caller gets just the second one and could not release it.
  OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(downloaded), nullptr);
  // Both sides are set without regard to the picture's proportions: 2048 x 1024 is squeezed to
  // 1024 x 1024.
  Game_Shell_TextureScaler_ScaleBilinear(nullptr, texture, kPromotionSize, kPromotionSize, nullptr);
  // Written after the scaling, because OnServerDocument loads the file later without scaling it.
  System_IO_File_WriteAllBytes(nullptr, path, encode(texture), nullptr);
  Log(Join(Join(Game_Shell_PromoManager_SaveImage_use_savedLog, fileName, Game_Shell_PromoManager_SaveImage_use_asText), path));
  return texture;
}

#define PROMO_SHOW(name) Game_Shell_PromoManager_ShowForScreen_use_##name

namespace {

// Reports a promotion that could not be shown for want of an orientation or an image. Refusals by
// time or by screen list are ordinary and send no event.
void NotShown(TravikString* reason) {
  TrackShellEvent(PROMO_SHOW(notShownEvent), OneParameter(PROMO_SHOW(parametersClass), PROMO_SHOW(reasonKey), reason));
}

}  // namespace

// Decides whether the first entry may appear now. It runs after a document, after an image
// download and on request, so it has to bear being called repeatedly: each failed condition simply
// returns and leaves the manager's state unchanged.
void Game_Shell_PromoManager_ShowForScreen(Promo* self, TravikString* screen, const MethodInfo*) {
  Game_Shell_PromoManager_ShowForScreen_ResolveUsages();
  // Entries is null until the first document has been read. IsShowing keeps a second pop-up from
  // opening over the first.
  if (self->IsShowing || self->Entries == nullptr) return;
  auto* entries = orvex_engine::AsObjectList(self->Entries);
  if (orvex_engine::Count(entries) == 0) return;
  // The application manager's current screen; asking for it makes no manager where none runs.
  if (screen == nullptr) {
    if (!Game_Shell_Singleton_1_get_Exists_System_Object(nullptr, PROMO_SHOW(appExists))) return;
    auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, PROMO_SHOW(appInstance)));
    screen = app != nullptr ? Game_Shell_AppManager_get_CurrentScreen(app, nullptr) : nullptr;
    if (screen == nullptr) return;
  }
  // The choice is not widened to later entries: if the first one is not ready, nothing is shown.
  auto* entry = reinterpret_cast<Entry*>(orvex_engine::At(entries, 0));
  if (!entry->enabled) return;
  const int32_t orientation = OrvexEngine_Screen_get_orientation(nullptr, nullptr);
  if (orientation == 0) {
    NotShown(PROMO_SHOW(noOrientation));
    return;
  }
  if (IsPortrait(orientation) && entry->portraitTexture == nullptr) {
    Log(PROMO_SHOW(waitingLog));
    // While the download runs the refusal is not reported, since ImageRoutine_MoveNext calls this
    // method again once the image is there.
    if (!self->PortraitLoading) NotShown(PROMO_SHOW(noPortrait));
    return;
  }
  if (IsLandscape(orientation) && entry->landscapeTexture == nullptr) {
    Log(PROMO_SHOW(waitingLog));
    if (!self->LandscapeLoading) NotShown(PROMO_SHOW(noLandscape));
    return;
  }
  if (Game_Shell_PromoManager_IsTooEarly(self, nullptr)) return;
  // The very tick of the allowed time still counts as too soon. NextAllowedTime is set by
  // RecordShown when a pop-up closes.
  if (ClockNow().ticks <= self->NextAllowedTime.ticks) return;
  // Exclusion is tested first and wins, so a screen matched by both lists shows nothing.
  if (Game_Shell_AdManager_ListMatches(nullptr, self->ExcludedScreens, screen, nullptr)) return;
  if (!Game_Shell_AdManager_ListMatches(nullptr, self->AllowedScreens, screen, nullptr)) return;
  Game_Shell_PromoManager_ShowEntry(self, entry, nullptr);
}

// Tells whether the waiting time after the install is still running. A delay of 0 or less means
// none, and the save manager is not asked.
bool Game_Shell_PromoManager_IsTooEarly(Promo* self, const MethodInfo*) {
  Game_Shell_PromoManager_IsTooEarly_ResolveUsages();
  if (self->StartDelayMinutes <= 0) return false;
  const System_DateTime_t firstStart = SaveOf(Game_Shell_PromoManager_IsTooEarly_use_saveInstance)->installTime;
  // With a delay of 5 minutes, 5 * 60 * 10,000,000 = 3,000,000,000 ticks are added to the install
  // time. The wait is over as soon as the clock reaches that sum, the exact tick included.
  if (firstStart.ticks + self->StartDelayMinutes * 60 * kTicksPerSecond <= ClockNow().ticks) return false;
  Log(Game_Shell_PromoManager_IsTooEarly_use_earlyLog);
  return true;
}

// Clones the pop-up prefab and hands it the entry. IsShowing is set here and stays set until
// OnPopupClosed, which the pop-up's closing therefore has to reach before another promotion can
// appear.
void Game_Shell_PromoManager_ShowEntry(Promo* self, Entry* entry, const MethodInfo*) {
  Game_Shell_PromoManager_ShowEntry_ResolveUsages();
  self->IsShowing = true;
  auto* made = reinterpret_cast<OrvexEngine_GameObject_o*>(orvex_engine::TypedCast(
      AsObject(OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(self->PopupPrefab), nullptr)),
      Game_Shell_PromoManager_ShowEntry_use_gameObjectClass));
  auto* popup = reinterpret_cast<Popup*>(OrvexEngine_Component_GetComponent_Type(
      reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_GameObject_get_transform(Checked(made), nullptr)),
      orvex_engine::TypeOf(Game_Shell_PromoManager_ShowEntry_use_popupClass), nullptr));
  self->CurrentPopup = popup;
  // The entry is handed over after the cloning, so pop-up code that runs while the clone is being
  // made cannot count on it yet.
  Checked(popup)->Entry = entry;
}

void Game_Shell_PromoManager_RecordShown(Promo* self, const MethodInfo*) {
  Game_Shell_PromoManager_RecordShown_ResolveUsages();
  Game_Shell_SaveManager_o* save = SaveOf(Game_Shell_PromoManager_RecordShown_use_saveInstance);
  // Save state 2 has an interval of its own; every other state uses the general one.
  const int32_t interval = save->SaveState == 2 ? self->IntervalSecondsState2 : self->IntervalSeconds;
  const System_DateTime_t now = ClockNow();
  // Counted from this moment, which for OnPopupClosed is the closing and not the opening. An
  // interval of 3600 adds 36,000,000,000 ticks, and the clock's kind is carried over.
  self->NextAllowedTime = {now.ticks + interval * kTicksPerSecond, now.kind};
  Game_Shell_PlistStore_SetDateTime(nullptr, save->Data, Game_Shell_PromoManager_RecordShown_use_nextKey, self->NextAllowedTime, nullptr);
  // Written out at once, so the pause also holds after a restart, when Awake reads the time back.
  Game_Shell_SaveManager_Save(save, nullptr);
}

void Game_Shell_PromoManager_OnPopupClosed(Promo* self, const MethodInfo*) {
  // The new time is set before the flag is dropped, so the next ShowForScreen already finds the
  // pause in force.
  Game_Shell_PromoManager_RecordShown(self, nullptr);
  self->IsShowing = false;
}

// ---------------------------------------------------------------------------------------------------
// An image download.

#define IMAGE(name) Game_Shell_PromoManager_ImageRoutine_MoveNext_use_##name

void Game_Shell_PromoManager_ImageRoutine_ctor(Routine* self, Promo* manager, Entry* entry, bool portrait, const MethodInfo*) {
  System_Object_ctor(AsObject(self), nullptr);
  self->m_Manager = manager;
  self->m_Entry = entry;
  self->m_Portrait = portrait;
}

// Runs in two steps. The first call starts the request and yields it; the second takes the result,
// caches the image and tries to show the promotion. True means there is more to come.
bool Game_Shell_PromoManager_ImageRoutine_MoveNext(Routine* self, const MethodInfo*) {
  Game_Shell_PromoManager_ImageRoutine_MoveNext_ResolveUsages();
  Entry* entry = Checked(self->m_Entry);
  TravikString* address = self->m_Portrait ? entry->portraitUrl : entry->landscapeUrl;
  if (self->m_State == kNotStarted) {
    TrackShellEvent(IMAGE(downloadEvent), nullptr);
    Log(Join(IMAGE(downloadLog), address));
    auto* request = reinterpret_cast<OrvexEngine_WWW_o*>(travik::vm::Object::New(IMAGE(wwwClass)));
    OrvexEngine_WWW_ctor(request, address, nullptr);
    self->m_Request = request;
    self->m_Current = AsObject(request);
    self->m_State = kWaiting;
    return true;
  }
  // Calls after the end or after Dispose do nothing.
  if (self->m_State != kWaiting) return false;
  // Marked finished before the result is handled, so an exception further down cannot make a later
  // call handle the same request twice.
  self->m_State = kFinished;
  self->m_Current = nullptr;
  Promo* manager = self->m_Manager;
  TravikString* error = OrvexEngine_WWW_get_error(self->m_Request, nullptr);
  // A failed download is not repeated here. The file is still missing, so the next server document
  // that names it starts a new one.
  if (!NoError(error)) {
    (self->m_Portrait ? manager->PortraitLoading : manager->LandscapeLoading) = false;
    TrackShellEvent(IMAGE(failedEvent), OneParameter(IMAGE(parametersClass), IMAGE(reasonKey), error));
    Log(Join(IMAGE(failedLog), error));
    return false;
  }
  OrvexEngine_Texture2D_o* texture =
      self->m_Portrait ? Game_Shell_PromoManager_SaveImage(nullptr, self->m_Request, entry->portraitFile, entry->portraitPath, nullptr)
                       : Game_Shell_PromoManager_SaveImage(nullptr, self->m_Request, entry->landscapeFile, entry->landscapePath, nullptr);
  (self->m_Portrait ? entry->portraitTexture : entry->landscapeTexture) = texture;
  (self->m_Portrait ? manager->PortraitLoading : manager->LandscapeLoading) = false;
  // By now the texture is in the entry and the loading flag is down, so this attempt finds the
  // image that an earlier one had to do without.
  if (texture != nullptr)
    Game_Shell_PromoManager_ShowForScreen(manager, nullptr, nullptr);
  else
    TrackShellEvent(IMAGE(failedEvent), OneParameter(IMAGE(parametersClass), IMAGE(reasonKey), IMAGE(noTexture)));
  return false;
}

TravikObject* Game_Shell_PromoManager_ImageRoutine_get_Current(Routine* self, const MethodInfo*) { return self->m_Current; }

// The routine runs once. Another download needs a new routine object.
void Game_Shell_PromoManager_ImageRoutine_Reset(Routine*, const MethodInfo*) {
  Game_Shell_PromoManager_ImageRoutine_Reset_ResolveUsages();
  travik::vm::Exception::RaiseNotSupportedException(Utf8(Game_Shell_PromoManager_ImageRoutine_Reset_use_cannotReset).c_str());
}

void Game_Shell_PromoManager_ImageRoutine_Dispose(Routine* self, const MethodInfo*) {
  // With this state MoveNext goes no further, even if the request was still under way.
  self->m_State = kFinished;
  self->m_Current = nullptr;
}
