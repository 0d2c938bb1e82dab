// Stand-ins for the start-up half built beside this code: the active configuration as a static that the
// start-up (or a test) sets, and an analytics facade that only logs.
#include "ShellSupport.h"
#include "vm/Class.h"
#include "vm/Runtime.h"

using namespace game_shell;

Game_Shell_AppConfig_o* Game_Shell_AppManager_get_Config(TravikObject*, const MethodInfo*) {
  Game_Shell_AppManager_get_Config_ResolveUsages();
  TravikClass* managerClass = Game_Shell_AppManager_get_Config_use_managerClass;
  return static_cast<Game_Shell_AppManager_StaticFields*>(managerClass->staticFields)->s_Config;
}

void Game_Shell_AnalyticsManager_TrackEvent(TravikObject*, TravikString* name,
                                            System_Collections_Generic_Dictionary_2_System_String_System_Object_o* parameters,
                                            const MethodInfo*) {
  Game_Shell_AnalyticsManager_TrackEvent_ResolveUsages();
  std::string line = Utf8(Game_Shell_AnalyticsManager_TrackEvent_use_prefix) + Utf8(name);
  if (parameters != nullptr)
    ForEach(reinterpret_cast<Dict*>(parameters), [&](TravikString* key, TravikObject* value) {
      line += " " + Utf8(key) + "=" + Utf8(TextOf(value));
    });
  Log(Text(line));
}

void Game_Shell_AnalyticsManager_TrackSimpleEvent(TravikObject*, TravikString* name, const MethodInfo*) {
  Game_Shell_AnalyticsManager_TrackEvent(nullptr, name, nullptr, nullptr);
}
