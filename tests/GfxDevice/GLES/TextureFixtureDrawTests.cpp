// Textures from the independent Python writer's files, loaded through the persistent manager (which
// uploads them through the OpenGL ES device), drawn point-sampled into a render texture on llvmpipe and
// read back with Texture2D's read-back: the RGBA32 texture with mips gives its level-0 bytes, the
// RGB565 one stored in the other byte order its pixels expanded as GL expands them, and the ETC2 and
// ASTC ones Mesa's own decode of their blocks (taken in a fresh process of this program).
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Textures/MesaDecoder.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Common/TestChildJob.h"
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

template <class T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}
template <class T>
bool Take(const std::string& in, size_t& at, T* value) {
  if (at + sizeof(T) > in.size()) return false;
  std::memcpy(value, in.data() + at, sizeof(T));
  at += sizeof(T);
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Mesa's decode, in a fresh process of this test program: the folder holds "requests" and receives
// "results" (or "error"). A second GL context in the test's own process, beside the device's, makes the
// leak checker's walk of the driver's threads crash at exit in the sanitizer build; and a forked copy
// of a process whose driver is already up waits for driver threads it does not have.
int DecodeJob(const char* folder) {
  const std::string in = ReadFile(std::string(folder) + "/requests");
  std::string out;
  std::string failure;
  mesa_peer::MesaDecoder decoder;
  failure = decoder.Error();
  size_t at = 0;
  uint32_t count = 0;
  if (failure.empty() && !Take(in, at, &count)) failure = "no requests";
  for (uint32_t i = 0; failure.empty() && i < count; ++i) {
    uint32_t format = 0, size = 0;
    int32_t width = 0, height = 0;
    if (!Take(in, at, &format) || !Take(in, at, &width) || !Take(in, at, &height) || !Take(in, at, &size) ||
        at + size > in.size()) {
      failure = "requests cut short";
      break;
    }
    std::vector<uint8_t> rgba;
    if (!decoder.Decode(format, width, height, reinterpret_cast<const uint8_t*>(in.data() + at), size, &rgba)) {
      failure = decoder.Error();
      break;
    }
    at += size;
    Put(out, static_cast<uint32_t>(rgba.size()));
    out.append(reinterpret_cast<const char*>(rgba.data()), rgba.size());
  }
  std::ofstream(std::string(folder) + (failure.empty() ? "/results" : "/error"), std::ios::binary)
      << (failure.empty() ? out : failure);
  return failure.empty() ? 0 : 1;
}
const bool kDecodeJobRegistered = RegisterTestChildJob("mesa-decode", &DecodeJob);

bool DecodeInChild(const std::vector<DecodeRequest>& requests, std::vector<std::vector<uint8_t>>* results,
                   std::string* error) {
  TemporaryFolder folder;
  if (!folder.IsValid()) {
    *error = "no folder for the decode";
    return false;
  }
  std::string in;
  Put(in, static_cast<uint32_t>(requests.size()));
  for (const DecodeRequest& r : requests) {
    Put(in, static_cast<uint32_t>(r.format));
    Put(in, static_cast<int32_t>(r.width));
    Put(in, static_cast<int32_t>(r.height));
    Put(in, static_cast<uint32_t>(r.blocks.size()));
    in.append(reinterpret_cast<const char*>(r.blocks.data()), r.blocks.size());
  }
  std::ofstream(folder.Path() + "/requests", std::ios::binary) << in;
  const int status = RunTestChildJob("mesa-decode", folder.Path(), error);
  if (status != 0) {
    if (status > 0) *error = "Mesa's decode failed: " + ReadFile(folder.Path() + "/error");
    return false;
  }
  const std::string out = ReadFile(folder.Path() + "/results");
  size_t at = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    uint32_t size = 0;
    if (!Take(out, at, &size) || at + size > out.size()) break;
    results->emplace_back(out.begin() + static_cast<std::ptrdiff_t>(at),
                          out.begin() + static_cast<std::ptrdiff_t>(at + size));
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
    // Loaded before the device exists, so nothing is uploaded yet and the store still holds the blocks.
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
