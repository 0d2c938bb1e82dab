#pragma once
// The engine side of the player's life: the steps the platform layer calls in a fixed order to bring the
// engine up in two phases (without graphics, then with the graphics device), to load the first scene,
// to pass focus changes and to shut everything down. Every failing step prints one console line and
// returns false; the platform layer then ends the process. Main thread only.
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"

class ScreenManager;

// Whether the platform shows the player in a window (a setting it hands down before the graphics
// start-up; off until then, and for a headless or batch session).
void SetPlayerShowsWindow(bool shown);
// "5.3.5z7"; a player that shows no window says so after it: "5.3.5z7 (headless)".
const char* GetEngineVersionText();

void RuntimeInitialize();
void RuntimeCleanup();

// The platform's concrete screen manager, made during engine initialisation.
using ScreenManagerFactory = ScreenManager* (*)();
void SetScreenManagerFactory(ScreenManagerFactory factory);

// What pausing asks of the player's managers (the time manager's resync); installed by InitializeEngine,
// removed by CleanupEngine.
void EnablePlayerPauseClockResync();

// dataFolder is absolute: the platform layer, which knows what a relative one on its command line was
// relative to, makes it so.
bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder);
bool InitializeEngine();
// The engine's list of module registrations, in the order InitializeEngine hands it to the module
// callbacks: the animation module first, then audio, then 3D and 2D physics.
const ModuleRegistrationFunction* GetEngineModuleRegistrations(int32_t* count);
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
bool IsEngineGraphicsInitialized();
void SetDefaultResourcePaths(const char* applicationFolder);
void LoadFirstScene();
// "OnApplicationFocus" to the active game objects, unless the data predates focus messages.
void SetPlayerFocus(bool focused);
// False when a script cancelled the quit.
bool SendQuitMessage(bool force);
bool PlayerCleanup(bool force);
void CleanupEngine();
void DestroyAllObjects();
