// The texture bindings through the engine assembly's managed bodies and their internal-call wrappers:
// the readable check before anything else, creation refusals that leave no texture, the screen-read
// permission and the read-back flags, pixel arrays with their size refusal, JPEG quality clamping, and
// render textures with the temporary pool, depth bits and render buffers.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <fstream>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureBindings.h"
#include "ScriptComponentSupport.h"
#include "Web/WebServer.h"

using namespace bridge_test;

namespace {

// Runs the call and turns a managed exception into text: "Namespace.Class: message", or just the
// class when the message is empty. An empty result means nothing was thrown, which is how the
// tests below check for no exception. Other C++ exceptions pass through.
template <class F>
std::string Raised(F&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
    std::string text = std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
    const std::string message = MessageOf(wrapper.exception);
    return message.empty() ? text : text + ": " + message;
  }
  return "";
}

// Read-back fills pixel (x, y) of the frame buffer as (x, y, 9, 255).
class FrameDevice : public RecordingGfxDevice {
 public:
  bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                     int destY) override {
    // The colour comes from the source position and is written at the destination, so a shifted or
    // flipped copy can be seen in the pixels. The step of 4 bytes requires a 32-bit format, and
    // coordinates above 255 would wrap in the uint8_t.
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i)
        EncodeColor32ToPixel(image.GetRowPtr(destY + j) + (destX + i) * 4,
                             ColorRGBA32{static_cast<uint8_t>(left + i), static_cast<uint8_t>(bottom + j), 9, 255},
                             image.GetFormat());
    return true;
  }
};

// Compared before and after a step, so objects that existed already, such as built-in textures, do
// not disturb the result.
size_t CountOf(int classID) {
  dynamic_array<Object*> found(kMemTempAlloc);
  Object::FindObjectsOfType(classID, found, false);
  return found.size();
}

class TextureBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    // Null when no device was set; TearDown hands the same value back.
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    // Created once the test's device is in place, and destroyed in TearDown before the former
    // device returns.
    CreateTempRenderTexturePool();
    SetScreenReadAllowed(true);
    // A full copy taken before the changes below. The caps are shared by the process, so later
    // tests would otherwise see these values.
    savedCaps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    // Set by hand so that the render texture tests do not depend on what a device reports.
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 1024;
    caps.npotRenderTextureSupport = 1;
    for (bool& f : caps.supportsRenderTextureFormat) f = true;
  }
  void TearDown() override {
    GetGraphicsCaps() = savedCaps;
    // Some tests switch the permission off, and it is a global, so it is put back whatever the
    // test did.
    SetScreenReadAllowed(true);
    DestroyTempRenderTexturePool();
    // Works from IDs because a test may have destroyed its texture already; such an ID resolves to
    // null and is skipped. This happens while the test's device is still set, so that the textures
    // are released on the device they were made with.
    for (int id : made)
      if (Object* object = PPtr<Object>(id).Resolve()) DestroySingleObject(object);
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }
  // Creates the managed object without running a constructor, then calls the constructor's body
  // directly. That body makes the native texture and binds it to the wrapper, so the native
  // pointer can be read only afterwards.
  OrvexEngine_Texture2D_o* NewTexture2D(int width, int height, int format = kTexFormatARGB32, bool mipmap = false) {
    auto* wrapper = reinterpret_cast<OrvexEngine_Texture2D_o*>(ScriptingObjectNew(Class("OrvexEngine", "Texture2D")));
    OrvexEngine_Texture2D_ctor_Format(wrapper, width, height, format, mipmap, nullptr);
    Texture2D* native = ScriptingObjectToNative<Texture2D>(reinterpret_cast<ScriptingObjectPtr>(wrapper));
    // The name appears in the refusal text of the readable check, which the first test compares in
    // full.
    native->SetName("Pitch");
    made.push_back(native->GetInstanceID());
    return wrapper;
  }
  // Dereferences the bound object, so the wrapper must have gone through a successful constructor.
  Texture2D& Native(OrvexEngine_Texture2D_o* wrapper) {
    return *ScriptingObjectToNative<Texture2D>(reinterpret_cast<ScriptingObjectPtr>(wrapper));
  }
  OrvexEngine_RenderTexture_o* Temporary(int depth, int antiAliasing) {
    OrvexEngine_RenderTexture_o* t = OrvexEngine_RenderTexture_GetTemporary(nullptr, 16, 16, depth, 0, 0, antiAliasing, nullptr);
    // Refused requests give null and are not kept, so each entry can be handed to
    // ReleaseTemporary.
    if (t != nullptr) temporaries.push_back(t);
    return t;
  }

  ScriptWorld world;
  GraphicsCaps savedCaps;
  // A member, so it outlives TearDown, where it is taken out of use.
  FrameDevice device;
  GfxDevice* previous = nullptr;
  std::vector<int> made;
  std::vector<OrvexEngine_RenderTexture_o*> temporaries;
};

