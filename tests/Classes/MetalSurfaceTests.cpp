// The Metal display surface's operations against a recording stand-in of the Metal kit and the engine
// glue (no Metal device exists here): the calls of each of the four set-ups, from the layer's
// configuration to a frame's present, and the frame without a drawable.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalHelper.h"

namespace {

// Shared by all the recording classes and the glue table, so calls on different objects land in
// one list in the order they happened. Joined() empties it, and so does each new fixture.
std::vector<std::string> gLog;
void Log(const std::string& line) { gLog.push_back(line); }

// Counts its own references, as the code under test releases textures by hand. It deletes itself
// at zero, so it has to be made with new and not touched after its last Release().
class RecordedTexture : public KitMTLTexture {
 public:
  explicit RecordedTexture(std::string name) : name(std::move(name)) {}
  void Release() override {
    // Written on every release, not just the last, and before the count drops, while the name
    // still exists. That is why one frame shows "release drawable1" twice: the count goes from 2
    // to 1, then from 1 to 0.
    Log("release " + name);
    if (--references == 0) delete this;
  }
  void SetLabel(const std::string& label) override { Log("label " + name + " " + label); }
  std::string name;
  int references = 1;
};

// The downcast holds because every texture in these tests comes from RecordedDevice or
// RecordedDrawable, and both make RecordedTexture objects.
std::string Name(KitMTLTexture* texture) {
  return texture != nullptr ? static_cast<RecordedTexture*>(texture)->name : "nil";
}

class RecordedDevice : public KitMTLDevice {
 public:
  KitMTLTexture* NewTexture(const KitMTLTextureDescriptor& d) override {
    // Numbers textures by creation order, starting at t1 for each device. The expected texts
    // therefore also pin the order in which textures are made.
    const std::string name = "t" + std::to_string(++made);
    Log("new " + name + " type " + std::to_string(d.textureType) + " " + std::to_string(d.width) + "x" +
        std::to_string(d.height) + " format " + std::to_string(d.pixelFormat) + " samples " +
        std::to_string(d.sampleCount) + " mips " + std::to_string(d.mipmapLevelCount));
    return new RecordedTexture(name);
  }
  int made = 0;
};

class RecordedDrawable : public KitMTLDrawable {
 public:
  // The drawable owns the texture's first reference and gives it up in Release().
  explicit RecordedDrawable(int index) : texture(new RecordedTexture("drawable" + std::to_string(index))) {}
  KitMTLTexture* Texture() override { return texture; }
  // Not logged; a retain shows only through the extra texture release it calls for later. Without
  // that release the texture would outlive its drawable.
  void RetainTexture() override { ++texture->references; }
  void Release() override {
    Log("release drawable");
    texture->Release();
    delete this;
  }
  RecordedTexture* texture;
};

class RecordedLayer : public KitMetalLayer {
 public:
  void SetPresentsWithTransaction(bool on) override { Log(std::string("presentsWithTransaction ") + (on ? "1" : "0")); }
  void SetDrawsAsynchronously(bool on) override { Log(std::string("drawsAsynchronously ") + (on ? "1" : "0")); }
  void SetBackgroundColor(double r, double g, double b, double a) override {
    // The casts drop fractions, which is enough for whole components: 0, 0, 0, 1 becomes "0001".
    Log("background " + std::to_string(static_cast<int>(r)) + std::to_string(static_cast<int>(g)) +
        std::to_string(static_cast<int>(b)) + std::to_string(static_cast<int>(a)));
  }
  void SetDevice(KitMTLDevice* device) override { Log(device != nullptr ? "device" : "device nil"); }
  void SetPixelFormat(int32_t format) override { Log("pixelFormat " + std::to_string(format)); }
  void SetFramebufferOnly(bool on) override { Log(std::string("framebufferOnly ") + (on ? "1" : "0")); }
  KitMTLDrawable* NextDrawable() override {
    Log("nextDrawable");
    // The drawable belongs to the caller, who ends it with Release(). A refused request returns
    // null and leaves the counter alone, so numbering has no gaps.
    return giveDrawables ? new RecordedDrawable(++drawables) : nullptr;
  }
  bool giveDrawables = true;
  int drawables = 0;
};

class RecordedCommandBuffer : public KitMTLCommandBuffer {
 public:
  void PresentDrawable(KitMTLDrawable* drawable) override {
    // Reads the name through the drawable, so the drawable must still be alive when it is
    // presented; the expected frames have its release after this line.
    Log("presentDrawable " + Name(drawable->Texture()));
  }
};
RecordedCommandBuffer gCommandBuffer;

// Engine surfaces are numbered records of what they were made over.
std::map<RenderSurfaceBase*, std::string> gSurfaces;
int gSurfaceCount = 0;
// Hands out made-up addresses that serve as identities and must never be dereferenced. The first
// is 16, read back as s1, the next 32, read back as s2; starting above zero keeps them distinct
// from null. A surface passed in keeps its number, so s1 can be a dummy during the build and
// become "colour drawable1" in the frame.
RenderSurfaceBase* Surface(RenderSurfaceBase* surface, const std::string& what) {
  if (surface == nullptr) surface = reinterpret_cast<RenderSurfaceBase*>(static_cast<uintptr_t>(++gSurfaceCount * 16));
  gSurfaces[surface] = what;
  Log("surface s" + std::to_string(reinterpret_cast<uintptr_t>(surface) / 16) + " " + what);
  return surface;
}
std::string SurfaceName(RenderSurfaceBase* surface) {
  return surface != nullptr ? "s" + std::to_string(reinterpret_cast<uintptr_t>(surface) / 16) : "null";
}
std::string Desc(const OrvexSurfaceDesc& d) {
  return std::to_string(d.width) + "x" + std::to_string(d.height) + "/" + std::to_string(d.samples);
}

// Filled by position, so the order of the lambdas must follow the members of MetalSurfaceGlue. The
// entry that returns true logs nothing, so calls to it don't appear in the expected texts.
const MetalSurfaceGlue kRecordingGlue = {
    [](RenderSurfaceBase* s, KitMTLTexture* t, KitMTLTexture* resolve, const OrvexSurfaceDesc& d) {
      return Surface(s, "colour " + Name(t) + " resolve " + Name(resolve) + " " + Desc(d));
    },
    [](RenderSurfaceBase* s, KitMTLTexture* depth, KitMTLTexture* stencil, const OrvexSurfaceDesc& d) {
      return Surface(s, "depth " + Name(depth) + " stencil " + Name(stencil) + " " + Desc(d));
    },
    [](RenderSurfaceBase* s, bool color, const OrvexSurfaceDesc& d) {
      return Surface(s, std::string(color ? "dummy colour " : "dummy depth ") + Desc(d));
    },
    [](RenderSurfaceBase* s) { Log("destroy " + SurfaceName(s)); },
    [](RenderSurfaceBase* c, RenderSurfaceBase* d) { Log("detach " + SurfaceName(c) + " " + SurfaceName(d)); },
    [](RenderSurfaceBase* c, RenderSurfaceBase* d) { Log("setRenderTarget " + SurfaceName(c) + " " + SurfaceName(d)); },
    [] { return true; },
    [] { Log("screenshot"); },
    [](RenderSurfaceBase* s, RenderSurfaceBase* c, RenderSurfaceBase* d) {
      Log("blit " + SurfaceName(s) + " to " + SurfaceName(c) + " " + SurfaceName(d));
    },
    []() -> KitMTLCommandBuffer* { return &gCommandBuffer; },
};

// Empties the log as it reads, so each call returns just the lines since the previous one. Tests
// also call it merely to discard lines.
std::string Joined() {
  std::string text;
  for (const std::string& line : gLog) text += line + "\n";
  gLog.clear();
  return text;
}

// Installs the glue and the selected API for its lifetime and undoes both at the end. The surface
// points at the layer and device members beside it, so a fixture must stay where it was
// constructed.
struct MetalSurfaceFixture {
  MetalSurfaceFixture(uint32_t target, uint32_t system, int samples, bool srgb) {
    SetMetalSurfaceGlue(&kRecordingGlue);
    SetOrvexSelectedRenderingAPI(apiMetal);
    gLog.clear();
    // Restarts surface numbering at s1, so every case can state its expected text independently of
    // those run before it.
    gSurfaceCount = 0;
    surface = OrvexDisplaySurfaceMTL{};
    surface.targetWidth = surface.targetHeight = target;
    surface.systemWidth = surface.systemHeight = system;
    surface.sampleCount = samples;
    surface.srgbFormat = srgb ? 1 : 0;
    surface.noDepthAndStencil = 1;
    surface.screenshotEnabled = 1;
    surface.api = apiMetal;
    surface.layer = &layer;
    surface.device = &device;
  }
  // Tears down in the reverse order of Build(), with the glue removed only afterwards so the
  // destroy calls can still reach it. Lines logged here are cleared by the next fixture's
  // constructor.
  ~MetalSurfaceFixture() {
    DestroyEngineSurfacesMTL(&surface);
    DestroyDepthBufferMTL(&surface);
    DestroyTargetBuffersMTL(&surface);
    DestroySystemBuffersMTL(&surface);
    SetMetalSurfaceGlue(nullptr);
    SetOrvexSelectedRenderingAPI(apiNone);
  }
  // Engine surfaces come last because they wrap the textures made by the earlier steps, as in
  // "depth t1 stencil t2".
  void Build() {
    CreateSystemBuffersMTL(&surface);
    CreateTargetBuffersMTL(&surface);
    CreateDepthBufferMTL(&surface);
    CreateEngineSurfacesMTL(&surface);
  }
  void Frame() {
    BeginDisplayFrameMTL(&surface);
    PreparePresentMTL(&surface);
    PresentMTL(&surface);
    EndDisplayFrameMTL(&surface);
  }
  RecordedLayer layer;
  RecordedDevice device;
  OrvexDisplaySurfaceMTL surface;
};

TEST(MetalSurfaceTest, TheCallsOfTheFourSetUps) {
  const std::string layer80 =
      "presentsWithTransaction 0\ndrawsAsynchronously 1\nbackground 0001\ndevice\npixelFormat 80\nframebufferOnly 0\n";
  const std::string layer81 =
      "presentsWithTransaction 0\ndrawsAsynchronously 1\nbackground 0001\ndevice\npixelFormat 81\nframebufferOnly 0\n";
  // The system size is 64 in every case, so a target of 64 draws straight to the drawable while 32
  // needs its own colour texture and a blit.
  struct Case {
    const char* name;
    uint32_t target;
    int samples;
    bool srgb;
    std::string build;
    std::string frame;
  };
  // With multisampling at full size, s1 is built with "resolve nil" since no drawable exists yet,
  // and each frame records it again with drawable1 as its resolve texture. With a smaller
  // multisampled target, t2 resolves into t1 instead, and the blit from s1 to s3 then reaches the
  // drawable.
  const Case cases[] = {
      {"direct", 64, 1, false,
       layer80 +
           "new t1 type 2 64x64 format 252 samples 1 mips 1\nnew t2 type 2 64x64 format 253 samples 1 mips 1\n"
           "surface s1 dummy colour 64x64/1\nsurface s2 depth t1 stencil t2 64x64/1\n",
       "nextDrawable\nsurface s1 colour drawable1 resolve nil 64x64/1\nsetRenderTarget s1 s2\nscreenshot\n"
       "presentDrawable drawable1\nrelease drawable1\nrelease drawable\nrelease drawable1\n"},
      {"multisampled", 64, 4, true,
       layer81 +
           "new t1 type 4 64x64 format 81 samples 4 mips 1\nlabel t1 targetAAColorRT\n"
           "new t2 type 4 64x64 format 252 samples 4 mips 1\nnew t3 type 4 64x64 format 253 samples 4 mips 1\n"
           "surface s1 colour t1 resolve nil 64x64/4\nsurface s2 depth t2 stencil t3 64x64/4\n",
       "nextDrawable\nsurface s1 colour t1 resolve drawable1 64x64/4\nsetRenderTarget s1 s2\nscreenshot\n"
       "presentDrawable drawable1\nrelease drawable1\nrelease drawable\nrelease drawable1\n"},
      {"offscreen target", 32, 1, true,
       layer81 +
           "new t1 type 2 32x32 format 81 samples 1 mips 1\nlabel t1 targetColorRT\n"
           "new t2 type 2 32x32 format 252 samples 1 mips 1\nnew t3 type 2 32x32 format 253 samples 1 mips 1\n"
           "surface s1 colour t1 resolve nil 32x32/1\nsurface s2 depth t2 stencil t3 32x32/1\n"
           "surface s3 dummy colour 64x64/1\nsurface s4 dummy depth 64x64/1\n",
       "nextDrawable\nsurface s3 colour drawable1 resolve nil 64x64/1\nsetRenderTarget s1 s2\nscreenshot\n"
       "blit s1 to s3 s4\npresentDrawable drawable1\nrelease drawable1\nrelease drawable\nrelease drawable1\n"},
      {"multisampled target", 32, 2, false,
       layer80 +
           "new t1 type 2 32x32 format 80 samples 1 mips 1\nlabel t1 targetColorRT\n"
           "new t2 type 4 32x32 format 80 samples 2 mips 1\nlabel t2 targetAAColorRT\n"
           "new t3 type 4 32x32 format 252 samples 2 mips 1\nnew t4 type 4 32x32 format 253 samples 2 mips 1\n"
           "surface s1 colour t2 resolve t1 32x32/2\nsurface s2 depth t3 stencil t4 32x32/2\n"
           "surface s3 dummy colour 64x64/1\nsurface s4 dummy depth 64x64/1\n",
       "nextDrawable\nsurface s3 colour drawable1 resolve nil 64x64/1\nsetRenderTarget s1 s2\nscreenshot\n"
       "blit s1 to s3 s4\npresentDrawable drawable1\nrelease drawable1\nrelease drawable\nrelease drawable1\n"},
  };
  for (const Case& c : cases) {
    // Made anew for each case and destroyed before the next one, which restarts the t, s and
    // drawable numbers.
    MetalSurfaceFixture fixture(c.target, 64, c.samples, c.srgb);
    fixture.Build();
    // Checking here also drains the build's lines, leaving only the frame's own calls for the
    // second comparison.
    EXPECT_EQ(Joined(), c.build) << c.name;
    EXPECT_EQ(fixture.surface.colorFormat, c.srgb ? 81 : 80) << c.name;
    fixture.Frame();
    EXPECT_EQ(Joined(), c.frame) << c.name;
    // Between frames the surface holds no drawable and no drawable texture.
    EXPECT_EQ(fixture.surface.drawable, nullptr);
    EXPECT_EQ(fixture.surface.systemColorTexture, nullptr);
  }
}

TEST(MetalSurfaceTest, AFrameWithoutADrawableRendersNothing) {
  MetalSurfaceFixture fixture(64, 64, 1, false);
  fixture.Build();
  Joined();
  fixture.layer.giveDrawables = false;
  // Taken before the frame to show below that a missing drawable leaves the colour surface in
  // place for later frames.
  const RenderSurfaceBase* color = fixture.surface.renderColorBuffer;
  BeginDisplayFrameMTL(&fixture.surface);
  PresentMTL(&fixture.surface);
  EndDisplayFrameMTL(&fixture.surface);
  // The request for a drawable is the sole line: no render target is set, and nothing is presented
  // or released.
  EXPECT_EQ(Joined(), "nextDrawable\n");
  EXPECT_EQ(fixture.surface.renderColorBuffer, color);
}

TEST(MetalSurfaceTest, MetalTurnsMultisamplingOnAndItsTextureCacheFails) {
  // Cleared first so that the true result can only come from InitRenderingMTL(). The flag outlives
  // the test, hence the second reset after the check.
  SetMultisamplingSupported(false);
  InitRenderingMTL();
  EXPECT_TRUE(IsMultisamplingSupportedGLES());
  SetMultisamplingSupported(false);
  // A texture cache asked of a Metal surface: no Metal device, no cache, no target; the OpenGL ES text.
  MetalSurfaceFixture fixture(64, 64, 1, false);
  fixture.surface.useTextureCache = 1;
  testing::internal::CaptureStdout();
  // Called without Build(), so the fixture's destructor also runs its destroy functions on a
  // surface that was only partly set up.
  CreateTargetBuffersMTL(&fixture.surface);
  // Compares the whole output, so any further text, even a line break at the end, would fail the
  // test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreate: -6661");
  EXPECT_EQ(fixture.surface.targetColorRT, nullptr);
  EXPECT_EQ(fixture.surface.cvTextureCache, nullptr);
}

}  // namespace
