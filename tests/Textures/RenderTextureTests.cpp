// Render textures on the recording device: creation steps and refusals, the sample fallback by mask,
// SetActive's viewport and flip, setters refused while created, stored formats outside the tables, the
// memory figure, and the device's reload after a lost context through the hooks the textures install; the temporary pool's names, camera-relative sizes, reuse, ages and release errors,
// and a hundred headless frames that leave no texture behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

// Arguments of one colour surface creation. The fields are filled by position from a braced list
// of values that convert to int, so a changed order would still compile and mix up width, samples
// and flags without a word.
struct ColorCall {
  int width, height, samples, format, flags;
};

// Adds to the recording device a log of colour surface creations and of destroyed surface
// addresses. Both overrides forward to the base class, so surfaces are still made and removed
// there and the base's own call list stays complete.
class SurfaceDevice : public RecordingGfxDevice {
 public:
  RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int volumeDepth,
                                              int dimension, GfxRenderTextureFormat format, int flags) override {
    colorCalls.push_back({width, height, samples, format, flags});
    return RecordingGfxDevice::CreateRenderColorSurface(texture, width, height, samples, volumeDepth, dimension, format,
                                                        flags);
  }
  // The pointer is stored before the base call because it comes in by reference, and the base is
  // free to overwrite it. Stored afterwards, the log might hold something other than the surface
  // that went away.
  void DestroyRenderSurface(RenderSurfaceBase*& surface) override {
    destroyed.push_back(surface);
    RecordingGfxDevice::DestroyRenderSurface(surface);
  }
  std::vector<ColorCall> colorCalls;
  // Used for address comparison only; the surfaces may no longer exist, so nothing may be read
  // through these pointers.
  std::vector<RenderSurfaceBase*> destroyed;
};

// The hook lambdas capture nothing, so the camera state they read has to live at namespace scope.
// SetUp resets the two flags but not the rectangle; a test that sets gHasCamera has to fill
// gCameraRect before the hooks are asked.
RectInt gCameraRect;
bool gCameraRendering = false;
bool gHasCamera = false;
// The first hook answers only while a camera is rendering, the second as soon as a camera exists.
// The SetActive test depends on the first, and the pool test on the second, as it gets camera
// sizes with gCameraRendering still false. On a false return the rectangle is left untouched.
const RenderTextureCameraHooks kCameraHooks = {
    [](RectInt& rect) {
      if (!gHasCamera || !gCameraRendering) return false;
      rect = gCameraRect;
      return true;
    },
    [](RectInt& rect) {
      if (!gHasCamera) return false;
      rect = gCameraRect;
      return true;
    },
};

// Runs each test on its own recording device with known caps, camera hooks and a fresh temporary
// pool. These are process-wide settings, so TearDown has to put back what SetUp replaced or later
// tests would inherit it.
class RenderTextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    // There may be no device at all, so HasGfxDevice is asked first. A null is remembered as well
    // and handed back to SetGfxDevice at the end.
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    // A full copy taken before the first edit. Tests go on changing the live caps, such as a
    // format switch or a sample mask, and the assignment in TearDown undoes those changes too.
    saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    // The size tests are built around this limit: 2048 is shrunk to it, 1000 fits below it and
    // 2000 is refused.
    caps.maxRenderTextureSize = 1024;
    caps.npotRenderTextureSupport = 1;
    for (bool& f : caps.supportsRenderTextureFormat) f = true;
    caps.hasMultiSample = true;
    caps.supportsRenderToCubemap = true;
    gHasCamera = gCameraRendering = false;
    SetRenderTextureCameraHooks(&kCameraHooks);
    CreateTempRenderTexturePool();
  }
  void TearDown() override {
    // The pool's textures and those from Make are destroyed while the recording device is still
    // current, so their surfaces are released on the device that made them. Swapping the device
    // back first would send those calls elsewhere.
    GetTempRenderTexturePool()->Clear();
    DestroyTempRenderTexturePool();
    for (RenderTexture* t : textures) DestroySingleObject(t);
    SetRenderTextureCameraHooks(nullptr);
    GetGraphicsCaps() = saved;
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }
  // Gives a registered, loaded texture that has no surfaces yet. The size can be set here because
  // the setters still accept changes before Create. The fixture owns the result through the
  // textures list, so a test must not destroy it itself.
  RenderTexture& Make(int width, int height) {
    auto* t = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
    textures.push_back(t);
    t->AfterLoad(4);
    t->SetWidth(width);
    t->SetHeight(height);
    return *t;
  }

  SurfaceDevice device;
  GfxDevice* previous = nullptr;
  GraphicsCaps saved;
  std::vector<RenderTexture*> textures;
};

