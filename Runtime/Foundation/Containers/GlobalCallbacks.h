#pragma once
// The process-wide block of named callback arrays through which modules hear of each other's events
// (scene loads, graphics start-up, camera rendering, pauses, log messages). The owner of an event runs
// its array; interested modules register from their class initialisation or manager constructor.
// Camera is an opaque handle here: the foundation only hands it from the array's owner to the
// registered callbacks and never dereferences it.
#include <cstdint>

#include "Runtime/Foundation/Containers/CallbackArray.h"

class Camera;

struct GlobalCallbacks {
#define ORVEX_GLOBAL_CALLBACK(position, name, signature) CallbackArray<signature> name;
#define ORVEX_GLOBAL_CALLBACK_GROUP(position, name, count, signature) CallbackArray<signature> name[count];
#include "Runtime/Foundation/Containers/GlobalCallbacks.inc"
#undef ORVEX_GLOBAL_CALLBACK
#undef ORVEX_GLOBAL_CALLBACK_GROUP
};

inline constexpr uint32_t kGlobalCallbackArrayCount = 0
#define ORVEX_GLOBAL_CALLBACK(position, name, signature) +1
#define ORVEX_GLOBAL_CALLBACK_GROUP(position, name, count, signature) +(count)
#include "Runtime/Foundation/Containers/GlobalCallbacks.inc"
#undef ORVEX_GLOBAL_CALLBACK
#undef ORVEX_GLOBAL_CALLBACK_GROUP
    ;

// Zero-filled at static initialisation (constant-initialised, so usable from any static initialiser);
// never cleared.
GlobalCallbacks& GetGlobalCallbacks();
