#pragma once
// A loaded shader at run time: an ordered list of subshader alternatives, each an ordered list of
// passes. After construction (ShaderBuilder.h) the fallback's subshaders are appended, what the device
// cannot run is removed, and the post-load step chooses the subshader of each rendering path and reads
// the queue and flag tags. Passes are reference counted: UsePass and fallback copies share them, so a
// pass may outlive the shader that made it. Main thread only; pass counts are plain integers.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Shaders/Language/ShaderParserTree.h"
#include "Runtime/Shaders/Runtime/PassState.h"

class ShaderPropertySheet;

namespace Shadeform {

using ShaderTagMap = ParserTagMap;

enum PassLightMode : int32_t {
  kPassLightModeAlways = 0,
  kPassLightModeVertex,
  kPassLightModeVertexLM,
  kPassLightModeVertexLMRGBM,
  kPassLightModeForwardBase,
  kPassLightModeForwardAdd,
  kPassLightModePrepassBase,
  kPassLightModePrepassFinal,
  kPassLightModeShadowCaster,
  kPassLightModeShadowCollector,
  kPassLightModeDeferred,
  kPassLightModeMeta,
  kPassLightModeCount
};

// Groups 0-4 are the rendering paths a subshader can serve; 5 is none.
enum PassGroup : int32_t {
  kPassGroupVertexLit = 0,
  kPassGroupVertexLitLightmapped,
  kPassGroupForward,
  kPassGroupLegacyPrepass,
  kPassGroupDeferred,
  kPassGroupOther,
  kPassGroupPathCount = 5
};
PassGroup GetPassGroup(int32_t lightMode);

enum PassKind : int32_t { kPassNormal = 0, kPassGrab = 2 };

class Pass {
 public:
  explicit Pass(int32_t kind);
  ~Pass();
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  void AddRef() { ++refCount; }
  // Destroys the pass at zero.
  void Release();

  void ResolveLightMode();
  bool IsSupported() const;

  // The channel bindings of the vertex variant for a normal pass; null for a grab pass (which grabs
  // through the installed handler), any other kind, or no vertex program.
  const ChannelAssigns* ApplyPass(int32_t key, const ShaderPropertySheet* material, ShaderPassContext& context,
                                  ShaderHost* shader, int32_t passIndex);
  uint32_t ComputeProgramValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                    const ShaderPropertySheet* global, ShaderHost* shader);

  PassState state;
  EngineString name;
  int32_t kind;
  int32_t refCount = 1;
  bool softVegetation = false;
  ShaderTagMap tags;
  int32_t grabTextureName = -1;
  dynamic_array<int32_t> usedProperties{kMemShader};
};

class SubShader {
 public:
  SubShader();
  // The same passes (one more reference each), tags, LOD, shadow flags; the derived fields wait for
  // PostLoad.
  SubShader(const SubShader& other);
  ~SubShader();
  SubShader& operator=(const SubShader&) = delete;

  void PostLoad();
  bool RemoveUnsupportedPasses();
  int32_t FindShadowCasterPass() const;
  void AddPassesNamed(const dynamic_array<Pass*>& source, const EngineString& passName);
  void AddPass(Pass* pass);  // takes the caller's reference
  int32_t GetTag(int32_t tag) const;

  dynamic_array<Pass*> passes{kMemShader};
  int32_t passCount = 0;
  ShaderTagMap tags;
  int32_t lod = 0;
  uint32_t groupMask = 0;
  bool hasForwardAdd = false;
  bool forwardAddShadows = false;
  bool hasLitPaths = false;
  bool castsShadows = true;
  int32_t shadowCasterPass = -1;
  int32_t queue = -1;
};

struct ShaderDependency {
  EngineString name;
  EngineString shaderName;
};

class RuntimeShader {
 public:
  RuntimeShader();
  ~RuntimeShader();
  RuntimeShader(const RuntimeShader&) = delete;
  RuntimeShader& operator=(const RuntimeShader&) = delete;

  void ResolveFallback(const ParserShader* parsed, dynamic_array<int32_t>* dependencies, bool onlyDependencies);
  void ResolveDependencies(dynamic_array<int32_t>* dependencies, bool onlyDependencies);
  void RemoveUnsupportedSubShaders();
  void PostLoad();
  void SetMaximumLOD(int32_t lod);
  int32_t GetTag(int32_t tag, bool activeOnly) const;
  int32_t GetRenderQueue(int32_t subShaderIndex) const;
  // A new sheet (one reference, label Material) holding the declared defaults.
  ShaderPropertySheet* CreatePropertySheet() const;
  void PrepareStates(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

  dynamic_array<SubShader*> subShaders{kMemShader};
  int32_t groupSubShader[kPassGroupPathCount] = {-1, -1, -1, -1, -1};
  int32_t activeSubShader = 0;
  int32_t renderQueue = 2000;
  int32_t maximumLOD = -1;
  bool ignoreProjector = false;
  int32_t disableBatching = 0;
  bool hasLitPaths = false;
  dynamic_array<int32_t> stateProperties{kMemShader};
  ShaderPropertySheet* defaultProperties = nullptr;
  EngineString customEditor;
  EngineString fallbackName;
  dynamic_array<ShaderDependency> dependencies{kMemShader};
};

// The queue of a "Queue" tag text ("Geometry", "Transparent-100"): true with the value; the offset
// after a name saturates at the 32-bit range.
bool ParseRenderQueue(const char* text, int32_t* queue);

}  // namespace Shadeform
