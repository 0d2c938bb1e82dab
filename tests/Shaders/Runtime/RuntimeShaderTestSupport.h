/*
 * Takes shader text through parsing, building and pass application without a real GPU, leaving
 * readable notes of what the device received. A Gles3Scope has to exist before Build is called,
 * because the build works for the installed device and its capabilities and makes GLSL programs
 * through the installed hook. Sub-program bytes come from SubProgramWriter::Encode by way of a
 * TestShaderHost, which hands them out by index. Device, hooks and capabilities are process-wide,
 * so the scope puts them back when it ends.
 */
#pragma once
// Shared by the runtime shader tests: an OpenGL ES 3 recording device (renderer 11, platform "gles3 ")
// with GLSL programs from a small test back end, a shader host holding sub-program data written by the
// tests' own encoder, and the parse-and-build path a shader asset takes.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Runtime/ShaderBuilder.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"

namespace runtime_shader_tests {

// GPU programs of the test back end. A source containing "REFUSE" makes no program; one containing
// "UNSUPPORTED" makes a program that reports itself unsupported.
class TestGpuProgram : public GpuProgram {
 public:
  // Both counters go up here but only s_Live goes down again in the destructor. Comparing s_Live
  // before and after a test shows leaked programs, while s_Created shows how many were ever made;
  // nothing here resets either, so compare differences.
  explicit TestGpuProgram(bool supported) {
    m_NotSupported = !supported;
    m_StageKind = 6;
    s_Live.fetch_add(1);
    s_Created.fetch_add(1);
  }
  ~TestGpuProgram() override { s_Live.fetch_sub(1); }
  void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
  static inline std::atomic<int> s_Live{0};
  static inline std::atomic<int> s_Created{0};
};

// REFUSE is looked for first, so a source containing both words makes no program.
inline GpuProgram* CreateTestGlslProgram(int, const EngineString& source, GpuProgramParameters&) {
  if (source.view().find("REFUSE") != std::string_view::npos) return nullptr;
  return new TestGpuProgram(source.view().find("UNSUPPORTED") == std::string_view::npos);
}

// Two lower-case digits per byte in memory order: the bytes 0A FF give "0aff", and no bytes give
// an empty string. The buffer holds two digits and the terminator.
inline std::string Hex(const uint8_t* bytes, size_t size) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof(two), "%02x", bytes[i]);
    text += two;
  }
  return text;
}

// Records, besides the calls, what a pass application hands the device: each slot's program code and
// parameter values, the four state descriptions and the stencil reference.
class Gles3TestDevice : public RecordingGfxDevice {
 public:
  explicit Gles3TestDevice(int renderer = 11) { SetRenderer(renderer); }

  void SetShadersMainThread(SubProgram* const* programs, const ShaderPropertySheet& properties,
                            const ShaderPropertySheet* globals) override;
  // Like the other state overrides, notes the description and then forwards to the base class, so
  // the recorded call list stays complete. The state is read before forwarding and must not be
  // null.
  void SetBlendState(const DeviceBlendState* state) override {
    const BlendStateDesc& b = state->sourceState;
    Note("blend mask=" + std::to_string(b.renderTargetWriteMask) + " src=" + std::to_string(b.srcBlend) +
         " dst=" + std::to_string(b.dstBlend) + " srcA=" + std::to_string(b.srcBlendAlpha) +
         " dstA=" + std::to_string(b.dstBlendAlpha) + " op=" + std::to_string(b.blendOp) +
         " opA=" + std::to_string(b.blendOpAlpha) + " a2m=" + std::to_string(b.alphaToMask));
    RecordingGfxDevice::SetBlendState(state);
  }
  void SetDepthState(const DeviceDepthState* state) override {
    Note("depth write=" + std::to_string(state->sourceState.depthWrite) +
         " test=" + std::to_string(state->sourceState.depthFunc));
    RecordingGfxDevice::SetDepthState(state);
  }
  void SetRasterState(const DeviceRasterState* state) override {
    // The %g form keeps notes short: 1.5 prints as "1.5", where std::to_string would give
    // "1.500000".
    char slope[32];
    std::snprintf(slope, sizeof(slope), "%g", state->sourceState.slopeScaledDepthBias);
    Note("raster cull=" + std::to_string(state->sourceState.cullMode) +
         " bias=" + std::to_string(state->sourceState.depthBias) + " slope=" + slope);
    RecordingGfxDevice::SetRasterState(state);
  }
  void SetStencilState(const DeviceStencilState* state, int reference) override {
    const StencilStateDesc& s = state->sourceState;
    // Both faces list function, pass, fail and depth-fail in that order; expected strings in tests
    // must match it.
    Note("stencil on=" + std::to_string(s.stencilEnable) + " read=" + std::to_string(s.readMask) +
         " write=" + std::to_string(s.writeMask) + " front=" + std::to_string(s.stencilFuncFront) + "," +
         std::to_string(s.stencilPassOpFront) + "," + std::to_string(s.stencilFailOpFront) + "," +
         std::to_string(s.stencilZFailOpFront) + " back=" + std::to_string(s.stencilFuncBack) + "," +
         std::to_string(s.stencilPassOpBack) + "," + std::to_string(s.stencilFailOpBack) + "," +
         std::to_string(s.stencilZFailOpBack) + " ref=" + std::to_string(reference));
    RecordingGfxDevice::SetStencilState(state, reference);
  }

