// A scene as the player loads it: start-up over a data folder, the first scene, a few frames and the
// shutdown that destroys the scene's hierarchies from their roots. Input: three parts, each a 4-byte
// little-endian length and that many bytes ("globalgamemanagers", "globalgamemanagers.assets",
// "sharedassets0.assets"; fewer when the input ends first), and the rest is "level0". Whatever the level
// holds, every game object that wakes has a transform, every component entry is of its component's class,
// every transform's father lists it, and shutdown frees each object once and leaves none behind. The
// mutator edits the level as a damaged scene would be (SceneMutator.h) besides libFuzzer's byte edits.
#include <cstdarg>
#include <cstdint>
#include <random>

#include "FuzzCheck.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/TimeManager.h"
#include "SceneMutator.h"

namespace {

const char* const kFolder = "mem:/scene";
const char* const kFiles[] = {"mem:/scene/globalgamemanagers", "mem:/scene/globalgamemanagers.assets",
                              "mem:/scene/sharedassets0.assets", "mem:/scene/level0"};
constexpr int kFrames = 2;

int Silent(int, const char*, va_list) { return 0; }

struct Part {
  size_t start, size;
};

// The four parts of an input; the last runs to its end.
void Split(size_t size, const uint8_t* data, Part parts[4]) {
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t length = 0;
    for (size_t b = 0; b < 4 && at + b < size; ++b) length |= uint32_t{data[at + b]} << (8 * b);
    at = at + 4 < size ? at + 4 : size;
    const size_t n = length < size - at ? length : size - at;
    parts[i] = {at, n};
    at += n;
  }
  parts[3] = {at, size - at};
}

// What the scene's loading leaves for its frames: the hierarchy whole.
void CheckLoadedHierarchy() {
  dynamic_array<Object*> gameObjects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDGameObject, gameObjects, false);
  for (Object* object : gameObjects) {
    auto* gameObject = static_cast<GameObject*>(object);
    for (const ComponentPair& pair : gameObject->GetComponentContainer())
      FUZZ_CHECK(pair.component != nullptr && pair.classID == pair.component->GetCachedClassID());
    if (gameObject->IsPersistent()) continue;
    const Transform* transform = gameObject->GetTransform();
    FUZZ_CHECK(transform != nullptr);
    if (const Transform* father = transform->GetParent()) {
      int listed = 0;
      for (int c = 0; c < father->GetChildCount(); ++c) listed += &father->GetChild(c) == transform ? 1 : 0;
      FUZZ_CHECK(listed == 1);
    }
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  Part parts[4];
  Split(size, data, parts);
  if (random() % 2 == 0 && scene_mutator::MutateStructure(data + parts[3].start, parts[3].size, random)) return size;
  return LLVMFuzzerMutate != nullptr ? LLVMFuzzerMutate(data, size, maxSize) : size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitializeMainThreadMemory();
  RuntimeInitialize();
  GetFileSystem().AcquireMemoryFileSystem();
  SetConsoleHook(&Silent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  Part parts[4];
  Split(size, data, parts);
  FUZZ_CHECK(CreateDirectory(kFolder));
  for (int i = 0; i < 4; ++i)
    FUZZ_CHECK(WriteBytesToFile(parts[i].size != 0 ? data + parts[i].start : &kNothing, parts[i].size, kFiles[i]));

  HostConfig config;
  config.clock = HostClockMode::kVirtual;
  config.pacing = HostPacing::kUnpaced;
  HeadlessHost host(config);
  if (PlayerInitEngineNoGraphics(kFolder, "mem:/application") && PlayerInitEngineGraphics()) {
    if (TimeManager* time = GetTimeManagerPtr()) time->SetClock(&HeadlessHost::CurrentHostTime);
    LoadFirstScene();
    CheckLoadedHierarchy();
    for (int frame = 0; frame < kFrames; ++frame) {
      PlayerLoop();
      host.EndFrame();
    }
  }
  PlayerCleanup(true);
  dynamic_array<Object*> left(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDObject, left, false);
  FUZZ_CHECK(left.empty());
  DeletePath(kFolder);
  return 0;
}
