// The server document: its address, its download at start and on every return to the foreground (at
// most once an hour once one is loaded), its parse, and the listeners told of each new document.
#include "ShellDownloads.h"
#include "vm/Class.h"

using namespace game_shell;

namespace {

using Server = Game_Shell_ServerConfig_o;
using Routine = Game_Shell_ServerConfig_DownloadRoutine_o;

constexpr int32_t kNotStarted = 0, kWaiting = 1, kFinished = -1;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kRefreshSeconds = 3600;

Game_Shell_ServerConfig_StaticFields* ServerStatics() {
  TravikClass* serverClass = PLIST_TEXT(serverClass);
  return static_cast<Game_Shell_ServerConfig_StaticFields*>(serverClass->staticFields);
}

Game_Shell_AppConfig_o* Config() {
  Game_Shell_AppConfig_o* config = Game_Shell_AppManager_get_Config(nullptr, nullptr);
  if (config == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return config;
}

Dict* SaveData(const MethodInfo* saveInstance) {
  auto* save = reinterpret_cast<Game_Shell_SaveManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, saveInstance));
  if (save == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return save->Data;
}

}  // namespace

void Game_Shell_ServerConfig_ctor(Server* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_ServerConfig_add_Loaded(TravikObject*, Action* value, const MethodInfo*) {
  ServerStatics()->s_Loaded = Combined(ServerStatics()->s_Loaded, value);
}

void Game_Shell_ServerConfig_remove_Loaded(TravikObject*, Action* value, const MethodInfo*) {
  ServerStatics()->s_Loaded = Removed(ServerStatics()->s_Loaded, value);
}

void Game_Shell_ServerConfig_AddLoadedListener(TravikObject*, Action* handler, const MethodInfo*) {
  Game_Shell_ServerConfig_AddLoadedListener_ResolveUsages();
  Game_Shell_ServerConfig_add_Loaded(nullptr, handler, nullptr);
  // Only an instance that already exists can hold a document: none is made to be asked.
  if (!Game_Shell_Singleton_1_get_Exists_System_Object(nullptr, Game_Shell_ServerConfig_AddLoadedListener_use_serverExists)) return;
  auto* server = reinterpret_cast<Server*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_ServerConfig_AddLoadedListener_use_serverInstance));
  if (server != nullptr && server->IsLoaded && handler != nullptr) OrvexEngine_Events_OrvexAction_Invoke(handler, nullptr);
}

void Game_Shell_ServerConfig_RemoveLoadedListener(TravikObject*, Action* handler, const MethodInfo*) {
  Game_Shell_ServerConfig_remove_Loaded(nullptr, handler, nullptr);
}

void Game_Shell_ServerConfig_Start(Server* self, const MethodInfo*) {
  Game_Shell_ServerConfig_Start_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->Document = NewDictionary();
  auto* settings = reinterpret_cast<Game_Shell_ServerSettings_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_ServerConfig_Start_use_settingsInstance));
  if (settings == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Game_Shell_AppConfig_o* config = Config();
  TravikString* base = Join(Join(Game_Shell_ServerConfig_Start_use_l1, config->ServerHost), Game_Shell_ServerConfig_Start_use_l2, config->ServerDocument);
  TravikString* address = nullptr;
  switch (settings->Mode) {
    case 1:
    case 2:
    case 5: address = Join(Join(base, Game_Shell_ServerConfig_Start_use_l3), settings->ModeParameter, Game_Shell_ServerConfig_Start_use_l4); break;
    case 3: address = Join(base, Game_Shell_ServerConfig_Start_use_l5); break;
    case 4: address = Join(base, Game_Shell_ServerConfig_Start_use_l6); break;
    default: address = Join(base, Game_Shell_ServerConfig_Start_use_l4); break;
  }
  self->Address = address;
  if (settings->Mode == 4) return;
  self->Address = Join(address, Game_Shell_ServerConfig_Start_use_l7, SecondsSinceEpochText());
  Log(Join(Game_Shell_ServerConfig_Start_use_startingLog, self->Address, Game_Shell_ServerConfig_Start_use_startingEnd));
  Game_Shell_ServerConfig_Refresh(self, Game_Shell_ServerConfig_Start_use_startReason, nullptr);
}

void Game_Shell_ServerConfig_Refresh(Server* self, TravikString* reason, const MethodInfo*) {
  Game_Shell_ServerConfig_Refresh_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (self->Address == nullptr || self->IsLoading) return;
  TravikString* lastKey = Game_Shell_ServerConfig_Refresh_use_lastKey;
  if (self->IsLoaded) {
    Dict* data = SaveData(Game_Shell_ServerConfig_Refresh_use_saveInstance);
    const System_DateTime_t last = Game_Shell_PlistStore_GetDateTime(nullptr, data, lastKey, MinDate(), nullptr);
    if (last.ticks == 0) Game_Shell_PlistStore_SetDateTime(nullptr, data, lastKey, MinDate(), nullptr);
    const System_TimeSpan_t since = System_DateTime_op_Subtraction(nullptr, Now(), last, nullptr);
    if (since._ticks < kRefreshSeconds * kTicksPerSecond) {
      Log(Game_Shell_ServerConfig_Refresh_use_tooSoon);
      return;
    }
  }
  self->IsLoading = true;
  Log(Game_Shell_ServerConfig_Refresh_use_downloading);
  Game_Shell_PlistStore_SetDateTime(nullptr, SaveData(Game_Shell_ServerConfig_Refresh_use_saveInstance), lastKey, Now(), nullptr);
  TrackShellEvent(Game_Shell_ServerConfig_Refresh_use_eventName,
      OneParameter(Game_Shell_ServerConfig_Refresh_use_parametersClass, Game_Shell_ServerConfig_Refresh_use_reasonKey, reason));
  OrvexEngine_MonoBehaviour_StartCoroutine_Name(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), Game_Shell_ServerConfig_Refresh_use_downloadMethod,
                                                nullptr);
}

