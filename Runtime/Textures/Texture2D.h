#pragma once
// The ordinary texture: one or more equally sized images, each with an optional mip chain, kept in a
// reference-counted pixel store so that the device can hold the pixels while the texture changes them.
// Creation and re-creation of the store, the serialized layout (with the checks that keep a stored
// texture from claiming more than its bytes), and the upload to the graphics device with the
// non-power-of-two, block-size and master-limit rules. Main thread only; every write to the store goes
// through UnshareData first.
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"

enum Texture2DCreationFlags : uint32_t {
  kTexture2DMipChain = 1,
  kTexture2DUploadFlag4 = 8,
  kTexture2DNoFill = 16,
  kTexture2DKeepDeviceTextures = 32,
  kTexture2DExternal = 64,
};

// The device upload flags a texture sends.
enum Texture2DUploadFlags : int32_t {
  kUploadTextureFirst = 3,
  kUploadTextureReplace = 1,
  kUploadTextureFlag4 = 4,
  kUploadTextureReadable = 16,
};

// The store is allocated on load even when the stored byte count is 0 and the texture is not readable.
inline constexpr uint32_t kTransferAllocateTextureStore = 1u << 24;

// Largest side a texture may have.
inline constexpr int kMaxTextureSide = 16384;

struct AsyncUploadCommand;

class Texture2D : public Texture {
 public:
  using Super = Texture;
  static constexpr int kStaticClassID = kClassIDTexture2D;

  Texture2D(MemLabel label, CreationMode mode);
  ~Texture2D() override;

  int GetClassID() const override { return kClassIDTexture2D; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  // With its pixels in a separate resource file the texture queues their streamed upload here (on the
  // loading thread); its AfterLoad waits for it.
  void AfterLoadThreaded() override;
  void Reset() override;
  int GetMemorySize() const override { return static_cast<int>(sizeof(Texture2D)); }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int GetDimension() const override { return m_TextureDimension; }
  uint32_t GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTextureID : GetTextureID(); }
  int GetDataWidth() const override { return m_Width; }
  int GetDataHeight() const override { return m_Height; }
  bool IsNonPowerOfTwoUsable() const override;
  int GetGLWidth() const override { return m_GLWidth; }
  int GetGLHeight() const override { return m_GLHeight; }
  void ApplySettings() override;
  void UnloadFromGfxDevice(bool forceUnloadAll) override;
  void UploadToGfxDevice() override;
  bool ExtractImage(ImageReference& destination, unsigned blitMode, bool useBestMip, int imageIndex) const override;

