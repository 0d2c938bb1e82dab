#pragma once
// GLSL programs of the OpenGL ES back end. One program text carries every stage: it is split into its
// stages, each stage is patched for the running GL (precision statement, vendor define, a driver
// workaround), compiled and linked with fixed attribute locations, and the linked program's uniforms,
// blocks and samplers become its parameter set. Uniform values go through a per-location cache, so a
// value that did not change costs no GL call.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"

// The stage texts of one program text: the common text (outside the stage blocks) then the block;
// geometry, hull and domain stay empty unless their block is longer than 2 characters.
struct GlslStageTextsGLES {
  EngineString vertex, fragment, geometry, hull, domain;
};
GlslStageTextsGLES SplitGlslStages(const char* source, size_t length);

// Length of the leading "#" lines (with the white space around them): what a definition or precision
// statement must follow.
size_t GlslHeaderLength(std::string_view text);

struct GlslPrepareOptionsGLES {
  int level = 2;                    // the GL level: 1 to 4 are ES
  bool highPrecisionFragment = true;
  bool adreno = false;
  bool fixTextureCubeLodEXT = false;  // the driver's cube-LOD extension functions are broken
};
// The vertex text as compiled: the Adreno definition on an ES 3.0 Adreno.
EngineString PrepareGlslVertexSource(std::string_view text, const GlslPrepareOptionsGLES& options);
// The fragment text as compiled. With rewrite on (and the workaround asked for), textureCubeLodEXT and
// textureCubeGradEXT are renamed in place; *rewrote (when given) says whether that happened.
EngineString PrepareGlslFragmentSource(std::string_view text, const GlslPrepareOptionsGLES& options, bool rewrite,
                                       bool* rewrote = nullptr);

// The last value sent to each uniform location, 16 bytes a location. Starts as 0xFF bytes, so that the
// first value sent anywhere differs.
class UniformCacheGLES {
 public:
  UniformCacheGLES() = default;
  ~UniformCacheGLES();
  UniformCacheGLES(const UniformCacheGLES&) = delete;
  UniformCacheGLES& operator=(const UniformCacheGLES&) = delete;

  // Covers every location a vector parameter of the set is sent to (array elements included).
  void Build(const GpuProgramParameters& parameters);
  // True when the first count words at the location differ from the cache (which then holds them);
  // locations the cache does not cover always differ.
  bool Update(int location, const void* values, int count);
  uint32_t Count() const { return m_Count; }

 private:
  uint8_t* m_Entries = nullptr;
  uint32_t m_Count = 0;
};

class GlslGpuProgramGLES : public GpuProgram {
 public:
  GlslGpuProgramGLES(const EngineString& source, GpuProgramParameters& parameters, const char* shaderName = nullptr);
  ~GlslGpuProgramGLES() override;

  // The device sends values with ApplyParameters; this entry of the program interface does nothing.
  void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
  // Sends a packed parameter buffer (see GpuProgram.h) of size bytes: the global values through the
  // cache, then binds the texture section on the real device.
  void ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* buffer, size_t size);

  static void FillParameters(uint32_t program, GpuProgramParameters& parameters, dynamic_array<int32_t>* usedNames);
  // Binds the fixed attribute locations of the names the vertex text uses; false when the platform has
  // too few attributes (the bindings made so far stay).
  static bool BindAttributeLocations(std::string_view vertexText, ChannelAssigns& channels, uint32_t program);

  uint32_t GetGLProgram() const { return m_Program; }
  const bool* GetStagePresent() const { return m_StagePresent; }
  int GetPatchVertexCount() const { return m_PatchVertices; }
  int GetGeometryInputTopology() const { return m_GeometryInputTopology; }
  const ChannelAssigns& GetChannels() const { return m_Channels; }
  const UniformCacheGLES& GetUniformCache() const { return m_Cache; }
  bool HasTessellation() const { return m_StagePresent[4] || m_StagePresent[5]; }

 private:
  bool CompileAndLink(const GlslStageTextsGLES& texts, const char* shaderName);
  void MakeCurrent() const;

  UniformCacheGLES m_Cache;
  uint32_t m_Shaders[6] = {};
  bool m_StagePresent[6] = {};
  uint32_t m_Program = 0;
  int32_t m_GeometryInputTopology = 0;
  int32_t m_PatchVertices = 0;
  ChannelAssigns m_Channels;
};

// The program factory's OpenGL ES entry (GLSL program types 2 to 8).
GpuProgram* CreateGlslGpuProgramGLES(int programType, const EngineString& source, GpuProgramParameters& parameters);
