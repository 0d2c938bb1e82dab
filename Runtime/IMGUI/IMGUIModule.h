#pragma once
// The immediate-mode GUI module: its interface object in the IIMGUI slot, through which script
// behaviours join the GUI and run their OnGUI, and its registration with the module callbacks (the
// GUI manager and the eight GUI states live from its start-up to its shut-down).
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

// Run once from the engine's list of module registrations.
void RegisterIMGUIModule();
void* InitializeIMGUIModule(void* context);
void* CleanupIMGUIModule(void* context);