TEST_F(TextureBindingTest, TheReadableCheckComesBeforeAnythingElse) {
  OrvexEngine_Texture2D_o* t = NewTexture2D(4, 4);
  // Set on the native texture after creation, since the constructor made it readable.
  Native(t).SetIsReadable(false);
  SetScreenReadAllowed(false);  // the readable refusal still comes first
  const std::string refused =
      "OrvexEngine.OrvexException: Texture 'Pitch' is not readable, the texture memory can not be accessed from "
      "scripts. You can make the texture readable in the Texture Import Settings.";
  OrvexEngine_Color_t color{1, 0, 0, 1};
  OrvexEngine_Rect_t rect{};
  // Several calls carry arguments that would be wrong by themselves, such as null pixel arrays or
  // an empty rectangle. Getting the same refusal from each shows that the readable check ran
  // before the arguments were looked at.
  std::vector<std::function<void()>> calls = {
      [&] { OrvexEngine_Texture2D_SetPixel(t, 0, 0, color, nullptr); },
      [&] { OrvexEngine_Texture2D_GetPixelBilinear(t, 0.5f, 0.5f, nullptr); },
      [&] { OrvexEngine_Texture2D_SetPixels(t, 0, 0, 1, 1, nullptr, 0, nullptr); },
      [&] { OrvexEngine_Texture2D_GetPixels(t, 0, 0, 1, 1, 0, nullptr); },
      [&] { OrvexEngine_Texture2D_Apply(t, true, false, nullptr); },
      [&] { OrvexEngine_Texture2D_Resize(t, 8, 8, nullptr); },
      [&] { OrvexEngine_Texture2D_ReadPixels(t, rect, 0, 0, false, nullptr); },
      [&] { OrvexEngine_Texture2D_EncodeToPNG(t, nullptr); },
      [&] { OrvexEngine_Texture2D_EncodeToJPG(t, 50, nullptr); },
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(refused, Raised(calls[i])) << i;
  // Loading needs no readable texture.
  LogCapture log;
  // No bytes are given, so there is nothing to load; the point is that an unreadable texture
  // raises no exception here. The capture takes whatever is logged about the null data.
  EXPECT_EQ("", Raised([&] { OrvexEngine_Texture2D_LoadImage(t, nullptr, false, nullptr); }));
}

TEST_F(TextureBindingTest, RefusedCreationLeavesNoTextureBehind) {
  // Counted before the first attempt. Creation fails inside the constructor, after which the
  // counts have to be back at these values.
  const size_t textures2D = CountOf(kClassIDTexture2D), textures3D = CountOf(kClassIDTexture3D);
  const std::string refused = "OrvexEngine.OrvexException: Failed to create texture because of invalid parameters.";
  struct Case {
    int width, height, format;
  };
  // One bad argument at a time: the width, then a negative height, then the format.
  for (const Case& c : {Case{16385, 4, kTexFormatARGB32}, Case{4, -1, kTexFormatARGB32}, Case{4, 4, 99}}) {
    LogCapture log;
    auto* wrapper = reinterpret_cast<OrvexEngine_Texture2D_o*>(ScriptingObjectNew(Class("OrvexEngine", "Texture2D")));
    EXPECT_EQ(refused, Raised([&] { OrvexEngine_Texture2D_ctor_Format(wrapper, c.width, c.height, c.format, false, nullptr); }));
    EXPECT_EQ(CountOf(kClassIDTexture2D), textures2D);
    // The wrapper stays unbound, so it does not point to the texture that was thrown away.
    EXPECT_EQ(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(wrapper)), nullptr);
  }
  LogCapture log;
  auto* volume = reinterpret_cast<OrvexEngine_Texture3D_o*>(ScriptingObjectNew(Class("OrvexEngine", "Texture3D")));
  // A width of 3 is not a power of two, which is refused for volumes. The 2D test textures have no
  // such limit: a 3x2 and a 7x5 one are made further down.
  EXPECT_EQ(refused, Raised([&] { OrvexEngine_Texture3D_ctor(volume, 3, 4, 4, kTexFormatARGB32, false, nullptr); }));
  EXPECT_TRUE(log.Contains("Texture3D has non-power of two size"));
  EXPECT_EQ(CountOf(kClassIDTexture3D), textures3D);

  // A good one is bound to its managed object, gamma unless linear was asked, and uploaded.
  OrvexEngine_Texture2D_o* made2D = NewTexture2D(8, 4, kTexFormatRGBA32, true);
  EXPECT_EQ(CountOf(kClassIDTexture2D), textures2D + 1);
  EXPECT_EQ(Native(made2D).GetStoredColorSpace(), 1);
  EXPECT_TRUE(Native(made2D).IsUploaded());
  EXPECT_EQ(OrvexEngine_Texture_get_width(made2D, nullptr), 8);
  // The larger side decides: 8, 4, 2, 1 gives four levels for an 8x4 texture.
  EXPECT_EQ(OrvexEngine_Texture2D_get_mipmapCount(made2D, nullptr), 4);
  // Runs the constructor again on the wrapper that was refused above, which works because the
  // failure left it unbound.
  OrvexEngine_Texture3D_ctor(volume, 4, 4, 2, kTexFormatARGB32, false, nullptr);
  Texture3D* made3D = ScriptingObjectToNative<Texture3D>(reinterpret_cast<ScriptingObjectPtr>(volume));
  // Not made through NewTexture2D, so it has to be listed for TearDown by hand.
  made.push_back(made3D->GetInstanceID());
  EXPECT_EQ(made3D->GetDepth(), 2);
}

