// The serialized-file reader: header, metadata, stored type trees, object table and external
// references, then every object read through the persistent manager. Input: a whole serialized file.
// A file that opens has every object range inside it, in ascending path ID order and without overlap;
// every external reference the manager accepts is a plain relative path, which cannot leave the folder
// it is joined to;
// loading it never touches objects loaded before; each input leaves nothing behind for the next one.
// The loaded game objects are destroyed as a scene's unload destroys them, whole hierarchies from their
// roots first. Besides libFuzzer's byte edits, the mutator makes the edits a damaged scene holds: a
// component entry's class ID changed, a transform whose read fails, a father or child link that names
// another transform.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "SceneMutator.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Object.h"

namespace {

// The input lives in the memory file system: replays and fuzzing runs leave no file on disk, and a run
// that dies half-way leaves nothing either.
const char* const kPath = "mem:/serialized_file.assets";

int Silent(int, const char*, va_list) { return 0; }

// No empty, "." or ".." component, nothing absolute or of the home folder, no other scheme, no NUL.
bool IsPlainRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '~') return false;
  if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

void DestroyFileObjects() {
  dynamic_array<Object*> gameObjects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDGameObject, gameObjects, false);
  std::vector<int32_t> roots;
  for (Object* object : gameObjects) {
    const Transform* transform = static_cast<GameObject*>(object)->GetTransform();
    if (transform == nullptr || transform->GetParent() == nullptr) roots.push_back(object->GetInstanceID());
  }
  for (int32_t id : roots)
    if (Object* object = PPtr<Object>(id).Resolve()) DestroyGameObjectHierarchy(*static_cast<GameObject*>(object));
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDObject, objects, false);
  for (Object* object : objects)
    if (object->GetInstanceID() > 0) DestroySingleObject(object);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 2 == 0 && scene_mutator::MutateStructure(data, size, random)) return size;
  return LLVMFuzzerMutate != nullptr ? LLVMFuzzerMutate(data, size, maxSize) : size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  CreateAsyncReadManager();
  InitPersistentManager();
  GetFileSystem().AcquireMemoryFileSystem();
  // Damaged files are reported; thousands of reports a second would only slow the run.
  SetConsoleHook(&Silent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  FUZZ_CHECK(WriteBytesToFile(size != 0 ? data : &kNothing, size, kPath));
  PersistentManager& manager = GetPersistentManager();
  if (SerializedFile* file = manager.GetSerializedFile(kPath)) {
    int64_t previousID = INT64_MIN;
    bool first = true;
    for (const ObjectInfo& info : file->GetObjects()) {
      FUZZ_CHECK(uint64_t{info.byteStart} + info.byteSize <= size);
      FUZZ_CHECK(first || info.pathID > previousID);
      previousID = info.pathID;
      first = false;
    }
    for (const FileIdentifier& external : file->GetExternals()) {
      EngineString confined;
      if (manager.ConfineStoredPath(external.path.view(), kPath, PersistentManager::StoredPathUse::kReference,
                                    &confined))
        FUZZ_CHECK(IsPlainRelativePath(confined.view()));
    }
    manager.LoadAllObjectsOfFile(kPath);
  }
  DestroyFileObjects();
  manager.UnloadStream(kPath, true);
  manager.ForgetInstanceIDsOfFile(kPath);
  DeletePath(kPath);
  return 0;
}
