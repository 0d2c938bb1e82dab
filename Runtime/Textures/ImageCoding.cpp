/*
 * Decodes PNG and JPEG streams into pixel rows the caller owns, and encodes images to PNG or JPEG
 * bytes, through libpng and libjpeg. Setting a source reads the header at once and publishes width
 * and height; the caller then sizes its buffer and calls Decode, which goes on reading from the
 * same source. Library state therefore lives in the decoder between the two calls. A library error
 * jumps back into the operation that was running, which frees that state and marks the decoder
 * failed. The encoders work in one call and leave the output empty on failure.
 */
#include "Runtime/Textures/ImageCoding.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"

// Both libraries unwind their errors with longjmp. Every function below that calls setjmp keeps only
// trivially destructible locals between the setjmp and the library calls, and the callbacks the
// libraries call (which may raise) hold none at all.

namespace {

// The version the decoders and encoders ask libpng for; any 1.6 library accepts it.
constexpr const char* kPngVersion = "1.6.10";
constexpr size_t kJpegInputChunk = 65536;
constexpr size_t kJpegOutputChunk = 65535;
// libjpeg's own working memory (coefficient buffers of progressive files grow with the declared size)
// stops here unless JPEGMEM says otherwise.
constexpr long kJpegWorkingMemory = 1L << 30;

// Counts four bytes per pixel whatever the output format. The two side limits come first because
// they keep the product within 64 bits: (2^31 - 1)^2 * 4 is just under 2^64.
bool DeclaredSizeFits(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
         width * height * 4 <= kMaxDecodedImageBytes;
}

// ----- libpng glue

void PngIgnoreWarning(png_structp, png_const_charp) {}

// A short read ends in png_error, which jumps to the setjmp of the ReadHeader or Decode now
// running. A truncated PNG thus fails as a whole, unlike a truncated JPEG.
void PngReadData(png_structp png, png_bytep data, size_t length) {
  if (static_cast<ImageDecoder*>(png_get_io_ptr(png))->Read(data, length) < length) png_error(png, "Read Error");
}

struct PngOutput {
  dynamic_array<uint8_t>* bytes;
};

// libpng hands over many small pieces, so capacity grows by half at least: with 4096 bytes full
// and 4 more to add, max(4100, 6144) reserves 6144.
void PngWriteData(png_structp png, png_bytep data, size_t length) {
  dynamic_array<uint8_t>& bytes = *static_cast<PngOutput*>(png_get_io_ptr(png))->bytes;
  const size_t needed = bytes.size() + length;
  if (needed > bytes.capacity()) bytes.reserve(std::max(needed, bytes.capacity() + bytes.capacity() / 2));
  const size_t at = bytes.size();
  bytes.resize_uninitialized(needed);
  std::memcpy(bytes.data() + at, data, length);
}

// Nothing needs flushing in memory, but the function must exist: given null, libpng installs its
// default flush, which treats the io pointer as a FILE.
void PngFlush(png_structp) {}

// ----- libjpeg glue

struct JpegErrorManager {
  // Must stay the first member: the library only knows this part, and JpegErrorExit casts its
  // address back to the whole record to find the jump buffer. JpegSource and JpegDestination rely
  // on the same layout.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Prints the library's message, then returns to the operation that started the library call.
[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

struct JpegSource {
  jpeg_source_mgr manager;
  ImageDecoder* decoder;
  JOCTET* buffer;  // kJpegInputChunk bytes plus room for an end-of-image marker
};

// Stands in for both the init and the term callback; ReadHeader does the first fill itself.
void JpegSourceNothing(j_decompress_ptr) {}

// Any read shorter than the chunk is taken as the end of the stream, so a read function must
// deliver the full count until its data runs out. If the last read gives 10 bytes, the marker
// takes bytes 10 and 11 and the library sees 12. Calls after the end deliver the two marker bytes
// alone, so the library is never told to suspend.
boolean JpegFillInput(j_decompress_ptr info) {
  JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
  size_t count = source->decoder->Read(source->buffer, kJpegInputChunk);
  if (count < kJpegInputChunk) {
    // A stream that ends early is closed, so that what arrived still decodes.
    source->buffer[count++] = 0xFF;
    source->buffer[count++] = JPEG_EOI;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = count;
  return TRUE;
}

// Skips may run past the buffer: with 30 bytes left and 100 to skip, 30 are dropped, the buffer is
// refilled and 70 more are passed over. Beyond the end of the stream the loop still finishes, as
// each refill yields at least the two marker bytes.
void JpegSkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& manager = *info->src;
  while (static_cast<size_t>(count) > manager.bytes_in_buffer) {
    count -= static_cast<long>(manager.bytes_in_buffer);
    JpegFillInput(info);
  }
  manager.next_input_byte += count;
  manager.bytes_in_buffer -= static_cast<size_t>(count);
}

struct JpegDestination {
  jpeg_destination_mgr manager;
  JOCTET* buffer;
  size_t bufferSize;
  dynamic_array<uint8_t>* output;
  size_t used;
};

void AppendBytes(dynamic_array<uint8_t>& output, const uint8_t* data, size_t count) {
  const size_t at = output.size();
  output.resize_uninitialized(at + count);
  std::memcpy(output.data() + at, data, count);
}

void JpegInitDestination(j_compress_ptr info) {
  JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = destination->bufferSize;
}

// Called when the buffer is full, so all of bufferSize is appended without consulting
// free_in_buffer, which the library need not have brought up to date.
boolean JpegEmptyOutput(j_compress_ptr info) {
  JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
  AppendBytes(*destination->output, destination->buffer, destination->bufferSize);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = destination->bufferSize;
  return TRUE;
}

// Only records how much of the last buffer is filled, for example 65535 - 65000 free = 535 bytes;
// WriteJpeg appends that tail itself.
void JpegTermDestination(j_compress_ptr info) {
  JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
  destination->used = destination->bufferSize - destination->manager.free_in_buffer;
}

// The JCS_EXT values are libjpeg-turbo's, which lets it write these byte orders directly. Color
// space values aren't negative, so -1 is free to mean an unsupported format, which Decode refuses.
int JpegColorSpaceOf(int format) {
  switch (format) {
    case kTexFormatRGB24: return JCS_RGB;
    case kTexFormatRGBA32: return JCS_EXT_RGBA;
    case kTexFormatARGB32: return JCS_EXT_ARGB;
    case kTexFormatBGR24: return JCS_EXT_BGR;
    case kTexFormatBGRA32: return JCS_EXT_BGRA;
    default: return -1;
  }
}

// The image itself when it is in format, else a converted copy in temporary.
const ImageReference& InFormat(const ImageReference& image, int format, Image& temporary) {
  // The result may refer to temporary, so the caller has to keep that alive as long as it uses the
  // result.
  if (image.GetFormat() == format) return image;
  temporary.Reformat(image.GetWidth(), image.GetHeight(), format, true);
  BlitImage(temporary, image, kBlitModeCopy);
  return temporary;
}

// Expects RGB24 or RGBA32 pixels, as EncodeToPNG prepares them: any format other than RGB24 is
// declared to libpng as RGBA with 8 bits per channel.
bool WritePng(const ImageReference& image, dynamic_array<uint8_t>& output) {
  png_structp png = png_create_write_struct(kPngVersion, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  PngOutput sink{&output};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // Rows written before the error are already in output, so they are dropped here.
    output.clear();
    return false;
  }
  png_set_write_fn(png, &sink, PngWriteData, PngFlush);
  // Level 1 is zlib's fastest setting, trading larger files for speed.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
               image.GetFormat() == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Files run top-down; images keep their bottom row first.
  for (int y = image.GetHeight() - 1; y >= 0; --y) png_write_row(png, image.GetRowPtr(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return !output.empty();
}

// Expects RGB24 pixels and a buffer of kJpegOutputChunk bytes. The buffer belongs to the caller,
// so an error jump in here can't leak it.
bool WriteJpeg(const ImageReference& image, dynamic_array<uint8_t>& output, int quality, JOCTET* buffer) {
  jpeg_compress_struct info;
  JpegErrorManager error;
  // An error may arrive before the library has a memory manager; with that pointer zero,
  // jpeg_destroy_compress has nothing to free and does nothing.
  std::memset(&info, 0, sizeof(info));
  std::memset(&error, 0, sizeof(error));
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    output.clear();
    return false;
  }
  jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  // Allocated from the library's permanent pool, so it lives exactly until jpeg_destroy_compress.
  JpegDestination* destination = static_cast<JpegDestination*>(
      (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegDestination)));
  destination->manager.init_destination = JpegInitDestination;
  destination->manager.empty_output_buffer = JpegEmptyOutput;
  destination->manager.term_destination = JpegTermDestination;
  destination->buffer = buffer;
  destination->bufferSize = kJpegOutputChunk;
  destination->output = &output;
  destination->used = 0;
  info.dest = &destination->manager;

  info.image_width = static_cast<JDIMENSION>(image.GetWidth());
  info.image_height = static_cast<JDIMENSION>(image.GetHeight());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Picks its defaults from in_color_space, so that is set before it; the quality comes after,
  // since the defaults include a quality of their own.
  jpeg_set_defaults(&info);
  // FALSE lets quantization entries go beyond 8 bits at very low quality: quality 1 scales by 50,
  // which turns an entry of 16 into 800.
  jpeg_set_quality(&info, quality, FALSE);
  jpeg_start_compress(&info, TRUE);
  for (int y = image.GetHeight() - 1; y >= 0; --y) {
    JSAMPROW row = image.GetRowPtr(y);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Runs JpegTermDestination, which sets used. The tail must then be appended before the destroy
  // call, which frees destination.
  jpeg_finish_compress(&info);
  AppendBytes(output, buffer, destination->used);
  jpeg_destroy_compress(&info);
  return !output.empty();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The decoder base

void ImageDecoder::SetSource(void* userData, ReadFunction read) {
  // Both fields are set before ReadHeader, which reads through them at once. The user data has to
  // stay valid until Decode is done, because the pixels are read through it too.
  m_UserData = userData;
  m_Read = read;
  ReadHeader();
}

// The user data is the decoder itself. With 10 bytes left and 16 asked for, it delivers 10, and 0
// from then on; the short count is how the library callbacks notice the end.
size_t ImageDecoder::ReadMemory(void* userData, void* destination, size_t count) {
  ImageDecoder& decoder = *static_cast<ImageDecoder*>(userData);
  const size_t delivered = std::min(count, decoder.m_MemoryLeft);
  if (delivered != 0) std::memcpy(destination, decoder.m_Memory, delivered);
  decoder.m_Memory += delivered;
  decoder.m_MemoryLeft -= delivered;
  return delivered;
}

void SetSourceMemory(ImageDecoder& decoder, const void* data, size_t size) {
  // The bytes are not copied, so they must outlive Decode. Null fails the decoder before any
  // header is read.
  if (data == nullptr) {
    decoder.Fail();
    return;
  }
  decoder.m_Memory = static_cast<const uint8_t*>(data);
  decoder.m_MemoryLeft = size;
  decoder.SetSource(&decoder, &ImageDecoder::ReadMemory);
}

// ---------------------------------------------------------------------------------------------------
// PNG

PngDecoder::~PngDecoder() { DestroyLibraryState(); }

// Can be called repeatedly, since the pointers are cleared at the end. The info pointer may still
// be null when its creation was what failed.
void PngDecoder::DestroyLibraryState() {
  if (m_Png == nullptr) return;
  png_structp png = static_cast<png_structp>(m_Png);
  png_infop info = static_cast<png_infop>(m_Info);
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  m_Png = m_Info = nullptr;
}

void PngDecoder::ReadHeader() {
  if (m_Error) return;
  png_structp png = png_create_read_struct(kPngVersion, nullptr, nullptr, PngIgnoreWarning);
  if (png == nullptr) return Fail();
  // Kept in the member before anything can raise, so that the error path frees it through
  // DestroyLibraryState.
  m_Png = png;
  png_infop info = png_create_info_struct(png);
  m_Info = info;
  if (info == nullptr) {
    DestroyLibraryState();
    return Fail();
  }
  if (setjmp(png_jmpbuf(png))) {
    DestroyLibraryState();
    return Fail();
  }
  png_set_read_fn(png, this, PngReadData);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  // Checked before the size is published, so a refused image never gives the caller dimensions to
  // allocate for.
  if (!DeclaredSizeFits(width, height)) {
    DestroyLibraryState();
    return Fail();
  }
  m_Width = static_cast<int32_t>(width);
  m_Height = static_cast<int32_t>(height);
}

void PngDecoder::Decode(uint8_t* destination, int rowBytes, int flags, int format) {
  if (m_Error) return;
  // A row may be longer than the pixels need, but not shorter: 100 pixels take at least 400 bytes,
  // as all three formats have four bytes per pixel.
  if (m_Png == nullptr || destination == nullptr || rowBytes < m_Width * 4 ||
      (format != kTexFormatBGRA32 && format != kTexFormatARGB32 && format != kTexFormatRGBA32)) {
    DestroyLibraryState();
    return Fail();
  }
  png_structp png = static_cast<png_structp>(m_Png);
  png_infop info = static_cast<png_infop>(m_Info);
  // The jump target set in ReadHeader died when that function returned, so this call needs its own
  // before it touches the library.
  if (setjmp(png_jmpbuf(png))) {
    DestroyLibraryState();
    return Fail();
  }
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  if (format == kTexFormatBGRA32) {
    png_set_bgr(png);
    if (!hasAlpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  } else if (format == kTexFormatARGB32) {
    // Alpha leads in ARGB, so an opaque 0xFF goes in front of the colours, while alpha stored in
    // the file is moved there by the swap.
    if (!hasAlpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
    png_set_swap_alpha(png);
  } else if (!hasAlpha) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_strip_16(png);
  png_set_packing(png);
  // Affects only chunks read from here on; those before the pixel data were already read in
  // ReadHeader under libpng's default checks.
  if (!m_CheckChecksums) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  // Turns palettes into colours, 1, 2 and 4 bit gray into 8 bit, and tRNS transparency into an
  // alpha channel.
  if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) ||
      png_get_valid(png, info, PNG_INFO_tRNS) != 0)
    png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  double fileGamma = 0.0;
  // Converts to a display gamma of 2.0. A file gamma of 0.5 gives a product of 1 and leaves the
  // pixels alone; 0.45455 gives about 0.91, so midtones come out slightly darker.
  if (png_get_gAMA(png, info, &fileGamma) != 0) png_set_gamma(png, 2.0, fileGamma);
  // One pass for plain files, seven for interlaced ones. Each pass fills in more pixels of the
  // same rows, so the destination must not be touched between passes.
  const int passes = png_set_interlace_handling(png);
  // Fixes the transformations chosen above, so every png_set call has to come before it.
  png_read_update_info(png, info);
  const bool flip = (flags & kImageDecodeFlipVertically) != 0;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 row = 0; row < height; ++row) {
      const png_uint_32 target = flip ? height - 1 - row : row;
      png_read_row(png, destination + static_cast<size_t>(target) * static_cast<size_t>(rowBytes), nullptr);
    }
  // Reads on to the end chunk, so a file cut off after its last pixel row still fails.
  png_read_end(png, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// JPEG

struct JpegDecoder::State {
  jpeg_decompress_struct info;
  JpegErrorManager error;
  // Set once jpeg_CreateDecompress has returned; until then DestroyLibraryState only frees the
  // record itself.
  bool created;
};

JpegDecoder::~JpegDecoder() { DestroyLibraryState(); }

void JpegDecoder::DestroyLibraryState() {
  if (m_State == nullptr) return;
  if (m_State->created) jpeg_destroy_decompress(&m_State->info);
  FreeWithLabel(m_State, kMemNewDelete);
  m_State = nullptr;
}

void JpegDecoder::ReadHeader() {
  if (m_Error) return;
  m_State = static_cast<State*>(NewWithLabel(sizeof(State), kMemNewDelete, alignof(State), __FILE__, __LINE__));
  std::memset(m_State, 0, sizeof(State));
  State& state = *m_State;
  state.info.err = jpeg_std_error(&state.error.manager);
  state.error.manager.error_exit = JpegErrorExit;
  if (setjmp(state.error.jump)) {
    DestroyLibraryState();
    return Fail();
  }
  // The library's own record size: it refuses any other.
  jpeg_CreateDecompress(&state.info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  state.created = true;
  if (state.info.mem->max_memory_to_use == 0) state.info.mem->max_memory_to_use = kJpegWorkingMemory;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&state.info);
  JpegSource* source =
      static_cast<JpegSource*>((*state.info.mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JpegSource)));
  source->buffer = static_cast<JOCTET*>((*state.info.mem->alloc_small)(common, JPOOL_PERMANENT, kJpegInputChunk + 2));
  source->decoder = this;
  source->manager.init_source = JpegSourceNothing;
  source->manager.fill_input_buffer = JpegFillInput;
  source->manager.skip_input_data = JpegSkipInput;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = JpegSourceNothing;
  state.info.src = &source->manager;
  // Needs info.src in place, as the callback finds its source there.
  JpegFillInput(&state.info);
  if (jpeg_read_header(&state.info, TRUE) != JPEG_HEADER_OK ||
      !DeclaredSizeFits(state.info.image_width, state.info.image_height)) {
    DestroyLibraryState();
    return Fail();
  }
  m_Width = static_cast<int32_t>(state.info.image_width);
  m_Height = static_cast<int32_t>(state.info.image_height);
}

void JpegDecoder::Decode(uint8_t* destination, int rowBytes, int flags, int format) {
  if (m_Error) return;
  const int colorSpace = JpegColorSpaceOf(format);
  if (m_State == nullptr || destination == nullptr || colorSpace < 0 ||
      rowBytes < m_Width * GetTextureFormatBytesPerPixel(format)) {
    DestroyLibraryState();
    return Fail();
  }
  State& state = *m_State;
  if (setjmp(state.error.jump)) {
    DestroyLibraryState();
    return Fail();
  }
  // Has to sit between the header, which sets a default output space, and the start of
  // decompression, which builds the converter for it.
  state.info.out_color_space = static_cast<J_COLOR_SPACE>(colorSpace);
  // A conversion the library lacks, such as CMYK to RGB, raises here and ends in the handler
  // above.
  jpeg_start_decompress(&state.info);
  const bool flip = (flags & kImageDecodeFlipVertically) != 0;
  const JDIMENSION height = state.info.output_height;
  while (state.info.output_scanline < height) {
    const JDIMENSION line = state.info.output_scanline;
    const JDIMENSION target = flip ? height - 1 - line : line;
    JSAMPROW row = destination + static_cast<size_t>(target) * static_cast<size_t>(rowBytes);
    jpeg_read_scanlines(&state.info, &row, 1);
  }
  jpeg_finish_decompress(&state.info);
  // Frees the input buffer along with the rest, so a second Decode finds no state and fails.
  DestroyLibraryState();
}

// ---------------------------------------------------------------------------------------------------
// Encoders

bool EncodeToPNG(const ImageReference& image, dynamic_array<uint8_t>& output) {
  output.clear();
  if (image.GetImageData() == nullptr) return false;
  // Lives here and not in WritePng, so that a jump inside that function never passes over its
  // destructor.
  Image temporary;
  const ImageReference& source =
      InFormat(image, HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24, temporary);
  output.reserve(4096);
  return WritePng(source, output);
}

bool EncodeToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int quality) {
  output.clear();
  if (image.GetImageData() == nullptr) return false;
  Image temporary;
  const ImageReference& source = InFormat(image, kTexFormatRGB24, temporary);
  JOCTET* buffer = static_cast<JOCTET*>(NewWithLabel(kJpegOutputChunk, kMemMallocFree, 16, __FILE__, __LINE__));
  // Out-of-range quality is clamped; libjpeg itself treats 0 as 1. The call returns on success and
  // on error alike, so the buffer is freed either way.
  const bool written = WriteJpeg(source, output, std::clamp(quality, 0, 100), buffer);
  FreeWithLabel(buffer, kMemMallocFree);
  return written;
}

// A failed encode returns before the path is touched, so an existing file there stays as it was.
bool SaveImageAsPNG(const ImageReference& image, const char* path) {
  dynamic_array<uint8_t> bytes(kMemTempAlloc);
  if (!EncodeToPNG(image, bytes)) return false;
  return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
