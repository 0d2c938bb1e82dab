/*
 * Answers SystemInfo queries from managed code, mostly by reading the shared graphics capabilities
 * afresh on each call. The functions are plain natives; the table at the end, filled from the
 * include, is handed to a registration unit during static initialisation.
 */
#include "Runtime/GfxDevice/SystemInfoBindings.h"

#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"

int32_t SystemInfo_Get_Custom_PropGraphicsDeviceID() { return GetGraphicsCaps().graphicsDeviceID; }
int32_t SystemInfo_Get_Custom_PropGraphicsShaderLevel() { return GetGraphicsCaps().shaderLevel; }
bool SystemInfo_Get_Custom_PropSupportsRenderTextures() { return GetGraphicsCaps().supportsRenderTextures; }

bool SystemInfo_Get_Custom_PropSupportsImageEffects() {
  const GraphicsCaps& caps = GetGraphicsCaps();
  // A support level of 0 refuses image effects even where render textures exist.
  return caps.supportsRenderTextures && caps.npotRenderTextureSupport > 0;
}

bool SystemInfo_Get_Custom_PropSupports3DTextures() { return GetGraphicsCaps().supports3DTextures; }
bool SystemInfo_Get_Custom_PropSupportsComputeShaders() { return GetGraphicsCaps().supportsComputeShaders; }

// A format of -1 turns into 4294967295 as an unsigned number and fails the range test, which has
// to come before the format is used as an array index.
bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int32_t format) {
  // One unsigned comparison refuses the negative formats too.
  if (static_cast<uint32_t>(format) >= static_cast<uint32_t>(kGraphicsCapsRenderTextureFormatCount))
    RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
  const GraphicsCaps& caps = GetGraphicsCaps();
  return caps.supportsRenderTextures && caps.supportsRenderTextureFormat[format];
}

int32_t SystemInfo_Get_Custom_PropNpotSupport() { return GetGraphicsCaps().npotSupport; }
int32_t SystemInfo_Get_Custom_PropProcessorCount() { return GetProcessorCount(); }
int32_t SystemInfo_Get_Custom_PropDeviceType() { return 1; }

namespace {

const InternalCallEntry kSystemInfoCalls[] = {
#include "Runtime/GfxDevice/SystemInfoBindings.inc"
};
const InternalCallRegistrationUnit gSystemInfoCalls(kSystemInfoCalls);

}  // namespace