  // False when the device refused an upload it was sent; a texture with nothing to send refuses nothing.
  virtual bool UploadTexture(bool forceFullUpload);
  virtual int GetTextureFormat() const { return m_TextureFormat; }
  // mipCount -1 takes the full chain (with kTexture2DMipChain) or one level. True on success.
  virtual bool InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                           void* nativeTexture);
  virtual void UpdateImageData();
  virtual void UpdateImageDataDontTouchMipmap();
  virtual void RebuildMipMap();

  void Apply(bool updateMipmaps, bool makeNoLongerReadable);
  int GetScriptMipmapCount() const;
  // Makes the store private before a write: a store someone else holds is copied first.
  void UnshareData();
  int GetImageCount() const { return m_TexData != nullptr ? m_TexData->GetImageCount() : 0; }
  SharedTextureData* GetTexData() const { return m_TexData; }
  bool IsReadable() const { return m_IsReadable; }
  void SetIsReadable(bool readable) { m_IsReadable = readable; }
  // Drops readability for good: the pixels go after the next upload and reloads leave the texture alone.
  void MarkNonReadable() { m_IsReadable = false, m_LockedNonReadable = true; }
  bool IsLockedNonReadable() const { return m_LockedNonReadable; }
  bool IsUploaded() const { return m_Uploaded; }
  bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }
  uint32_t GetCreationFlags() const { return m_CreationFlags; }
  const StreamingInfo& GetStreamData() const { return m_StreamData; }

  // Pixel access, read-back, encoding and resize (Texture2DPixels.cpp). They report their refusals as
  // errors and never raise; the scripting bindings check readability before calling them.
  enum ReadPixelsFlags : int { kReadPixelsFlip = 0xFF, kReadPixelsRecalculateMipMaps = 0x100 };
  // The store's format, else the stored one, where -1 stands for ARGB32.
  int GetCurrentFormat() const;
  // True when a store of non-zero sides exists; otherwise reports why, once per texture and message.
  bool CheckHasPixelData() const;
  // A view of image imageIndex at mip after making the store private; false without pixels to address.
  bool GetWriteImageReference(ImageReference& image, int imageIndex, int mip);
  void SetPixel(int image, int x, int y, const ColorRGBAf& color);
  void SetPixels(int x, int y, int width, int height, size_t colorCount, const ColorRGBAf* colors, int mip, int image);
  ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
  bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* out, int image) const;
  bool GetPixels32Rect(int x, int y, int width, int height, int mip, ColorRGBA32* out, int image) const;
  // The whole level as RGBA32 into out, which holds capacity pixels; block formats are decoded.
  bool GetPixels32(int mip, ColorRGBA32* out, int capacity) const;
  void GetPixels32Exact(int mip, ColorRGBA32* out, int pixelCount);
  // Copies (x, y, width, height) of the current render target to (destX, destY) of the image.
  void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, int flags);
  bool EncodeToPNG(dynamic_array<uint8_t>& output);
  bool EncodeToJPG(dynamic_array<uint8_t>& output, int quality);
  // A new store of the size (filled with 0xCD); the old pixels are dropped.
  bool Resize(int width, int height, int format, bool mipChain);

  // The asynchronous upload's hand-over: the streamed bytes fill the store (what the file did not
  // cover is zero) and are uploaded as an ordinary store is; when the command was marked for conversion
  // its job has made the upload images already, and they are sent instead of being made again, the
  // unscaled one into the command's second texture when it asks for one. False when the device refused
  // any of the uploads. Main thread.
  bool UploadStreamedPixels(const AsyncUploadCommand& command);
  // A streamed upload's conversion job: makes the command's target images from the bytes it read,
  // exactly as an upload of the same store would make its upload images. Reads nothing but the command
  // and its ring range, so it runs on any thread.
  static void ConvertStreamedPixels(const AsyncUploadCommand& command);
  bool HasPendingStreamedUpload() const { return m_UploadCommand != nullptr; }
  // The queued streamed upload (command and ticket) until AfterLoad has waited for it; false without one.
  bool GetAsyncUploadHandle(AsyncUploadCommand** command, uint32_t* ticket) const {
    if (m_UploadCommand == nullptr) return false;
    *command = m_UploadCommand, *ticket = m_UploadTicket;
    return true;
  }
  // The image part of a streamed upload's command: sizes, format, dimension and sampler bits.
  virtual void FillAsyncUploadRequest(AsyncUploadCommand& command);

  static int CalculateGLSize(int size, bool hasMipChain, int format);
  static int CalculateBestSourceMip(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

 private:
  friend class Cubemap;
  void ReleaseData();
  void ReleaseDeviceTextures();
  void ReleaseTexData();
  void UpdatePOTStatus();
  // Why a stored texture cannot be used, or null when its fields agree with each other.
  const char* CheckStoredFields(int width, int height, int format, int mipCount, int completeImageSize,
                                int imageCount) const;
  // One image block handed to the device: a store (released to the device after its upload), or bytes
  // the caller keeps alive until the upload returns (owner null).
  struct UploadImage {
    SharedTextureData* owner = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    int width = 0, height = 0, format = 0, mipCount = 0;
    static UploadImage Of(SharedTextureData* image);
  };
  // The store can go to the device unchanged: block-aligned, and power of two or usable at its size.
  bool CanUploadStoreAsIs() const;
  void PrepareUploadImages(SharedTextureData*& mainImage, SharedTextureData*& unscaledImage);
  SharedTextureData* CreateUploadImage(int format, int width, int height) const;
  // The store's size is not the size it goes to the device at, so the unscaled pixels need a texture of
  // their own (a lightmap of format 6 never gets one).
  bool NeedsUnscaledTexture() const;
  // The upload once the images exist: the main device texture, the unscaled image into unscaledTextureID
  // (none for 0), their settings, the name, the store's release. False when the device refused either.
  bool UploadImages(const UploadImage& mainImage, const UploadImage& unscaledImage, bool forceFullUpload,
                    uint32_t unscaledTextureID);
  bool Upload2D(uint32_t textureID, const UploadImage& image, int mipCount, int uploadFlags, int colorSpace);
  bool CheckImageIndex(int image, const char* operation) const;
  bool CheckMipLevel(int mip) const;
  bool EncodeTo(dynamic_array<uint8_t>& output, bool jpg, int quality);

  int32_t m_TextureDimension = 0;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  int32_t m_TextureFormat = -1;
  int32_t m_GLWidth = 0;
  int32_t m_GLHeight = 0;
  uint32_t m_CreationFlags = 0;
  bool m_IsPowerOfTwo = true;
  bool m_Uploaded = false;
  bool m_UnscaledUploaded = false;
  bool m_IsReadable = true;
  bool m_ReadAllowed = true;
  bool m_LockedNonReadable = false;
  uint32_t m_UnscaledTextureID = 0;
  StreamingInfo m_StreamData;
  SharedTextureData* m_TexData = nullptr;
  struct AsyncUploadCommand* m_UploadCommand = nullptr;  // queued by AfterLoadThreaded until AfterLoad
  uint32_t m_UploadTicket = 0;
};

