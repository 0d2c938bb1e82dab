#pragma once
// One engine frame, in one fixed order: the frame clock, the loaders, input, the fixed-step loop, the
// scripts' update phases, the director's time and stages, the engine systems, rendering, presenting and
// the end-of-frame resets. The loop calls the director, the renderers and the cameras itself; the optional
// modules and the platform take part only through the slots of PlayerLoopCallbacks, which they fill when
// they start; an empty slot costs one null test. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"

// Ticks of the processor's monotonic tick counter (the time-stamp counter on x86-64, else nanoseconds)
// per phase of the frame, handed to the present hook and then reset.
struct PlayerLoopTimings {
  uint64_t fixedBehaviourTicks;
  uint64_t fixedPhysicsTicks;
  uint64_t behaviourTicks;
  uint64_t coroutineTicks;
  uint64_t skinningTicks;
  uint64_t animationTicks;
  // Added after the present reset the record: each present hands over the render time of the frame before.
  uint64_t renderTicks;
  int32_t fixedUpdateCount;
};
PlayerLoopTimings& GetPlayerLoopTimings();

// What the platform does with a finished frame; called before the timings are reset. The phases are
// timed only while a hook is set, since nothing else reads their ticks.
using PresentHook = void (*)(const PlayerLoopTimings& timings);
void SetPresentHook(PresentHook hook);

void PlayerLoop();
void RenderFrame();
// The end-of-frame delayed calls.
void EndOfFrame();
void PresentFrame();

bool IsInPlayerLoop();
bool IsFramePendingPresent();
bool IsFirstFramePresented();

// Sleeps 0.01 seconds.
void WaitOneTick();
