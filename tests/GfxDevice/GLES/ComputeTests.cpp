// The OpenGL ES device's compute side on llvmpipe's OpenGL ES 3.2: a dispatch fills a compute buffer and
// a random-write texture that the next draw samples (both numpy's values, compute_check.py), the
// barriers between dispatches and draws (one of each kind a read needs, none between writes), the
// random-write target table's bounds, uniform sizes, and programs that do not link.
#include <fstream>

#include "Foundation/Utilities/CommandRun.h"
#include "Runtime/GfxDevice/GLES/ComputeGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "tests/Common/BuildPaths.h"
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::BarrierLog;
using gles_test::DeviceFixture;

// OpenGL ES 3.2 (level 4), where compute shaders are in the caps; the start-up's renderer switch knows
// selections up to 4 only, so the device is made directly.
constexpr int kComputeSelection = 5;
// The shaders repeat this size as literals (16u as the row stride, 15.0 as the last index), and
// dispatches divide it by their local size of 8. It must stay a multiple of 8 and change together
// with them.
constexpr int kGrid = 16;

// Invocation (x, y) of a 16 x 16 grid: 3x + 7y + 1 into the buffer, (x / 15, y / 15, tint, 1) into the image.
constexpr const char* kFillProgram = R"(#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) buffer Values { uint values[]; };
layout(rgba8, binding = 1) writeonly uniform highp image2D image;
uniform highp vec4 u_Tint;
void main() {
  uvec2 p = gl_GlobalInvocationID.xy;
  values[p.y * 16u + p.x] = p.x * 3u + p.y * 7u + 1u;
  imageStore(image, ivec2(p), vec4(float(p.x) / 15.0, float(p.y) / 15.0, u_Tint.z, 1.0));
}
)";

// v_UV has to match an output of the vertex stage that MakeFullViewportProgram supplies, or the
// program does not link.
constexpr const char* kSampleFragment = R"(#version 300 es
precision highp float;
uniform sampler2D u_Texture;
in vec2 v_UV;
out vec4 fragColor;
void main() { fragColor = texture(u_Texture, v_UV); }
)";

// The source is handed over as bytes with an explicit length, which leaves out the terminating
// zero.
ComputeProgram* MakeProgram(GfxDeviceGLES& device, const char* source) {
  return device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
}