TEST_F(RenderTextureTest, APowerOfTwoTooLargeShrinksAndANonPowerOfTwoOneFails) {
  LogCapture log;
  // Both sides are powers of two and twice the limit. Create writes the reduced size back into the
  // texture, which is why the getters report 1024 afterwards.
  RenderTexture& large = Make(2048, 2048);
  EXPECT_TRUE(large.Create());
  EXPECT_EQ(large.GetWidth(), 1024);
  EXPECT_EQ(large.GetHeight(), 1024);
  // A side that is not a power of two is never shrunk: beyond the maximum it fails. (1000 fits 1024.)
  RenderTexture& fits = Make(1000, 1000);
  EXPECT_TRUE(fits.Create());
  // The width of 2000 is over 1024 and no power of two, while the height alone would fit. The
  // refusal comes before anything is changed, so the width still reads 2000.
  RenderTexture& odd = Make(2000, 1000);
  EXPECT_FALSE(odd.Create());
  EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));
  EXPECT_FALSE(odd.IsCreated());
  EXPECT_EQ(odd.GetWidth(), 2000);
}

TEST_F(RenderTextureTest, CreationRefusals) {
  struct Case {
    const char* what;
    int width, height, dimension, colorFormat;
    const char* message;
  };
  // Each row breaks one rule. The depth cube is refused although SetUp declares cube rendering
  // supported, so its refusal comes from the colour format and not from the caps.
  const Case cases[] = {
      {"cube of two sizes", 256, 128, kTexDimCube, 0, "cube maps must be power of two and width must match height"},
      {"depth cube", 64, 64, kTexDimCube, 1, "RenderTexture.Create failed: cubemap not supported."},
      {"volume", 64, 64, kTexDim3D, 0, "RenderTexture.Create failed: volume texture not supported."},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so that a message left by an earlier row cannot satisfy this
    // one.
    LogCapture log;
    RenderTexture& t = Make(c.width, c.height);
    t.SetDimension(c.dimension);
    t.SetColorFormat(c.colorFormat);
    EXPECT_FALSE(t.Create()) << c.what;
    EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.All();
  }
  LogCapture log;
  // Switched off only for the last case. Its 64 by 64 size is valid, which leaves the format as
  // the reason to fail.
  GetGraphicsCaps().supportsRenderTextureFormat[5] = false;
  RenderTexture& t = Make(64, 64);
  t.SetColorFormat(5);
  EXPECT_FALSE(t.Create());
  EXPECT_TRUE(log.Contains("RenderTexture.Create failed: format unsupported."));
}

TEST_F(RenderTextureTest, SamplesFallBackByTheFormatsMasks) {
  struct Case {
    int requested;
    uint16_t colorMask;
    int dimension;
    int samples;
  };
  // Bit n of the mask stands for n samples, and the search goes downwards only. Mask 0x06 has bits
  // 1 and 2, so a request for 8 ends at 2. Mask 0x12 has bits 1 and 4, so a request for 2 drops to
  // 1 and is not raised to 4. Mask 0x116 has bits 1, 2, 4 and 8, so 4 is granted, but a cube gets
  // 1 whatever its mask allows.
  const Case cases[] = {
      {8, 0x06, kTexDim2D, 2}, {2, 0x12, kTexDim2D, 1}, {4, 0x116, kTexDim2D, 4}, {8, 0x116, kTexDimCube, 1}};
  for (const Case& c : cases) {
    // Slot 0 belongs to colour format 0, which a texture from Make keeps unless a test changes it.
    GetGraphicsCaps().msaaSampleCountMask[0] = c.colorMask;
    // Cleared so that entry 0 below is the creation made for this row and not one from an earlier
    // row.
    device.colorCalls.clear();
    RenderTexture& t = Make(64, 64);
    t.SetDimension(c.dimension);
    t.SetAntiAliasing(c.requested);
    ASSERT_TRUE(t.Create());
    ASSERT_FALSE(device.colorCalls.empty());
    EXPECT_EQ(device.colorCalls[0].samples, c.samples) << c.requested << " mask " << c.colorMask;
    // Multisampled surfaces that do not resolve themselves get a resolve surface.
    EXPECT_EQ(t.GetResolveSurface() != nullptr, c.samples >= 2);
  }
}

