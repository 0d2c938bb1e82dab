#pragma once
// Loading PNG or JPEG bytes into a 2D texture: the bytes' first byte picks the decoder (0xFF JPEG, 0x89
// PNG, nothing else is tried), the texture is resized for the header's size and the pixels decoded into
// its store; bytes that decode to nothing leave an 8x8 question mark in the texture instead.
//
// The texture is reached through ImageLoadTarget, which the 2D texture implements over its own
// operations, so that the load stays with the other image code.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/TextureFormats/Image.h"

class ImageLoadTarget {
 public:
  // Creation flags the load passes to InitTexture.
  enum : int { kCreateMipChain = 1, kCreateNotPrefilled = 16 };

  virtual ~ImageLoadTarget() = default;
  // The format of the pixels the texture holds now.
  virtual int GetTextureFormat() const = 0;
  virtual bool HasMipMap() const = 0;
  virtual int GetDataWidth() const = 0;
  virtual int GetDataHeight() const = 0;
  // Makes a new pixel store of one image of width x height in format; with kCreateNotPrefilled the
  // store's bytes are left as the allocator gave them.
  virtual bool InitTexture(int width, int height, int format, int creationFlags) = 0;
  // The whole pixel store (level 0 first) and its size in bytes; null when there is none.
  virtual uint8_t* GetWritableImageData(size_t* bytes) = 0;
  // Clears the readable flag and locks it.
  virtual void MarkNonReadable() = 0;
  // Rebuilds the mip chain from level 0 and uploads.
  virtual void UpdateImageData() = 0;
};

// The 8x8 RGB24 question mark (rows bottom-up) a load leaves when the bytes do not decode.
const uint8_t* GetImageLoadFallbackPixels();

// True when the bytes decoded into the texture. False when they did not (the texture then holds the
// question mark), when even that could not be made, and when the texture keeps a DXT format (the
// decoded pixels are not compressed into it). keepCompressed asks to keep a DXT texture's format; it
// holds only where the device samples DXT.
bool LoadImage(ImageLoadTarget& texture, const uint8_t* data, size_t size, bool keepCompressed, bool markNonReadable);