// Each test body runs inside one open frame: SetUp begins it and TearDown ends it, then looks for
// a GL error left behind by the test.
class GLESComputeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_REQUIRE_DEVICE(fixture);
    ASSERT_TRUE(GetGraphicsCaps().supportsComputeShaders) << "llvmpipe's OpenGL ES 3.2 runs compute shaders";
    // Assigned only after the checks above. GoogleTest calls TearDown even when SetUp stops early,
    // and a null device is how TearDown knows that no frame was begun.
    device = fixture.device;
    device->BeginFrame();
  }
  void TearDown() override {
    if (device == nullptr) return;
    device->EndFrame();
    // GL keeps an error flag until it is queried, so this one query can catch an error raised
    // anywhere in the test body.
    EXPECT_EQ(device->Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  // The fill program's dispatch over the grid into the buffer and, when given, the texture.
  void Fill(ComputeProgram* program, ComputeBufferID buffer, TextureID texture) {
    // The entries are pairs of an ID and a slot: the buffer at 0 and the texture at 1, matching
    // the bindings in kFillProgram. Only the texture's slot carries the top bit.
    const uint32_t entries[4] = {buffer, 0, texture, 1u | 0x80000000u};
    ComputeDispatchResources resources{};
    // Counts pairs, not array elements. With no texture the count is 1, so the second pair, whose
    // ID is 0, is left out.
    resources.randomWriteCount = texture != 0 ? 2 : 1;
    resources.randomWriteEntries = entries;
    device->UpdateComputeResources(resources);
    // 16 / 8 = 2 groups each way, and 2 groups of 8 invocations cover the 16 cells of each axis
    // exactly once.
    device->DispatchComputeProgram(program, kGrid / 8, kGrid / 8, 1);
  }

  DeviceFixture fixture{kComputeSelection, gles_test::kDeviceDisplaySize, true};
  GfxDeviceGLES* device = nullptr;
};

// Barriers are checked in three separate windows: the dispatch, the two draws and the buffer read.
// Each window has its own BarrierLog and expects only the events raised within it.
TEST_F(GLESComputeTest, ADispatchFillsABufferAndAnImageThatTheNextDrawSamplesAfterOneFetchBarrier) {
  LogCapture log;
  ComputeProgram* program = MakeProgram(*device, kFillProgram);
  ASSERT_NE(program, nullptr) << log.All();
  const ComputeBufferID buffer = device->CreateComputeBufferID();
  device->CreateComputeBuffer(buffer, kGrid * kGrid, 4, 0);
  RenderSurfaceBase* image = device->CreateRenderColorSurface(device->CreateTextureID(), kGrid, kGrid, 1, 1, 2, 0, 0);
  const GLint tintLocation =
      device->Api().gl.GetUniformLocation(GfxDeviceGLES::GetComputeProgramName(program), "u_Tint");
  ASSERT_GE(tintLocation, 0);
  const float tint[4] = {0, 0, 0.6f, 0};
  // The shader uses only u_Tint.z, which it writes to blue. 0.6 * 255 = 153, the value passed to
  // the check script at the end. The size is in bytes: four floats of 4.
  device->SetComputeUniform(program, ComputeUniformDesc{0, tintLocation, 1, 4, 1}, tint, 16);
  {
    BarrierLog barriers(device->Api());
    Fill(program, buffer, image->textureID);
    // Nothing was written before: the dispatch waits for nothing.
    EXPECT_TRUE(BarrierLog::Events().empty());
  }

  const GLuint sampler = gles_test::MakeFullViewportProgram(device->Api().gl, kSampleFragment);
  ASSERT_NE(sampler, 0u);
  // Makes the drawn area as large as the image, so that pixels and texels correspond one to one
  // and the readback shows the dispatch's own values.
  device->SetViewport(RectInt{0, 0, kGrid, kGrid});
  device->Api().UseProgram(sampler);
  // The sampling draw alone: no culling, depth test or blending of earlier state in its way.
  for (const GLenum state : {GL_CULL_FACE, GL_DEPTH_TEST, GL_BLEND}) device->Api().gl.Disable(state);
  // A sampler uniform holds a texture unit, so 0 here has to agree with the unit at which the
  // image is bound below.
  device->Api().gl.Uniform1i(device->Api().gl.GetUniformLocation(sampler, "u_Texture"), 0);
  const GfxTextureParam sampled{0, -1, image->textureID};
  {
    BarrierLog barriers(device->Api());
    // Two identical draws and a single expected event: the first waits for the dispatch's image
    // write, and the second must not wait again because nothing was written in between.
    device->SetTextures(kShaderFragment, 1, &sampled);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_EQ(BarrierLog::Events(), (std::vector<std::string>{"texture-fetch barrier"}));
  }
  Image pixels(kGrid, kGrid, kTexFormatRGBA32);
  // Kept outside the barrier windows, so whatever the readback itself issues does not count in
  // either of them.
  ASSERT_TRUE(device->ReadbackImage(pixels, 0, 0, kGrid, kGrid, 0, 0));
  std::vector<uint32_t> values(kGrid * kGrid);
  {
    BarrierLog barriers(device->Api());
    // The fetch barrier before the draw covered only texture reads. The buffer's write is still
    // outstanding for a read back to the CPU, which needs a barrier of its own kind.
    device->GetComputeBufferData(buffer, values.data(), values.size() * 4);
    EXPECT_EQ(BarrierLog::Events(), (std::vector<std::string>{"buffer-update barrier"}));
  }
  const std::string base = testing::TempDir() + "gles_compute";
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // before the script opens it. The pixel file below relies on the same.
  std::ofstream(base + ".values", std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
  std::ofstream(base + ".pixels", std::ios::binary)
      .write(reinterpret_cast<const char*>(pixels.GetImageData()), kGrid * kGrid * 4);
  int status = 0;
  const std::string output = command_run::RunCommand(std::string("/usr/bin/python3 -B ") + build_paths::kTestsSourceDir +
                                                         "/GfxDevice/GLES/compute_check.py " + base + ".values " + base +
                                                         ".pixels 153",
                                                     &status);
  EXPECT_EQ(status, 0) << output;
  device->Api().DeleteProgram(*const_cast<GLuint*>(&sampler));
  device->DestroyRenderSurface(image);
  device->DestroyComputeBuffer(buffer);
  device->DestroyComputeProgram(program);
  // The program is passed by reference, and destroying it also clears the caller's pointer.
  EXPECT_EQ(program, nullptr);
  // The log has been captured since before the program was made, so a warning from any step in
  // between fails the test.
  EXPECT_EQ(log.All(), "");
}

TEST_F(GLESComputeTest, TwoDispatchesWritingTwoBuffersNeedNoBarrierAndADrawReadingOneNeedsOneStorageBarrier) {
  LogCapture log;
  ComputeProgram* program = MakeProgram(*device, R"(#version 310 es
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) buffer Values { uint values[]; };
void main() { values[gl_GlobalInvocationID.y * 16u + gl_GlobalInvocationID.x] = 5u; }
)");
  ASSERT_NE(program, nullptr) << log.All();
  const ComputeBufferID first = device->CreateComputeBufferID(), second = device->CreateComputeBufferID();
  device->CreateComputeBuffer(first, kGrid * kGrid, 4, 0);
  device->CreateComputeBuffer(second, kGrid * kGrid, 4, 0);
  BarrierLog barriers(device->Api());
  // Texture 0 makes Fill bind the buffer alone, which suits this program: it declares no image.
  Fill(program, first, 0);
  Fill(program, second, 0);
  // Checked after both dispatches: the second writes a different buffer and reads nothing the
  // first produced, so it has nothing to wait for.
  EXPECT_TRUE(BarrierLog::Events().empty());
  const ComputeBufferID read[1] = {first};
  const int32_t bindings[1] = {0};
  // Value-initialised, so there are no random-write entries this time: the first buffer is now
  // bound only for reading.
  ComputeDispatchResources resources{};
  resources.bufferCount = 1;
  resources.bufferIDs = read;
  resources.bufferBindings = bindings;
  device->UpdateComputeResources(resources);
  // Calls the draw preparation directly, without drawing. The first call has to wait for the
  // dispatch's write; the second finds nothing outstanding, hence one event in total.
  device->BeforeDrawCall();
  device->BeforeDrawCall();
  EXPECT_EQ(BarrierLog::Events(), (std::vector<std::string>{"storage barrier"}));
  device->DestroyComputeBuffer(first);
  device->DestroyComputeBuffer(second);
  device->DestroyComputeProgram(program);
  EXPECT_EQ(log.All(), "");
}

// Each invocation adds one to the counter bound at atomic-counter binding 0, offset 0.
constexpr const char* kCountProgram = R"(#version 310 es
layout(local_size_x = 8) in;
layout(binding = 0, offset = 0) uniform atomic_uint counted;
void main() { atomicCounterIncrement(counted); }
)";