TEST_F(RenderTextureTest, SetActiveSetsViewportAndFlip) {
  GraphicsCaps& caps = GetGraphicsCaps();
  caps.noRenderTargetFlip = false;
  RenderTexture& t = Make(128, 64);
  // No Create call came before this; SetActive makes the surfaces itself when the texture has
  // none.
  ASSERT_TRUE(RenderTexture::SetActive(&t, 0, -1, 0));
  EXPECT_TRUE(t.IsCreated());
  EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 128, 64}));
  EXPECT_TRUE(device.GetInvertProjectionMatrix());
  EXPECT_EQ(RenderTexture::GetActive(0), &t);

  // The back buffer: the rendering camera's rectangle, else the whole screen.
  gHasCamera = true;
  gCameraRendering = true;
  gCameraRect = RectInt{10, 20, 300, 200};
  ASSERT_TRUE(RenderTexture::SetActive(nullptr, 0, -1, 0));
  EXPECT_EQ(device.GetViewport(), gCameraRect);
  EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
  // The camera still exists but is no longer rendering, so the first hook returns false and the
  // viewport falls back to the screen size held in the frame stats.
  gCameraRendering = false;
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  EXPECT_EQ(device.GetViewport(),
            (RectInt{0, 0, device.GetFrameStats().GetScreenWidth(), device.GetFrameStats().GetScreenHeight()}));
  // Flag 1 leaves the viewport alone.
  const RectInt before = device.GetViewport();
  RenderTexture::SetActive(&t, 0, -1, 1);
  EXPECT_EQ(device.GetViewport(), before);

  caps.noRenderTargetFlip = true;
  // The texture is already active from the call above, yet binding it again has to follow the
  // changed cap.
  RenderTexture::SetActive(&t, 0, -1, 0);
  EXPECT_FALSE(device.GetInvertProjectionMatrix());
}

TEST_F(RenderTextureTest, SettersAreRefusedWhileCreatedAndReleasingTheActiveOneRebindsTheBackBuffer) {
  RenderTexture& t = Make(64, 64);
  ASSERT_TRUE(t.Create());
  // Starts after Create, so the messages checked below come from the setters and from Release.
  LogCapture log;
  t.SetWidth(32);
  t.SetHeight(32);
  t.SetColorFormat(2);
  // The number 3 is rejected for its value, and that message appears even though the texture is
  // already created.
  t.SetAntiAliasing(3);
  EXPECT_EQ(t.GetWidth(), 64);
  EXPECT_EQ(t.GetColorFormat(), 0);
  EXPECT_TRUE(log.Contains("Setting width of already created render texture is not supported!"));
  EXPECT_TRUE(log.Contains("Setting height of already created render texture is not supported!"));
  EXPECT_TRUE(log.Contains("Setting color format of already created render texture is not supported!"));
  EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
  RenderTexture::SetActive(&t, 0, -1, 0);
  // The message does not stop the release: the surfaces go and the back buffer becomes the target,
  // so the device is not left drawing into a destroyed surface.
  t.Release();
  EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
  EXPECT_FALSE(t.IsCreated());
  EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
  t.SetWidth(32);
  EXPECT_EQ(t.GetWidth(), 32);
}

