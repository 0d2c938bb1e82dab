#pragma once
// Mesa's own decode of compressed texture blocks, as a peer for the software decoders: an OpenGL ES 3
// context on EGL's surfaceless platform (llvmpipe, no display), the blocks uploaded natively with
// glCompressedTexImage2D, drawn texel for texel into an RGBA8 framebuffer and read back. A machine
// without the driver fails the tests that use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Host/HostGLContext.h"

namespace mesa_peer {

enum : unsigned {
  kGLCompressedRGB8ETC2 = 0x9274,
  kGLCompressedRGB8PunchThroughAlpha1ETC2 = 0x9276,
  kGLCompressedRGBA8ETC2EAC = 0x9278,
  kGLCompressedRGBAASTC4x4 = 0x93B0,
  kGLCompressedRGBAASTC5x5 = 0x93B2,
  kGLCompressedRGBAASTC6x6 = 0x93B4,
  kGLCompressedRGBAASTC8x8 = 0x93B7,
  kGLCompressedRGBAASTC10x10 = 0x93BB,
  kGLCompressedRGBAASTC12x12 = 0x93BD,
};

class MesaDecoder {
 public:
  MesaDecoder();
  ~MesaDecoder();
  MesaDecoder(const MesaDecoder&) = delete;
  MesaDecoder& operator=(const MesaDecoder&) = delete;

  // Empty when the context is up; otherwise what failed.
  const std::string& Error() const { return m_Error; }

  // Uploads width x height pixels of blocks in internalFormat and reads back RGBA8 rows in the order of
  // the block data. False (with Error set) when GL refused something.
  bool Decode(unsigned internalFormat, int width, int height, const uint8_t* data, size_t size, std::vector<uint8_t>* rgba);
  // Only the upload, for timing the driver's own decode.
  bool Upload(unsigned internalFormat, int width, int height, const uint8_t* data, size_t size);

 private:
  HostGLContext m_Context;
  unsigned m_Program = 0;
  unsigned m_VertexArray = 0;
  unsigned m_Texture = 0;
  std::string m_Error;
};

}  // namespace mesa_peer
