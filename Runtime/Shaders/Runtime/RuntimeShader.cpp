/*
 * Prepares a built shader for drawing: it adds the fallback's sub-shaders, drops what the hardware
 * cannot run, and picks the sub-shader for each rendering path. ResolveFallback has to come before
 * ResolveDependencies, which prunes sub-shaders and collects their state properties, and PostLoad
 * comes last because it reads the light modes resolved during pruning. SetMaximumLOD repeats
 * PostLoad, so the choice can change later. Sub-shaders belong to one shader, while passes are
 * reference counted and can be shared between a shader and its fallback. At draw time
 * Pass::ApplyPass hands normal passes to their PassState.
 */
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/MurmurHash.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Runtime/ShaderGlobals.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"

namespace Shadeform {

namespace {

// The index is the light mode stored in the pass state, so this table and the group table below
// must keep the same order.
constexpr const char* kLightModeNames[kPassLightModeCount] = {
    "ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM",    "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",    "META"};
constexpr PassGroup kLightModeGroups[kPassLightModeCount] = {
    kPassGroupOther,         kPassGroupVertexLit,   kPassGroupVertexLitLightmapped, kPassGroupVertexLitLightmapped,
    kPassGroupForward,       kPassGroupForward,     kPassGroupLegacyPrepass,        kPassGroupLegacyPrepass,
    kPassGroupOther,         kPassGroupOther,       kPassGroupDeferred,             kPassGroupOther};
// VERTEX to PREPASSFINAL and DEFERRED: the light modes that serve a rendering path.
constexpr uint32_t kPathLightModes = 0x4FE;

ShaderLookupServices gLookupServices;

// Points into the global name string, so it is for immediate use only.
const char* CurrentShaderName() { return GetCurrentShaderName().c_str(); }

int32_t FindTag(const ShaderTagMap& tags, int32_t tag) {
  auto it = tags.find(tag);
  return it == tags.end() ? -1 : it->second;
}

// A missing tag never matches. The comparison ignores case, so "True" equals "true".
bool TagValueEquals(const ShaderTagMap& tags, int32_t tag, const char* text) {
  const int32_t value = FindTag(tags, tag);
  return value != -1 && CompareCaseInsensitive(GetShaderTagName(value).view(), text) == 0;
}

void ReportUndefinedQueue(int32_t valueID) {
  EngineString message("Undefined Queue: '");
  message.append(GetShaderTagName(valueID).view());
  message.append("'");
  ORVEX_LOG_ERROR(message.c_str());
}

}  // namespace

void SetShaderLookupServices(const ShaderLookupServices& services) { gLookupServices = services; }
const ShaderLookupServices& GetShaderLookupServices() { return gLookupServices; }

// The pointer and the found flag are separate answers: a shader can be found and still give null,
// which ResolveFallback reports differently from a missing one.
RuntimeShader* FindShaderDependency(const char* name, dynamic_array<int32_t>* dependencies, bool onlyDependencies,
                                    bool* found) {
  *found = false;
  if (gLookupServices.findShaderDependency == nullptr) return nullptr;
  return gLookupServices.findShaderDependency(name, dependencies, onlyDependencies, found);
}

// Modes outside the table, negative ones included, fall into the group for everything else.
PassGroup GetPassGroup(int32_t lightMode) {
  return lightMode >= 0 && lightMode < kPassLightModeCount ? kLightModeGroups[lightMode] : kPassGroupOther;
}

// Accepts a queue name, in any case, with an optional signed offset: "Transparent+100" gives 3100
// and "geometry-10" gives 1990. Text after the number is ignored. On failure the result is false
// and queue is not written.
bool ParseRenderQueue(const char* text, int32_t* queue) {
  struct Name {
    const char* name;
    int32_t value;
  };
  static constexpr Name kNames[] = {
      {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
  EngineString upper(text != nullptr ? text : "");
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Name& name : kNames) {
    const size_t length = std::strlen(name.name);
    if (upper.size() < length || std::memcmp(upper.c_str(), name.name, length) != 0) continue;
    if (upper.size() == length) {
      *queue = name.value;
      return true;
    }
    const char* rest = upper.c_str() + length;
    char* end = nullptr;
    long long offset = std::strtoll(rest, &end, 10);
    // Something follows the name but is not a number, as in "Geometry+ 1"; no other name matches,
    // so the parse fails.
    if (end == rest) continue;
    // An offset past the 32-bit range saturates rather than wrapping.
    constexpr long long kLimit = 1ll << 33;
    // strtoll itself saturates at the 64-bit limits, where adding the base value would overflow.
    // Cutting the offset to 2^33 first keeps the sum in range while it still lies beyond 32 bits.
    offset = offset > kLimit ? kLimit : offset < -kLimit ? -kLimit : offset;
    const long long sum = name.value + offset;
    *queue = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
    return true;
  }
  return false;
}

// Pass.

Pass::Pass(int32_t passKind) : kind(passKind) {}
Pass::~Pass() = default;

void Pass::Release() {
  // The pass may be gone after this call, so the caller must drop its pointer.
  if (--refCount == 0) DeleteObjectWithLabel(this, kMemShader);
}

// Must run before anything reads state.lightMode or groups the pass. Both a missing and an unknown
// LightMode tag end as ALWAYS; the unknown one is also logged.
void Pass::ResolveLightMode() {
  state.lightMode = kPassLightModeAlways;
  const int32_t value = FindTag(tags, kShaderTagLightMode);
  if (value != -1) {
    const EngineString text = GetShaderTagName(value);
    int32_t mode = -1;
    for (int32_t i = 0; i < kPassLightModeCount && mode == -1; ++i)
      if (CompareCaseInsensitive(text.view(), kLightModeNames[i]) == 0) mode = i;
    if (mode == -1) {
      EngineString message("Invalid lightMode: ");
      message.append(text.view());
      ORVEX_LOG_ERROR(message.c_str());
    } else {
      state.lightMode = mode;
    }
  }
  softVegetation = false;
  const int32_t options = FindTag(tags, kShaderTagRequireOptions);
  if (options != -1) {
    EngineString upper = GetShaderTagName(options);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A substring test, so the option is found anywhere in a longer list of options.
    softVegetation = std::strstr(upper.c_str(), "SOFTVEGETATION") != nullptr;
  }
}

// A grab pass depends on texture capabilities alone. A normal pass needs a vertex and a fragment
// program and a blend state the hardware supports; other kinds are refused.
bool Pass::IsSupported() const {
  if (kind == kPassGrab) {
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.supportsRenderTextures && caps.npotRenderTextureSupport > 0;
  }
  if (kind != kPassNormal) return false;
  if (state.GetProgram(kShaderVertex) == nullptr) {
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - Pass '%s' has no vertex shader\n", CurrentShaderName(), name.c_str());
    return false;
  }
  if (state.GetProgram(kShaderFragment) == nullptr) {
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - Pass '%s' has no fragment shader\n", CurrentShaderName(), name.c_str());
    return false;
  }
  // Also false when a program of the pass is broken. The blend test reads the first device state
  // entry, so PrepareStates has to come earlier for it to have an effect.
  return state.IsBlendSupported();
}

const ChannelAssigns* Pass::ApplyPass(int32_t key, const ShaderPropertySheet* material, ShaderPassContext& context,
                                      ShaderHost* shader, int32_t) {
  // A normal pass counts its set-up in ApplyState, which has the device at hand.
  if (kind == kPassNormal) return state.ApplyState(key, material, context, shader, this);
  // Passes that are not normal have no vertex variant, so null is returned for the channels. A
  // grab pass without a handler only counts the call.
  GetGfxDevice().AddSetPassCallStats();
  if (kind == kPassGrab && GetGrabPassHandler() != nullptr) GetGrabPassHandler()(grabTextureName, context);
  return nullptr;
}

// Hashes the pass address, the keyword words and the parameter values of each slot's variant.
// Variants come straight from FindSubProgram, without the retries and error programs of
// SelectPrograms.
uint32_t Pass::ComputeProgramValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                        const ShaderPropertySheet* global, ShaderHost* shader) {
  dynamic_array<uint8_t> bytes(kMemTempAlloc);
  // The address itself is hashed, so two passes with equal values differ, and the result is
  // meaningful only within one run of the program.
  const Pass* identity = this;
  bytes.resize_uninitialized(sizeof(identity) + sizeof(keywords.words));
  std::memcpy(bytes.data(), &identity, sizeof(identity));
  std::memcpy(bytes.data() + sizeof(identity), keywords.words, sizeof(keywords.words));
  dynamic_array<uint8_t> values(kMemTempAlloc);
  const BuiltinShaderParamValues* builtins = HasGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
  for (int slot = 0; slot < kShaderTypeCount; ++slot) {
    Program* program = state.GetProgram(slot);
    if (program == nullptr) continue;
    ShaderKeywordSet actual;
    int32_t status = 0;
    SubProgram* sub = program->FindSubProgram(shader, this, keywords, &actual, &status);
    // A slot without a variant adds no bytes to the hash.
    if (sub == nullptr) continue;
    sub->GetParameters().PrepareValues(material, global, values, builtins);
    const size_t at = bytes.size();
    bytes.resize_uninitialized(at + values.size());
    if (!values.empty()) std::memcpy(bytes.data() + at, values.data(), values.size());
  }
  return MurmurHash2A(bytes.data(), bytes.size(), 0x9747b28c);
}

// SubShader.

SubShader::SubShader() = default;

// Shares the pass objects with the source by taking a reference to each. The lists are separate,
// so removing a pass here leaves the source's list intact, but a change to a pass is seen through
// both. Group mask, queue and similar results are not copied; PostLoad computes them.
SubShader::SubShader(const SubShader& other)
    : tags(other.tags), lod(other.lod), castsShadows(other.castsShadows), shadowCasterPass(other.shadowCasterPass) {
  passes.reserve(other.passes.size());
  for (Pass* pass : other.passes) {
    pass->AddRef();
    passes.push_back(pass);
  }
  passCount = static_cast<int32_t>(passes.size());
}

SubShader::~SubShader() {
  for (Pass* pass : passes) pass->Release();
}

// Takes over the caller's reference without adding one; the destructor gives it back.
void SubShader::AddPass(Pass* pass) {
  passes.push_back(pass);
  passCount = static_cast<int32_t>(passes.size());
}

int32_t SubShader::GetTag(int32_t tag) const { return FindTag(tags, tag); }

// Adds every pass with the name, not just the first. The source must not be this sub-shader's own
// list, which AddPass would grow during the loop.
void SubShader::AddPassesNamed(const dynamic_array<Pass*>& source, const EngineString& passName) {
  for (Pass* pass : source) {
    if (pass->name != passName) continue;
    pass->AddRef();
    AddPass(pass);
  }
}

// Reads the tag directly, not the resolved light mode, and needs passCount to match the list.
int32_t SubShader::FindShadowCasterPass() const {
  for (int32_t i = 0; i < passCount; ++i)
    if (TagValueEquals(passes[static_cast<size_t>(i)]->tags, kShaderTagLightMode, "SHADOWCASTER")) return i;
  return -1;
}

// False means the whole sub-shader is unusable and the caller has to delete it. On true, the light
// modes are resolved and passCount is up to date.
bool SubShader::RemoveUnsupportedPasses() {
  uint32_t removedGroups = 0;
  bool removed = false;
  for (size_t i = 0; i < passes.size();) {
    Pass* pass = passes[i];
    pass->ResolveLightMode();
    if (pass->IsSupported()) {
      ++i;
      continue;
    }
    const int32_t lightMode = FindTag(pass->tags, kShaderTagLightMode);
    // A pass without a LightMode tag, or one of the vertex-lit kinds, cannot be dropped alone, so
    // the sub-shader is given up. passCount is left unadjusted here because the caller deletes the
    // object.
    if (lightMode == -1 || lightMode == kShaderTagVertex || lightMode == kShaderTagVertexLM ||
        lightMode == kShaderTagVertexLMRGBM)
      return false;
    // A rendering path needs its passes together: if FORWARDBASE cannot run, FORWARDADD must go
    // too.
    removedGroups |= 1u << GetPassGroup(pass->state.lightMode);
    pass->Release();
    passes.erase(passes.begin() + i);
    removed = true;
  }
  if (removed) {
    // A second walk is needed because supported passes of a removed group may stand before the one
    // that failed.
    for (size_t i = 0; i < passes.size();) {
      if ((removedGroups >> GetPassGroup(passes[i]->state.lightMode) & 1) == 0) {
        ++i;
        continue;
      }
      passes[i]->Release();
      passes.erase(passes.begin() + i);
    }
    // Updated before the search below, which uses passCount as its limit; the erased entries have
    // shifted the old shadow caster index.
    passCount = static_cast<int32_t>(passes.size());
    if (shadowCasterPass >= 0) shadowCasterPass = FindShadowCasterPass();
  }
  passCount = static_cast<int32_t>(passes.size());
  if (!passes.empty()) return true;
  ConsolePrintf("WARNING: Shader ");
  ConsolePrintf("Unsupported: '%s' - All passes removed\n", CurrentShaderName());
  return false;
}

void SubShader::PostLoad() {
  groupMask = 0;
  forwardAddShadows = false;
  hasLitPaths = false;
  bool hasAlways = false;
  for (Pass* pass : passes) {
    const int32_t mode = pass->state.lightMode;
    // Only light modes that serve a rendering path set a group bit, so shadow caster or META
    // passes do not make a sub-shader a candidate for one.
    if (mode >= 0 && mode < kPassLightModeCount && (kPathLightModes >> mode & 1)) groupMask |= 1u << GetPassGroup(mode);
    // 0xD is binary 1101, so groups 0, 2 and 3 count as lit and group 1 does not.
    hasLitPaths = hasLitPaths || (groupMask & 0xD) != 0;
    if (mode == kPassLightModeAlways) hasAlways = true;
    if (mode == kPassLightModeForwardAdd) {
      hasForwardAdd = true;
      // The tag counts by its presence, whatever its value. Without it, one program with shadow
      // variants is enough.
      bool shadows = FindTag(pass->tags, kShaderTagShadowSupport) != -1;
      for (int slot = 0; slot < kShaderTypeCount && !shadows; ++slot) {
        const Program* program = pass->state.GetProgram(slot);
        shadows = program != nullptr && program->HasShadowVariants();
      }
      if (shadows) forwardAddShadows = true;
    }
  }
  // With no path-specific pass but an ALWAYS pass, the sub-shader is offered to groups 0 and 2 (5
  // is binary 101). hasLitPaths was settled in the loop and is not affected.
  if (groupMask == 0 && hasAlways) groupMask = 5;
  shadowCasterPass = FindShadowCasterPass();
  if (TagValueEquals(tags, kShaderTagForceNoShadowCasting, "true")) castsShadows = false;
  // -1 means no queue of its own, and GetRenderQueue then uses the shader's.
  queue = -1;
  const int32_t queueTag = FindTag(tags, kShaderTagQueue);
  if (queueTag != -1) {
    int32_t value = 0;
    if (ParseRenderQueue(GetShaderTagName(queueTag).c_str(), &value))
      queue = value;
    else
      ReportUndefinedQueue(queueTag);
  }
}

// RuntimeShader.

RuntimeShader::RuntimeShader() = default;

// The default sheet is shared, so only this shader's reference is dropped. Deleting the
// sub-shaders releases their passes, which live on while another shader holds them.
RuntimeShader::~RuntimeShader() {
  if (defaultProperties != nullptr) ThreadSharedObject::Release(defaultProperties, kMemShader);
  for (SubShader* subShader : subShaders) DeleteObjectWithLabel(subShader, kMemShader);
}

void RuntimeShader::ResolveFallback(const ParserShader*, dynamic_array<int32_t>* dependencies, bool onlyDependencies) {
  if (fallbackName.empty()) return;
  bool found = false;
  RuntimeShader* fallback = FindShaderDependency(fallbackName.c_str(), dependencies, onlyDependencies, &found);
  if (found && fallback != nullptr) {
    // Appended behind the shader's own sub-shaders, so PostLoad, which takes the first match,
    // prefers the shader's own. The copies let this shader prune without touching the fallback's
    // lists.
    for (SubShader* subShader : fallback->subShaders)
      subShaders.push_back(NewObjectWithLabel<SubShader>(kMemShader, __FILE__, __LINE__, *subShader));
  } else if (found) {
    ConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", CurrentShaderName(), fallbackName.c_str());
  } else {
    ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", CurrentShaderName(), fallbackName.c_str());
  }
}

void RuntimeShader::ResolveDependencies(dynamic_array<int32_t>* dependencyIDs, bool onlyDependencies) {
  for (const ShaderDependency& dependency : dependencies) {
    bool found = false;
    // Only whether the dependency was found matters here; the shader returned is not kept.
    FindShaderDependency(dependency.shaderName.c_str(), dependencyIDs, onlyDependencies, &found);
    if (!found)
      ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", CurrentShaderName(),
                    dependency.name.c_str(), dependency.shaderName.c_str());
  }
  // Pruning comes first so that removed passes add nothing to stateProperties.
  RemoveUnsupportedSubShaders();
  for (SubShader* subShader : subShaders)
    for (Pass* pass : subShader->passes) pass->state.CollectStateProperties(defaultProperties, stateProperties);
}

