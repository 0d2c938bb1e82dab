#pragma once
// The natives behind the managed Light and RenderSettings and GL.ClearWithSkybox, registered by
// LightBindings.inc. A light's colour and shadow type live in its shared settings: setting either
// gives the light settings of its own first. The render settings are the active scene's (or the
// defaults of a scene without them). Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct ColorRGBAf;

void Light_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out);
void Light_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value);
int32_t Light_Get_Custom_PropShadows(ScriptingObjectPtr self);
// Values from 3 on (as unsigned, so negative ones too) raise System.ArgumentException.
void Light_Set_Custom_PropShadows(ScriptingObjectPtr self, int32_t value);

bool RenderSettings_Get_Custom_PropFog();
// Stores the flag and applies the fog values to the device again.
void RenderSettings_Set_Custom_PropFog(bool value);
int32_t RenderSettings_Get_Custom_PropFogMode();
float RenderSettings_Get_Custom_PropFogDensity();
float RenderSettings_Get_Custom_PropFogStartDistance();
float RenderSettings_Get_Custom_PropFogEndDistance();

// The camera's skybox with its own projection and view; nothing for a null camera or no skybox material.
void GL_CUSTOM_ClearWithSkybox(bool clearDepth, ScriptingObjectPtr camera);
