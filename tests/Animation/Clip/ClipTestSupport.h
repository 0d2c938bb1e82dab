#pragma once
// What the clip tests share: a registered clip made the way a loader makes one.
#include "ObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"

namespace clip_test {

inline AnimationClip* NewClip() { return NewRegisteredObject<AnimationClip>(kMemBaseObject); }

}  // namespace clip_test
