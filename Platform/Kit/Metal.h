#pragma once
// The Metal kit's objects as the platform layer uses them. This machine has no Metal device, so nothing
// here implements them: the platform never selects Metal, and the display surfaces' Metal operations
// run only against implementations of tests. Each object is released by its holder (Release), as the
// platform's reference counting does.
#include <cstdint>
#include <string>

constexpr int32_t kKitMTLPixelFormatBGRA8Unorm = 80;
constexpr int32_t kKitMTLPixelFormatBGRA8UnormSRGB = 81;
constexpr int32_t kKitMTLPixelFormatDepth32Float = 252;
constexpr int32_t kKitMTLPixelFormatStencil8 = 253;
constexpr int32_t kKitMTLTextureType2D = 2;
constexpr int32_t kKitMTLTextureType2DMultisample = 4;

struct KitMTLTextureDescriptor {
  int32_t textureType = kKitMTLTextureType2D;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 1;
  int32_t pixelFormat = kKitMTLPixelFormatBGRA8Unorm;
  int32_t arrayLength = 1;
  int32_t mipmapLevelCount = 1;
  int32_t sampleCount = 1;
};

class KitMTLObject {
 public:
  virtual void Release() = 0;

 protected:
  virtual ~KitMTLObject() = default;
};

class KitMTLTexture : public KitMTLObject {
 public:
  virtual void SetLabel(const std::string& label) = 0;
};

class KitMTLDevice {
 public:
  virtual ~KitMTLDevice() = default;
  // A new texture the caller holds (null when the device cannot make it).
  virtual KitMTLTexture* NewTexture(const KitMTLTextureDescriptor& descriptor) = 0;
};

class KitMTLDrawable : public KitMTLObject {
 public:
  // The drawable's texture, held by the drawable; the caller takes a reference of its own (Retain).
  virtual KitMTLTexture* Texture() = 0;
  virtual void RetainTexture() = 0;
};

class KitMetalLayer {
 public:
  virtual ~KitMetalLayer() = default;
  virtual void SetPresentsWithTransaction(bool presents) = 0;
  virtual void SetDrawsAsynchronously(bool asynchronously) = 0;
  virtual void SetBackgroundColor(double red, double green, double blue, double alpha) = 0;
  virtual void SetDevice(KitMTLDevice* device) = 0;
  virtual void SetPixelFormat(int32_t pixelFormat) = 0;
  virtual void SetFramebufferOnly(bool only) = 0;
  // The next drawable, which the caller holds; null when the layer has none to give.
  virtual KitMTLDrawable* NextDrawable() = 0;
};

class KitMTLCommandBuffer {
 public:
  virtual ~KitMTLCommandBuffer() = default;
  virtual void PresentDrawable(KitMTLDrawable* drawable) = 0;
};
