#include "Runtime/Camera/GraphicsDeviceEngineHooks.h"

#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// Linear only where the settings ask for it and the device can read and write sRGB; -1 without
// settings.
void RefreshActiveColorSpace() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  SetCachedActiveColorSpace(settings != nullptr ? settings->GetDesiredColorSpace() : -1);
}

void ActivateBackBuffer() { RenderTexture::SetActive(nullptr, 0, -1, 0); }

// Textures read the colour space as the start-up last worked it out.
const TextureEngineHooks kTextureHooks = {&GetCachedActiveColorSpace, nullptr, nullptr};

}  // namespace

void InstallGraphicsDeviceEngineHooks() {
  SetGfxDeviceStartupHooks({&RefreshActiveColorSpace, &RenderTexture::CreateSurfaceMap, &ActivateBackBuffer});
  SetTextureEngineHooks(&kTextureHooks);
  PlayerSettingsDeviceQueries& queries = GetPlayerSettingsDeviceQueries();
  queries.hasGfxDevice = &HasGfxDevice;
  queries.supportsSRGB = [] { return GetGraphicsCaps().hasSRGBReadWrite; };
}

void RemoveGraphicsDeviceEngineHooks() {
  SetGfxDeviceStartupHooks({});
  SetTextureEngineHooks(nullptr);
  GetPlayerSettingsDeviceQueries() = PlayerSettingsDeviceQueries{};
}
