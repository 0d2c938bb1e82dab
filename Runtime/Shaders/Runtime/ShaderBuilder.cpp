/*
 * Turns shader source text into a runtime shader by walking the parse tree from the top down:
 * shader, then subshaders, then passes, then the render state and programs of each pass.
 * CreateRuntimeShader parses and rejects bad input, and BuildRuntimeShader fills in names,
 * property defaults and subshaders before resolving the fallback and the dependencies. Failure
 * travels up as null: a refused pass is skipped, while an unresolved UsePass discards its whole
 * subshader. The dependency list, the baked flag, the error list and the host are handed down
 * through the calls. Nothing here calls PostLoad directly.
 */
#include "Runtime/Shaders/Runtime/ShaderBuilder.h"

#include <algorithm>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"
#include "Runtime/Shaders/Runtime/SubProgramData.h"

namespace Shadeform {

namespace {

// A property ID of -1 marks a literal. Otherwise the state is bound to that property and the
// parsed number is dropped in favour of 0.
StateValue FromParse(const ParserValue& value) {
  return value.propertyID == -1 ? StateValue{value.value, -1} : StateValue{0, value.propertyID};
}

void CopyTags(ShaderTagMap& to, const ParserTagMap& from) { AddParserTags(to, from); }

// The list must already be sorted, since the position comes from a binary search; an ID already
// present is left alone. With {3, 7, 9} and 5, the position is 1, the push gives {3, 7, 9, 5} and
// the rotation gives {3, 5, 7, 9}.
void InsertUniqueSorted(dynamic_array<int32_t>& list, int32_t id) {
  auto at = std::lower_bound(list.begin(), list.end(), id);
  if (at != list.end() && *at == id) return;
  // Kept as an index because push_back may reallocate and invalidate the iterator.
  const size_t position = static_cast<size_t>(at - list.begin());
  list.push_back(id);
  std::rotate(list.begin() + position, list.end() - 1, list.end());
}

// A value bound to a property never counts as constant, whatever number was parsed beside it.
bool IsConstant(const ParserValue& value, float constant) {
  return value.propertyID == -1 && value.value == constant;
}

}  // namespace

// Translates the parsed state field by field, then applies the shadow caster exception, and only
// then asks for the device states, so those are derived from the final values.
void ConvertPassState(PassState& state, const ParserState& s, dynamic_array<int32_t>& usedProperties) {
  state.raster[kRasterCull] = FromParse(s.cull);
  state.raster[kRasterDepthBias] = FromParse(s.offsetUnits);
  state.raster[kRasterSlopeDepthBias] = FromParse(s.offsetFactor);
  state.blend[kBlendSrc] = FromParse(s.srcBlend);
  state.blend[kBlendDst] = FromParse(s.dstBlend);
  state.blend[kBlendSrcAlpha] = FromParse(s.srcBlendAlpha);
  state.blend[kBlendDstAlpha] = FromParse(s.dstBlendAlpha);
  state.blend[kBlendOpColor] = FromParse(s.blendOp);
  state.blend[kBlendOpAlphaValue] = FromParse(s.blendOpAlpha);
  state.blend[kBlendColorMask] = FromParse(s.colorMask);
  state.blend[kBlendAlphaToMask] = FromParse(s.alphaToMask);
  state.depth[kDepthTest] = FromParse(s.zTest);
  state.depth[kDepthWrite] = FromParse(s.zWrite);
  state.stencilRef = FromParse(s.stencilRef);
  state.stencil[kStencilReadMask] = FromParse(s.stencilReadMask);
  state.stencil[kStencilWriteMask] = FromParse(s.stencilWriteMask);
  // Here set is the index at which a group of stencil entries starts; the four operation constants
  // are offsets within that group.
  auto setGroup = [&](int set, const ParserValue& comp, const ParserValue& pass, const ParserValue& fail,
                      const ParserValue& zfail) {
    state.stencil[set + kStencilComp] = FromParse(comp);
    state.stencil[set + kStencilPassOp] = FromParse(pass);
    state.stencil[set + kStencilFailOp] = FromParse(fail);
    state.stencil[set + kStencilZFailOp] = FromParse(zfail);
  };
  setGroup(kStencilBoth, s.stencilComp, s.stencilPass, s.stencilFail, s.stencilZFail);
  setGroup(kStencilFront, s.stencilCompFront, s.stencilPassFront, s.stencilFailFront, s.stencilZFailFront);
  setGroup(kStencilBack, s.stencilCompBack, s.stencilPassBack, s.stencilFailBack, s.stencilZFailBack);
  state.gpuProgramID = s.gpuProgramID;

  // A shadow caster's default offset of 1, 1 would push every caster away: it casts without one.
  if (IsConstant(s.offsetFactor, 1) && IsConstant(s.offsetUnits, 1) && !s.tags.empty()) {
    // Reads the parser's tags, as BuildPass copies them to the pass only after this conversion.
    // Offsets that are property-bound or differ from 1, 1 are kept even for a shadow caster.
    auto it = s.tags.find(kShaderTagLightMode);
    if (it != s.tags.end() && it->second == kShaderTagShadowCaster) {
      state.raster[kRasterDepthBias] = StateValue{0, -1};
      state.raster[kRasterSlopeDepthBias] = StateValue{0, -1};
    }
  }
  const int32_t refID = s.stencilRef.propertyID;
  // Literals and IDs from kBuiltinVectorFlag upwards are not recorded as used properties.
  if (refID != -1 && static_cast<uint32_t>(refID) < kBuiltinVectorFlag) InsertUniqueSorted(usedProperties, refID);
  // The shared context may not exist yet; the global sheet is then null.
  const ShaderPropertySheet* global = g_SharedPassContext != nullptr ? g_SharedPassContext->properties : nullptr;
  state.GetDeviceStates(0, nullptr, global);
}

Pass* BuildGrabPass(const ParserGrabPass& g) {
  Pass* pass = NewObjectWithLabel<Pass>(kMemShader, __FILE__, __LINE__, kPassGrab);
  pass->name = g.name;
  CopyTags(pass->tags, g.tags);
  // A grab pass without a texture name keeps grabTextureName at -1.
  if (!g.textureName.empty()) pass->grabTextureName = GetPropertyNameID(g.textureName.c_str());
  return pass;
}

Pass* BuildPass(const ParserPass& parsed, ShaderHost* shader) {
  const ParserState& s = parsed.state;
  // Tested before the pass is allocated, so the early null return has nothing to free.
  if (!GetGraphicsCaps().supportsDeferredShading) {
    auto it = s.tags.find(kShaderTagLightMode);
    if (it != s.tags.end() && it->second == GetShaderTagID("Deferred")) return nullptr;
  }
  Pass* pass = NewObjectWithLabel<Pass>(kMemShader, __FILE__, __LINE__, kPassNormal);
  ConvertPassState(pass->state, s, pass->usedProperties);
  CopyTags(pass->tags, s.tags);
  // Lighting without an explicit LightMode makes this a Vertex pass; a LightMode written in the
  // shader wins.
  if (s.lighting && pass->tags.find(kShaderTagLightMode) == pass->tags.end())
    pass->tags[kShaderTagLightMode] = kShaderTagVertex;
  pass->name = s.name;
  for (int slot = 0; slot < kParserProgramSlotCount; ++slot) {
    const ParserProgram* parsedProgram = parsed.programs[slot];
    if (parsedProgram == nullptr) continue;
    Program* program = CreateProgram(*parsedProgram, slot, s.gpuProgramID, &pass->usedProperties, shader);
    pass->state.SetProgram(slot, program);
    // Drops the reference held here, and only after the state has been given the program.
    ReleaseProgram(program);
  }
  // Runs once all slots are filled, so it covers the variants of every program of the pass.
  pass->state.RemoveFailedVariants();
  return pass;
}

// Returns null if any UsePass adds no pass, even when other passes were already built; the caller
// then goes on to the next alternative.
SubShader* BuildSubShader(const ParserSubShader& parsed, dynamic_array<int32_t>* dependencies, bool baked,
                          ShaderErrors& errors, ShaderHost* shader) {
  SubShader* subShader = NewObjectWithLabel<SubShader>(kMemShader, __FILE__, __LINE__);
  subShader->passes.reserve(parsed.passes.size());
  for (const ParserBasePass* base : parsed.passes) {
    switch (base->kind) {
      case kParserPassNormal:
        if (Pass* pass = BuildPass(*static_cast<const ParserPass*>(base), shader)) subShader->AddPass(pass);
        break;
      case kParserPassUse: {
        const EngineString& text = static_cast<const ParserUsePass*>(base)->passName;
        // Splits at the last slash, because shader names may contain slashes themselves:
        // "Folder/Name/PASS" gives "Folder/Name" and "PASS". A slash at index 0 would leave the
        // shader name empty, so it is refused as well.
        const size_t slash = text.view().rfind('/');
        bool added = false;
        if (slash == std::string_view::npos || slash == 0) {
          const EngineString message =
              FormatString("UsePass: unable to separate shader/passname part in '%s'", text.c_str());
          errors.AddError(message.view(), -1, false, false);
        } else {
          const EngineString shaderName(text.view().substr(0, slash));
          const EngineString passName(text.view().substr(slash + 1));
          bool found = false;
          RuntimeShader* other = FindShaderDependency(shaderName.c_str(), dependencies, baked, &found);
          if (other != nullptr && !other->subShaders.empty()) {
            // AddPassesNamed returns nothing, so the growth of passCount tells whether a pass
            // matched. Only the first subshader of the other shader is searched.
            const int32_t before = subShader->passCount;
            subShader->AddPassesNamed(other->subShaders[0]->passes, passName);
            added = subShader->passCount > before;
          }
        }
        if (!added) {
          DeleteObjectWithLabel(subShader, kMemShader);
          return nullptr;
        }
        break;
      }
      case kParserPassGrab:
        subShader->AddPass(BuildGrabPass(*static_cast<const ParserGrabPass*>(base)));
        break;
      default:
        break;
    }
  }
  CopyTags(subShader->tags, parsed.tags);
  subShader->lod = parsed.lod;
  return subShader;
}

RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, dynamic_array<int32_t>* dependencies, bool baked,
                                  ShaderErrors& errors, ShaderHost* shader) {
  // An unbaked build collects its dependencies afresh; a baked one keeps the list it was given,
  // for the lookups below.
  if (!baked && dependencies != nullptr) dependencies->clear();
  RuntimeShader* runtime = NewObjectWithLabel<RuntimeShader>(kMemShader, __FILE__, __LINE__);
  if (!parsed.fallback.empty()) {
    // A shader naming itself as fallback gets an error and keeps an empty fallbackName, but
    // building continues.
    if (parsed.fallback == parsed.name) {
      const EngineString message = FormatString("can't fallback to the same shader name '%s'", parsed.name.c_str());
      errors.AddError(message.view(), 0, true, false);
    } else {
      runtime->fallbackName = parsed.fallback;
    }
  }
  runtime->customEditor = parsed.customEditor;
  for (const ParserDependency& dependency : parsed.dependencies)
    runtime->dependencies.push_back(ShaderDependency{dependency.name, dependency.shaderName});

  ShaderPropertySheet* defaults = NewObjectWithLabel<ShaderPropertySheet>(kMemShader, __FILE__, __LINE__, kMemShader);
  for (const ParserProperty& property : parsed.properties) {
    const int32_t id = GetPropertyNameID(property.name.c_str());
    const bool gamma = (property.flags & kParserPropertyGamma) != 0;
    const float* d = property.defaultValue;
    switch (property.kind) {
      // Colors always pass true for the gamma argument, while vectors and floats follow the
      // property's own flag.
      case kParserPropertyColor: defaults->SetVector(id, Vector4f(d[0], d[1], d[2], d[3]), true); break;
      case kParserPropertyVector: defaults->SetVector(id, Vector4f(d[0], d[1], d[2], d[3]), gamma); break;
      case kParserPropertyFloat:
      case kParserPropertyRange: defaults->SetFloat(id, gamma, d[0]); break;
      case kParserPropertyTexture: {
        const TexturePropertyDefault declared{property.textureDimension, property.defaultTexture.c_str()};
        defaults->AddTextureProperty(id, &declared);
        break;
      }
      default: break;
    }
  }
  runtime->defaultProperties = defaults;

  for (const ParserSubShader* subShader : parsed.subShaders)
    if (SubShader* built = BuildSubShader(*subShader, dependencies, baked, errors, shader))
      runtime->subShaders.push_back(built);
  // Must follow the loop above: the fallback's subshaders are appended, so the shader's own
  // alternatives keep their precedence. The result may still have no subshaders, which
  // CreateRuntimeShader checks.
  runtime->ResolveFallback(&parsed, dependencies, baked);
  runtime->ResolveDependencies(dependencies, baked);
  return runtime;
}

