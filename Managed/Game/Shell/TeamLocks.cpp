// Whether a team waits for rewarded videos before it can be played, in the screens its switches allow.
#include "GameRecords.h"

using namespace game_records;

// The required number is read first, as for cups: its record subscribes to the remote settings on its
// first read whatever the switches say.
bool Game_Shell_Team_IsLocked(Game_Shell_Team_o* self, bool cupGate, bool choiceGate, const MethodInfo*) {
  Game_Shell_Team_IsLocked_ResolveUsages();
  Checked(self);
  const bool alternative = SaveManagerOf(Game_Shell_Team_IsLocked_use_saveInstance)->SaveState == 1;
  const int32_t required = Game_Shell_RemoteInt_get_Value(Checked(alternative ? self->unlockRequiredAlt : self->unlockRequired), nullptr);
  if (!Checked(Game_Shell_AppManager_get_Config(nullptr, nullptr))->flag7) return false;
  if (cupGate && !Game_Shell_RemoteBool_get_Value(Checked(self->CupLockSwitch), nullptr)) return false;
  if (choiceGate && !Game_Shell_RemoteBool_get_Value(Checked(self->ChoiceLockSwitch), nullptr)) return false;
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_Team_IsLocked_use_serverInstance));
  // Without a document the switch reads its default, as for cups.
  if (Checked(server)->Document != nullptr &&
      Game_Shell_PlistStore_GetBool(nullptr, server->Document, Game_Shell_Team_IsLocked_use_serverSwitch, false, nullptr))
    return false;
  return Game_Shell_Team_GetSavedValue(self, nullptr) < required;
}