// Only one buffer's count can sit in the slot at a time. When another buffer takes over, the
// device has to save the old count with its owner and load the newcomer's; otherwise the counts
// would run together or restart from zero.
TEST_F(GLESComputeTest, TwoAppendBuffersTakingTurnsAtOneCounterSlotEachKeepTheirOwnCount) {
  LogCapture log;
  ComputeProgram* program = MakeProgram(*device, kCountProgram);
  ASSERT_NE(program, nullptr) << log.All();
  const ComputeBufferID a = device->CreateComputeBufferID(), b = device->CreateComputeBufferID();
  const ComputeBufferID counts = device->CreateComputeBufferID();
  // One append buffer and one counter buffer, so that both kinds are shown to carry a count.
  device->CreateComputeBuffer(a, 16, 4, kComputeBufferAppend);
  device->CreateComputeBuffer(b, 16, 4, kComputeBufferCounter);
  // Four elements of 4 bytes, 16 bytes in all, which is the limit for the copy offsets used below.
  device->CreateComputeBuffer(counts, 4, 4, 0);
  // Dispatches of groups of 8 with the buffer's counter at slot 0.
  auto count = [&](ComputeBufferID buffer, int groups) {
    const ComputeBufferID ids[1] = {buffer};
    // The buffer goes to storage binding 1 and its counter to atomic slot 0, offset 0, where
    // kCountProgram declares it. The program touches only the counter; each group runs 8
    // invocations, so 8 groups add 64.
    const int32_t bindings[1] = {1}, counterBindings[1] = {0}, counterOffsets[1] = {0};
    ComputeDispatchResources resources{};
    resources.bufferCount = 1;
    resources.bufferIDs = ids;
    resources.bufferBindings = bindings;
    resources.counterBindings = counterBindings;
    resources.counterOffsets = counterOffsets;
    device->UpdateComputeResources(resources);
    device->DispatchComputeProgram(program, groups, 1, 1);
  };
  count(a, 8);  // A: 64
  count(b, 2);  // A's 64 goes home, B starts from its own 0: 16
  count(a, 1);  // B's 16 goes home, A's 64 comes back: 72
  // Offsets are in bytes, so a's count lands in values[0] and b's in values[1]. At this point a
  // still occupies the slot while b was swapped out, so the two copies cover both places a count
  // can be.
  device->CopyComputeBufferCount(a, counts, 0);
  device->CopyComputeBufferCount(b, counts, 4);
  // Past the end: refused, the values stay.
  device->CopyComputeBufferCount(b, counts, 16);
  // A negative offset is refused as well. Offset 16 in the call before is the first byte beyond
  // the 16-byte buffer.
  device->CopyComputeBufferCount(b, counts, -4);
  uint32_t values[4] = {};
  device->GetComputeBufferData(counts, values, sizeof(values));
  EXPECT_EQ(values[0], 72u);
  EXPECT_EQ(values[1], 16u);
  // The read fills the whole array, so these zeros come from the buffer and not from the array's
  // initialiser. They also rely on a new buffer reading as zero.
  EXPECT_EQ(values[2], 0u);
  EXPECT_EQ(values[3], 0u);
  // A buffer with no counter binding yet has no count to copy.
  const ComputeBufferID never = device->CreateComputeBufferID();
  device->CreateComputeBuffer(never, 4, 4, kComputeBufferAppend);
  // Offset 8 is valid, so values[2] staying 0 is due to the missing counter and not to the range
  // check.
  device->CopyComputeBufferCount(never, counts, 8);
  device->GetComputeBufferData(counts, values, sizeof(values));
  EXPECT_EQ(values[2], 0u);
  for (ComputeBufferID id : {a, b, counts, never}) device->DestroyComputeBuffer(id);
  device->DestroyComputeProgram(program);
  // Also shows that the refused copies above are silent: none of them logs a warning.
  EXPECT_EQ(log.All(), "");
}

