#pragma once
// The OpenGL ES device as the start-up makes it: the host's context hooks, the back end's hooks, the
// platform's selection, then InitializeGfxDevice. Also a table that wraps every GL entry point of the
// API layer with a counter, and the test program (a GLSL ES 3.00 text with the built-in model-view-
// projection matrix and one colour) with its packed parameters.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Host/HostGLContext.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"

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

// Counts every call through the API layer's entry-point table while in scope. Its thunks are numbered by
// the translation unit's counter, so one unit of a program uses it.
class CallCounter {
  static constexpr int kBase = __COUNTER__ + 1;

 public:
  explicit CallCounter(ApiLayerGLES& api) : m_Api(api) {
    s_Counts.fill(0);
#define ORVEX_GL(slot, type, name) Wrap<__COUNTER__>(api.gl.slot, #slot);
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.inc"
#undef ORVEX_GL
    m_Saved = m_Originals;
  }
  ~CallCounter() {
#define ORVEX_GL(slot, type, name) Restore(m_Api.gl.slot);
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.inc"
#undef ORVEX_GL
  }
  void Reset() { s_Counts.fill(0); }
  // Every function called at least once, by slot name, with its count.
  std::map<std::string, int> Calls() const {
    std::map<std::string, int> calls;
    for (size_t i = 0; i < s_Names.size(); ++i)
      if (s_Counts[i] != 0) calls[s_Names[i]] = s_Counts[i];
    return calls;
  }

 private:
  static constexpr size_t kSlots = 512;
  template <int Index, class Result, class... Args>
  struct Thunk {
    static inline Result (*real)(Args...) = nullptr;
    static Result Call(Args... args) {
      ++s_Counts[Index - kBase];
      return real(args...);
    }
  };
  template <int Index, class Result, class... Args>
  void Wrap(Result (*&slot)(Args...), const char* name) {
    static_assert(Index - kBase < static_cast<int>(kSlots));
    m_Originals.push_back(reinterpret_cast<void*>(slot));
    if (static_cast<size_t>(Index - kBase) >= s_Names.size()) s_Names.resize(Index - kBase + 1);
    s_Names[Index - kBase] = name;
    if (slot == nullptr) return;
    Thunk<Index, Result, Args...>::real = slot;
    slot = &Thunk<Index, Result, Args...>::Call;
  }
  template <class Function>
  void Restore(Function& slot) {
    slot = reinterpret_cast<Function>(m_Saved[m_Restored++]);
  }

  static inline std::array<int, kSlots> s_Counts{};
  static inline std::vector<std::string> s_Names;
  ApiLayerGLES& m_Api;
  std::vector<void*> m_Originals;
  std::vector<void*> m_Saved;
  size_t m_Restored = 0;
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

}  // namespace gles_test

#define ORVEX_REQUIRE_DEVICE(fixture) ASSERT_TRUE((fixture).ok) << "no GL device: " << (fixture).error
