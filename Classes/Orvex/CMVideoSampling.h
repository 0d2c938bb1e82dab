#pragma once
// Turns a decoded frame into a native texture through a pixel-buffer texture cache; the video player
// and the camera capture keep one each. Main thread only.
#include <cstdint>
#include <memory>

#include "Classes/Orvex/CVTextureCache.h"

struct CMVideoSampling {
  CVTextureCacheRef cvTextureCache = nullptr;
  CVTextureRef cvTextureCacheTexture = nullptr;  // the last sampled frame's texture
  std::shared_ptr<KitPixelBuffer> cvImageBuffer;  // the last sampled frame's pixels, kept
};

void InitCMVideoSampling(CMVideoSampling* sampling);
void ReleaseCMVideoSampling(CMVideoSampling* sampling);
// The frame's texture handle (0 when none could be made), with the frame's size.
uintptr_t SampleVideoBuffer(CMVideoSampling* sampling, const KitSampleBuffer& buffer, size_t* width, size_t* height);
// The handle of the last sampled frame (0 when none was).
uintptr_t LastSampledVideoTexture(const CMVideoSampling* sampling);