TEST_F(TextureBindingTest, ReadPixelsNeedsTheScreenReadPermissionAndCarriesTheFlags) {
  OrvexEngine_Texture2D_o* t = NewTexture2D(8, 8, kTexFormatARGB32, true);
  SetScreenReadAllowed(false);
  const OrvexEngine_Rect_t rect{0, 0, 8, 8};
  // The texture is readable here, so the permission is the check that refuses. It is a different
  // exception class from the readable refusal.
  EXPECT_EQ("System.Security.SecurityException: Reading from the screen is not allowed when you have used a downloaded "
            "texture without proper crossdomain.xml authorization",
            Raised([&] { OrvexEngine_Texture2D_ReadPixels(t, rect, 0, 0, true, nullptr); }));
  SetScreenReadAllowed(true);
  LogCapture log;  // the test device's target is the back buffer, read outside a frame

  // Without the flipped-target flag rows arrive as read; with it the rectangle is flipped; bit 8 rebuilds
  // the mip levels.
  auto pixel = [&](int x, int y, int mip = 0) {
    ColorRGBA32 c{};
    EXPECT_TRUE(Native(t).GetPixels32Rect(x, y, 1, 1, mip, &c, 0));
    return c;
  };
  // The rectangle covers the whole texture and the mip rebuild is off.
  OrvexEngine_Texture2D_ReadPixels(t, rect, 0, 0, false, nullptr);
  EXPECT_EQ(pixel(0, 0).g, 0);
  // Mip 3 is the 1x1 level of an 8x8 texture. The frame's blue of 9 has not reached it, which
  // shows that the levels were not rebuilt.
  EXPECT_EQ(pixel(0, 0, 3).b, 0xCD);
  device.SetInvertProjectionMatrix(true);
  OrvexEngine_Texture2D_ReadPixels(t, OrvexEngine_Rect_t{0, 0, 8.9f, 8}, 0, 0, true, nullptr);
  // Switched back before the checks, so that the flag covers one read and nothing else.
  device.SetInvertProjectionMatrix(false);
  // Green holds the frame row. Flipped over 8 rows, texture row 0 gets frame row 7.
  EXPECT_EQ(pixel(0, 0).g, 7);
  EXPECT_EQ(pixel(7, 0).r, 7);  // the width 8.9 is truncated to 8
  // Each frame pixel has blue 9, so the average at each level is 9 too, and its arrival in mip 3
  // proves that the rebuild ran.
  EXPECT_EQ(pixel(0, 0, 3).b, 9);
}