// After a lost context the device's reload goes through the hooks the texture classes install: every
// texture with pixels is uploaded again (the lost copy comes back), a locked non-readable one, whose
// pixels are gone, is left alone, and every render texture loses its surfaces after the back buffer was
// bound, so that releasing the active one is no error.
TEST_F(RenderTextureTest, AReloadAfterALostContextUploadsTexturesAgainAndReleasesRenderTextures) {
  GetGraphicsCaps().maxTextureSize = 64;
  auto makeTexture = [](bool locked) {
    auto* t = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    EXPECT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
    // Marked before Apply, so that the upload made there is the last use of the pixels and the
    // device copy is the only one left.
    if (locked) t->MarkNonReadable();
    t->Apply(false, false);
    EXPECT_TRUE(t->IsUploaded());
    return t;
  };
  Texture2D* readable = makeTexture(false);
  Texture2D* locked = makeTexture(true);
  RenderTexture& target = Make(32, 32);
  RenderTexture& idle = Make(16, 16);
  // One render texture is active and the other merely created, so the reload is checked on both
  // states.
  ASSERT_TRUE(RenderTexture::SetActive(&target, 0, -1, 0));
  ASSERT_TRUE(idle.Create());
  // Collected now because a released texture no longer gives out its surfaces. This list is the
  // expected content of the device's destroyed log.
  const std::vector<RenderSurfaceBase*> surfaces = {target.GetColorSurface(), target.GetDepthSurface(),
                                                    idle.GetColorSurface(), idle.GetDepthSurface()};
  for (RenderSurfaceBase* surface : surfaces) ASSERT_NE(surface, nullptr);

  InstallGfxResourceReloadHooks();
  // The context went: the device holds no texture any more.
  GetDeviceTextureMap().Erase(readable->GetTextureID());
  // Drops the uploads recorded by the two Apply calls, which the search below would otherwise
  // mistake for the reload's own.
  device.ClearCalls();
  {
    LogCapture log;
    ReloadGfxResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    EXPECT_TRUE(log.Contains("Cannot reload shaders on this platform"));
    EXPECT_FALSE(log.Contains("Releasing render texture that is set to be RenderTexture.active!")) << log.All();
  }
  RemoveGfxResourceReloadHooks();

  EXPECT_TRUE(device.IsTextureUploaded(readable->GetTextureID()));
  const std::vector<std::string> calls = device.GetCalls();
  // The comma after the number matters: without it, id 12 would also match a call for id 120.
  const std::string upload = "UploadTexture2D(" + std::to_string(readable->GetTextureID()) + ",";
  const auto uploaded = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(upload, 0) == 0; });
  EXPECT_NE(uploaded, calls.end());
  for (const std::string& call : calls) EXPECT_EQ(call.find("(" + std::to_string(locked->GetTextureID()) + ","), std::string::npos) << call;
  EXPECT_TRUE(device.IsTextureUploaded(locked->GetTextureID()));

  EXPECT_FALSE(target.IsCreated());
  EXPECT_FALSE(idle.IsCreated());
  std::vector<RenderSurfaceBase*> destroyed = device.destroyed;
  // The order in which textures are released is not fixed here, so both lists are sorted. Equal
  // lists also mean that no surface was destroyed twice.
  std::sort(destroyed.begin(), destroyed.end());
  std::vector<RenderSurfaceBase*> expected = surfaces;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(destroyed, expected);
  EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
  EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
  // Textures come back before render textures go.
  const auto released = std::find(calls.begin(), calls.end(), std::string("DestroyRenderSurface(ptr)"));
  EXPECT_LT(uploaded, released);
  // These two were not made through Make, so the fixture does not know them and the test has to
  // destroy them.
  DestroySingleObject(readable);
  DestroySingleObject(locked);
}

TEST_F(RenderTextureTest, AfterLoadRepairsStoredValuesAndFormatsOutsideTheTables) {
  RenderTexture& source = Make(64, 64);
  std::vector<uint8_t> bytes = layout_test::ObjectBytes(source);
  // Name (4), width 4, height 8, anti-aliasing 12, depth format 16, colour format 20.
  const int32_t values[][2] = {{4, 0}, {8, 100}, {12, 16}, {16, 7}, {20, 40}};
  for (const auto& v : values) std::memcpy(bytes.data() + v[0], &v[1], 4);
  // Produced by hand because Make would already run AfterLoad and set a size, while this object
  // must be filled from the patched bytes first.
  auto* t = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
  textures.push_back(t);
  layout_test::ReadObject<StreamedReader>(bytes, *t);
  LogCapture log;
  t->AfterLoad(3);
  EXPECT_TRUE(log.Contains("Invalid RenderTextureFormat!"));
  EXPECT_TRUE(log.Contains("Invalid DepthBufferFormat!"));
  EXPECT_EQ(t->GetColorFormat(), 0);
  EXPECT_EQ(t->GetDepthFormat(), 2);
  EXPECT_EQ(t->GetWidth(), 1);
  EXPECT_EQ(t->GetAntiAliasing(), 8);
  EXPECT_EQ(t->GetSettings().m_WrapMode, kTexWrapClamp);
}

