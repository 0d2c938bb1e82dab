#include "Runtime/Foundation/Containers/GlobalCallbacks.h"

#include <cstddef>

namespace {
constinit GlobalCallbacks gGlobalCallbacks;
}  // namespace

GlobalCallbacks& GetGlobalCallbacks() { return gGlobalCallbacks; }

// Positions are part of how the block is addressed by modules built apart; a list edit that shifts one
// must fail here rather than at run time.
static_assert(kGlobalCallbackArrayCount == 42);
static_assert(sizeof(GlobalCallbacks) == kGlobalCallbackArrayCount * sizeof(CallbackArray<>));
#define ORVEX_GLOBAL_CALLBACK(position, name, signature)                                 \
  static_assert(sizeof(CallbackArray<signature>) == sizeof(CallbackArray<>));            \
  static_assert(offsetof(GlobalCallbacks, name) == (position) * sizeof(CallbackArray<>), \
                #name " is not at its position");
#define ORVEX_GLOBAL_CALLBACK_GROUP(position, name, count, signature) ORVEX_GLOBAL_CALLBACK(position, name, signature)
#include "Runtime/Foundation/Containers/GlobalCallbacks.inc"
#undef ORVEX_GLOBAL_CALLBACK
#undef ORVEX_GLOBAL_CALLBACK_GROUP