TEST_F(TextureBindingTest, GetPixelsSizesItsArrayAndRefusesImpossibleSizes) {
  OrvexEngine_Texture2D_o* t = NewTexture2D(4, 2);
  // Row by row from y = 0, four colours to a row, so index 5 is the pixel x = 1, y = 1.
  const OrvexEngine_Color_t colors[8] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1},
                                         {0, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
  TravikArray* input = reinterpret_cast<TravikArray*>(
      ScriptingArrayNew(Class("OrvexEngine", "Color"), sizeof(OrvexEngine_Color_t), 8));
  // The element size of 16 bytes is four floats, so the eight colours are copied as one block of
  // 128 bytes.
  std::memcpy(ScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(input), 0, 16), colors, sizeof(colors));
  OrvexEngine_Texture2D_SetPixels_All(t, input, nullptr);
  TravikArray* all = OrvexEngine_Texture2D_GetPixels_All(t, nullptr);
  ASSERT_EQ(ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(all)), 8u);
  const auto* read = static_cast<const OrvexEngine_Color_t*>(
      ScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(all), 0, 16));
  // Index 5 is yellow. Its neighbours, black and cyan, both have red 0, so a shift by one pixel
  // would fail here.
  EXPECT_EQ(read[5].r, 1.0f);
  EXPECT_EQ(read[5].b, 0.0f);

  struct Case {
    int width, height;
    const char* message;
  };
  // The sizes are chosen for their products. 65536 x 65536 is 2^32, which is 0 in 32 bits, and so
  // is the product of the two negative values; an unwary check would take them for an empty
  // rectangle. 40000 x 40000 still fits in an int32_t, but at 16 bytes a colour needs 25.6 GB, so
  // it has to be refused before the array is made.
  const Case cases[] = {{-2, 3, "Width and height must be positive"},
                        {3, -2, "Width and height must be positive"},
                        {65536, 65536, "Texture rectangle is out of bounds"},
                        {40000, 40000, "Texture rectangle is out of bounds"},  // 25 GB of colours if made
                        {-65536, -65536, "Width and height must be positive"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    LogCapture log;
    TravikArray* none = nullptr;
    // A bad size is reported in the log and answered with an empty array, neither an exception nor
    // null, so a script can go on and read the length.
    EXPECT_EQ("", Raised([&] { none = OrvexEngine_Texture2D_GetPixels(t, 0, 0, c.width, c.height, 0, nullptr); }));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(none)), 0u);
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
  }
}