TEST_F(RenderTextureTest, MemorySizeCountsColourAndDepthTimesSamples) {
  RenderTexture& t = Make(256, 256);
  t.SetAntiAliasing(4);
  // There are 65536 pixels with 4 bytes of colour and 4 of depth, which makes 524288 bytes, and 4
  // samples bring it to 2097152. The texture is never created, so the figure comes from its
  // settings alone.
  EXPECT_EQ(t.GetMemorySize(), (4 * 65536 + 65536 * 4) * 4);
}

// ---------------------------------------------------------------------------------------------------
// The temporary pool

TEST_F(RenderTextureTest, PoolNamesCountTexturesAndSizesFollowTheCamera) {
  TempRenderTexturePool& pool = *GetTempRenderTexturePool();
  RenderTexture* a = pool.GetTempBuffer(256, 256, 2, 0, 0, 0, 1);
  // The same request while the first texture is still in use has to give a second one, and the
  // number in its name goes up by one.
  RenderTexture* b = pool.GetTempBuffer(256, 256, 2, 0, 0, 0, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, a);
  EXPECT_EQ(std::string(a->GetName()), "TempBuffer 1 256x256");
  EXPECT_EQ(std::string(b->GetName()), "TempBuffer 2 256x256");
  EXPECT_TRUE(a->IsCreated());

  EXPECT_EQ(pool.GetTempBuffer(-2, -2, 0, 0, 0, 0, 1), nullptr);  // no camera
  gHasCamera = true;
  gCameraRect = RectInt{0, 0, 1024, 768};
  struct Case {
    int width, height, expectedWidth, expectedHeight;
  };
  // A side of -2 means half the camera's side: 1024 / 2 is 512 and 768 / 2 is 384. A side of 0
  // means the full side. In the last row, the positive 600 beside a camera-relative width is not
  // used, and the height becomes the camera's 768.
  for (const Case& c : {Case{-2, -2, 512, 384}, Case{0, 0, 1024, 768}, Case{-2, 600, 512, 768}}) {
    RenderTexture* t = pool.GetTempBuffer(c.width, c.height, 0, 0, kTempBufferLazyCreation, 0, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), c.expectedWidth);
    EXPECT_EQ(t->GetHeight(), c.expectedHeight);
    EXPECT_FALSE(t->IsCreated());
  }
  LogCapture log;
  // Three samples, a cube with unequal sides and a cube sized by the camera give null without
  // logging, so a caller has to check the pointer.
  EXPECT_EQ(pool.GetTempBuffer(64, 64, 0, 0, 0, 0, 3), nullptr);
  EXPECT_EQ(pool.GetTempBuffer(64, 32, 0, 0, kTempBufferCube, 0, 1), nullptr);
  EXPECT_EQ(pool.GetTempBuffer(-1, -1, 0, 0, kTempBufferCube, 0, 1), nullptr);
  EXPECT_EQ(log.All(), "");
}

