#pragma once
// The engine's entry for each frame the platform's camera capture takes: the web-cam texture record
// behind the capture's opaque pointer takes the frame's native texture, and the graphics device draws
// that texture for the record's texture ID from then on. Main thread, between frames; no lock.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The fields of a web-cam texture's record that the entry uses; the web-cam texture object owns it.
struct WebCamTextureRecord {
  void* m_NativeFrameTexture = nullptr;  // the newest frame's native texture
  TextureID m_TextureID = 0;
  bool m_FrameUpdated = false;  // a new frame has arrived
  bool m_FrameFlag2 = false;    // cleared with every new frame
};

void OrvexUpdateWebCamTexture(void* nativeTexture, void* webCamTexture);
