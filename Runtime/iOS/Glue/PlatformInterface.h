#pragma once
// The engine's answers to the platform layer about how to draw: which rendering interfaces the build
// wants, in order, the anti-aliasing sample count, the display link's frame rate, the depth/stencil and
// colour-space settings. The platform layer reads them at launch and before each surface check.
//
// Main thread only. Each answers something sensible when its manager is absent (tests, early start-up).
#include <cstddef>
#include <cstdint>

// The renderer numbers the build settings list ("m_GraphicsAPIs": 8 OpenGL ES 2, 11 OpenGL ES 3, 16
// Metal) as the platform's interface values (2, 3, 4): the first min(maxCount, listSize) entries in order,
// unknown numbers skipped. When nothing was written, one entry, OpenGL ES 2. Returns the count.
int OrvexRenderingAPIsFromList(const int32_t* list, size_t listSize, int maxCount, int* apis);
// The same over the loaded build settings (an empty list without them).
int OrvexGetRenderingAPIs(int maxCount, int* apis);

// The current quality level's anti-aliasing when quality settings exist, else defaultCount; clamped to 0..4.
int OrvexGetMSAASampleCount(int defaultCount);
// The engine's target frame rate for the display link: 30 when 0 or negative, at most 60.
int OrvexGetTargetFrameRate();
// Player setting "disableDepthAndStencilBuffers".
bool OrvexIsDepthStencilDisabled();
// The active colour space is linear.
bool OrvexIsLinearColorSpace();

// Pause and resume from the platform. OrvexPause sends "OnApplicationPause" (true when pausing) to the
// active game objects at once, unless OrvexWillPause or OrvexWillResume announced it, in which case the
// next frame's deferred events deliver it; then the player's pause state is set (2 paused, 0 running),
// with the pause listeners told, and the player preferences are written.
void OrvexPause(int pause);
bool OrvexIsPaused();
void OrvexWillPause();
void OrvexWillResume();
// The events platform callbacks only flagged, delivered once per frame by the player loop in their order
// (pause, then resume), each flag cleared after it.
void ProcessDeferredIOSEvents();
