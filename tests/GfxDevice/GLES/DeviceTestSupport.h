#pragma once
// The OpenGL ES device as the start-up makes it: the host's context hooks, the back end's hooks, the
// platform's selection, then InitializeGfxDevice. Also the test program (a GLSL ES 3.00 text with the
// built-in model-view-projection matrix and one colour) with its packed parameters, and a mesh of
// positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Host/HostGLContext.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace gles_test {

inline constexpr int kDeviceDisplaySize = 64;

class DeviceFixture {
 public:
  // direct: the device of renderer 11 is made and installed without the start-up's renderer switch.
  explicit DeviceFixture(int selection = 3, int displaySize = kDeviceDisplaySize, bool direct = false) {
    GetGraphicsCaps().InitDefaults();
    InstallHostGLESContextHooks(displaySize, displaySize, false);
    GetHostGLContext().Destroy();
    InstallGLESBackEndHooks();
    SetPlatformRenderingSelection(selection);
    if (direct) {
      device = static_cast<GfxDeviceGLES*>(CreateRealGfxDevice(11, false));
      if (device != nullptr) {
        SetGfxDevice(device);
        PrepareGfxDevice(*device);
      }
    } else {
      device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
    }
    ok = device != nullptr && GetHostGLContext().IsCreated();
    if (!ok) error = GetHostGLContext().Error();
  }
  ~DeviceFixture() {
    DestroyGfxDevice();
    SetPlatformRenderingSelection(0);
    SetGfxBackEndHooks(GfxBackEndHooks());
    GetHostGLContext().Destroy();
    SetGLESContextHooks(GLESContextHooks());
    GetGraphicsCaps().InitDefaults();
  }

  GfxDeviceGLES* device = nullptr;
  bool ok = false;
  std::string error;
};

// Position only (three floats), the model-view-projection matrix built in, one colour property.
inline constexpr const char* kColorProgram = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

inline int32_t PropertyID(const char* name) {
  FastPropertyName id;
  id.Init(name);
  return id.index;
}

// A program of the test text, made current on the device with a colour, as a pass does it.
class ColorProgram {
 public:
  ColorProgram() : program(EngineString(kColorProgram), parameters, "Test/Color") {}

  void Apply(GfxDeviceGLES& device, const float color[4]) {
    packed.clear();
    auto put = [&](const void* data, size_t size) {
      const auto* p = static_cast<const uint8_t*>(data);
      packed.insert(packed.end(), p, p + size);
    };
    const int32_t colorID = PropertyID("_Color");
    const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
    for (size_t position = 0; position < values.size(); ++position) {
      if (values[position].nameID != colorID) continue;
      const int32_t at = static_cast<int32_t>(position);
      put(&at, 4);
      put(color, 16);
    }
    const int32_t end = -1, zero = 0;
    put(&end, 4);
    for (size_t block = 0; block < parameters.GetConstantBuffers().size(); ++block) put(&end, 4);
    put(&zero, 4);
    put(&end, 4);
    const GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = &program;
    params[kShaderVertex] = &parameters;
    buffers[kShaderVertex] = packed.data();
    device.SetShadersThreadable(programs, params, buffers);
  }

  GpuProgramParameters parameters;
  GlslGpuProgramGLES program;
  std::vector<uint8_t> packed;
};

// A vertex buffer of float3 positions with its declaration.
struct PositionMesh {
  PositionMesh(GfxDevice& device, const std::vector<float>& positions, const std::vector<uint16_t>& indexList = {})
      : m_Device(device) {
    vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(vertices, 0, 0, positions.size() * 4, positions.data(), 0);
    if (!indexList.empty()) {
      indices = device.CreateIndexBuffer();
      device.UpdateBuffer(indices, 0, 0, indexList.size() * 2, indexList.data(), 0);
    }
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    declaration = device.GetVertexDeclaration(layout);
  }
  ~PositionMesh() {
    m_Device.DeleteBuffer(vertices);
    if (indices != nullptr) m_Device.DeleteBuffer(indices);
  }
  void Draw(const ChannelAssigns& channels, const DrawBuffersRange& range, bool indexed) {
    const VertexStream stream = {vertices, 12};
    m_Device.DrawBuffers(indexed ? indices : nullptr, &stream, 1, &range, 1, declaration, channels);
  }

