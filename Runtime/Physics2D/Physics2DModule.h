#pragma once
// Start-up and shut-down of the 2D physics module and of its world. The module's registration function
// (handed to the module registry by the player's start-up) adds the start-up, which creates the
// Physics2DManager and fills the module slot, and the shut-down, which destroys it and empties the slot.
// The world follows the 2D settings class: its initialisation creates it, its clean-up destroys it.
void RegisterPhysics2DModuleCallbacks();
void* InitializePhysics2DModule(void* context);
void* CleanupPhysics2DModule(void* context);

// The class phases of Physics2DSettings.
void InitializePhysics2DSettingsClass();
void CleanupPhysics2DSettingsClass();