// Walks backwards, so erasing an entry does not shift the ones still to be visited.
void RuntimeShader::RemoveUnsupportedSubShaders() {
  for (size_t i = subShaders.size(); i-- > 0;) {
    if (subShaders[i]->RemoveUnsupportedPasses()) continue;
    DeleteObjectWithLabel(subShaders[i], kMemShader);
    subShaders.erase(subShaders.begin() + i);
  }
}

void RuntimeShader::PostLoad() {
  hasLitPaths = false;
  for (SubShader* subShader : subShaders) {
    subShader->PostLoad();
    hasLitPaths = hasLitPaths || subShader->hasLitPaths;
  }
  // A maximumLOD of -1 defers to the global limit, which is read each time PostLoad runs.
  const int32_t lodLimit = maximumLOD == -1 ? GetGlobalMaximumLOD() : maximumLOD;
  activeSubShader = -1;
  // For each path group, takes the first sub-shader in order that has passes, lies within the LOD
  // limit and serves the group; -1 if none does. The active one is the first that meets the first
  // two conditions, whatever its groups.
  for (int g = 0; g < kPassGroupPathCount; ++g) {
    groupSubShader[g] = -1;
    for (size_t i = 0; i < subShaders.size(); ++i) {
      const SubShader& subShader = *subShaders[i];
      if (subShader.passCount < 1 || subShader.lod > lodLimit) continue;
      if (activeSubShader == -1) activeSubShader = static_cast<int32_t>(i);
      if (subShader.groupMask >> g & 1) {
        groupSubShader[g] = static_cast<int32_t>(i);
        break;
      }
    }
  }
  // A group loses its sub-shader when a lower group found an earlier one: with group 0 at index 0
  // and group 2 at index 1, group 2 becomes -1. Equal indices are kept, and groups 0 and 1 are not
  // checked.
  for (int g = 2; g < kPassGroupPathCount; ++g) {
    if (groupSubShader[g] == -1) continue;
    for (int m = 0; m < g; ++m)
      if (groupSubShader[m] != -1 && groupSubShader[m] < groupSubShader[g]) {
        groupSubShader[g] = -1;
        break;
      }
  }
  // Nothing fits the limit, so the first sub-shader is used regardless. With an empty list the
  // index still reads 0, and users must check it against the size.
  if (activeSubShader == -1) activeSubShader = 0;
  renderQueue = 2000;
  ignoreProjector = false;
  disableBatching = 0;
  if (subShaders.empty()) return;
  const SubShader& active = *subShaders[static_cast<size_t>(activeSubShader)];
  const int32_t queueTag = active.GetTag(kShaderTagQueue);
  if (queueTag != -1) {
    int32_t value = 0;
    if (ParseRenderQueue(GetShaderTagName(queueTag).c_str(), &value))
      renderQueue = value;
    else
      ReportUndefinedQueue(queueTag);
  }
  ignoreProjector = TagValueEquals(active.tags, kShaderTagIgnoreProjector, "true");
  // Looked up per call: the tag table is rebuilt when the shader system restarts.
  const int32_t batching = active.GetTag(GetShaderTagID("DisableBatching"));
  if (batching == kShaderTagTrue)
    disableBatching = 1;
  else if (batching != -1 && batching == GetShaderTagID("LodFading"))
    disableBatching = 2;
}

