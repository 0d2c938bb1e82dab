// The OpenGL ES texture upload against the GL calls it makes, on Mesa's llvmpipe through the host's
// surfaceless EGL context: a 1024x1024 RGBA32 texture with its eleven levels uploaded through the back
// end's upload (immutable storage, then one sub-image per level) against glTexImage2D of the same
// levels; and the whole path from a stored texture (its serialized bytes read from the file as a stored
// object's load reads them, through the file's block cache, which reads a long array such as the pixels
// straight into its destination; the 2D texture's load; its after-load upload through the device, and
// the texture's destruction, which deletes its GL texture) against read(2) of the raw levels and the same
// glTexImage2D calls.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Files/SerializedFiles/SerializedFile.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamedWriter.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// The two constants go together: 1024 halved ten times is 1, so levels 0 to 10 make the full chain
// of eleven. At four bytes a pixel the chain takes 5,592,404 bytes, and PeerUpload walks its input
// by these constants with no size to check against, so a change to one needs the other changed as
// well.
constexpr int kSide = 1024;
constexpr int kLevels = 11;
// Points into the GL device. main sets it before the first benchmark runs and clears it before the
// device is destroyed; the upload functions use it without a null check.
ApiLayerGLES* gApi = nullptr;
std::vector<uint8_t> gLevels;   // the chain, largest first
std::string gStreamPath;        // the texture's serialized bytes
std::string gRawPath;           // the chain alone

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> bytes(std::filesystem::file_size(path));
  const int fd = open(path.c_str(), O_RDONLY);
  size_t done = 0;
  // read may return fewer bytes than it was asked for, so the loop goes on from where the last
  // call stopped until the size taken up front is reached.
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  return bytes;
}

// Expects the whole chain, tightly packed with the largest level first. It creates and deletes its
// own texture, as OurUpload does, so both sides pay for the object's whole life.
void PeerUpload(const uint8_t* data) {
  GLuint texture = 0;
  gApi->gl.GenTextures(1, &texture);
  gApi->gl.BindTexture(GL_TEXTURE_2D, texture);
  size_t offset = 0;
  for (int level = 0; level < kLevels; ++level) {
    const int side = kSide >> level;
    gApi->gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, data + offset);
    // Level 0 takes 4,194,304 bytes, so level 1 (side 512) starts there and takes 1,048,576, and
    // level 2 starts at 5,242,880.
    offset += static_cast<size_t>(side) * side * 4;
  }
  // Waits for the GL to complete the upload, so its cost falls in this iteration and not in a
  // later one.
  gApi->gl.Finish();
  gApi->gl.DeleteTextures(1, &texture);
  // The calls above bind and delete a texture behind the API layer's back. OurUpload shares that
  // layer, so its state is reset before anything else goes through it.
  gApi->ResetState();
}

// The same work as PeerUpload, but with the texture made and deleted by the API layer, which
// therefore needs no state reset afterwards. The descriptor points at the caller's bytes, which
// must outlive the upload call.
void OurUpload(const uint8_t* data, size_t size) {
  uint32_t texture = gApi->GenTexture();
  TextureUploadGLES upload;
  upload.data = data;
  upload.dataSize = size;
  upload.format = kTexFormatRGBA32;
  upload.width = upload.height = kSide;
  upload.mipCount = kLevels;
  UploadTextureLevelsGLES(*gApi, GetGraphicsCaps(), texture, upload);
  gApi->gl.Finish();
  gApi->DeleteTexture(texture);
}

void UploadOurs(benchmark::State& state) {
  for (auto _ : state) OurUpload(gLevels.data(), gLevels.size());
  state.SetItemsProcessed(state.iterations());
}

void UploadPeer(benchmark::State& state) {
  for (auto _ : state) PeerUpload(gLevels.data());
  state.SetItemsProcessed(state.iterations());
}

// The texture is produced and destroyed inside the timed loop, so object creation and destruction
// count towards our side of the ratio.
void LoadAndUploadOurs(benchmark::State& state) {
  for (auto _ : state) {
    auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    {
      // The inner scope closes the reader and then the file before the upload starts. The reader
      // draws on the file, so it is declared second and destroyed first.
      FileCacherRead file(gStreamPath.c_str(), kSerializedFileCacheSize);
      StreamedReader reader(0, kMemTexture);
      reader.GetCachedReader().InitRead(file, 0, file.GetFileLength());
      texture->VirtualTransfer(reader);
      reader.GetCachedReader().End();
    }
    // The transfer fills the object from the stream; the upload to the device happens in this
    // after-load step, so it has to follow the transfer.
    texture->AfterLoad(kAfterLoadReadFromFile);
    gApi->gl.Finish();
    // Matches the peer's DeleteTextures. Without it the textures of earlier iterations would pile
    // up.
    DestroySingleObject(texture);
  }
  state.SetItemsProcessed(state.iterations());
}