TEST_F(TextureBindingTest, JPGQualityIsClampedAndPNGIsTheStoreEncoded) {
  OrvexEngine_Texture2D_o* t = NewTexture2D(16, 16, kTexFormatRGB24);
  ImageReference image;
  // The reference points into the texture's own memory. The loop below therefore fills the texture
  // itself, and the native encoder later reads the same pixels as the binding.
  ASSERT_TRUE(Native(t).GetWriteImageReference(image, 0, 0));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) std::memcpy(image.GetRowPtr(y) + x * 3, std::array<uint8_t, 3>{uint8_t(x * 16), uint8_t(y * 16), 80}.data(), 3);
  // Copies the managed bytes into a vector, so that they can be compared with the native encoder's
  // output by value.
  auto bytesOf = [](TravikArray* array) {
    auto* a = reinterpret_cast<ScriptingArrayPtr>(array);
    const auto* p = static_cast<const uint8_t*>(ScriptingArrayElementAddress(a, 0, 1));
    return std::vector<uint8_t>(p, p + ScriptingArrayLength(a));
  };
  // The native encoder, called with a quality already in range, gives the bytes that the binding
  // should produce.
  auto native = [&](int quality) {
    dynamic_array<uint8_t> out(kMemTempAlloc);
    EXPECT_TRUE(EncodeToJPG(image, out, quality));
    return std::vector<uint8_t>(out.begin(), out.end());
  };
  // 150 has to give the same bytes as 100, and -5 the same as 0.
  EXPECT_EQ(bytesOf(OrvexEngine_Texture2D_EncodeToJPG(t, 150, nullptr)), native(100));
  EXPECT_EQ(bytesOf(OrvexEngine_Texture2D_EncodeToJPG(t, -5, nullptr)), native(0));
  // Guards the two checks above: if the quality made no difference to this picture, they would
  // pass without any clamping.
  EXPECT_NE(native(0), native(100));
  // The overload without a quality argument encodes at 75.
  EXPECT_EQ(bytesOf(OrvexEngine_Texture2D_EncodeToJPG_Default(t, nullptr)), native(75));
  dynamic_array<uint8_t> png(kMemTempAlloc);
  ASSERT_TRUE(EncodeToPNG(image, png));
  EXPECT_EQ(bytesOf(OrvexEngine_Texture2D_EncodeToPNG(t, nullptr)), std::vector<uint8_t>(png.begin(), png.end()));

  // A compressed texture cannot be encoded: the texture logs it and the binding returns null.
  OrvexEngine_Texture2D_o* dxt = NewTexture2D(8, 8, kTexFormatDXT1);
  LogCapture log;
  EXPECT_EQ(OrvexEngine_Texture2D_EncodeToPNG(dxt, nullptr), nullptr);
  EXPECT_TRUE(log.Contains("Unsupported texture format"));
}

