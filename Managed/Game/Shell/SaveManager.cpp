// The save dictionary: read once when the manager wakes, launch, version and play-time bookkeeping, the
// server document's save switch, and every save through one atomic replacement of the enciphered file.
#include <cmath>
#include <string>

#include "ShellSupport.h"

using namespace game_shell;

namespace {

using Manager = Game_Shell_SaveManager_o;

#define SAVE_TEXT(name) (Game_Shell_SaveManager_Load_ResolveUsages(), Game_Shell_SaveManager_Load_use_##name)

TravikString* SavePath(Manager* self) { return Game_Shell_SaveManager_GetSavePath(nullptr, self->fileName, nullptr); }

TravikString* MarkerOf(int32_t state) {
  return state == 1 ? SAVE_TEXT(marker1) : state == 2 ? SAVE_TEXT(marker2) : SAVE_TEXT(marker0);
}

bool Same(TravikString* a, TravikString* b) { return System_String_Equals_Pair(nullptr, a, b, nullptr); }

// A stored time of another kind (a damaged or foreign save) counts as absent rather than stopping the
// launch: it is replaced by now.
void EnsureTime(Manager* self, TravikString* key) {
  TravikObject* stored = Find(self->Data, key);
  if (stored != nullptr && IsDate(stored)) return;
  if (stored != nullptr) LogWarning(Join(SAVE_TEXT(badTime), key));
  Game_Shell_PlistStore_SetDateTime(nullptr, self->Data, key, Now(), nullptr);
}

TravikString* DateText(System_DateTime_t value) { return System_DateTime_ToString_Default(&value, nullptr); }

Dict* NewParameters(TravikClass* parametersClass) {
  auto* parameters = reinterpret_cast<Dict*>(travik::vm::Object::New(parametersClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(AsMap(parameters), nullptr);
  return parameters;
}

}  // namespace

void Game_Shell_SaveManager_ctor(Manager* self, const MethodInfo*) {
  Game_Shell_SaveManager_ctor_ResolveUsages();
  self->fileName = travik::vm::String::New("");
  self->cipherKey = Game_Shell_SaveManager_ctor_use_saveKey;
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_SaveManager_Awake(Manager* self, const MethodInfo*) { Game_Shell_SaveManager_Load(self, nullptr); }

void Game_Shell_SaveManager_Load(Manager* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->fileName = SAVE_TEXT(saveFile);
  self->Data = NewDictionary();
  TravikString* path = SavePath(self);
  if (!Game_Shell_PlistStore_Read(nullptr, self->Data, path, self->cipherKey, nullptr) && System_IO_File_Exists(nullptr, path, nullptr)) {
    // The save at the end of the load would replace a damaged file by the entries read before the
    // damage: the file is kept aside instead, for whoever can still recover it.
    TravikString* aside = Join(path, SAVE_TEXT(damagedSuffix));
    try {
      System_IO_File_Move(nullptr, path, aside, true, nullptr);
      LogWarning(Join(SAVE_TEXT(damaged), aside));
    } catch (const TravikExceptionWrapper& failed) {
      LogError(Join(SAVE_TEXT(damaged), failed.exception->message));
    }
  }
  Dict* data = self->Data;
  const int32_t launches = Game_Shell_PlistStore_AddInt(nullptr, data, SAVE_TEXT(launchKey), 1, nullptr);
  Log(Join(SAVE_TEXT(launchLog), Text(std::to_string(launches))));

  TravikString* empty = travik::vm::String::New("");
  if (Game_Shell_PlistStore_GetString(nullptr, data, SAVE_TEXT(versionKey), empty, nullptr)->length == 0) {
    Game_Shell_PlistStore_SetString(nullptr, data, SAVE_TEXT(versionKey), SAVE_TEXT(firstVersion), nullptr);
    Game_Shell_PlistStore_SetDateTime(nullptr, data, SAVE_TEXT(installKey), Now(), nullptr);
    Game_Shell_PlistStore_SetString(nullptr, data, SAVE_TEXT(markerKey), SAVE_TEXT(marker0), nullptr);
    self->SaveState = 0;
  } else {
    TravikString* marker = Game_Shell_PlistStore_GetString(nullptr, data, SAVE_TEXT(markerKey), empty, nullptr);
    if (Same(marker, SAVE_TEXT(marker1))) self->SaveState = 1;
    else if (Same(marker, SAVE_TEXT(marker2))) self->SaveState = 2;
  }
  TravikString* keptVersion = Game_Shell_PlistStore_GetString(nullptr, data, SAVE_TEXT(versionKey), SAVE_TEXT(firstVersion), nullptr);

  Game_Shell_AppConfig_o* config = Game_Shell_AppManager_get_Config(nullptr, nullptr);
  if (config == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikString* stored = Game_Shell_PlistStore_GetString(nullptr, data, SAVE_TEXT(versionKey), empty, nullptr);
  if (!Same(config->Version, stored)) {
    Log(Join(Join(SAVE_TEXT(migrateLog), stored), SAVE_TEXT(arrow), config->Version));
    Game_Shell_PlistStore_SetString(nullptr, data, SAVE_TEXT(versionKey), config->Version, nullptr);
    Game_Shell_PlistStore_SetDateTime(nullptr, data, SAVE_TEXT(updateKey), Now(), nullptr);
  }
  EnsureTime(self, SAVE_TEXT(installKey));
  EnsureTime(self, SAVE_TEXT(updateKey));

  self->lastUpdateTime = Game_Shell_PlistStore_GetDateTime(nullptr, data, SAVE_TEXT(updateKey), MinDate(), nullptr);
  self->installTime = Game_Shell_PlistStore_GetDateTime(nullptr, data, SAVE_TEXT(installKey), MinDate(), nullptr);
  self->runStart = Now();
  self->storedPlayTime = Game_Shell_PlistStore_GetInt(nullptr, data, SAVE_TEXT(playKey), 0, nullptr);
  if (self->storedPlayTime < 0) self->storedPlayTime = 0;

  Log(Join(SAVE_TEXT(installLog), DateText(self->installTime)));
  Log(Join(SAVE_TEXT(updateLog), DateText(self->lastUpdateTime)));
  Log(Join(SAVE_TEXT(runLog), DateText(self->runStart)));
  Log(Join(SAVE_TEXT(playLog), Text(std::to_string(self->storedPlayTime))));
  Log(Join(Join(SAVE_TEXT(stateLog), MarkerOf(self->SaveState)), SAVE_TEXT(versionLog), keptVersion));
  Game_Shell_SaveManager_Save(self, nullptr);
}

bool Game_Shell_SaveManager_Save(Manager* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return Game_Shell_PlistStore_Write(nullptr, self->Data, SavePath(self), self->cipherKey, nullptr);
}

TravikString* Game_Shell_SaveManager_GetSavePath(TravikObject*, TravikString* name, const MethodInfo*) {
  return System_IO_Path_Combine(nullptr, OrvexEngine_Application_get_persistentDataPath(nullptr, nullptr), name, nullptr);
}

int32_t Game_Shell_SaveManager_GetPlayTime(Manager* self, const MethodInfo*) {
  const System_TimeSpan_t elapsed = System_DateTime_op_Subtraction(nullptr, Now(), self->runStart, nullptr);
  return self->storedPlayTime + static_cast<int32_t>(elapsed._ticks / 10000000);
}

bool Game_Shell_SaveManager_SaveWithPlayTime(Manager* self, bool flag, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Replaced, not added to: two saves in one run do not count the same time twice.
  if (flag) Game_Shell_PlistStore_SetInt(nullptr, self->Data, SAVE_TEXT(playKey), Game_Shell_SaveManager_GetPlayTime(self, nullptr), nullptr);
  return Game_Shell_SaveManager_Save(self, nullptr);
}

void Game_Shell_SaveManager_OnApplicationPause(Manager* self, bool paused, const MethodInfo*) {
  if (paused) Game_Shell_SaveManager_SaveWithPlayTime(self, true, nullptr);
}

void Game_Shell_SaveManager_OnApplicationQuit(Manager* self, const MethodInfo*) {
  // The closed base's own method record: its quitting flag is the save manager's.
  Game_Shell_SaveManager_OnApplicationQuit_ResolveUsages();
  Game_Shell_Singleton_1_OnApplicationQuit_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self),
                                                         Game_Shell_SaveManager_OnApplicationQuit_use_baseQuit);
  // A manager that never woke has no dictionary; writing one now would replace the file with nothing.
  if (self->Data != nullptr) Game_Shell_SaveManager_SaveWithPlayTime(self, true, nullptr);
}

void Game_Shell_SaveManager_ApplyServerSaveSwitch(Manager* self, const MethodInfo*) {
  Game_Shell_SaveManager_ApplyServerSaveSwitch_ResolveUsages();
  if (self == nullptr || self->Data == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikString* marker = Game_Shell_PlistStore_GetString(nullptr, self->Data, SAVE_TEXT(markerKey), travik::vm::String::New(""), nullptr);
  if (marker->length != 0 && !Same(marker, SAVE_TEXT(marker0))) return;
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_SaveManager_ApplyServerSaveSwitch_use_serverInstance));
  if (server == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikObject* value = Game_Shell_PlistStore_GetValueAtPath(nullptr, server->Document, Game_Shell_SaveManager_ApplyServerSaveSwitch_use_switchPath,
                                                             BoxBool(false), nullptr);
  const bool on = System_Convert_ToBoolean_Object(nullptr, value, nullptr);
  self->SaveState = on ? 1 : 2;
  Game_Shell_PlistStore_SetString(nullptr, self->Data, SAVE_TEXT(markerKey), MarkerOf(self->SaveState), nullptr);
  Log(on ? Game_Shell_SaveManager_ApplyServerSaveSwitch_use_state1Log : Game_Shell_SaveManager_ApplyServerSaveSwitch_use_state2Log);
  Dict* parameters = NewParameters(Game_Shell_SaveManager_ApplyServerSaveSwitch_use_parametersClass);
  Store(parameters, Game_Shell_SaveManager_ApplyServerSaveSwitch_use_reportParameter,
        AsObject(on ? Game_Shell_SaveManager_ApplyServerSaveSwitch_use_report1 : Game_Shell_SaveManager_ApplyServerSaveSwitch_use_report2));
  Game_Shell_AppConfig_o* config = Game_Shell_AppManager_get_Config(nullptr, nullptr);
  Store(parameters, Game_Shell_SaveManager_ApplyServerSaveSwitch_use_versionParameter, AsObject(config != nullptr ? config->Version : nullptr));
  TrackShellEvent(Game_Shell_SaveManager_ApplyServerSaveSwitch_use_eventName, parameters);
}

// The bytes go to a temporary sibling first and then replace the target in one rename: a reader (or a
// crash) sees the old file or the new one, never none, and never half of one.
bool Game_Shell_SaveManager_WriteBytesAtomically(TravikObject*, TravikString* path, TravikArray* bytes, const MethodInfo*) {
  TravikString* temporary = Join(path, PLIST_TEXT(tempSuffix));
  try {
    System_IO_File_Delete(nullptr, temporary, nullptr);
  } catch (const TravikExceptionWrapper&) {
  }
  try {
    System_IO_File_WriteAllBytes(nullptr, temporary, bytes, nullptr);
    System_IO_File_Move(nullptr, temporary, path, true, nullptr);
    return true;
  } catch (const TravikExceptionWrapper& failed) {
    LogError(Join(PLIST_TEXT(moveError), failed.exception->message));
    Log(Join(PLIST_TEXT(moveTarget), path));
    return false;
  }
}