TEST_F(RenderTextureTest, PoolReusesReleasedTexturesAndCollectsThemByAge) {
  TempRenderTexturePool& pool = *GetTempRenderTexturePool();
  RenderTexture* t = pool.GetTempBuffer(64, 64, 0, 0, 0, 0, 1);
  ASSERT_NE(t, nullptr);
  t->GetSettings().m_FilterMode = kTexFilterPoint;
  t->GetSettings().m_Aniso = 5;
  // Read while the texture is alive; after the collection below only the number may be used, not
  // the pointer.
  const int32_t id = t->GetInstanceID();
  pool.ReleaseTempBuffer(t);
  RenderTexture* again = pool.GetTempBuffer(64, 64, 0, 0, 0, 0, 1);
  EXPECT_EQ(again, t);
  EXPECT_EQ(again->GetSettings().m_WrapMode, kTexWrapClamp);
  EXPECT_EQ(again->GetSettings().m_Aniso, 0);
  EXPECT_EQ(again->GetSettings().m_FilterMode, kTexFilterBilinear);

  pool.ReleaseTempBuffer(again);
  // Each call ages a free texture by one. After fifteen calls the age is not yet past the limit of
  // 15, so it stays; the sixteenth call removes it.
  for (int frame = 0; frame < 15; ++frame) pool.GarbageCollect(15);
  EXPECT_EQ(pool.GetFreeCount(), 1u);
  pool.GarbageCollect(15);
  EXPECT_EQ(pool.GetFreeCount(), 0u);
  EXPECT_FALSE(IsObjectAvailable(id));

  RenderTexture* kept = pool.GetTempBuffer(32, 32, 0, 0, 0, 0, 1);
  RenderTexture* returned = pool.GetTempBuffer(32, 32, 0, 0, 0, 0, 1);
  pool.ReleaseTempBuffer(returned);
  // With a limit of 0 a single pass takes the free texture. The one still in use is not touched,
  // whatever the limit.
  pool.GarbageCollect(0);
  EXPECT_EQ(pool.GetFreeCount(), 0u);
  EXPECT_EQ(pool.GetInUseCount(), 1u);
  EXPECT_TRUE(kept->IsCreated());

  LogCapture log;
  pool.ReleaseTempBuffer(kept);
  // The first release was valid and put the texture on the free list; the second finds it no
  // longer in use and only reports that.
  pool.ReleaseTempBuffer(kept);
  EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
}

TEST_F(RenderTextureTest, SRGBAndLinearRequestsNeverShareATexture) {
  TextureEngineHooks engine;
  engine.getActiveColorSpace = [] { return 1; };
  // The hooks object is a local whose address is handed out, so it is taken down again before the
  // test returns.
  SetTextureEngineHooks(&engine);
  TempRenderTexturePool& pool = *GetTempRenderTexturePool();
  RenderTexture* linear = pool.GetTempBuffer(16, 16, 0, 0, 0, 1, 1);
  pool.ReleaseTempBuffer(linear);
  // Differs from the first request only in the sixth argument. The first texture is free by now
  // and would be reused if that argument were not compared.
  RenderTexture* sRGB = pool.GetTempBuffer(16, 16, 0, 0, 0, 0, 1);
  EXPECT_NE(sRGB, linear);
  SetTextureEngineHooks(nullptr);
}

TEST_F(RenderTextureTest, AHundredHeadlessFramesOfGetAndReleaseLeaveNoTexture) {
  TempRenderTexturePool& pool = *GetTempRenderTexturePool();
  // Other render textures may already be registered, so the test compares counts before and after
  // instead of expecting zero.
  dynamic_array<int32_t> before(kMemTempAlloc);
  Object::FindAllInstanceIDsOfType(kClassIDRenderTexture, before, false);
  for (int frame = 0; frame < 100; ++frame) {
    // A size that changes every few frames leaves textures nobody asks for again.
    RenderTexture* a = pool.GetTempBuffer(64 + (frame / 10) * 4, 64, 0, 0, kTempBufferLazyCreation, 0, 1);
    RenderTexture* b = pool.GetTempBuffer(32, 32, 2, 0, 0, 0, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    RenderTexture::SetActive(b, 0, -1, 0);
    // Binds the back buffer again, so that b is not the active target when it goes back to the
    // pool.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    pool.ReleaseTempBuffer(a);
    pool.ReleaseTempBuffer(b);
    pool.GarbageCollect(15);
  }
  // The width changes every ten frames. At the end the pool can hold the width 100 of the last ten
  // frames, the width 96 last used in frame 89 and aged only 11 passes, and the 32 by 32 one.
  // Width 92 was last used in frame 79 and has been collected after 16 passes.
  EXPECT_LE(pool.GetFreeCount(), 3u);
  pool.GarbageCollect(0);
  dynamic_array<int32_t> after(kMemTempAlloc);
  Object::FindAllInstanceIDsOfType(kClassIDRenderTexture, after, false);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(device.GetFrameStats().GetRenderTextureBytes(), 0);
}

}  // namespace