// A script loads a downloaded PNG into its texture once the download has ended, and nothing before.
TEST_F(TextureBindingTest, WebRequestLoadsItsImageOnceDownloaded) {
  OrvexEngine_Texture2D_o* source = NewTexture2D(3, 2, kTexFormatRGB24);
  ImageReference image;
  // Written through the image reference, as in the JPEG test. The expected pixels are read back
  // from this texture at the end, not from the numbers in the loop.
  ASSERT_TRUE(Native(source).GetWriteImageReference(image, 0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) std::memcpy(image.GetRowPtr(y) + x * 3, std::array<uint8_t, 3>{uint8_t(x * 80), uint8_t(y * 200), 7}.data(), 3);
  dynamic_array<uint8_t> png(kMemTempAlloc);
  ASSERT_TRUE(EncodeToPNG(image, png));
  // A writable array and not a literal pointer, because mkdtemp replaces the six X characters in
  // place.
  char folder[] = "/tmp/orvex_www_texture_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/image.png";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the server is started on it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  {
    // The block ends the server's lifetime before the folder with its file is removed.
    web_test::WebServer server({"--file", path});
    struct Case {
      const char* path;
      bool loaded;
    };
    // The first address delivers the file and finishes. The second sends its first bytes and then
    // stays open, which gives a download that has begun but not ended.
    const Case cases[] = {{"/bundle/16", true}, {"/hold/8", false}};
    for (const Case& c : cases) {
      auto* www = reinterpret_cast<OrvexEngine_WWW_o*>(ScriptingObjectNew(Class("OrvexEngine", "WWW")));
      OrvexEngine_WWW_ctor(www, reinterpret_cast<TravikString*>(ScriptingStringNew(server.URL(c.path).c_str())), nullptr);
      // The held download never ends; waiting for its first bytes is enough.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      // The finished case waits for isDone. The held one would wait for that forever, so it waits
      // until 8 bytes have arrived.
      while (c.loaded ? !OrvexEngine_WWW_get_isDone(www, nullptr) : OrvexEngine_WWW_get_bytesDownloaded(www, nullptr) < 8) {
        // Turns a server that does not answer into a failed test after 60 seconds instead of a
        // hang.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << c.path;
        std::this_thread::yield();
      }
      // Starts at 1x1, so the size alone tells the outcome: 3x2 after a load, still 1x1 when the
      // download had not ended.
      OrvexEngine_Texture2D_o* target = NewTexture2D(1, 1);
      OrvexEngine_WWW_LoadImageIntoTexture(www, target, nullptr);
      EXPECT_EQ(Native(target).GetDataWidth(), c.loaded ? 3 : 1) << c.path;
      EXPECT_EQ(Native(target).GetDataHeight(), c.loaded ? 2 : 1) << c.path;
      if (c.loaded) {
        // Six pixels for 3x2. Both textures are converted to 32-bit colours first, so the
        // comparison does not depend on the format that loading gave the target.
        ColorRGBA32 want[6], got[6];
        ASSERT_TRUE(Native(source).GetPixels32Rect(0, 0, 3, 2, 0, want, 0));
        ASSERT_TRUE(Native(target).GetPixels32Rect(0, 0, 3, 2, 0, got, 0));
        for (int i = 0; i < 6; ++i) {
          EXPECT_EQ(got[i].r, want[i].r) << i;
          EXPECT_EQ(got[i].g, want[i].g) << i;
          EXPECT_EQ(got[i].b, want[i].b) << i;
        }
      }
      // Needed for the held request above all, since its download does not end by itself.
      OrvexEngine_WWW_Dispose(www, nullptr);
    }
  }
  std::filesystem::remove_all(folder);
}

// What PIL makes of encoded bytes: format, size and its RGBA pixels, rows top-down.
struct PeerImage {
  std::string format;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

PeerImage OpenInPIL(TravikArray* bytes) {
  // The picture goes in as one line of hex and comes back as one line of four fields, so no
  // temporary file is needed. The bytes are decoded by a separate library, which keeps an error
  // shared by the engine's encoder and decoder from hiding itself.
  const std::string script = R"(
import sys
from PIL import Image
import io
data = bytes.fromhex(sys.stdin.readline().strip())
image = Image.open(io.BytesIO(data))
print(image.format, image.width, image.height, image.convert("RGBA").tobytes().hex())
)";
  auto* array = reinterpret_cast<ScriptingArrayPtr>(bytes);
  const auto* data = static_cast<const unsigned char*>(ScriptingArrayElementAddress(array, 0, 1));
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(script, python_reference::ToHex(data, ScriptingArrayLength(array)) + "\n", &lines))
      << "PIL did not run";
  PeerImage image;
  // Without output there is no line to parse. The empty image fails the caller's comparisons
  // instead of reading past the end of the vector.
  if (lines.empty()) return image;
  std::istringstream fields(lines[0]);
  std::string hex;
  fields >> image.format >> image.width >> image.height >> hex;
  // Two hex digits make one byte; the bound i + 1 keeps substr from starting a pair whose second
  // digit is missing.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    image.rgba.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return image;
}

