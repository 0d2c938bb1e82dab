#pragma once
// The natives that make and free the records behind the managed GUI style and rectangle offsets,
// registered by GUIStyleBindings.inc with the GUI module's natives of their fields (Runtime/IMGUI/IMGUIBindings.h).
// Each managed object holds its record's address in its first field.
#include "Runtime/Mono/ScriptingTypes.h"

// A zero rectangle offset.
void RectOffset_CUSTOM_Init(ScriptingObjectPtr self);
void RectOffset_CUSTOM_Cleanup(ScriptingObjectPtr self);
// A style with the defaults a new managed style has: no name, black opaque text in every state, rich
// text and horizontal stretching on, everything else zero.
void GUIStyle_CUSTOM_Init(ScriptingObjectPtr self);
void GUIStyle_CUSTOM_Cleanup(ScriptingObjectPtr self);
