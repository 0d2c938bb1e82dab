// Configuration documents the analytics session downloads or finds cached. Whatever the text, laying it
// over the defaults raises nothing (integers beyond 32 bits and wrapping timeouts are unreadable, not
// errors), and the store's typed reads of the text answer values of their kinds.
#include <cstdint>
#include <string>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "OrvexEngine.Analytics.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "TravikRecords.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/String.h"

namespace {

// These three are filled in once by LLVMFuzzerInitialize and only read afterwards; they are null
// until then.
TravikClass* gPlatformClass = nullptr;
TravikClass* gConfigClass = nullptr;
TravikClass* gStoreClass = nullptr;

// Needs a running runtime, since it starts from the current domain. Checking both lookups here
// makes a missing assembly or class show at start-up and not at the first object creation.
TravikClass* AnalyticsClass(const char* name) {
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(travik_domain_get(), "OrvexEngine.Analytics");
  FUZZ_CHECK(assembly != nullptr);
  TravikClass* klass = travik_class_from_name(travik_assembly_get_image(assembly), "OrvexEngine.Analytics", name);
  FUZZ_CHECK(klass != nullptr);
  return klass;
}

TravikString* Key(const char* text) { return travik::vm::String::New(text); }

}  // namespace

// The order matters: foundation first, then the managed runtime, and the class lookups last
// because they search the runtime's domain.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  static const char* const kArguments[] = {"fuzz_analytics_config"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  gPlatformClass = AnalyticsClass("PlatformInfo");
  gConfigClass = AnalyticsClass("AnalyticsConfig");
  gStoreClass = AnalyticsClass("JsonObjectStore");
  return 0;
}

// Builds a new platform, config and store for each input; of this file's own state, runs share
// only the class pointers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each byte one UTF-16 unit, so that every input is some text; escapes reach the rest.
  const std::u16string units(data, data + size);
  // The length is passed explicitly, so zero bytes in the input stay part of the text and do not
  // end it.
  TravikString* text = travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
  try {
    // Creating an object and running its constructor are separate calls, here and for the two
    // objects below. The platform comes first because the config's constructor takes it.
    auto* platform = reinterpret_cast<OrvexEngine_Analytics_PlatformInfo_o*>(travik_object_new(gPlatformClass));
    OrvexEngine_Analytics_PlatformInfo_ctor(platform, nullptr);
    auto* config = reinterpret_cast<OrvexEngine_Analytics_AnalyticsConfig_o*>(travik_object_new(gConfigClass));
    OrvexEngine_Analytics_AnalyticsConfig_ctor(config, reinterpret_cast<TravikObject*>(platform), nullptr, nullptr, nullptr);
    OrvexEngine_Analytics_AnalyticsConfig_ParseJson(config, text, nullptr);
    // Both fields must be set after parsing whether the text was readable or not.
    FUZZ_CHECK(config->m_DispatcherTable != nullptr);
    FUZZ_CHECK(config->m_EventUrl != nullptr);
    auto* store = reinterpret_cast<OrvexEngine_Analytics_JsonObjectStore_o*>(travik_object_new(gStoreClass));
    OrvexEngine_Analytics_JsonObjectStore_ctor_Json(store, text, nullptr);
    // Asking every getter for the same names makes them meet values of the wrong kind: if "a"
    // holds a string, GetInt and GetList must still answer. The results are dropped; what counts
    // is that no call throws.
    for (const char* name : {"config", "enabled", "a", ""}) {
      OrvexEngine_Analytics_JsonObjectStore_GetInt(store, Key(name), 0, nullptr);
      OrvexEngine_Analytics_JsonObjectStore_GetLong(store, Key(name), 0, nullptr);
      OrvexEngine_Analytics_JsonObjectStore_GetBool(store, Key(name), false, nullptr);
      OrvexEngine_Analytics_JsonObjectStore_GetString(store, Key(name), nullptr, nullptr);
      OrvexEngine_Analytics_JsonObjectStore_GetList(store, Key(name), nullptr, nullptr);
      OrvexEngine_Analytics_JsonObjectStore_GetIntArray(store, Key(name), nullptr, nullptr);
      OrvexEngine_Analytics_JsonObjectStore_GetObject(store, Key(name), nullptr);
    }
  } catch (const TravikExceptionWrapper&) {
    // A string literal is never null, so negating it gives false and the check fails whenever this
    // line is reached.
    FUZZ_CHECK(!"a configuration text raised a managed exception");
  }
  return 0;
}
