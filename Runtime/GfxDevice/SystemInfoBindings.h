#pragma once
// The natives behind the managed SystemInfo members that read the graphics capabilities and the
// processor count, registered by SystemInfoBindings.inc. Main thread.
#include <cstdint>

int32_t SystemInfo_Get_Custom_PropGraphicsDeviceID();
int32_t SystemInfo_Get_Custom_PropGraphicsShaderLevel();
bool SystemInfo_Get_Custom_PropSupportsRenderTextures();
// Render textures, and render textures of any size that is not a power of two.
bool SystemInfo_Get_Custom_PropSupportsImageEffects();
bool SystemInfo_Get_Custom_PropSupports3DTextures();
bool SystemInfo_Get_Custom_PropSupportsComputeShaders();
// A format outside the enumeration (negative ones included) raises ArgumentException; without render
// textures every format is unsupported.
bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int32_t format);
int32_t SystemInfo_Get_Custom_PropNpotSupport();
int32_t SystemInfo_Get_Custom_PropProcessorCount();
// Always a handheld here.
int32_t SystemInfo_Get_Custom_PropDeviceType();