TEST_F(GLESComputeTest, RandomWriteIndicesOutsideZeroToSevenWarnAndChangeNothing) {
  // Both ends of the valid range, both neighbours just outside it, and two far values. The
  // smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  const struct {
    int index;
    bool kept;
  } cases[] = {{0, true}, {7, true}, {8, false}, {-1, false}, {-2147483647 - 1, false}, {1000, false}};
  for (const bool buffers : {false, true}) {
    for (const auto& c : cases) {
      LogCapture log;
      // Empties the table first, so that the check below reflects this case alone and not an index
      // kept by the case before.
      device->ClearRandomWriteTargets();
      if (buffers)
        device->SetRandomWriteTargetBuffer(c.index, 42);
      else
        device->SetRandomWriteTargetTexture(c.index, 42);
      EXPECT_EQ(device->HasRandomWriteTargets(), c.kept) << c.index;
      EXPECT_EQ(log.Contains("Random write target index out of bounds"), !c.kept) << c.index << " " << log.All();
      // A refused index gives exactly one entry, and an accepted one logs nothing.
      EXPECT_EQ(log.Entries().size(), c.kept ? 0u : 1u) << log.All();
    }
  }
  device->ClearRandomWriteTargets();
  // The last case kept nothing, so this clears an empty table. That a clear really removes entries
  // shows in the step from index 7 to 8, where nothing may be left.
  EXPECT_FALSE(device->HasRandomWriteTargets());
}