TravikObject* Game_Shell_ServerConfig_Download(Server* self, const MethodInfo*) {
  Game_Shell_ServerConfig_Download_ResolveUsages();
  auto* routine = reinterpret_cast<Routine*>(travik::vm::Object::New(Game_Shell_ServerConfig_Download_use_routineClass));
  Game_Shell_ServerConfig_DownloadRoutine_ctor(routine, self, nullptr);
  return AsObject(routine);
}

void Game_Shell_ServerConfig_OnDownloaded(Server* self, OrvexEngine_WWW_o* request, const MethodInfo*) {
  Game_Shell_ServerConfig_OnDownloaded_ResolveUsages();
  Dict* fresh = NewDictionary();
  // An error page, an empty or a cut-off body is no document: it neither counts as loaded nor decides
  // the save's format, and the previous document stays.
  if (!Game_Shell_PlistStore_ParseXmlText(nullptr, fresh, OrvexEngine_WWW_get_text(request, nullptr), nullptr)) {
    LogWarning(Game_Shell_ServerConfig_OnDownloaded_use_unparsable);
    return;
  }
  self->IsLoaded = true;
  Log(Game_Shell_ServerConfig_OnDownloaded_use_loadedLog);
  self->Document = fresh;
  auto* save = reinterpret_cast<Game_Shell_SaveManager_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_ServerConfig_OnDownloaded_use_saveInstance));
  if (save == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Game_Shell_SaveManager_ApplyServerSaveSwitch(save, nullptr);
  Raise(ServerStatics()->s_Loaded);
  TrackShellEvent(Game_Shell_ServerConfig_OnDownloaded_use_loadedEvent, nullptr);
}

void Game_Shell_ServerConfig_DownloadRoutine_ctor(Routine* self, Server* server, const MethodInfo*) {
  System_Object_ctor(AsObject(self), nullptr);
  self->m_Server = server;
}

bool Game_Shell_ServerConfig_DownloadRoutine_MoveNext(Routine* self, const MethodInfo*) {
  Game_Shell_ServerConfig_DownloadRoutine_MoveNext_ResolveUsages();
  if (self->m_State == kNotStarted) {
    auto* request = reinterpret_cast<OrvexEngine_WWW_o*>(travik::vm::Object::New(Game_Shell_ServerConfig_DownloadRoutine_MoveNext_use_wwwClass));
    OrvexEngine_WWW_ctor(request, self->m_Server->Address, nullptr);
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
    // The flag is cleared whatever happens below: a listener that raises must not stop every later refresh.
    struct Done {
      Server* server;
      ~Done() { server->IsLoading = false; }
    } done{self->m_Server};
    if (NoError(error)) {
      Game_Shell_ServerConfig_OnDownloaded(self->m_Server, self->m_Request, nullptr);
    } else {
      TrackShellEvent(Game_Shell_ServerConfig_DownloadRoutine_MoveNext_use_failedEvent,
                                             OneParameter(Game_Shell_ServerConfig_DownloadRoutine_MoveNext_use_parametersClass,
                                                          Game_Shell_ServerConfig_DownloadRoutine_MoveNext_use_errorKey, error));
      Log(Join(Game_Shell_ServerConfig_DownloadRoutine_MoveNext_use_failedLog, error));
    }
  }
  return false;
}

TravikObject* Game_Shell_ServerConfig_DownloadRoutine_get_Current(Routine* self, const MethodInfo*) { return self->m_Current; }

void Game_Shell_ServerConfig_DownloadRoutine_Reset(Routine*, const MethodInfo*) {
  Game_Shell_ServerConfig_DownloadRoutine_Reset_ResolveUsages();
  travik::vm::Exception::RaiseNotSupportedException(Utf8(Game_Shell_ServerConfig_DownloadRoutine_Reset_use_cannotReset).c_str());
}

void Game_Shell_ServerConfig_DownloadRoutine_Dispose(Routine* self, const MethodInfo*) {
  self->m_State = kFinished;
  self->m_Current = nullptr;
}

void Game_Shell_ServerSettings_ctor(Game_Shell_ServerSettings_o* self, const MethodInfo*) {
  Game_Shell_ServerSettings_ctor_ResolveUsages();
  self->Mode = 0;
  self->ModeParameter = Game_Shell_ServerSettings_ctor_use_parameter;
  self->KeySuffix = Game_Shell_ServerSettings_ctor_use_suffix;
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

bool Game_Shell_ServerSettings_AskOnce(Game_Shell_ServerSettings_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (self->asked) return self->answer;
  self->asked = true;
  self->answer = false;
  return false;
}
