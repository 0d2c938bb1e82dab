// The attribute set-up of a draw on a real context: each input the program reads points at its channel
// in its stream with the right size, type, stride and offset; unused attributes are disabled; inputs
// without storage are left out.
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/VertexSetupGLES.h"
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// With a buffer bound to the attribute, the pointer is a byte offset into that buffer and not an
// address.
struct AttributeState {
  GLint enabled, size, stride, type, normalized, buffer;
  void* pointer;
};

// The state starts zeroed, so a query that GL rejects leaves zeros behind instead of stray values.
// The pointer has a query function of its own, as it does not fit the integer one.
AttributeState Query(ApiLayerGLES& api, int index) {
  AttributeState s{};
  api.gl.GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.enabled);
  api.gl.GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &s.size);
  api.gl.GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &s.stride);
  api.gl.GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &s.type);
  api.gl.GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &s.normalized);
  api.gl.GetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &s.buffer);
  api.gl.GetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &s.pointer);
  return s;
}

TEST(VertexSetup, InputsPointAtTheirChannelsAndEverythingElseIsDisabled) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  {
    // The buffers live in this inner block because they must be gone before the buffer manager is
    // destroyed at the end of the test.
    DrawBufferGLES interleaved(kGfxBufferVertex), uvs(kGfxBufferVertex);
    const std::vector<uint8_t> zeros(1024, 0);
    interleaved.Update(0, 0, zeros.size(), zeros.data());
    uvs.Update(0, 0, zeros.size(), zeros.data());
    // The strides fit the layout below: 12 bytes of position and 4 of colour make 16, and two
    // floats of texture coordinates make 8.
    const VertexStream streams[2] = {{&interleaved, 16}, {&uvs, 8}};
    VertexChannelsInfo layout{};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
    layout.channels[kShaderChannelTexCoord0] = {1, 0, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord1] = {1, 0, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelNormal] = {2, 0, kChannelFormatFloat, 3};  // the stream just past the two
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    channels.Bind(kShaderChannelNormal, 2);
    channels.Bind(kShaderChannelTexCoord0, 4);
    channels.Bind(kShaderChannelTexCoord1, 3);  // the unspecified input

    api.EnableVertexAttribute(6, GetGLBufferName(&uvs), 0, 2, 0, 8, 0);  // left over from an earlier draw
    LogCapture log;
    // The draw starts at vertex 2, so every offset moves on by two strides: 32 in the interleaved
    // stream and 16 in the other. The colour, at byte 12 of its vertex, is therefore expected at
    // 44.
    SetUpVertexAttributes(api, channels, layout, streams, 2, 2, 0, nullptr);
    EXPECT_TRUE(log.Contains("Warning: unspecified texcoord bound"));

    struct Expect {
      int attribute;
      bool enabled;
      GLint size, stride, type, normalized;
      const DrawBufferGLES* buffer;
      uintptr_t offset;
    };
    const Expect expected[] = {
        {0, true, 3, 16, GL_FLOAT, GL_FALSE, &interleaved, 32},
        {1, true, 4, 16, GL_UNSIGNED_BYTE, GL_TRUE, &interleaved, 12 + 32},
        {2, false, 0, 0, 0, 0, nullptr, 0},  // normal in the missing stream, no vertices for it
        {3, true, 2, 8, GL_FLOAT, GL_FALSE, &uvs, 16},
        {6, false, 0, 0, 0, 0, nullptr, 0},
    };
    for (const Expect& e : expected) {
      const AttributeState s = Query(api, e.attribute);
      EXPECT_EQ(s.enabled != 0, e.enabled) << e.attribute;
      // Disabling an attribute leaves its size, stride and pointer in GL as they were, so these
      // say nothing about a disabled one.
      if (!e.enabled) continue;
      EXPECT_EQ(s.size, e.size) << e.attribute;
      EXPECT_EQ(s.stride, e.stride) << e.attribute;
      EXPECT_EQ(s.type, e.type) << e.attribute;
      EXPECT_EQ(s.normalized, e.normalized) << e.attribute;
      EXPECT_EQ(static_cast<uint32_t>(s.buffer), GetGLBufferName(e.buffer)) << e.attribute;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(s.pointer), e.offset) << e.attribute;
    }
  }
  DestroyBufferManagerGLES();
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Layouts are compared by content: a and b differ only in the dimension of channel 0, 3 against 2,
// and that is enough for a second declaration.
TEST(VertexSetup, DeclarationsAreMadeOncePerLayout) {
  VertexDeclarationCacheGLES cache;
  VertexChannelsInfo a{}, b{};
  a.channels[0] = {0, 0, kChannelFormatFloat, 3};
  b.channels[0] = {0, 0, kChannelFormatFloat, 2};
  VertexDeclaration* first = cache.GetVertexDecl(a);
  EXPECT_EQ(cache.GetVertexDecl(a), first);
  EXPECT_NE(cache.GetVertexDecl(b), first);
  EXPECT_EQ(cache.Size(), 2u);
  // The first declaration is read after the second was added, so a pointer from the cache has to
  // stay valid as the cache grows.
  EXPECT_EQ(first->channels.channels[0].dimension, 3);
}

}  // namespace
