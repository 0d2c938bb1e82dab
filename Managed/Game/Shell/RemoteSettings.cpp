// The remote settings: the store's enciphered cache, its one download per launch, and the remote
// switches and numbers that read it and refresh on every download.
#include "EventCalls.h"
#include "ShellDownloads.h"
#include "vm/Class.h"
#include "vm/Runtime.h"

using namespace game_shell;

namespace {

using Store_ = Game_Shell_PlistStore_o;
using Routine = Game_Shell_PlistStore_DownloadRoutine_o;

// DownloadRoutine_MoveNext goes through these in order. The start has to be 0, the value a new
// routine object holds, as its constructor sets no state.
constexpr int32_t kNotStarted = 0, kWaiting = 1, kFinished = -1;
// Passed to SendMessage in OnDownloaded, where the message goes to objects whether or not they
// have a method for it.
constexpr int32_t kDontRequireReceiver = 1;

// The event's field, whichever method record the accessors are called with.
Game_Shell_PlistStore_StaticFields* StoreStatics() {
  TravikClass* storeClass = PLIST_TEXT(storeClass);
  return static_cast<Game_Shell_PlistStore_StaticFields*>(storeClass->staticFields);
}

// Awake reads and OnDownloaded writes through this one path, so both work on the same file.
TravikString* CachePath(Store_* self) { return Game_Shell_SaveManager_GetSavePath(nullptr, self->cacheFileName, nullptr); }

// The result may be null. Lookup tests for that before it reads the settings.
Store_* TheStore(const MethodInfo* instance) {
  return reinterpret_cast<Store_*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance));
}

}  // namespace