  // Swapping empties the stored list, so a second call returns only the notes made since the
  // first.
  std::vector<std::string> TakeNotes() {
    std::vector<std::string> notes;
    notes.swap(m_Notes);
    return notes;
  }
  // Counts exact name matches in the calls recorded by the base class, not in the notes.
  int CountCalls(const char* name) const {
    int count = 0;
    for (const std::string& call : GetCallNames()) count += call == name;
    return count;
  }

 private:
  void Note(std::string text) { m_Notes.push_back(std::move(text)); }
  std::vector<std::string> m_Notes;
};

inline void Gles3TestDevice::SetShadersMainThread(SubProgram* const* programs, const ShaderPropertySheet& properties,
                                                  const ShaderPropertySheet* globals) {
  for (int slot = 0; slot < kShaderTypeCount; ++slot) {
    SubProgram* sub = programs[slot];
    // An empty slot leaves no note at all, so the number of program notes equals the number of
    // filled slots.
    if (sub == nullptr) continue;
    EngineString keywords;
    ShaderKeywordSetToString(sub->GetKeywords(), keywords);
    std::string names;
    // Loose values come first, then those inside constant buffers. Buffer values always get a
    // leading comma, so a program with no loose values yields, for example, "params=,_Color".
    for (const ValueParameter& p : sub->GetParameters().GetValueParams())
      names += std::string(names.empty() ? "" : ",") + FastPropertyName::GetName(p.nameID);
    for (const ConstantBufferParameters& b : sub->GetParameters().GetConstantBuffers())
      for (const ValueParameter& p : b.values) names += std::string(",") + FastPropertyName::GetName(p.nameID);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    // The values are resolved now from the sheet, the globals and the built-in values, so the note
    // keeps what was in force at this call even if the sheets change later.
    sub->GetParameters().PrepareValues(&properties, globals, values, &GetBuiltinParamValues());
    Note("program " + std::to_string(slot) + " type=" + std::to_string(sub->GetProgramType()) + " keywords=[" +
         keywords.c_str() + "] params=" + names + " values=" + Hex(values.data(), values.size()));
  }
  RecordingGfxDevice::SetShadersMainThread(programs, properties, globals);
}

// Installs the device and the test back end with the capabilities of an OpenGL ES 3 device; restores
// everything afterwards.
class Gles3Scope {
 public:
  // The capabilities are copied in the initialiser list, before the body overwrites them in place;
  // saving them any later would save the test's own values.
  explicit Gles3Scope(int renderer = 11) : device(renderer), m_SavedCaps(GetGraphicsCaps()) {
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.platformNames[0] = "gles3 ";
    caps.platformNameCount = 1;
    caps.glLevel = 2;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = true;
    caps.hasBlendFactorsColor = true;
    caps.supportsRenderTextures = true;
    caps.npotRenderTextureSupport = 2;
    m_SavedHooks = GetGfxBackEndHooks();
    // Starts from the hooks already installed and replaces just the GLSL one, so the others keep
    // working.
    GfxBackEndHooks hooks = m_SavedHooks;
    hooks.createGlslProgram = &CreateTestGlslProgram;
    SetGfxBackEndHooks(hooks);
    SetGfxDevice(&device);
  }
  ~Gles3Scope() {
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // device still exists. It becomes null, not an earlier device: a scope opened inside another
    // leaves no device installed when it ends.
    SetGfxDevice(nullptr);
    SetGfxBackEndHooks(m_SavedHooks);
    GetGraphicsCaps() = m_SavedCaps;
  }
  Gles3TestDevice device;

 private:
  GraphicsCaps m_SavedCaps;
  GfxBackEndHooks m_SavedHooks;
};

// Writes sub-program entries in the stored layout: little-endian words, strings and code padded to 4.
class SubProgramWriter {
 public:
  struct Parameter {
    std::string name;
    uint32_t index, rows, columns, isMatrix, type;
  };
  struct ConstantBuffer {
    std::string name;
    uint32_t size;
    std::vector<Parameter> parameters;
  };
  struct Resource {
    std::string name;
    uint32_t kind, index, extra;
  };
  // An entry left at its defaults encodes to 11 words, 44 bytes: five header words, then keyword
  // count, code size, extra channels, and the counts of bindings, constant buffers and resources.
  struct Entry {
    uint32_t type = 4;
    std::vector<std::string> keywords;
    std::string code;
    uint32_t extraChannels = 0;
    std::vector<std::pair<uint32_t, uint32_t>> bindings;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<Resource> resources;
  };

