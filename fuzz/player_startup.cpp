// The player's start-up over a data folder: both manager-loading steps read "globalgamemanagers" and
// "globalgamemanagers.assets", then the first scene loads, a few frames run and the player shuts down,
// as orvex-player does. Input: a 4-byte little-endian length, that many bytes of "globalgamemanagers"
// (fewer when the input ends first), and the rest is "globalgamemanagers.assets".
// Whatever the files hold, start-up ends with the managers or with a message, every typed getter
// answers a manager of its own class or null, the frames end, and shutdown leaves no object behind.
#include <cstdarg>
#include <cstdint>

#include "FuzzCheck.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// The data folder lives in the memory file system: replays and fuzzing runs leave no file on disk.
const char* const kFolder = "mem:/player";
const char* const kManagers = "mem:/player/globalgamemanagers";
const char* const kAssets = "mem:/player/globalgamemanagers.assets";
constexpr int kFrames = 3;

int Silent(int, const char*, va_list) { return 0; }

void CheckTypedGetters() {
  const auto check = [](const Object* manager, int classID) {
    FUZZ_CHECK(manager == nullptr || manager->GetClassID() == classID);
  };
  check(GetPlayerSettingsPtr(), kClassIDPlayerSettings);
  check(GetInputManagerPtr(), kClassIDInputManager);
  check(GetTagManager(), kClassIDTagManager);
  check(GetTimeManagerPtr(), kClassIDTimeManager);
  check(GetDelayedCallManager(), kClassIDDelayedCallManager);
  check(GetBuildSettingsPtr(), kClassIDBuildSettings);
  check(GetQualitySettingsPtr(), kClassIDQualitySettings);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // As the player's entry point does: the runtime's start-up runs the static initialisers.
  InitializeMainThreadMemory();
  RuntimeInitialize();
  GetFileSystem().AcquireMemoryFileSystem();
  // Damaged files are reported; thousands of reports a second would only slow the run.
  SetConsoleHook(&Silent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  uint32_t managersSize = 0;
  for (size_t i = 0; i < 4 && i < size; ++i) managersSize |= uint32_t{data[i]} << (8 * i);
  const size_t start = size < 4 ? size : 4;
  const size_t managersEnd = start + (managersSize < size - start ? managersSize : size - start);
  FUZZ_CHECK(CreateDirectory(kFolder));
  FUZZ_CHECK(WriteBytesToFile(managersEnd > start ? data + start : &kNothing, managersEnd - start, kManagers));
  FUZZ_CHECK(WriteBytesToFile(size > managersEnd ? data + managersEnd : &kNothing, size - managersEnd, kAssets));

  HostConfig config;
  config.clock = HostClockMode::kVirtual;
  config.pacing = HostPacing::kUnpaced;
  HeadlessHost host(config);
  const bool started = PlayerInitEngineNoGraphics(kFolder, "mem:/application") && PlayerInitEngineGraphics();
  CheckTypedGetters();
  if (started) {
    if (TimeManager* time = GetTimeManagerPtr()) time->SetClock(&HeadlessHost::CurrentHostTime);
    LoadFirstScene();
    for (int frame = 0; frame < kFrames; ++frame) {
      PlayerLoop();
      host.EndFrame();
    }
    CheckTypedGetters();
  }
  // A start-up that gave up half-way is torn down the same way.
  PlayerCleanup(true);
  dynamic_array<Object*> left(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDObject, left, false);
  FUZZ_CHECK(left.empty());
  DeletePath(kFolder);
  return 0;
}