TEST_F(GLESComputeTest, AUniformGivenTooMuchIsCutWithAWarningAndGivenTooLittleIsRefused) {
  ComputeProgram* program = MakeProgram(*device, kFillProgram);
  ASSERT_NE(program, nullptr);
  const GLuint name = GfxDeviceGLES::GetComputeProgramName(program);
  const GLint location = device->Api().gl.GetUniformLocation(name, "u_Tint");
  const float five[5] = {1, 2, 3, 4, 5};
  const float other[3] = {9, 9, 9};
  {
    LogCapture log;
    // 20 bytes are 5 floats against the 1 * 4 * 1 = 4 the description allows, so the first four
    // are set and the fifth is dropped.
    device->SetComputeUniform(program, ComputeUniformDesc{0, location, 1, 4, 1}, five, 20);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess "
                             "data is being discarded."))
        << log.All();
  }
  {
    LogCapture log;
    // 12 bytes are 3 floats, one short. Nothing may be written, not even the three that were
    // given.
    device->SetComputeUniform(program, ComputeUniformDesc{0, location, 1, 4, 1}, other, 12);
    EXPECT_TRUE(log.Contains("ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set "
                             "uniform."))
        << log.All();
  }
  // Whole numbers read back as integers unchanged.
  GLint value[4] = {};
  device->Api().gl.GetUniformiv(name, location, value);
  // One read after both calls settles both: 1 to 4 come from the shortened upload, and a single 9
  // would mean that the refused one had written something.
  EXPECT_EQ(std::vector<GLint>(value, value + 4), (std::vector<GLint>{1, 2, 3, 4}));
  device->DestroyComputeProgram(program);
}

// The two failures must be told apart: a shader that compiles but does not link logs the link
// error, while one that does not compile must not log it. Both give a null program.
TEST_F(GLESComputeTest, AComputeShaderThatDoesNotLinkReportsAndGivesNoProgram) {
  {
    LogCapture log;
    // Compiles, but a program needs its main.
    EXPECT_EQ(MakeProgram(*device, "#version 310 es\nlayout(local_size_x = 1) in;\nvoid helper() {}\n"), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: Unable to link compute shader!")) << log.All();
  }
  {
    LogCapture log;
    EXPECT_EQ(MakeProgram(*device, "#version 310 es\nthis is not glsl\n"), nullptr);
    EXPECT_FALSE(log.Contains("ERROR: Unable to link compute shader!")) << log.All();
  }
}

// One of each resource a compute program can declare: a texture (whose sampler is its unit), a uniform
// block, a storage buffer with the atomic counter named after it and one without, and an image.
constexpr const char* kResourceProgram = R"(#version 310 es
layout(local_size_x = 1) in;
uniform highp sampler2D u_Texture;
layout(std140, binding = 0) uniform Params { highp vec4 u_Scale; highp mat4 u_Matrix; highp int u_Count; highp uint u_Mask; };
layout(std430, binding = 3) buffer Items { uint items[]; };
layout(std430, binding = 5) buffer Others { uint others[]; };
layout(binding = 1, offset = 4) uniform atomic_uint Items_counter;
layout(rgba8, binding = 2) writeonly uniform highp image2D u_Image;
void main() {
  uint i = atomicCounterIncrement(Items_counter);
  items[i] = uint(u_Count) + u_Mask;
  others[i] = items[i] + 1u;
  imageStore(u_Image, ivec2(0), u_Matrix * textureLod(u_Texture, u_Scale.xy, 0.0));
}
)";

