// The module callback registry: registration functions run once, before whichever list runs first;
// lists run in registration order, each callback handed the previous one's result.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"

namespace {

std::string gTrace;
int gRegistrations = 0;

void* StartA(void* context) {
  gTrace += "startA ";
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(context) + 1);
}
void* StartB(void* context) {
  gTrace += "startB(" + std::to_string(reinterpret_cast<uintptr_t>(context)) + ") ";
  return context;
}
void* Nothing(void* context) { return context; }
void* CleanA(void* context) {
  gTrace += "cleanA ";
  return context;
}
void* Prepared(void* context) {
  gTrace += "prepare ";
  return context;
}
void RegisterModuleA() {
  ++gRegistrations;
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.alongside.Register(&Nothing);
  registry.startup.Register(&StartA);
  registry.cleanup.Register(&CleanA);
  registry.prepare.Register(&Prepared);
}
void RegisterModuleB() {
  ++gRegistrations;
  GetModuleCallbackRegistry().startup.Register(&StartB);
}
constexpr ModuleRegistrationFunction kModules[] = {&RegisterModuleA, &RegisterModuleB};

// One process-wide registry: each case runs in its own test process, and this order is the only one.
TEST(ModuleCallbackRegistry, PreparesOnceThenRunsEachListInOrder) {
  SetModuleRegistrationFunctions(kModules, 2);
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  EXPECT_EQ(&registry, &GetModuleCallbackRegistry());
  EXPECT_FALSE(registry.prepared);

  // The clean-up list run first still prepares the registry.
  RunModuleCleanupCallbacks();
  EXPECT_TRUE(registry.prepared);
  EXPECT_EQ(gRegistrations, 2);
  EXPECT_EQ(gTrace, "prepare cleanA ");
  gTrace.clear();

  EXPECT_EQ(RunModuleStartupCallbacks(reinterpret_cast<void*>(uintptr_t{40})), reinterpret_cast<void*>(uintptr_t{41}));
  EXPECT_EQ(gTrace, "startA startB(41) ");
  RunModuleStartupCallbacks();
  EXPECT_EQ(gRegistrations, 2) << "the modules register once";
  EXPECT_EQ(registry.startup.size(), 2u);
  EXPECT_EQ(registry.alongside.size(), 1u);
  SetModuleRegistrationFunctions(nullptr, 0);
}

}  // namespace
