/*
 * Turns the factory handed in by the animation module into a published interface object and
 * skin-matrix hook, driven by the module callbacks. The factory is read when
 * InitializeAnimationModule runs, not at registration, so it may be set after
 * RegisterAnimationModule but before start-up. The type-tree map shares nothing with this path.
 */
#include "Runtime/Audio/AnimationModuleStartup.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Serialize/TypeTree.h"

namespace {

AnimationModuleFactory gFactory{};

RuntimeStatic<AnimationTypeTrees> gAnimationTypeTreeMap(kMemAnimation, 16);

// While the program loads: registered with order 0 and created when the static initialisers run.
const bool kAnimationTypeTreeMapRegistered = [] {
  gAnimationTypeTreeMap.Initialize(nullptr, nullptr, kRuntimeStaticCreateAtStartup, 0);
  return true;
}();

}  // namespace

AnimationTypeTrees::~AnimationTypeTrees() {
  // The trees are destroyed by hand and freed under their label, as plain delete would bypass the
  // labelled allocator.
  for (auto& [key, tree] : trees) {
    if (tree == nullptr) continue;
    tree->~TypeTree();
    FreeWithLabel(tree, kMemTypeTree);
    tree = nullptr;
  }
}

RuntimeStatic<AnimationTypeTrees>& GetAnimationTypeTreeMap() { return gAnimationTypeTreeMap; }

void SetAnimationModuleFactory(const AnimationModuleFactory& factory) { gFactory = factory; }

void RegisterAnimationModule() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.alongside.Register(&AnimationModuleSecondListEntry);
  registry.startup.Register(&InitializeAnimationModule);
  registry.cleanup.Register(&CleanupAnimationModule);
}

void* AnimationModuleSecondListEntry(void* context) { return context; }

void* InitializeAnimationModule(void* context) {
  SetSkinMatrixHook(gFactory.calculateSkinMatrices);
  SetIAnimation(gFactory.create != nullptr ? gFactory.create() : nullptr);
  return context;
}

// The hook is withdrawn before the object goes. GetIAnimation still returns the object while its
// destructor runs, because the pointer is cleared last.
void* CleanupAnimationModule(void* context) {
  SetSkinMatrixHook(nullptr);
  if (IAnimation* module = GetIAnimation()) {
    module->~IAnimation();
    FreeWithLabel(module, kMemAnimation);
  }
  SetIAnimation(nullptr);
  return context;
}
