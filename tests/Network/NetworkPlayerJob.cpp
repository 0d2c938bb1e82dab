// A player of its own process for the two-player test (two_players.py): its network view observes the
// game object's transform, moved by the commands "move X Y Z" and "rotate X Y Z W"; the values are the
// transform's ten (position, rotation, scale).
#include <cstdio>
#include <string>

#include "NetworkPlayerLoop.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "tests/Common/TestChildJob.h"

namespace network_player_job {
namespace {

std::string TransformText(const Transform& transform) {
  const Vector3f& p = transform.GetLocalPosition();
  const Quaternionf& q = transform.GetLocalRotation();
  const Vector3f& s = transform.GetLocalScale();
  const float values[10] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
  std::string text;
  char number[32];
  for (float value : values) {
    std::snprintf(number, sizeof(number), " %.9g", static_cast<double>(value));
    text += number;
  }
  return text;
}

int RunPlayer(const char* argument) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  Transform* transform = nullptr;
  network_player_loop::Subject subject;
  subject.observe = [&](GameObject& object) -> Component* { return transform = object.GetTransform(); };
  subject.command = [&](const std::string& command) {
    float a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(command.c_str(), "move %f %f %f", &a, &b, &c) == 3) {
      transform->SetLocalPosition(Vector3f(a, b, c));
      return true;
    }
    if (std::sscanf(command.c_str(), "rotate %f %f %f %f", &a, &b, &c, &d) == 4) {
      transform->SetLocalRotation(Quaternionf(a, b, c, d));
      return true;
    }
    return false;
  };
  subject.values = [&] { return TransformText(*transform); };
  return network_player_loop::Run(argument, subject);
}

const bool gRegistered = RegisterTestChildJob("network_player", &RunPlayer);

}  // namespace
}  // namespace network_player_job
