// A player of its own process for the two-player script test (two_players.py --script): its network
// view observes the bridge's network state script, whose OnSerializeNetworkView packs an int, a bool, a
// string and a vector. "set COUNT FLAG LABEL X Y Z" sets them; the values are the script's fields.
#include <cstdio>
#include <memory>
#include <string>

#include "BridgeScripts.h"
#include "Network/NetworkPlayerLoop.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "ScriptComponentSupport.h"
#include "tests/Common/TestChildJob.h"

namespace network_script_player_job {
namespace {

std::string ScriptText(const Bridge_Scripts_NetworkState_o& script) {
  char text[512];
  const std::string label =
      script.label != nullptr ? std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(script.label)).c_str()) : "null";
  std::snprintf(text, sizeof(text), " %d %d %s %.9g %.9g %.9g", script.count, script.flag ? 1 : 0, label.c_str(),
                static_cast<double>(script.where.x), static_cast<double>(script.where.y),
                static_cast<double>(script.where.z));
  return text;
}

int RunPlayer(const char* argument) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  auto world = std::make_unique<bridge_test::ScriptWorld>();
  Bridge_Scripts_NetworkState_o* script = nullptr;
  network_player_loop::Subject subject;
  subject.observe = [&](GameObject& object) -> Component* {
    MonoBehaviour& behaviour = world->Attach(object, world->Script("Bridge.Scripts", "NetworkState"));
    script = reinterpret_cast<Bridge_Scripts_NetworkState_o*>(behaviour.GetInstance());
    if (script == nullptr) return nullptr;
    // Both sides start from one label, so the first state applies no change.
    script->label = reinterpret_cast<TravikString*>(ScriptingStringNew("none"));
    return &behaviour;
  };
  subject.command = [&](const std::string& command) {
    int count = 0, flag = 0;
    char label[128] = {};
    float x = 0, y = 0, z = 0;
    if (std::sscanf(command.c_str(), "set %d %d %127s %f %f %f", &count, &flag, label, &x, &y, &z) != 6) return false;
    script->count = count;
    script->flag = flag != 0;
    script->label = reinterpret_cast<TravikString*>(ScriptingStringNew(label));
    script->where = OrvexEngine_Vector3_t{x, y, z};
    return true;
  };
  subject.values = [&] { return ScriptText(*script); };
  const int status = network_player_loop::Run(argument, subject);
  // The process ends without tearing the world down (the job leaves through _exit).
  world.release();
  return status;
}

const bool gRegistered = RegisterTestChildJob("network_script_player", &RunPlayer);

}  // namespace
}  // namespace network_script_player_job
