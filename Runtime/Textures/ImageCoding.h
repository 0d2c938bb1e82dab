#pragma once
// PNG and JPEG in and out of pixel memory: decoders over libpng and libjpeg-turbo that read a header,
// then decode every row into a destination of a chosen format (optionally flipped, since images keep
// their rows bottom-up and the files top-down), and encoders of images into PNG or JPEG bytes.
//
// Decoders are silent: a failure sets the error flag and zeroes both sizes, and every later call does
// nothing. Each decoder or encode call keeps all of its state to itself, so any thread may use one.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"

// Decode flags.
enum : int { kImageDecodeFlipVertically = 1 };

// Declared sizes whose decoded pixels (four bytes each, with room for a mip chain) would pass this are
// refused before any pixel memory is asked for.
constexpr uint64_t kMaxDecodedImageBytes = uint64_t(1) << 31;

class ImageDecoder : public NonCopyable {
 public:
  // Delivers up to count bytes into destination and returns how many it delivered.
  using ReadFunction = size_t (*)(void* userData, void* destination, size_t count);

  virtual ~ImageDecoder() = default;
  // Stores the reader and reads the header.
  virtual void SetSource(void* userData, ReadFunction read);
  virtual void ReadHeader() = 0;
  // Decodes every row into destination (rows rowBytes apart) in format; with kImageDecodeFlipVertically
  // the file's first row lands in the last destination row.
  virtual void Decode(uint8_t* destination, int rowBytes, int flags, int format) = 0;

  bool HasError() const { return m_Error; }
  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }

  // Called by the codec glue: fewer bytes than asked mean the source ran dry.
  size_t Read(void* destination, size_t count) { return m_Read(m_UserData, destination, count); }

 protected:
  void Fail() {
    m_Error = true;
    m_Width = m_Height = 0;
  }

  bool m_Error = false;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  void* m_UserData = nullptr;
  ReadFunction m_Read = nullptr;

 private:
  friend void SetSourceMemory(ImageDecoder& decoder, const void* data, size_t size);
  static size_t ReadMemory(void* userData, void* destination, size_t count);
  const uint8_t* m_Memory = nullptr;
  size_t m_MemoryLeft = 0;
};

// Reads the encoded bytes from memory; null data fails the decoder.
void SetSourceMemory(ImageDecoder& decoder, const void* data, size_t size);

// Decodes into BGRA32, ARGB32 or RGBA32 (any other format fails); grey images come out as grey in R, G
// and B with opaque alpha.
class PngDecoder : public ImageDecoder {
 public:
  PngDecoder() = default;
  ~PngDecoder() override;
  void ReadHeader() override;
  void Decode(uint8_t* destination, int rowBytes, int flags, int format) override;
  // When false (the default) chunk checksum errors are ignored.
  void SetChecksumsChecked(bool checked) { m_CheckChecksums = checked; }

 private:
  void DestroyLibraryState();
  void* m_Png = nullptr;   // png_structp
  void* m_Info = nullptr;  // png_infop
  bool m_CheckChecksums = false;
};

// Decodes into RGB24, RGBA32, ARGB32, BGR24 or BGRA32 (any other format fails). A stream that ends early
// still decodes: the reader closes it with an end-of-image marker.
class JpegDecoder : public ImageDecoder {
 public:
  JpegDecoder() = default;
  ~JpegDecoder() override;
  void ReadHeader() override;
  void Decode(uint8_t* destination, int rowBytes, int flags, int format) override;

  struct State;  // the library's records, the error recovery and the source buffer

 private:
  void DestroyLibraryState();
  State* m_State = nullptr;
};

// The image as an 8-bit RGB PNG (RGBA when its format has alpha); true when bytes were written. Other
// formats are converted first.
bool EncodeToPNG(const ImageReference& image, dynamic_array<uint8_t>& output);
// The image as a baseline-or-better JPEG of quality 0..100 (clamped); true when bytes were written. A
// library error (such as a side beyond JPEG's maximum) fails the encode and leaves output empty.
bool EncodeToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int quality);
// EncodeToPNG, then the bytes written to path; false when either step fails.
bool SaveImageAsPNG(const ImageReference& image, const char* path);