// The file name and the key are used together for both reading and writing the cache. Changing
// either one cuts the store off from files written earlier.
void Game_Shell_PlistStore_ctor(Store_* self, const MethodInfo*) {
  Game_Shell_PlistStore_ctor_ResolveUsages();
  self->cacheFileName = Game_Shell_PlistStore_ctor_use_cacheFile;
  self->cipherKey = Game_Shell_PlistStore_ctor_use_remoteKey;
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_PlistStore_add_Updated(TravikObject*, Action* value, const MethodInfo*) {
  auto* statics = StoreStatics();
  // Combining returns a new delegate, so the result has to be stored back in the static field.
  statics->s_Updated = Combined(statics->s_Updated, value);
}

void Game_Shell_PlistStore_remove_Updated(TravikObject*, Action* value, const MethodInfo*) {
  auto* statics = StoreStatics();
  statics->s_Updated = Removed(statics->s_Updated, value);
}

// Loads the cached settings, then either starts the download or declares the store ready. Settings
// is filled before the download begins, so reads made in the meantime are answered from the cache.
void Game_Shell_PlistStore_Awake(Store_* self, const MethodInfo*) {
  Game_Shell_PlistStore_Awake_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->IsLoading = true;
  self->Settings = NewDictionary();
  if (Game_Shell_PlistStore_Read(nullptr, self->Settings, CachePath(self), self->cipherKey, nullptr)) {
    Log(Game_Shell_PlistStore_Awake_use_cacheRead);
  } else {
    Log(Game_Shell_PlistStore_Awake_use_cacheMissing);
    // A failed read may already have put some entries into the dictionary, so a new empty one
    // takes its place.
    self->Settings = NewDictionary();
  }
  Game_Shell_AppConfig_o* config = Game_Shell_AppManager_get_Config(nullptr, nullptr);
  if (config == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (config->flag6) {
    OrvexEngine_MonoBehaviour_StartCoroutine_Name(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), Game_Shell_PlistStore_Awake_use_downloadMethod,
                                                  nullptr);
    // Leaves IsLoading set and IsReady unset. The routine or OnDownloaded settles both later.
    return;
  }
  // With no download to wait for, the cache, or an empty dictionary, is what this launch works
  // with.
  self->IsLoading = false;
  self->IsReady = true;
}

// Just creates the routine; the request is made by its first MoveNext.
TravikObject* Game_Shell_PlistStore_Download(Store_* self, const MethodInfo*) {
  Game_Shell_PlistStore_Download_ResolveUsages();
  auto* routine = reinterpret_cast<Routine*>(travik::vm::Object::New(Game_Shell_PlistStore_Download_use_routineClass));
  Game_Shell_PlistStore_DownloadRoutine_ctor(routine, self, nullptr);
  return AsObject(routine);
}

// Takes over a finished download. The text is parsed into a separate dictionary, and after that
// succeeds the settings, the cache file and the flags change, before anyone is notified.
void Game_Shell_PlistStore_OnDownloaded(Store_* self, OrvexEngine_WWW_o* request, const MethodInfo*) {
  Game_Shell_PlistStore_OnDownloaded_ResolveUsages();
  Log(Game_Shell_PlistStore_OnDownloaded_use_downloaded);
  Dict* fresh = NewDictionary();
  // A document that does not parse (an error page, an empty or cut-off body) would replace the cached
  // settings by a part of nothing and mark them fresh: the cache stays, and the store stays not ready.
  if (!Game_Shell_PlistStore_ParseXmlText(nullptr, fresh, OrvexEngine_WWW_get_text(request, nullptr), nullptr)) {
    LogWarning(Game_Shell_PlistStore_OnDownloaded_use_unparsable);
    self->IsLoading = false;
    return;
  }
  // Swapped as a whole, so a key that the new document no longer has disappears as well.
  self->Settings = fresh;
  Game_Shell_PlistStore_Write(nullptr, fresh, CachePath(self), self->cipherKey, nullptr);
  self->IsLoading = false;
  self->IsReady = true;
  TravikArray* objects = OrvexEngine_Object_FindObjectsOfType(
      nullptr, orvex_engine::TypeOf(Game_Shell_PlistStore_OnDownloaded_use_gameObjectClass), nullptr);
  if (objects != nullptr) {
    auto** items = static_cast<OrvexEngine_GameObject_o**>(TravikArrayElements(objects));
    // An object may be destroyed by a receiver that came earlier in this loop, so each one is
    // tested right before its message. Inactive objects get none.
    for (uint32_t i = 0; i < objects->length; ++i)
      if (Alive(items[i]) && OrvexEngine_GameObject_get_activeInHierarchy(items[i], nullptr))
        OrvexEngine_GameObject_SendMessage(items[i], Game_Shell_PlistStore_OnDownloaded_use_message, nullptr, kDontRequireReceiver, nullptr);
  }
  // Comes after the swap because the remote records answer this event by looking their keys up in
  // Settings again.
  Raise(StoreStatics()->s_Updated);
}

void Game_Shell_PlistStore_DownloadRoutine_ctor(Routine* self, Store_* store, const MethodInfo*) {
  System_Object_ctor(AsObject(self), nullptr);
  self->m_Store = store;
}

// The first call builds the address and yields the request, the second passes the result on. Any
// further call returns false without doing anything.
bool Game_Shell_PlistStore_DownloadRoutine_MoveNext(Routine* self, const MethodInfo*) {
  Game_Shell_PlistStore_DownloadRoutine_MoveNext_ResolveUsages();
  if (self->m_State == kNotStarted) {
    Game_Shell_AppConfig_o* config = Game_Shell_AppManager_get_Config(nullptr, nullptr);
    if (config == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    // The seconds since the epoch make the address differ from one launch to the next, so a cache
    // that goes by address does not answer with an old document.
    TravikString* address = Join(Join(Game_Shell_PlistStore_DownloadRoutine_MoveNext_use_prefix, config->ServerHost),
                                 Game_Shell_PlistStore_DownloadRoutine_MoveNext_use_path,
                                 Join(Game_Shell_PlistStore_DownloadRoutine_MoveNext_use_parameter, SecondsSinceEpochText()));
    self->m_Address = address;
    Log(Join(Game_Shell_PlistStore_DownloadRoutine_MoveNext_use_starting, address, Game_Shell_PlistStore_DownloadRoutine_MoveNext_use_closing));
    auto* request = reinterpret_cast<OrvexEngine_WWW_o*>(travik::vm::Object::New(Game_Shell_PlistStore_DownloadRoutine_MoveNext_use_wwwClass));
    OrvexEngine_WWW_ctor(request, address, nullptr);
    self->m_Request = request;
    self->m_Current = AsObject(request);
    self->m_State = kWaiting;
    return true;
  }
  if (self->m_State == kWaiting) {
    // The scheduler resumes a step that yielded a web request in the first frame the request is done.
    self->m_State = kFinished;
    self->m_Current = nullptr;
    TravikString* error = OrvexEngine_WWW_get_error(self->m_Request, nullptr);
    if (NoError(error)) {
      // OnDownloaded clears IsLoading itself, whether or not the text can be parsed, so this
      // branch leaves the flag alone.
      Game_Shell_PlistStore_OnDownloaded(self->m_Store, self->m_Request, nullptr);
    } else {
      Log(Join(Game_Shell_PlistStore_DownloadRoutine_MoveNext_use_failed, error));
      // The wait is over, but IsReady is not set. Settings still holds what Awake read from the
      // cache.
      self->m_Store->IsLoading = false;
    }
  }
  return false;
}

TravikObject* Game_Shell_PlistStore_DownloadRoutine_get_Current(Routine* self, const MethodInfo*) { return self->m_Current; }

// A finished routine cannot be started again; another download needs a new one.
void Game_Shell_PlistStore_DownloadRoutine_Reset(Routine*, const MethodInfo*) {
  Game_Shell_PlistStore_DownloadRoutine_Reset_ResolveUsages();
  travik::vm::Exception::RaiseNotSupportedException(Utf8(Game_Shell_PlistStore_DownloadRoutine_Reset_use_cannotReset).c_str());
}

void Game_Shell_PlistStore_DownloadRoutine_Dispose(Routine* self, const MethodInfo*) {
  // Makes a later MoveNext return false, also when the request was still running.
  self->m_State = kFinished;
  self->m_Current = nullptr;
}

// Remote records: the first read subscribes the record's refresh to the store's event.
namespace {

// Serves both kinds of record, which share the subscribed field. The action refers to the record,
// so the static event keeps the record alive from here on.
template <class Record>
void Subscribe(Record* record, TravikClass* actionClass, const MethodInfo* refresh) {
  record->subscribed = true;
  Game_Shell_PlistStore_add_Updated(nullptr, NewAction(actionClass, refresh, AsObject(record)), nullptr);
}

// The value under the record's key in the store's current settings; none when absent. False when the
// store has no settings yet.
bool Lookup(TravikString* key, const MethodInfo* storeInstance, TravikObject** found) {
  // On false the caller's variable is left untouched. On true it may still be null, which means
  // that the settings exist but lack the key.
  Store_* store = TheStore(storeInstance);
  if (store == nullptr || store->Settings == nullptr) return false;
  *found = Game_Shell_PlistStore_GetValueAtPath(nullptr, store->Settings, key, nullptr, nullptr);
  return true;
}

}  // namespace

void Game_Shell_RemoteBool_ctor(Game_Shell_RemoteBool_o* self, const MethodInfo*) { System_Object_ctor(AsObject(self), nullptr); }
// Stores just the key and the default. Nothing is looked up or subscribed until the value is first
// read, so a record can be made before the store exists.
void Game_Shell_RemoteBool_ctor_KeyDefault(Game_Shell_RemoteBool_o* self, TravikString* key, bool defaultValue, const MethodInfo*) {
  System_Object_ctor(AsObject(self), nullptr);
  self->key = key;
  self->defaultValue = defaultValue;
}

bool Game_Shell_RemoteBool_get_Value(Game_Shell_RemoteBool_o* self, const MethodInfo*) {
  Game_Shell_RemoteBool_get_Value_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Later reads cost no lookup. The value changes when the store raises its event and Refresh
  // runs.
  if (self->subscribed) return self->cachedValue;
  // The flag is set inside, before the first lookup, so a record joins the event once however
  // often it is read.
  Subscribe(self, Game_Shell_RemoteBool_get_Value_use_actionClass, Game_Shell_RemoteBool_get_Value_use_refresh);
  Game_Shell_RemoteBool_Refresh(self, nullptr);
  return self->cachedValue;
}

void Game_Shell_RemoteBool_Refresh(Game_Shell_RemoteBool_o* self, const MethodInfo*) {
  Game_Shell_RemoteBool_Refresh_ResolveUsages();
  TravikObject* found = nullptr;
  if (!Lookup(self->key, Game_Shell_RemoteBool_Refresh_use_storeInstance, &found)) return;
  // The default goes in first and a found value replaces it. A key dropped from a later document
  // therefore brings the default back in place of the old remote value.
  self->cachedValue = self->defaultValue;
  // Numbers convert as zero or not zero, so 0 is false and 1 is true. Text has to read as true or
  // false, otherwise the conversion raises an exception and the default set above remains.
  if (found != nullptr) self->cachedValue = System_Convert_ToBoolean_Object(nullptr, found, nullptr);
}

void Game_Shell_RemoteInt_ctor(Game_Shell_RemoteInt_o* self, const MethodInfo*) { System_Object_ctor(AsObject(self), nullptr); }
void Game_Shell_RemoteInt_ctor_KeyDefault(Game_Shell_RemoteInt_o* self, TravikString* key, int32_t defaultValue, const MethodInfo*) {
  System_Object_ctor(AsObject(self), nullptr);
  self->key = key;
  self->defaultValue = defaultValue;
}

int32_t Game_Shell_RemoteInt_get_Value(Game_Shell_RemoteInt_o* self, const MethodInfo*) {
  Game_Shell_RemoteInt_get_Value_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // As with the switch, a subscribed record answers from its cached number and leaves updates to
  // the event.
  if (self->subscribed) return self->cachedValue;
  Subscribe(self, Game_Shell_RemoteInt_get_Value_use_actionClass, Game_Shell_RemoteInt_get_Value_use_refresh);
  Game_Shell_RemoteInt_Refresh(self, nullptr);
  return self->cachedValue;
}

void Game_Shell_RemoteInt_Refresh(Game_Shell_RemoteInt_o* self, const MethodInfo*) {
  Game_Shell_RemoteInt_Refresh_ResolveUsages();
  TravikObject* found = nullptr;
  if (!Lookup(self->key, Game_Shell_RemoteInt_Refresh_use_storeInstance, &found)) return;
  self->cachedValue = self->defaultValue;
  // Fractions are rounded to the nearest whole number, halves to the even one: 2.5 gives 2 and 3.5
  // gives 4. Text that is no number, or a value beyond 32 bits, raises an exception, and the
  // default remains.
  if (found != nullptr) self->cachedValue = System_Convert_ToInt32_Object(nullptr, found, nullptr);
}
