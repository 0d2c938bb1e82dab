// Textures from the independent Python writer's files, loaded through the persistent manager (which
// uploads them through the OpenGL ES device), drawn point-sampled into a render texture on llvmpipe and
// read back with Texture2D's read-back: the RGBA32 texture with mips gives its level-0 bytes, the
// RGB565 one stored in the other byte order its pixels expanded as GL expands them, and the ETC2 and
// ASTC ones Mesa's own decode of their blocks (taken in a child process before the device's context exists).
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Textures/MesaDecoder.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::DeviceFixture;

struct FixtureCase {
  int64_t localID;
  int width, height;
  unsigned compressedFormat;  // the GL format of Mesa's reference decode; 0 for uncompressed pixels
  std::vector<uint8_t> expected;
};

// The fixture's level 0 as RGBA bytes, rows bottom-up.
std::vector<uint8_t> Expected(const Texture2D& texture) {
  const uint8_t* data = texture.GetTexData()->GetData().data();
  const int count = texture.GetDataWidth() * texture.GetDataHeight();
  std::vector<uint8_t> rgba;
  for (int i = 0; i < count; ++i) {
    if (texture.GetTextureFormat() == kTexFormatRGBA32) {
      rgba.insert(rgba.end(), data + i * 4, data + i * 4 + 4);
    } else {
      const unsigned v = data[i * 2] | data[i * 2 + 1] << 8;
      const unsigned r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
      rgba.insert(rgba.end(), {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                               static_cast<uint8_t>(b << 3 | b >> 2), 255});
    }
  }
  return rgba;
}

struct DecodeRequest {
  unsigned format;
  int width, height;
  std::vector<uint8_t> blocks;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Mesa's decode runs in a child process with its own context. A second GL context in this process,
// beside the device's, makes the leak checker's walk of the driver's threads crash at exit in the
// sanitizer build, failing a test that passed.
bool DecodeInChild(const std::vector<DecodeRequest>& requests, std::vector<std::vector<uint8_t>>* results,
                   std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "pipe failed";
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    *error = "fork failed";
    return false;
  }
  if (child == 0) {
    close(fds[0]);
    mesa_peer::MesaDecoder decoder;
    bool ok = decoder.Error().empty();
    for (const DecodeRequest& r : requests) {
      std::vector<uint8_t> rgba;
      ok = ok && decoder.Decode(r.format, r.width, r.height, r.blocks.data(), r.blocks.size(), &rgba);
      const uint32_t size = static_cast<uint32_t>(rgba.size());
      ok = ok && WriteAll(fds[1], &size, sizeof(size)) && WriteAll(fds[1], rgba.data(), rgba.size());
    }
    if (!ok) {
      const std::string text = decoder.Error().empty() ? std::string("write failed") : decoder.Error();
      WriteAll(fds[1], text.data(), text.size());
    }
    close(fds[1]);
    // No exit handlers: they belong to the parent's engine and test runner.
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) != 0;) {
    if (n < 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "Mesa's decode failed: " + std::string(bytes.begin(), bytes.end());
    return false;
  }
  size_t at = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    uint32_t size = 0;
    if (at + sizeof(size) > bytes.size()) break;
    std::memcpy(&size, bytes.data() + at, sizeof(size));
    at += sizeof(size);
    if (at + size > bytes.size()) break;
    results->emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  if (results->size() != requests.size()) {
    *error = "Mesa's decode came back short";
    return false;
  }
  return true;
}

TEST(GLESTextureFixtureDraw, FileTexturesDrawnIntoARenderTextureReadBackAsTheirPixels) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  Texture::InitializeClass();
  CreateAsyncReadManager();
  InitPersistentManager();
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter +
                              " '" + folder.Path() + "' textures be 0";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string path = folder.Path() + "/textures.assets";
  auto load = [&](int64_t localID) {
    return PPtr<Texture2D>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)).Get();
  };
  std::vector<FixtureCase> cases = {{1, 8, 8, 0, {}},
                                    {2, 8, 8, mesa_peer::kGLCompressedRGB8ETC2, {}},
                                    {3, 8, 8, mesa_peer::kGLCompressedRGBAASTC4x4, {}},
                                    {4, 4, 2, 0, {}}};
  {
    // Loaded before the device exists: nothing is uploaded yet, and Mesa's decoder has the driver alone.
    std::vector<DecodeRequest> requests;
    for (FixtureCase& c : cases) {
      Texture2D* texture = load(c.localID);
      ASSERT_NE(texture, nullptr) << c.localID;
      ASSERT_EQ(texture->GetDataWidth(), c.width);
      if (c.compressedFormat == 0) {
        c.expected = Expected(*texture);
      } else {
        const uint8_t* data = texture->GetTexData()->GetData().data();
        const size_t level0 = static_cast<size_t>(CalculateImageSize(c.width, c.height, texture->GetTextureFormat()));
        requests.push_back({c.compressedFormat, c.width, c.height, std::vector<uint8_t>(data, data + level0)});
      }
    }
    std::vector<std::vector<uint8_t>> decoded;
    std::string error;
    ASSERT_TRUE(DecodeInChild(requests, &decoded, &error)) << error;
    size_t next = 0;
    for (FixtureCase& c : cases)
      if (c.compressedFormat != 0) c.expected = decoded[next++];
  }
  {
    DeviceFixture fixture;
    ORVEX_REQUIRE_DEVICE(fixture);
    GfxDeviceGLES& device = *fixture.device;
    BlitHelperGLES helper;
    ASSERT_TRUE(helper.Create(device, 1, 0));
    for (const FixtureCase& c : cases) {
      SCOPED_TRACE(c.localID);
      Texture2D* texture = load(c.localID);
      texture->SetFilterMode(kTexFilterPoint);
      texture->UploadToGfxDevice();
      ASSERT_TRUE(texture->IsUploaded());

      auto* target = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
      target->Reset();
      target->SetWidth(c.width);
      target->SetHeight(c.height);
      target->SetDepthFormat(0);
      target->SetColorFormat(0);
      ASSERT_TRUE(target->Create());
      auto* readBack = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
      ASSERT_TRUE(readBack->InitTexture(c.width, c.height, kTexFormatARGB32, 0, 1, -1, nullptr));

      device.BeginFrame();
      RenderTexture::SetActive(target, 0, -1, 0);
      // Cleared first, as a camera clears its target.
      device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
      device.SetRasterState(device.CreateRasterState(RasterStateDesc()));
      helper.DrawFull(device, texture->GetTextureID());
      readBack->ReadPixels(0, 0, 0, c.width, c.height, 0, 0, device.GetInvertProjectionMatrix() ? 1 : 0);
      RenderTexture::SetActive(nullptr, 0, -1, 0);
      device.EndFrame();

      std::vector<ColorRGBA32> pixels(c.width * c.height);
      ASSERT_TRUE(readBack->GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())));
      std::vector<uint8_t> rgba;
      for (const ColorRGBA32& p : pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
      EXPECT_EQ(rgba, c.expected);
      DestroySingleObject(readBack);
      DestroySingleObject(target);
    }
    helper.Destroy();
    files_test::DestroyFileObjects();
  }
  CleanupPersistentManager();
  Texture::CleanupClass();
}

}  // namespace
