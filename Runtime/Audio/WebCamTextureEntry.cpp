/*
 * Stores a captured frame's native texture in its record, then registers that stored pointer under
 * the record's texture ID, so record and graphics device agree.
 */
#include "Runtime/Audio/WebCamTextureEntry.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"

void OrvexUpdateWebCamTexture(void* nativeTexture, void* webCamTexture) {
  auto* record = static_cast<WebCamTextureRecord*>(webCamTexture);
  record->m_NativeFrameTexture = nativeTexture;
  record->m_FrameUpdated = true;
  record->m_FrameFlag2 = false;
  GetGfxDevice().RegisterNativeTexture(record->m_TextureID, record->m_NativeFrameTexture, kTexDim2D);
}
