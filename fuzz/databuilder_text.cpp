// Data builder descriptions as outside text: split into lines and words, then built into objects through
// every class the builder knows (the properties' values checked and applied); nothing is written. Script
// fields are refused here, as in a builder without managed code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "EngineSetup.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Tools/databuilder/Builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    StartEngineForFuzzing();
    CreateAsyncReadManager();
    InitPersistentManager();
    return true;
  }();
  (void)started;
  // A folder that is never made: the objects are registered under it, so references between files resolve.
  static const std::string kOutput = "/nonexistent/databuilder-fuzz";
  databuilder::Builder builder;
  if (builder.ParseText("fuzz.desc", std::string(reinterpret_cast<const char*>(data), size))) builder.Make(kOutput);
  builder.DestroyObjects(kOutput);
  return 0;
}
