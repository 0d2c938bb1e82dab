#pragma once
// The animation module's entry, which lies beside the audio module's and follows its pattern: the
// registration puts the module's start-up and clean-up into the module callbacks (before the audio
// module's), the start-up publishes the animation interface and the skin-matrix hook, the clean-up
// takes both back. The unit also holds the animation type-tree map, created empty by the static
// initialisers and freed, still empty, with them.
//
// The animation interface object itself belongs to the animation module, which is not built: it hands
// its factory here (SetAnimationModuleFactory); without one the start-up publishes nothing.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"

class TypeTree;

struct AnimationModuleFactory {
  // Makes the interface object with NewWithLabel under kMemAnimation, alignment 16; the clean-up runs
  // its destructor and frees it under that label.
  IAnimation* (*create)();
  SkinMatrixFunction calculateSkinMatrices;
};
// Main thread, before the engine starts; an empty factory removes it.
void SetAnimationModuleFactory(const AnimationModuleFactory& factory);

void RegisterAnimationModule();
void* AnimationModuleSecondListEntry(void* context);
void* InitializeAnimationModule(void* context);
void* CleanupAnimationModule(void* context);

// A map from an 8-byte key to an owned type tree. Nothing inserts into it yet; destroying it frees
// every tree it owns under kMemTypeTree.
struct AnimationTypeTrees {
  AnimationTypeTrees() = default;
  AnimationTypeTrees(const AnimationTypeTrees&) = delete;
  AnimationTypeTrees& operator=(const AnimationTypeTrees&) = delete;
  ~AnimationTypeTrees();
  std::map<uint64_t, TypeTree*> trees;
};
RuntimeStatic<AnimationTypeTrees>& GetAnimationTypeTreeMap();
