#pragma once
// The cube texture: a Texture2D whose store holds exactly six square, power-of-two faces with one mip
// chain each, sent to the device as one cube texture. Pixel access, settings and the stored pixels are
// Texture2D's (the image index is the face); creation, upload and mip rebuilding are its own, and its
// stored form adds the six source-texture references after Texture2D's. Main thread only.
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class Cubemap : public Texture2D {
 public:
  using Super = Texture2D;
  static constexpr int kStaticClassID = kClassIDCubemap;
  static constexpr int kFaceCount = 6;

  Cubemap(MemLabel label, CreationMode mode);
  ~Cubemap() override;

  int GetClassID() const override { return kClassIDCubemap; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int GetDimension() const override { return kTexDimCube; }
  // The faces must be square powers of two; the caller's image count is always replaced by six.
  bool InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                   void* nativeTexture) override;
  bool UploadTexture(bool forceFullUpload) override;
  void RebuildMipMap() override;
  void FillAsyncUploadRequest(AsyncUploadCommand& command) override;

  // Stored for the tools that made the faces; nothing here reads them.
  dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};

template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_SourceTextures, "m_SourceTextures");
  transfer.Align();
}