// Loads PNG or JPEG bytes into the texture through LoadImage; flags bit 2 keeps a DXT texture's format.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int flags, bool markNonReadable);

namespace texture2d_detail {
// A block of images, each with its mip levels, wherever its bytes live: a store, or a range of the
// asynchronous upload's ring.
struct ImageBlock {
  uint8_t* data = nullptr;
  size_t size = 0;
  int width = 0, height = 0, format = 0, imageSize = 0, imageCount = 0, mipCount = 0;
  // A view of image imageIndex at mip; empty where the block has no such pixels.
  ImageReference Level(int imageIndex, int mip) const;
};
// Mip count and image size of an upload image of width x height in format.
void GetUploadImageLayout(int format, int width, int height, bool mipChain, int* mipCount, int* imageSize);
// Fills the upload images of a store that cannot go to the device as it is, from its first levels: the
// scaled one (when given) by bilinear scaling from the best source level, decoding block formats first;
// the unscaled one by copying each level into its corner and repeating the edges (block formats: block
// rows, the rest zero). Both must come pre-filled as new stores are.
void ConvertUploadImages(const ImageBlock& source, int levels, const ImageBlock* scaled, const ImageBlock& unscaled);
// Swaps the stored pixels of a byte-swapped file by format: 16-bit words for formats 2, 7 and 13, 32-bit
// words for format 6, nothing for the others.
void SwapPixelBytes(uint8_t* data, size_t size, int format);
}  // namespace texture2d_detail

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(2);
  constexpr uint32_t kHidden = 0x10;
  int32_t width = m_Width, height = m_Height;
  int32_t completeImageSize = m_TexData != nullptr ? m_TexData->GetImageSize() : 0;
  int32_t format = m_TextureFormat;
  int32_t mipCount = m_MipCount;
  int32_t imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
  if constexpr (TransferFunction::IsReading()) UnshareData();
  transfer.Transfer(width, "m_Width", kHidden);
  transfer.Transfer(height, "m_Height", kHidden);
  transfer.Transfer(completeImageSize, "m_CompleteImageSize", kHidden);
  transfer.Transfer(format, "m_TextureFormat", kMetaFlagPlainPart);
  if (transfer.IsOldVersion(1)) {
    bool mipMap = false;
    transfer.Transfer(mipMap, "m_MipMap", kHidden);
    mipCount = 1;
    if (mipMap && width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide)
      mipCount = CalculateMipMapCount3D(CalculateGLSize(width, true, format), CalculateGLSize(height, true, format), 1);
  } else {
    transfer.Transfer(mipCount, "m_MipCount", kHidden);
  }
  transfer.Transfer(m_IsReadable, "m_IsReadable");
  transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kHidden);
  transfer.Align();
  transfer.Transfer(imageCount, "m_ImageCount", kHidden);
  transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaFlagPlainPart);
  transfer.Transfer(m_TextureSettings, "m_TextureSettings");
  transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
  transfer.Transfer(m_ColorSpace, "m_ColorSpace");

  if constexpr (TransferFunction::IsReading()) {
    uint32_t byteCount = 0;
    transfer.TransferTypeless(byteCount, "image data", kMetaFlagPlainPart);
    ReleaseData();
    const char* problem = CheckStoredFields(width, height, format, mipCount, completeImageSize, imageCount);
    const uint64_t storeSize = problem == nullptr ? static_cast<uint64_t>(completeImageSize) * imageCount : 0;
    if (problem == nullptr && byteCount > storeSize) problem = "Texture image data is larger than its images";
    if (problem != nullptr) {
      // Nothing of a texture whose fields disagree is kept: its pixels could not be addressed safely.
      ORVEX_LOG_ERROR_OBJECT(problem, GetInstanceID());
      m_Width = m_Height = m_GLWidth = m_GLHeight = 0;
      m_TextureFormat = -1;
      SetMipCount(1);
      transfer.TransferTypelessData(byteCount, nullptr);
    } else {
      m_Width = width;
      m_Height = height;
      m_TextureFormat = format;
      m_GLWidth = CalculateGLSize(width, mipCount > 1, format);
      m_GLHeight = CalculateGLSize(height, mipCount > 1, format);
      SetMipCount(mipCount);
      const bool allocate =
          byteCount != 0 || m_IsReadable || (transfer.GetFlags() & kTransferAllocateTextureStore) != 0;
      const MemLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
      // The pattern a new store holds goes only where the stored bytes do not: every reader writes all
      // the bytes it is asked for (zeros for those it cannot read), so filling them first would be one
      // more pass over the pixels, and would leave them in memory for the read to touch again.
      m_TexData = NewObjectWithLabel<SharedTextureData>(kMemTexture, __FILE__, __LINE__, label, width, height, format,
                                                        completeImageSize, imageCount, mipCount, false, allocate);
      dynamic_array<uint8_t>& store = m_TexData->GetData();
      if (store.size() > byteCount) std::memset(store.data() + byteCount, 0xCD, store.size() - byteCount);
      SetTexelSize(width > 0 ? 1.0f / width : 1.0f, height > 0 ? 1.0f / height : 1.0f);
      UpdatePOTStatus();
      uint8_t* destination = store.empty() ? nullptr : store.data();
      transfer.TransferTypelessData(byteCount, destination);
      bool swapped = (transfer.GetFlags() & kTransferSwapEndianess) != 0;
      if constexpr (requires { TransferFunction::IsSwapped(); }) swapped = swapped || TransferFunction::IsSwapped();
      if (destination != nullptr && swapped)
        texture2d_detail::SwapPixelBytes(destination, byteCount, format);
    }
  } else {
    uint32_t byteCount = m_TexData != nullptr && !m_TexData->GetData().empty()
                             ? static_cast<uint32_t>(m_TexData->GetImageSize()) * m_TexData->GetImageCount()
                             : 0;
    transfer.TransferTypeless(byteCount, "image data", kMetaFlagPlainPart);
    transfer.TransferTypelessData(byteCount, byteCount != 0 ? m_TexData->GetData().data() : nullptr);
  }
  transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
}