// Resource lists hold name IDs, not strings, so the tests turn names into IDs the same way. The
// comparisons depend on one name giving the same index each time.
int32_t IdOf(const char* name) {
  FastPropertyName id;
  id.Init(name);
  return id.index;
}

// Looks entries up by name, so the checks do not depend on the order in which resources are
// listed. The pointer leads into the list itself and must not be used once the list has grown; a
// missing name gives null.
template <typename T>
const T* Named(const dynamic_array<T>& list, const char* name) {
  for (const T& entry : list)
    if (entry.nameID == IdOf(name)) return &entry;
  return nullptr;
}

// The last argument of ResolveComputeProgramResources selects the mode: true builds the lists from
// the program, false updates the entries already present. The test runs the first, disturbs the
// result, then runs the second on it.
TEST_F(GLESComputeTest, ResolvingAProgramListsItsResourcesAndALaterResolutionRefreshesOnlyWhatIsListed) {
  LogCapture log;
  ComputeProgram* program = MakeProgram(*device, kResourceProgram);
  ASSERT_NE(program, nullptr) << log.All();
  ComputeShaderResources resources;
  // Left over from an earlier program: the first resolution starts these lists afresh.
  resources.storageBuffers.push_back({IdOf("Stale"), 9, 9, 9});
  resources.images.push_back({IdOf("Stale"), 9});
  resources.samplers.push_back({IdOf("Stale"), 9});
  resources.constantBufferBindings.push_back({IdOf("Stale"), 9});
  // The checks after the first resolution expect a single entry of kind 4 in this list.
  resources.secondary.push_back({4, 0});
  device->ResolveComputeProgramResources(program, resources, true);

  ASSERT_EQ(resources.textures.size(), 1u);
  EXPECT_EQ(resources.textures[0].nameID, IdOf("u_Texture"));
  // The shader gives u_Texture no binding, and a sampler uniform starts at 0 after linking, hence
  // unit 0.
  EXPECT_EQ(resources.textures[0].bindPoint, 0);
  EXPECT_EQ(resources.textures[0].dimension, 2);
  ASSERT_EQ(resources.samplers.size(), 1u);
  // GLSL's sampler2D joins texture and sampler in one uniform, so both lists carry the same name
  // and unit.
  EXPECT_EQ(resources.samplers[0].nameID, IdOf("u_Texture"));
  EXPECT_EQ(resources.samplers[0].bindPoint, 0);

  // std140: vec4 at 0, mat4 at 16, int at 80, uint at 84.
  ASSERT_EQ(resources.constantBuffers.size(), 1u);
  const ComputeShaderResources::ConstantBuffer& params = resources.constantBuffers[0];
  EXPECT_EQ(params.nameID, IdOf("Params"));
  // The last member, u_Mask, ends at 84 + 4 = 88. A driver may round the block up, for instance to
  // 96, so only the lower bound is fixed.
  EXPECT_GE(params.size, 88);
  struct UniformCase {
    const char* name;
    int32_t kind, offset, rows, columns;
  };
  // The kind is 0 for float, 1 for int and 2 for uint members, and a vec4 counts as one row of
  // four columns. The matrix fills four 16-byte columns from 16, which is why u_Count starts at
  // 80.
  for (const UniformCase& c : {UniformCase{"u_Scale", 0, 0, 1, 4}, UniformCase{"u_Matrix", 0, 16, 4, 4},
                               UniformCase{"u_Count", 1, 80, 1, 1}, UniformCase{"u_Mask", 2, 84, 1, 1}}) {
    const ComputeShaderResources::Uniform* u = Named(params.uniforms, c.name);
    ASSERT_NE(u, nullptr) << c.name;
    EXPECT_EQ(u->kind, c.kind) << c.name;
    EXPECT_EQ(u->offset, c.offset) << c.name;
    EXPECT_EQ(u->rows, c.rows) << c.name;
    EXPECT_EQ(u->columns, c.columns) << c.name;
    EXPECT_EQ(u->arraySize, 1) << c.name;
  }
  // Together with the lookups above, this rules out extra or repeated members.
  EXPECT_EQ(params.uniforms.size(), 4u);
  ASSERT_EQ(resources.constantBufferBindings.size(), 1u);
  EXPECT_EQ(resources.constantBufferBindings[0].nameID, IdOf("Params"));
  EXPECT_EQ(resources.constantBufferBindings[0].size, params.size);

  struct StorageCase {
    const char* name;
    int32_t binding, counterBinding, counterOffset;
  };
  // Items is paired with Items_counter, declared at binding 1, offset 4. Others has no counter,
  // which reads as binding -1 and offset 0.
  const StorageCase storage[] = {{"Items", 3, 1, 4}, {"Others", 5, -1, 0}};
  // Captures the resources by reference, so the second call sees the refreshed lists. A failed
  // ASSERT inside returns from the lambda only; the test body goes on.
  auto checkStorage = [&](const char* when) {
    ASSERT_EQ(resources.storageBuffers.size(), 2u) << when;
    for (const StorageCase& c : storage) {
      const ComputeShaderResources::StorageBuffer* b = Named(resources.storageBuffers, c.name);
      ASSERT_NE(b, nullptr) << when << c.name;
      EXPECT_EQ(b->binding, c.binding) << when << c.name;
      EXPECT_EQ(b->counterBinding, c.counterBinding) << when << c.name;
      EXPECT_EQ(b->counterOffset, c.counterOffset) << when << c.name;
    }
  };
  checkStorage("first: ");
  ASSERT_EQ(resources.images.size(), 1u);
  EXPECT_EQ(resources.images[0].nameID, IdOf("u_Image"));
  EXPECT_EQ(resources.images[0].binding, 2);
  ASSERT_EQ(resources.secondary.size(), 1u);
  EXPECT_EQ(resources.secondary[0].kind, 4);

  // The caller's copy drifts: later resolutions put back the program's bindings of the entries listed,
  // add nothing it dropped and leave alone what the program does not declare.
  for (ComputeShaderResources::StorageBuffer& b : resources.storageBuffers) {
    // None of these three values is declared for either buffer, so a field left unrefreshed shows
    // up. For Others the counter binding has to return to -1, not merely to some valid slot.
    b.binding = 7;
    b.counterBinding = 6;
    b.counterOffset = 12;
  }
  resources.images[0].binding = 7;
  resources.samplers[0].bindPoint = 7;
  resources.textures[0].bindPoint = 7;
  resources.constantBufferBindings[0].size = 1;
  // Only the members are cleared; the Params entry itself stays listed, so the refresh is expected
  // to fill it again.
  resources.constantBuffers[0].uniforms.clear();
  resources.images.push_back({IdOf("Foreign"), 6});
  // The program does declare this sampler, yet the refresh must not bring it back: an entry
  // removed from a list stays removed.
  resources.samplers.clear();
  device->ResolveComputeProgramResources(program, resources, false);

  checkStorage("later: ");
  ASSERT_EQ(resources.images.size(), 2u);
  // The listed image returns to its declared binding 2, while the Foreign entry next to it keeps
  // its 6 because the program has no such name.
  EXPECT_EQ(resources.images[0].binding, 2);
  EXPECT_EQ(resources.images[1].nameID, IdOf("Foreign"));
  EXPECT_EQ(resources.images[1].binding, 6);
  EXPECT_EQ(resources.secondary.size(), 1u);
  EXPECT_TRUE(resources.samplers.empty());
  ASSERT_EQ(resources.textures.size(), 1u);
  EXPECT_EQ(resources.textures[0].bindPoint, 0);
  ASSERT_EQ(resources.constantBufferBindings.size(), 1u);
  EXPECT_EQ(resources.constantBufferBindings[0].size, params.size);
  // A buffer whose uniforms went missing gets them again, once.
  ASSERT_EQ(resources.constantBuffers.size(), 1u);
  EXPECT_EQ(resources.constantBuffers[0].uniforms.size(), 4u);

  device->DestroyComputeProgram(program);
  // The unmatched Foreign image and the dropped sampler must pass without a warning as well.
  EXPECT_EQ(log.All(), "");
}

}  // namespace
