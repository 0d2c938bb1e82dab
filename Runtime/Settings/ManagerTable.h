#pragma once
// What goes in each slot of the object layer's manager table, and the two start-up steps that fill the
// global slots from the global managers file. Code reaches a manager by its slot, never by search.
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Objects/ManagerContext.h"

// Slots 0 to 22 are global managers (local file ID = slot + 1); 23 to 26 belong to the active scene.
constexpr int kGlobalManagerSlotCount = 23;

// The class name of every slot, in slot order.
extern const char* const kManagerNameTable[kManagerSlotCount];

// The class ID of each slot's class in this build, -1 when no class of that name is registered or the
// registered class cannot be produced (its subsystem is not built).
int ManagerClassID(int slot);
// The table's message for a slot the global managers file lacks or fills with another class.
EngineString MissingManagerMessage(int slot);
// Looks every slot's class up by name; run once, after all classes are registered.
void InitializeManagerContext();
// Empties every slot; the class IDs stay.
void ClearManagerContext();

// The six managers that exist before the graphics device. Empty on success, else the message to print.
// A slot whose class this build does not register is left empty, as the second step does, since no
// object of that class can be read.
EngineString LoadGameManagersNoGraphics(const char* fileName);
// Every global manager of the slot mask (null when the file lacks it), then the assets the preload
// table of assetsFileName names and the rest of that file. Empty on success.
EngineString LoadGameManagersGraphics(const char* fileName, const char* assetsFileName, uint32_t slotMask);
