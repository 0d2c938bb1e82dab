// The device's uniform buffers on a real context: one entry per name and size, writes that change
// nothing upload nothing, an upload sends the whole copy to the buffer bound at the slot, and a buffer
// the GPU may still read is swapped for another.
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

struct CountingSubData {
  static inline int calls = 0;
  static inline decltype(GLESEntryPoints::BufferSubData) realSub = nullptr;
  static inline decltype(GLESEntryPoints::BufferData) realData = nullptr;
  static void Sub(GLenum t, GLintptr o, GLsizeiptr s, const void* d) {
    ++calls;
    realSub(t, o, s, d);
  }
  static void Data(GLenum t, GLsizeiptr s, const void* d, GLenum u) {
    if (d != nullptr) ++calls;
    realData(t, s, d, u);
  }
  explicit CountingSubData(ApiLayerGLES& api) : m_Api(api) {
    calls = 0;
    realSub = api.gl.BufferSubData;
    realData = api.gl.BufferData;
    api.gl.BufferSubData = &Sub;
    api.gl.BufferData = &Data;
  }
  ~CountingSubData() {
    m_Api.gl.BufferSubData = realSub;
    m_Api.gl.BufferData = realData;
  }
  ApiLayerGLES& m_Api;
};

TEST(ConstantBufferSet, UploadsOnlyChangedCopiesAndBindsThemAtTheirSlots) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  {
    ConstantBufferSetGLES set;
    set.Add(7, 32);
    set.Add(7, 32);
    set.Add(7, 64);  // the same name at another size is another buffer
    EXPECT_EQ(set.Count(), 2u);
    EXPECT_EQ(set.Find(9, 0, 32), ConstantBufferSetGLES::kNotFound);
    const uint32_t entry = set.Find(7, 3, 32);
    ASSERT_EQ(entry, 0u);
    EXPECT_EQ(set.Slot(entry), 3);
    EXPECT_EQ(set.Find(7, -1, 32), entry);
    EXPECT_EQ(set.Slot(entry), 3) << "a lookup without a slot keeps the recorded one";

    CountingSubData counter(api);
    set.UploadAndBind();
    EXPECT_EQ(CountingSubData::calls, 2) << "both start dirty";
    GLint bound = 0;
    api.gl.GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), set.GpuBuffer(entry)->GetName());

    const float zero = 0.0f, one = 1.0f;
    set.Write(entry, 4, &zero, 4);
    EXPECT_FALSE(set.IsDirty(entry)) << "the copy starts zeroed";
    const float quad[4] = {1, 2, 3, 4};
    set.Write(entry, 16, quad, sizeof(quad));
    set.Write(entry, 0, &one, 4);
    EXPECT_TRUE(set.IsDirty(entry));
    set.Write(entry, 30, quad, 4);  // past the copy: refused
    set.Write(entry, 40, quad, 4);
    set.UploadAndBind();
    EXPECT_EQ(CountingSubData::calls, 3) << "one upload for the one changed copy";
    set.UploadAndBind();
    EXPECT_EQ(CountingSubData::calls, 3);

    std::vector<float> expected(8, 0.0f);
    expected[0] = 1;
    std::memcpy(&expected[4], quad, sizeof(quad));
    const void* mapped = api.MapBufferRange(set.GpuBuffer(entry)->GetName(), kGLBufferCopyWrite, 0, 32, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, expected.data(), 32), 0);
    api.UnmapBuffer(set.GpuBuffer(entry)->GetName(), kGLBufferCopyWrite);

    // Drawn this frame: the next change goes to another buffer, the old one waits in the pool.
    DataBufferGLES* drawn = set.GpuBuffer(entry);
    set.MarkUsed();
    set.Write(entry, 8, &one, 4);
    set.UploadAndBind();
    EXPECT_NE(set.GpuBuffer(entry), drawn);
    EXPECT_TRUE(GetBufferManagerGLES().IsPending(drawn));
    api.gl.GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), set.GpuBuffer(entry)->GetName());
    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
  }
  DestroyBufferManagerGLES();
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
