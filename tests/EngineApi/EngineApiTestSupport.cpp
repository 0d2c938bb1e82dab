#include "EngineApiTestSupport.h"

#include "BuildPaths.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace engine_api_test {

void EnsureStarted() {
  static const bool started = [] {
    static const char* const argv[] = {"engine_api_tests"};
    return InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, argv);
  }();
  ASSERT_TRUE(started);
}

TravikClass* Class(const char* namespaceName, const char* name) {
  EnsureStarted();
  const bool core = std::string(namespaceName) == "System";
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), core ? "mscorlib" : "OrvexEngine");
  TravikClass* klass = assembly != nullptr ? ScriptingClassFromName(travik_assembly_get_image(assembly), namespaceName, name) : nullptr;
  EXPECT_NE(nullptr, klass) << namespaceName << "." << name;
  return klass;
}

TravikObject* Box(TravikClass* klass, const void* value) { return ScriptingValueBox(klass, const_cast<void*>(value)); }

std::string Describe(const TravikException* exception) {
  const TravikClass* klass = exception->klass;
  std::string text = std::string(klass->namespaceName) + "." + klass->name;
  const std::string message = travik::vm::Exception::GetMessageUtf8(exception);
  if (!message.empty()) text += ": " + message;
  return text;
}

}  // namespace engine_api_test