TEST_F(TextureBindingTest, EncodedScriptTexturesOpenInPIL) {
  // A 7x5 picture with varied alpha, set through the managed SetPixel.
  OrvexEngine_Texture2D_o* t = NewTexture2D(7, 5, kTexFormatARGB32);
  std::vector<uint8_t> expected;  // RGBA, rows top-down as PIL gives them
  // Runs from the top row, y = 4, down to 0, because the texture counts rows from the bottom and
  // PIL from the top. SetPixel takes the position, so the order affects only the expected bytes.
  for (int y = 4; y >= 0; --y)
    for (int x = 0; x < 7; ++x) {
      // The factors keep each channel within a byte without wrapping: red reaches 216, green 240,
      // blue 94, and alpha goes down to 255 - 6 * 4 * 10 = 15.
      const uint8_t rgba[4] = {uint8_t(x * 36), uint8_t(y * 60), uint8_t((x * 7 + y * 13) % 256), uint8_t(255 - x * y * 10)};
      // The colour passes through floats, so the texture has to round value / 255 back to the same
      // byte for the exact comparison below to hold.
      OrvexEngine_Texture2D_SetPixel(t, x, y, OrvexEngine_Color_t{rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f}, nullptr);
      expected.insert(expected.end(), rgba, rgba + 4);
    }
  const PeerImage png = OpenInPIL(OrvexEngine_Texture2D_EncodeToPNG(t, nullptr));
  EXPECT_EQ(png.format, "PNG");
  EXPECT_EQ(png.width, 7);
  EXPECT_EQ(png.height, 5);
  EXPECT_EQ(png.rgba, expected);
  // JPEG is lossy and has no alpha, so only the format and the size are compared, not the pixels.
  const PeerImage jpg = OpenInPIL(OrvexEngine_Texture2D_EncodeToJPG(t, 90, nullptr));
  EXPECT_EQ(jpg.format, "JPEG");
  EXPECT_EQ(jpg.width, 7);
  EXPECT_EQ(jpg.height, 5);
}

TEST_F(TextureBindingTest, TemporaryDepthBitsAndAntiAliasing) {
  struct Case {
    int bits, format;
  };
  // The bits are rounded up to the next depth format: zero or less gives 0, 1 to 16 gives 1, and
  // 17 to 24 gives 2. The cases sit on both sides of each step.
  for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{1, 1}, Case{16, 1}, Case{17, 2}, Case{24, 2}}) {
    SCOPED_TRACE(c.bits);
    OrvexEngine_RenderTexture_o* t = Temporary(c.bits, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ScriptingObjectToNative<RenderTexture>(reinterpret_cast<ScriptingObjectPtr>(t))->GetDepthFormat(), c.format);
  }
  // A sample count of 3 is refused with null, while 8 is accepted.
  EXPECT_EQ(Temporary(0, 3), nullptr);
  EXPECT_NE(Temporary(0, 8), nullptr);
  // Seven textures are returned here: six from the loop and the one with 8 samples. The count of 0
  // afterwards shows that the refused request took nothing from the pool.
  for (OrvexEngine_RenderTexture_o* t : temporaries) OrvexEngine_RenderTexture_ReleaseTemporary(nullptr, t, nullptr);
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
}