  GfxDevice& m_Device;
  GfxBuffer* vertices = nullptr;
  GfxBuffer* indices = nullptr;
  VertexDeclaration* declaration = nullptr;
};

// A GL program straight through the entry points, for tests that sample a texture themselves: the
// vertex stage draws one triangle over the viewport with v_UV running 0..1 across it, the fragment
// stage is the test's. Zero when a stage does not compile or the program does not link; the caller
// deletes it.
inline constexpr const char* kFullViewportVertex = R"(#version 300 es
out vec2 v_UV;
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1));
  v_UV = corner * 0.5;
  gl_Position = vec4(corner - 1.0, 0.0, 1.0);
}
)";

inline GLuint MakeFullViewportProgram(GLESEntryPoints& gl, const char* fragmentSource) {
  auto compile = [&gl](GLenum kind, const char* source) -> GLuint {
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != 0) return shader;
    gl.DeleteShader(shader);
    return 0;
  };
  const GLuint vertex = compile(GL_VERTEX_SHADER, kFullViewportVertex);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
  GLuint program = 0;
  if (vertex != 0 && fragment != 0) {
    program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0) {
      gl.DeleteProgram(program);
      program = 0;
    }
  }
  // Flagged for deletion with the program.
  if (vertex != 0) gl.DeleteShader(vertex);
  if (fragment != 0) gl.DeleteShader(fragment);
  return program;
}

// Records, in order, the memory barriers and the copies a grab, resolve or dispatch makes, by wrapping those
// entry points while in scope.
class BarrierLog {
 public:
  explicit BarrierLog(ApiLayerGLES& api) : m_Api(api), m_Saved(api.gl) {
    s_Events.clear();
    s_Real = api.gl;
    api.gl.MemoryBarrier = [](GLbitfield bits) {
      s_Events.push_back(BarrierName(bits));
      if (s_Real.MemoryBarrier != nullptr) s_Real.MemoryBarrier(bits);
    };
    api.gl.CopyTexSubImage2D = [](GLenum t, GLint l, GLint x, GLint y, GLint sx, GLint sy, GLsizei w, GLsizei h) {
      s_Events.push_back("copy");
      s_Real.CopyTexSubImage2D(t, l, x, y, sx, sy, w, h);
    };
    api.gl.BlitFramebuffer = [](GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h,
                                GLbitfield mask, GLenum filter) {
      s_Events.push_back("blit");
      s_Real.BlitFramebuffer(a, b, c, d, e, f, g, h, mask, filter);
    };
    api.gl.ReadPixels = [](GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
      s_Events.push_back("read");
      s_Real.ReadPixels(x, y, w, h, f, t, p);
    };
  }
  ~BarrierLog() { m_Api.gl = m_Saved; }
  static const std::vector<std::string>& Events() { return s_Events; }

 private:
  static std::string BarrierName(GLbitfield bits) {
    switch (bits) {
      case GL_SHADER_STORAGE_BARRIER_BIT: return "storage barrier";
      case GL_BUFFER_UPDATE_BARRIER_BIT: return "buffer-update barrier";
      case GL_SHADER_IMAGE_ACCESS_BARRIER_BIT: return "image-access barrier";
      case GL_FRAMEBUFFER_BARRIER_BIT: return "framebuffer barrier";
      case GL_TEXTURE_UPDATE_BARRIER_BIT: return "texture-update barrier";
      case GL_PIXEL_BUFFER_BARRIER_BIT: return "pixel-buffer barrier";
      case GL_TEXTURE_FETCH_BARRIER_BIT: return "texture-fetch barrier";
      default: return "barrier " + std::to_string(bits);
    }
  }
  static inline std::vector<std::string> s_Events;
  static inline GLESEntryPoints s_Real;
  ApiLayerGLES& m_Api;
  GLESEntryPoints m_Saved;
};

}  // namespace gles_test

#define ORVEX_REQUIRE_DEVICE(fixture) ASSERT_TRUE((fixture).ok) << "no GL device: " << (fixture).error
