#pragma once
// The natives of the screen-space GUI text, registered by GUITextBindings.inc: its text, its alignment and
// anchor (stored in 16 bits), and its material made the element's own instance on first ask.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

ScriptingStringPtr GUIText_Get_Custom_PropText(ScriptingObjectPtr self);
void GUIText_Set_Custom_PropText(ScriptingObjectPtr self, ScriptingStringPtr text);
ScriptingObjectPtr GUIText_Get_Custom_PropMaterial(ScriptingObjectPtr self);
void GUIText_Set_Custom_PropAlignment(ScriptingObjectPtr self, int32_t alignment);
void GUIText_Set_Custom_PropAnchor(ScriptingObjectPtr self, int32_t anchor);