TEST_F(TextureBindingTest, RenderTextureDepthActiveReleaseAndBuffers) {
  auto* wrapper = reinterpret_cast<OrvexEngine_RenderTexture_o*>(ScriptingObjectNew(Class("OrvexEngine", "RenderTexture")));
  OrvexEngine_RenderTexture_ctor(wrapper, 32, 16, 24, nullptr);
  RenderTexture* native = ScriptingObjectToNative<RenderTexture>(reinterpret_cast<ScriptingObjectPtr>(wrapper));
  // Listed for TearDown in case an assertion stops the test before it destroys the texture itself.
  made.push_back(native->GetInstanceID());
  EXPECT_TRUE(native->IsCreatedFromScript());
  EXPECT_EQ(OrvexEngine_RenderTexture_get_width(wrapper, nullptr), 32);
  // What is read back is the depth in use, not the number that was set: 8 becomes 16 and 32
  // becomes 24. The last pair leaves the texture with 16 bits for the rest of the test.
  for (const auto& [bits, read] : {std::pair{8, 16}, std::pair{32, 24}, std::pair{0, 0}, std::pair{16, 16}}) {
    OrvexEngine_RenderTexture_set_depth(wrapper, bits, nullptr);
    EXPECT_EQ(OrvexEngine_RenderTexture_get_depth(wrapper, nullptr), read) << bits;
  }

  // Nothing has created the surfaces up to here. Asking for the buffer does so, as the checks
  // below show, because a buffer without a surface would have no pointer to give.
  OrvexEngine_RenderBuffer_t color = OrvexEngine_RenderTexture_get_colorBuffer(wrapper, nullptr);
  EXPECT_EQ(color.m_RenderTextureInstanceID, native->GetInstanceID());
  EXPECT_TRUE(native->IsCreated());
  EXPECT_EQ(reinterpret_cast<void*>(color.m_BufferPtr), native->GetColorSurface());

  OrvexEngine_RenderTexture_set_active(nullptr, wrapper, nullptr);
  // The same wrapper comes back, not a new one for the same texture.
  EXPECT_EQ(OrvexEngine_RenderTexture_get_active(nullptr, nullptr), wrapper);
  {
    LogCapture log;
    // Releasing the active texture is allowed but logged, and the active texture becomes null, so
    // nothing goes on drawing into released surfaces.
    OrvexEngine_RenderTexture_Release(wrapper, nullptr);
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(OrvexEngine_RenderTexture_get_active(nullptr, nullptr), nullptr);
    EXPECT_FALSE(native->IsCreated());
  }
  {
    LogCapture log;
    // The size can be changed quietly at this point because the texture is no longer created.
    OrvexEngine_RenderTexture_set_width(wrapper, 64, nullptr);
    EXPECT_EQ(OrvexEngine_RenderTexture_get_width(wrapper, nullptr), 64);
    EXPECT_EQ(log.All(), "");
  }

  // Destroys the native texture while the managed wrapper lives on, the state a script is in when
  // it keeps a reference to a destroyed object.
  DestroySingleObject(native);
  // Starts with values other than zero, so the zeros checked below must have been written by the
  // getter.
  OrvexEngine_RenderBuffer_t gone{7, reinterpret_cast<intptr_t>(&color)};
  EXPECT_EQ("", Raised([&] { gone = OrvexEngine_RenderTexture_get_depthBuffer(wrapper, nullptr); }));
  EXPECT_EQ(gone.m_RenderTextureInstanceID, 0);
  EXPECT_EQ(gone.m_BufferPtr, 0);
}

TEST_F(TextureBindingTest, WhiteTextureIsTheBuiltInWhiteOnceItExists) {
  // Before the built-in textures are made there is nothing to hand out.
  CleanupBuiltinTextures();
  EXPECT_EQ(OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr), nullptr);
  InitializeBuiltinTextures();
  OrvexEngine_Texture2D_o* white = OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr);
  ASSERT_NE(white, nullptr);
  // The wrapper has to be bound to the built-in texture itself and not to a copy of it.
  EXPECT_EQ(&Native(white), GetBuiltinWhiteTexture());
  EXPECT_EQ(OrvexEngine_Texture_get_width(white, nullptr), 4);
  // One wrapper per object: asking again gives the same managed object.
  EXPECT_EQ(OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr), white);
  // Done while the test's device is still set, since TearDown puts the former device back.
  CleanupBuiltinTextures();
}

}  // namespace