// The LOD limit decides which sub-shaders are eligible, so the choices are made again. Setting the
// same value returns early and does not pick up a changed global limit.
void RuntimeShader::SetMaximumLOD(int32_t lod) {
  if (lod == maximumLOD) return;
  maximumLOD = lod;
  PostLoad();
}

int32_t RuntimeShader::GetTag(int32_t tag, bool activeOnly) const {
  if (activeOnly) {
    if (activeSubShader < 0 || static_cast<size_t>(activeSubShader) >= subShaders.size()) return -1;
    return subShaders[static_cast<size_t>(activeSubShader)]->GetTag(tag);
  }
  // The first sub-shader in order that has the tag wins, even if it is not the active one.
  for (const SubShader* subShader : subShaders) {
    const int32_t value = subShader->GetTag(tag);
    if (value != -1) return value;
  }
  return -1;
}

// An index out of range, or a sub-shader without a queue of its own, gives the queue of the active
// sub-shader found in PostLoad.
int32_t RuntimeShader::GetRenderQueue(int32_t subShaderIndex) const {
  if (subShaderIndex >= 0 && static_cast<size_t>(subShaderIndex) < subShaders.size()) {
    const int32_t queue = subShaders[static_cast<size_t>(subShaderIndex)]->queue;
    if (queue != -1) return queue;
  }
  return renderQueue;
}

ShaderPropertySheet* RuntimeShader::CreatePropertySheet() const {
  if (defaultProperties == nullptr) return NewObjectWithLabel<ShaderPropertySheet>(kMemMaterial, __FILE__, __LINE__, kMemMaterial);
  return NewObjectWithLabel<ShaderPropertySheet>(kMemMaterial, __FILE__, __LINE__, kMemMaterial, *defaultProperties);
}

// Covers every sub-shader, not just the active one, because a later LOD change can activate
// another. An existing key is not evaluated again, so the key must identify the values in the
// sheets.
void RuntimeShader::PrepareStates(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global) {
  for (SubShader* subShader : subShaders)
    for (Pass* pass : subShader->passes)
      if (pass->kind == kPassNormal) pass->state.GetDeviceStates(key, material, global);
}

}  // namespace Shadeform