RuntimeShader* CreateRuntimeShader(const char* text, size_t length, dynamic_array<int32_t>* dependencies, bool baked,
                                   ParserShader** parseTree, ShaderErrors& errors, int32_t renderer,
                                   ShaderHost* shader) {
  errors.ClearNonProgramErrors();
  // The tree is handed out before any return below, so the caller has to delete it even when the
  // result is null.
  ParserShader* parsed = ParseShaderSource(text, length, renderer, errors);
  *parseTree = parsed;
  if (parsed == nullptr || errors.HasErrors()) return nullptr;
  RuntimeShader* runtime = BuildRuntimeShader(*parsed, dependencies, baked, errors, shader);
  // One remaining subshader is enough: errors added during the build are reported but do not void
  // the result.
  if (!runtime->subShaders.empty()) return runtime;
  // With "Fallback Off" an empty result is accepted silently. The Material(string) wording needs a
  // host that is not persistent; a null host gets the GPU message.
  if (!parsed->fallbackOff) {
    const char* message = shader != nullptr && !shader->IsPersistent()
                              ? "Shader is not supported. Are you creating a fixed function shader using "
                                "Material(string) constructor?"
                              : "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)";
    errors.AddError(message, -1, true, false);
  }
  DeleteObjectWithLabel(runtime, kMemShader);
  return nullptr;
}

}  // namespace Shadeform