  // Each list is preceded by its count and nothing is checked, so a test can also encode values
  // that a reader should refuse.
  static std::vector<uint8_t> Encode(const Entry& e) {
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Pads the total size, which works because everything written earlier ended on a multiple of
    // 4. The string "abcde" takes 4 + 5 + 3 = 12 bytes.
    auto bytes = [&](const std::string& s) {
      out.insert(out.end(), s.begin(), s.end());
      while (out.size() % 4 != 0) out.push_back(0);
    };
    auto string = [&](const std::string& s) {
      word(static_cast<uint32_t>(s.size()));
      bytes(s);
    };
    word(0x0C02C8A6);
    word(e.type);
    word(0), word(0), word(0);
    word(static_cast<uint32_t>(e.keywords.size()));
    for (const std::string& k : e.keywords) string(k);
    word(static_cast<uint32_t>(e.code.size()));
    bytes(e.code);
    word(e.extraChannels);
    word(static_cast<uint32_t>(e.bindings.size()));
    // The comma operator evaluates left to right, so the source is sure to be written before the
    // target; function arguments would give no such guarantee.
    for (auto [source, target] : e.bindings) word(source), word(target);
    word(static_cast<uint32_t>(e.constantBuffers.size()));
    for (const ConstantBuffer& b : e.constantBuffers) {
      string(b.name);
      word(b.size);
      word(static_cast<uint32_t>(b.parameters.size()));
      for (const Parameter& p : b.parameters) {
        string(p.name);
        // The constant 0 fills the fifth word, which has no member in Parameter; type goes into
        // the sixth.
        word(p.index), word(p.rows), word(p.columns), word(p.isMatrix), word(0), word(p.type);
      }
    }
    word(static_cast<uint32_t>(e.resources.size()));
    for (const Resource& r : e.resources) {
      string(r.name);
      word(r.kind), word(r.index), word(r.extra);
    }
    return out;
  }
};

// A shader asset as the construction sees it.
class TestShaderHost : public Shadeform::ShaderHost {
 public:
  explicit TestShaderHost(std::vector<std::vector<uint8_t>> entries = {}) : m_Entries(std::move(entries)) {}
  const char* GetShaderName() const override { return name.c_str(); }
  int32_t GetInstanceID() const override { return 77; }
  bool IsPersistent() const override { return persistent; }
  bool GetSubProgramData(uint32_t index, const uint8_t** bytes, size_t* size) const override {
    // An index past the end returns false and leaves both outputs untouched. On success the
    // pointer refers to the host's own storage, so the host must outlive any use of the bytes.
    if (index >= m_Entries.size()) return false;
    *bytes = m_Entries[index].data();
    *size = m_Entries[index].size();
    return true;
  }
  // Requests are only counted, not carried out, so a test can check that one was made.
  void QueueForRecheck() override { ++rechecks; }
  void QueueForDefault() override { ++defaults; }

  std::string name = "Test/Shader";
  bool persistent = true;
  int rechecks = 0;
  int defaults = 0;

 private:
  std::vector<std::vector<uint8_t>> m_Entries;
};

// Parse and build for the installed device, as a shader asset does; the parse tree is deleted here.
struct Built {
  Shadeform::RuntimeShader* shader = nullptr;
  ShaderErrors errors;
  Built() = default;
  // The source gives up its pointer, so the shader is deleted once. Declaring the moves also
  // removes the implicit copies, which would delete it twice.
  Built(Built&& other) noexcept : shader(other.shader), errors(std::move(other.errors)) { other.shader = nullptr; }
  // The swap hands the old shader to the other object, whose destructor then deletes it.
  Built& operator=(Built&& other) noexcept {
    std::swap(shader, other.shader);
    std::swap(errors, other.errors);
    return *this;
  }
  ~Built() { DeleteObjectWithLabel(shader, kMemShader); }
};
// The renderer must match that of the installed device; both default to 11. A failed build returns
// a null shader with the reasons in errors, so test the pointer before using it.
inline Built Build(const std::string& text, Shadeform::ShaderHost* host, int32_t renderer = 11) {
  Built built;
  Shadeform::ParserShader* tree = nullptr;
  dynamic_array<int32_t> dependencies(kMemShader);
  built.shader =
      Shadeform::CreateRuntimeShader(text.data(), text.size(), &dependencies, false, &tree, built.errors, renderer, host);
  DeleteParserShader(tree);
  // PostLoad completes the load and needs a shader, so it is skipped after a failed build.
  if (built.shader != nullptr) built.shader->PostLoad();
  return built;
}

// One line per entry in order, such as "error text" or "warning text"; no entries give an empty
// string, so a clean build can be checked with a single comparison.
inline std::string Messages(const ShaderErrors& errors) {
  std::string all;
  for (const ShaderError& e : errors) all += std::string(e.warning ? "warning " : "error ") + e.message.c_str() + "\n";
  return all;
}

}  // namespace runtime_shader_tests
