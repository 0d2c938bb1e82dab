#pragma once
// The application controller's life-cycle state that the frame loop reads: the inactive flag (no frames
// are rendered or presented while set) and the quit handler that runs when scripts asked to quit.
//
// Main thread only.

// Set when the application resigns and when it quits; cleared when it becomes active again.
bool IsApplicationInactive();
void SetApplicationInactive(bool inactive);

// What the application does once the engine cleaned up after a script's quit request; without one the
// process exits with status 0.
using QuitHandler = void (*)();
void SetQuitHandler(QuitHandler handler);

// After the engine's clean-up: no more frames, then the quit handler (or the exit).
void OrvexRunQuitHandler();

// The platform layer's functions the engine reaches through the platform interface: the quit handler
// above, the motion updates' start and the motion-sensor sample, the device's facts and, when the
// session draws (rendering), the rendering controller's graphics-ready callback. Installed before the
// graphics phase; removed at shut-down.
void InstallPlatformLayerHooks(bool rendering);
void RemovePlatformLayerHooks();