// ReadWhole allocates a new buffer on each pass, so the peer pays for its memory as our side does
// for the texture's.
void LoadAndUploadPeer(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = ReadWhole(gRawPath);
    PeerUpload(bytes.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per texture, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // The last two arguments are benchmark names and must match the strings registered in main
  // exactly, ours first and the peer second.
  PrintRatioSpreadLine(reporter, "upload of 1024x1024 RGBA32 with mips, vs glTexImage2D", "upload/ours", "upload/glTexImage2D");
  PrintRatioSpreadLine(reporter, "load and upload, vs read(2) and glTexImage2D", "load-upload/ours",
                       "load-upload/read-glTexImage2D");
  RecordAim(reporter, "UploadTexture2D 1024x1024 RGBA32 with mips", "<= 1.1", "upload/ours", "upload/glTexImage2D",
            "glTexImage2D of the same levels");
  RecordAim(reporter, "Texture2D load and upload", "<= 1.5", "load-upload/ours", "load-upload/read-glTexImage2D",
            "read(2) and glTexImage2D");
}

// Writes the same pixels twice: bare for the peer, and inside a serialized texture for our side.
// It must run before the benchmarks, which read gLevels and both files.
void WriteInputs() {
  gLevels.resize(static_cast<size_t>(CalculateImageMipMapsSize(kSide, kSide, kTexFormatRGBA32, kLevels)));
  // The second term makes neighbouring rows differ. A row of level 0 is 4096 bytes and 31 * 4096
  // is a multiple of 256, so the first term alone would repeat on each row; with the shift, byte 0
  // is 0 and byte 4096 is 1.
  for (size_t i = 0; i < gLevels.size(); ++i) gLevels[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  // The process ID in the names keeps two runs at the same time from sharing files.
  gRawPath = (folder / ("orvex_upload_raw_" + std::to_string(getpid()))).string();
  gStreamPath = (folder / ("orvex_upload_stream_" + std::to_string(getpid()))).string();
  if (std::FILE* f = std::fopen(gRawPath.c_str(), "wb")) {
    std::fwrite(gLevels.data(), 1, gLevels.size(), f);
    std::fclose(f);
  }
  Texture2D texture(kMemTexture, CreationMode::Register);
  // Uses the same side, format and level count as the size calculation above, since the copy that
  // follows writes the whole of gLevels into the texture's data.
  texture.InitTexture(kSide, kSide, kTexFormatRGBA32, kTexture2DMipChain | kTexture2DNoFill, 1, kLevels, nullptr);
  std::copy(gLevels.begin(), gLevels.end(), texture.GetTexData()->GetData().begin());
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  StreamedWriter writer;
  writer.GetCachedWriter().InitWrite(cache);
  // The benchmark loads through this same VirtualTransfer with a reader, so the stream has the
  // layout the load expects.
  texture.VirtualTransfer(writer);
  writer.GetCachedWriter().CompleteWriting();
  const uint64_t length = cache.GetFileLength();
  std::vector<uint8_t> bytes(length);
  // The cache holds the stream in blocks, so a block reader gathers it into one contiguous array
  // that a single fwrite can store.
  MemoryCacherReadBlocks blocks(cache.GetBlocks(), static_cast<int32_t>(length), cache.GetCacheSize());
  CachedBlockReader reader;
  reader.InitRead(blocks, 0, length);
  reader.ReadDirect(bytes.data(), length);
  reader.End();
  if (std::FILE* f = std::fopen(gStreamPath.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  CreateAsyncReadManager();
  InstallHostGLESContextHooks(16, 16, false);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  GfxDevice* device = InitializeGfxDevice(0);
  if (device == nullptr || !GetHostGLContext().IsCreated()) {
    // A missing driver is a broken set-up, not a reason to report nothing.
    std::fprintf(stderr, "no GL device: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  ApiLayerGLES& api = static_cast<GfxDeviceGLES*>(device)->Api();
  api.ResetState();
  gApi = &api;
  WriteInputs();
  // Registering the set five times, rather than asking for five repetitions, puts ours and the
  // peer next to each other in the list, so a slow change in the machine's speed touches both
  // sides of a ratio.
  for (int repetition = 0; repetition < 5; ++repetition) {
    benchmark::RegisterBenchmark("upload/ours", UploadOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("upload/glTexImage2D", UploadPeer)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load-upload/ours", LoadAndUploadOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load-upload/read-glTexImage2D", LoadAndUploadPeer)->Unit(benchmark::kMillisecond);
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The load benchmarks reopen these files on each iteration, so they can be removed only after
  // the run.
  std::remove(gRawPath.c_str());
  std::remove(gStreamPath.c_str());
  DestroyAsyncReadManager();
  gApi = nullptr;
  DestroyGfxDevice();
  return result;
}
