// The JSON writer's reflection strategy builds one getter list per type and publishes it for readers
// that take no lock: eight threads meeting the same new types at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "OrvexEngine/Json/JsonCodec.h"
#include "TravikApi.h"
#include "tests/Common/FreshProcess.h"
#include "vm/Class.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

// Eight threads converting objects of types none has met before: every type gets one getter list, and
// every thread reads the same members. The cache lives as long as the process, so this runs in a fresh
// copy of the program, where no earlier test or round has met these types.
void EightThreadsMeetEightNewTypes() {
  EnsureStarted();
  const char* types[][2] = {{"System", "Version"},         {"System.Collections", "ArrayList"},
                            {"System", "TimeSpan"},        {"System.Reflection", "Missing"},
                            {"System", "EventArgs"},       {"System", "UnhandledExceptionEventArgs"},
                            {"System.Text", "StringBuilder"}, {"System", "Random"}};
  std::vector<TravikClass*> classes;
  // Set up on this thread first, as compiled code's usage slots set a class up before its first use:
  // what the threads race on is the getter cache alone.
  for (const auto& type : types) {
    classes.push_back(ClassIn("mscorlib", type[0], type[1]));
    travik::vm::Class::Init(classes.back());
  }
  const size_t before = orvex_engine::json::GetterTypeCount();
  std::vector<std::vector<int32_t>> seen(8, std::vector<int32_t>(classes.size(), -1));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      TravikThread* attached = travik_thread_attach(travik_domain_get());
      for (size_t i = 0; i < classes.size(); ++i) {
        const size_t index = (i + static_cast<size_t>(t)) % classes.size();
        TravikClass* klass = classes[index];
        TravikObject* converted = nullptr;
        TravikObject* value = travik_class_is_valuetype(klass) ? travik::vm::Object::Box(klass, std::vector<uint8_t>(64, 0).data())
                                                               : travik::vm::Object::New(klass);
        OrvexEngine_Json_ReflectionWriteStrategy_TryConvertUnknownType(
            reinterpret_cast<OrvexEngine_Json_ReflectionWriteStrategy_o*>(OrvexEngine_Json_JsonCodec_get_CurrentStrategy(nullptr, nullptr)),
            value, &converted, nullptr);
        seen[static_cast<size_t>(t)][index] =
            OrvexEngine_Json_JsonObject_get_Count(reinterpret_cast<OrvexEngine_Json_JsonObject_o*>(converted), nullptr);
      }
      travik_thread_detach(attached);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(before + classes.size(), orvex_engine::json::GetterTypeCount());
  for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[0], seen[static_cast<size_t>(t)]) << t;
  EXPECT_EQ(6, seen[0][1]);  // the list's readable properties without parameters
}

TEST(JsonGetterCacheThreadTest, TheGetterCacheGrowsOnEightThreads) {
  ExpectPassesInAFreshProcess(&EightThreadsMeetEightNewTypes);
}

}  // namespace
