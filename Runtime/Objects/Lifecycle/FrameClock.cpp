#include "Runtime/Objects/Lifecycle/FrameClock.h"

namespace {
FrameClock gFrameClock;
}  // namespace

FrameClock& GetFrameClock() { return gFrameClock; }
