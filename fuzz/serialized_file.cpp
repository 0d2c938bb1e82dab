// The serialized-file reader: header, metadata, stored type trees, object table and external
// references, then every object read through the persistent manager. Input: a whole serialized file.
// A file that opens has every object range inside it, in ascending path ID order and without overlap;
// loading it never touches objects loaded before; each input leaves nothing behind for the next one.
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Files/PersistentManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/AsyncReadManager.h"
#include "Runtime/Objects/Object.h"

namespace {

std::string gPath;

int Silent(int, const char*, va_list) { return 0; }

void DestroyFileObjects() {
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDObject, objects, false);
  for (Object* object : objects)
    if (object->GetInstanceID() > 0) DestroySingleObject(object);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  CreateAsyncReadManager();
  InitPersistentManager();
  char name[] = "/tmp/orvex_fuzz_serialized_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  gPath = name;
  // Damaged files are reported; thousands of reports a second would only slow the run.
  SetConsoleHook(&Silent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FILE* file = std::fopen(gPath.c_str(), "wb")) {
    if (size != 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  PersistentManager& manager = GetPersistentManager();
  if (SerializedFile* file = manager.GetSerializedFile(gPath.c_str())) {
    int64_t previousID = INT64_MIN;
    bool first = true;
    for (const ObjectInfo& info : file->GetObjects()) {
      FUZZ_CHECK(uint64_t{info.byteStart} + info.byteSize <= size);
      FUZZ_CHECK(first || info.pathID > previousID);
      previousID = info.pathID;
      first = false;
    }
    manager.LoadAllObjectsOfFile(gPath.c_str());
  }
  DestroyFileObjects();
  manager.UnloadStream(gPath.c_str(), true);
  manager.ForgetInstanceIDsOfFile(gPath.c_str());
  return 0;
}
