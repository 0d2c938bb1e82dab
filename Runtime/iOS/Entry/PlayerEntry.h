#pragma once
// The start-up and shut-down calls the platform layer makes into the engine, in this order: the runtime
// (memory, main thread, file system, command line), the first phase without graphics on the data folder,
// the second with the graphics device, the first scene; at the end the player's shut-down, then the
// runtime's.
//
// A failing phase prints its one console line ("   %s\n") and answers false; the platform layer then
// shuts down (the player's clean-up stops the threads the engine started) and ends with status 1.
// Nothing here ends the process while engine threads run. Main thread only.

// Runs the runtime's one-time initialisation unless done already, then stores the command line and
// reads its flags.
void OrvexInitRuntime(int argc, const char* const* argv);
// The first phase. The data folder is the bundle's "Data" unless one is given (absolute); the managed
// runtime starts on its "Managed" folder through SetManagedRuntimeHooks (a data folder without managed
// metadata runs without scripts: "Travik intialization failed" only when metadata exists and the runtime
// refuses it or none was installed); then the engine without graphics ("engine intialization failed"),
// then the screen's orientations from the player settings.
bool OrvexInitApplicationNoGraphics(const char* bundlePath, const char* dataFolder = nullptr);
// The second phase: the graphics device for the interface the platform selected (the null device in a
// batch session; "gfx device intialization failed" when none results), the platform's graphics-ready
// callback, the engine's graphics ("gfx intialization failed"), the platform's motion updates, touch input
// reset.
bool OrvexInitApplicationGraphics();
// The first scene, then the device's frame statistics start afresh.
void OrvexLoadFirstScene();
// The player's shut-down: scenes, managers, the engine's threads. Once: a later call (the platform's
// termination after a quit already cleaned up) does nothing until the first phase runs again.
void OrvexCleanup();

// One engine frame, as the platform's frame body runs it: OrvexRunPlayerLoopFrame without batch mode.
void OrvexPlayerLoop();
// Runs the player loop once (batch mode is the session's: its device draws nothing); then, when scripts
// asked to quit during it, the player is cleaned up and only then the platform's quit handler runs.
void OrvexRunPlayerLoopFrame(bool batchMode);
// The runtime's shut-down, the last call: the memory system goes, so every engine string and object of
// the caller must be gone before it.
void OrvexShutdownRuntime();

// What the start-up and the frame need of the platform layer: its graphics-ready callback (surfaces set
// up now that a device exists) and the start of its motion updates, both run by the second phase, and
// its quit handler, run after the clean-up a script's quit request caused. The platform layer installs
// them before the second phase; null does nothing.
struct PlatformStartupHooks {
  void (*gfxInited)() = nullptr;
  void (*startMotionUpdates)() = nullptr;
  void (*runQuitHandler)() = nullptr;
};
void SetPlatformStartupHooks(const PlatformStartupHooks& hooks);

// The managed runtime's start, which the engine glue cannot include: the platform layer installs the
// scripting bridge's before the first phase. It is handed the managed folder as both its configuration
// and its metadata folder, and the program path as its one argument; false means the runtime did not
// come up. With none installed a data folder that carries managed metadata fails the first phase with
// "Travik intialization failed", as a refusing runtime does: its scripts cannot run, and an engine
// started without them would run a different game. A folder without metadata never asks for it.
// Stopping the runtime stays with the platform layer, after the player's shut-down.
struct ManagedRuntimeHooks {
  bool (*start)(const char* managedFolder, const char* dataFolder, int argc, const char* const* argv) = nullptr;
};
void SetManagedRuntimeHooks(const ManagedRuntimeHooks& hooks);
