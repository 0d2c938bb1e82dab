/*
 * Draws with a pass go through ApplyState, which picks a program variant per slot, binds the
 * variants with their parameter values and then sets the device's blend, depth, raster and stencil
 * states. Variants come from the remembered last selection or from SelectPrograms, which asks the
 * programs, retries after a failure and falls back to the error shader. Device states are looked
 * up by key in m_DeviceStates, whose first entry also serves as the fallback for unknown keys and
 * as the sample for IsBlendSupported. CollectStateProperties has to run before the first draw if
 * the state values name properties, because it decides whether ApplyState must compute the key
 * itself.
 */
#include "Runtime/Shaders/Runtime/PassState.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Base/MurmurHash.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"

namespace Shadeform {

namespace {

constexpr uint32_t kStateHashSeed = 0x9747b28c;
// Bounds the restarts in SelectPrograms: failures one to nine start over from slot 0, the tenth
// does not and leads to the error programs.
constexpr int kMaxProgramRetries = 10;
GrabPassHandler gGrabPassHandler = nullptr;

// Constants (-1) and built-in ids, which carry flag bits, are rejected, so only values that live
// in a property sheet pass.
bool IsPlainPropertyID(int32_t id) { return id != -1 && (static_cast<uint32_t>(id) & kBuiltinFlagMask) == 0; }

// Sets found but never clears it, so the caller must start it at false; this is how a stored 0 is
// told from a missing property.
float SheetFloat(const ShaderPropertySheet* sheet, int32_t id, bool* found) {
  if (sheet == nullptr) return 0;
  const int32_t offset = sheet->FindFloat(id);
  if (offset < 0) return 0;
  *found = true;
  return sheet->ValueAt<float>(offset);
}

// NaN compares unequal to 0, so it needs its own test to count as false.
bool IsTrue(float value) { return value != 0 && !std::isnan(value); }

}  // namespace

float ShaderPropertyLookup::GetFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                                     int32_t id) {
  if (id == -1) return 0;
  // A built-in vector id is answered from the device before either sheet is asked, so a material
  // cannot override it. The x component is the value; without a device, or with a slot out of
  // range, the result is 0.
  if ((static_cast<uint32_t>(id) & kBuiltinFlagMask) == kBuiltinVectorFlag) {
    const uint32_t slot = static_cast<uint32_t>(id) & kBuiltinIndexMask;
    if (!HasGfxDevice() || slot >= static_cast<uint32_t>(kBuiltinVectorParamCount)) return 0;
    return GetGfxDevice().GetBuiltinParamValues().vectors[slot].x;
  }
  bool found = false;
  const float value = SheetFloat(material, id, &found);
  if (found) return value;
  return SheetFloat(global, id, &found);
}

float ShaderPropertyLookup::Evaluate(const StateValue& value, const ShaderPropertySheet* material,
                                     const ShaderPropertySheet* global) {
  return value.propertyID == -1 ? value.value : GetFloat(material, global, value.propertyID);
}

// Fractions are cut towards zero and limits win over them: within [0, 8], 2.9 gives 2, -3 gives 0
// and 1e10 gives 8. NaN gives 0 only if the range contains 0, else low.
int32_t StateValueToInt(float value, int32_t low, int32_t high) {
  if (std::isnan(value)) return low <= 0 && high >= 0 ? 0 : low;
  // A double holds every 32-bit limit exactly, which a float does not, so the comparisons and the
  // cast below are exact.
  const double v = value;
  if (v <= low) return low;
  if (v >= high) return high;
  return static_cast<int32_t>(v);
}

PassState::PassState()
    : m_DeviceStates(kMemShader), m_FailedKeywordSets(kMemShader), m_StateProperties(kMemShader) {
  // These match the values that GetDeviceStates treats as unset: a set with comparison 8 and all
  // operations 0 does not enable the stencil. The other state values start as the constant 0.
  stencil[kStencilReadMask].value = 255;
  stencil[kStencilWriteMask].value = 255;
  for (int set : {kStencilBoth, kStencilFront, kStencilBack}) stencil[set + kStencilComp].value = 8;
}

// Gives back the one reference per slot that SetProgram took. The sub-programs in m_LastSelection
// are borrowed and need no release.
PassState::~PassState() {
  for (Program*& program : m_Programs) {
    if (program != nullptr) ReleaseProgram(program);
    program = nullptr;
  }
}

// Device states.

const DeviceStateEntry& PassState::GetDeviceStates(int32_t key, const ShaderPropertySheet* material,
                                                   const ShaderPropertySheet* global) {
  // A known key returns at once without reading the sheets, so a key must stand for one set of
  // property values. The returned reference points into m_DeviceStates and must not be used after
  // another entry is added.
  if (const DeviceStateEntry* entry = FindEntry(key)) return *entry;
  auto eval = [&](const StateValue& v) { return ShaderPropertyLookup::Evaluate(v, material, global); };
  auto clamped = [&](const StateValue& v, int32_t high) { return StateValueToInt(eval(v), 0, high); };

  BlendStateDesc b;
  b.renderTargetWriteMask = clamped(blend[kBlendColorMask], 15);
  // Clamping comes before the narrowing, so nothing wraps: a property value of 300 becomes 10
  // here, not 44.
  b.srcBlend = static_cast<uint8_t>(clamped(blend[kBlendSrc], 10));
  b.dstBlend = static_cast<uint8_t>(clamped(blend[kBlendDst], 10));
  b.srcBlendAlpha = static_cast<uint8_t>(clamped(blend[kBlendSrcAlpha], 10));
  b.dstBlendAlpha = static_cast<uint8_t>(clamped(blend[kBlendDstAlpha], 10));
  b.blendOp = static_cast<uint8_t>(clamped(blend[kBlendOpColor], 35));
  b.blendOpAlpha = static_cast<uint8_t>(clamped(blend[kBlendOpAlphaValue], 35));
  b.alphaToMask = IsTrue(eval(blend[kBlendAlphaToMask])) ? 1 : 0;

  DepthStateDesc d;
  d.depthWrite = IsTrue(eval(depth[kDepthWrite])) ? 1 : 0;
  d.depthFunc = static_cast<uint8_t>(clamped(depth[kDepthTest], 8));

  RasterStateDesc r;
  r.cullMode = clamped(raster[kRasterCull], 2);
  r.depthBias = StateValueToInt(eval(raster[kRasterDepthBias]), INT32_MIN, INT32_MAX);
  r.slopeScaledDepthBias = eval(raster[kRasterSlopeDepthBias]);

  StencilStateDesc s;
  // The masks keep the low eight bits instead of being clamped to 255: -1 gives 255 and 256 gives
  // 0.
  s.readMask = static_cast<uint8_t>(StateValueToInt(eval(stencil[kStencilReadMask]), INT32_MIN, INT32_MAX) & 0xFF);
  s.writeMask = static_cast<uint8_t>(StateValueToInt(eval(stencil[kStencilWriteMask]), INT32_MIN, INT32_MAX) & 0xFF);
  s.stencilEnable = 0;
  // Looks at the declaration, not at the evaluated value: a set with any value bound to a property
  // is never at default, even when the property happens to hold the default number.
  auto atDefault = [&](int set) {
    const StateValue* v = &stencil[set];
    return v[kStencilComp].propertyID == -1 && v[kStencilComp].value == 8 && v[kStencilPassOp].propertyID == -1 &&
           v[kStencilPassOp].value == 0 && v[kStencilFailOp].propertyID == -1 && v[kStencilFailOp].value == 0 &&
           v[kStencilZFailOp].propertyID == -1 && v[kStencilZFailOp].value == 0;
  };
  int frontSet = kStencilFront, backSet = kStencilBack;
  // A set given for both faces replaces the own set of the faces that are drawn: both with culling
  // off, the back one when front faces are culled, otherwise the front one. The culled face keeps
  // its own set.
  if (!atDefault(kStencilBoth)) {
    switch (r.cullMode) {
      case kCullOff: frontSet = backSet = kStencilBoth; break;
      case kCullFront: backSet = kStencilBoth; break;
      default: frontSet = kStencilBoth; break;
    }
  }
  auto fillFace = [&](int set, uint8_t& func, uint8_t& pass, uint8_t& fail, uint8_t& zfail) {
    // A default set leaves the descriptor's initial values alone. One non-default face is enough
    // to enable the stencil, while changed masks alone are not.
    if (atDefault(set)) return;
    func = static_cast<uint8_t>(clamped(stencil[set + kStencilComp], 8));
    pass = static_cast<uint8_t>(clamped(stencil[set + kStencilPassOp], 7));
    fail = static_cast<uint8_t>(clamped(stencil[set + kStencilFailOp], 7));
    zfail = static_cast<uint8_t>(clamped(stencil[set + kStencilZFailOp], 7));
    s.stencilEnable = 1;
  };
  fillFace(frontSet, s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
  fillFace(backSet, s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);

  if (!HasGfxDevice()) {
    // Nothing can draw without a device; the entry keeps the key so that it is not made again.
    m_DeviceStates.push_back(DeviceStateEntry{key, nullptr, nullptr, nullptr, nullptr});
    return m_DeviceStates.back();
  }
  GfxDevice& device = GetGfxDevice();
  DeviceStateEntry entry{key, device.CreateBlendState(b), device.CreateDepthState(d), device.CreateRasterState(r),
                         device.CreateStencilState(s)};
  // The first entry added has a lasting role: ApplyState uses it for unknown keys and
  // IsBlendSupported judges the pass by it.
  m_DeviceStates.push_back(entry);
  return m_DeviceStates.back();
}

// Hashes the raw float bytes in list order, so the same properties in another order give another
// key. Callers must keep using one list for one pass.
uint32_t PassState::ComputeStateHash(const dynamic_array<int32_t>& properties, const ShaderPropertySheet* material,
                                     const ShaderPropertySheet* global) {
  if (properties.empty()) return 0;
  const size_t count = properties.size();
  constexpr size_t kStackFloats = 2000 / sizeof(float);
  float onStack[kStackFloats];
  dynamic_array<float> onHeap(kMemTempAlloc);
  float* values = onStack;
  // 2000 bytes hold 500 floats; up to 499 properties stay on the stack, and 500 or more go to
  // temporary heap memory.
  if (count >= kStackFloats) {
    onHeap.resize_uninitialized(count);
    values = onHeap.data();
  }
  for (size_t i = 0; i < count; ++i) values[i] = ShaderPropertyLookup::GetFloat(material, global, properties[i]);
  return MurmurHash2A(values, count * sizeof(float), kStateHashSeed);
}

// Rebuilds this pass's own list and merges it into the shader's. The visiting order becomes the
// order in which ComputeStateHash hashes the values, so changing it changes the keys. The stencil
// reference is left out because it is set per draw and is not part of a state object.
void PassState::CollectStateProperties(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderList) {
  m_StateProperties.clear();
  m_DependsOnUndeclared = false;
  const StateValue* order[] = {
      &blend[kBlendSrc],      &blend[kBlendDst],          &blend[kBlendSrcAlpha],          &blend[kBlendDstAlpha],
      &blend[kBlendColorMask], &blend[kBlendAlphaToMask], &blend[kBlendOpColor],           &blend[kBlendOpAlphaValue],
      &depth[kDepthWrite],    &depth[kDepthTest],         &raster[kRasterCull],            &raster[kRasterDepthBias],
      &raster[kRasterSlopeDepthBias], &stencil[kStencilReadMask], &stencil[kStencilWriteMask]};
  auto visit = [&](const StateValue& value) {
    const int32_t id = value.propertyID;
    if (!IsPlainPropertyID(id)) return;
    for (int32_t known : m_StateProperties)
      if (known == id) return;
    m_StateProperties.push_back(id);
    // Without a default in the sheet, the value can come from elsewhere, such as the global sheet,
    // so ApplyState hashes the current values at each draw.
    if (defaults == nullptr || defaults->FindFloat(id) < 0) m_DependsOnUndeclared = true;
  };
  for (const StateValue* value : order) visit(*value);
  for (int i = kStencilBoth; i < kStencilValueCount; ++i) visit(stencil[i]);
  // The shader's list grows over all passes and stays free of duplicates: a pass with 3 and 5
  // followed by one with 5 and 7 gives 3, 5, 7.
  for (int32_t id : m_StateProperties) {
    bool present = false;
    for (int32_t known : shaderList) present = present || known == id;
    if (!present) shaderList.push_back(id);
  }
}

bool PassState::IsBlendSupported() const {
  if (m_HasBrokenProgram) return false;
  // With no entry yet, or one made without a device, there is nothing to judge and the answer is
  // true. Device states must therefore be created before this check means anything.
  if (m_DeviceStates.empty() || m_DeviceStates[0].blend == nullptr) return true;
  const BlendStateDesc& b = m_DeviceStates[0].blend->sourceState;
  const GraphicsCaps& caps = GetGraphicsCaps();
  const bool colourFactors = b.srcBlend == kBlendSrcColor || b.srcBlend == kBlendOneMinusSrcColor ||
                             b.dstBlend == kBlendDstColor || b.dstBlend == kBlendOneMinusDstColor;
  if (colourFactors && !caps.hasBlendFactorsColor) return false;
  // Hardware with one blend setting for all channels can only do passes whose alpha factors and
  // operation equal the colour ones.
  if (!caps.hasSeparateAlphaBlend &&
      (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
    return false;
  for (uint8_t op : {b.blendOp, b.blendOpAlpha}) {
    if ((op == kBlendOpSub || op == kBlendOpRevSub) && !caps.hasBlendSubtract) return false;
    if ((op == kBlendOpMin || op == kBlendOpMax) && !caps.hasBlendMinMax) return false;
  }
  auto advanced = [](uint8_t op) { return op >= kBlendOpFirstAdvanced && op <= kBlendOpLastAdvanced; };
  if (b.blendOp >= kBlendOpFirstLogical && b.blendOp < kBlendOpFirstAdvanced && !caps.hasBlendLogicOps) return false;
  // An advanced operation must be the same for colour and alpha. This line covers an advanced
  // colour operation; the next one catches an advanced alpha operation beside a different colour
  // operation.
  if (advanced(b.blendOp) && (!caps.hasBlendAdvanced || b.blendOpAlpha != b.blendOp)) return false;
  if (advanced(b.blendOpAlpha) && b.blendOpAlpha != b.blendOp) return false;
  return true;
}

// Programs.

void PassState::AddFailedKeywordSets(const dynamic_array<ShaderKeywordSet>& sets) {
  for (const ShaderKeywordSet& set : sets) {
    bool present = false;
    for (const ShaderKeywordSet& known : m_FailedKeywordSets) present = present || known == set;
    if (!present) m_FailedKeywordSets.push_back(set);
  }
}

// A null program leaves the slot as it is. One without sub-programs is not stored either, but
// marks the pass as broken, and no method here clears that mark.
void PassState::SetProgram(int slot, Program* program) {
  if (program == nullptr) return;
  if (!program->HasSubPrograms()) {
    m_HasBrokenProgram = true;
    return;
  }
  // Retaining before releasing keeps the program alive when the same one is set into its slot
  // again.
  program->Retain();
  // The remembered selection points into the old program's variants, which may go away with the
  // release below.
  m_HasLastSelection = false;
  if (m_Programs[slot] != nullptr) ReleaseProgram(m_Programs[slot]);
  m_Programs[slot] = program;
  AddFailedKeywordSets(program->GetFailedKeywordSets());
}

void PassState::RemoveFailedVariants() {
  if (m_FailedKeywordSets.empty()) return;
  m_HasLastSelection = false;
  for (Program* program : m_Programs) {
    if (program == nullptr) continue;
    // Every program gets the pass's whole list, so a keyword set that failed in one slot is
    // dropped from the others as well.
    program->RemoveFailedSubPrograms(m_FailedKeywordSets);
    if (program->GetSubPrograms().empty()) m_HasBrokenProgram = true;
  }
}

void PassState::SubstituteErrorPrograms(SubProgram* (&out)[kShaderTypeCount]) {
  // Cleared first, so each early return below leaves all slots null.
  for (SubProgram*& sub : out) sub = nullptr;
  RuntimeShader* error = GetShaderLookupServices().getErrorShader != nullptr ? GetShaderLookupServices().getErrorShader()
                                                                             : nullptr;
  if (error == nullptr || error->subShaders.empty()) return;
  // A negative index turns into a huge unsigned value and is caught by the range check.
  const size_t active = static_cast<size_t>(error->activeSubShader);
  if (active >= error->subShaders.size() || error->subShaders[active]->passCount < 1) return;
  const Pass* pass = error->subShaders[active]->passes[0];
  for (int slot = 0; slot < kShaderTypeCount; ++slot) {
    Program* program = pass->state.GetProgram(slot);
    if (program == nullptr || program->GetSubPrograms().empty()) continue;
    // The first variant is taken whatever the keywords are. It skips the usual search, so its GPU
    // program is requested here; the sub-program still belongs to the error shader.
    out[slot] = program->GetSubPrograms()[0];
    out[slot]->EnsureGpuProgram();
  }
}

void PassState::SelectPrograms(ShaderHost* shader, Pass* pass, SubProgram* (&out)[kShaderTypeCount],
                               const ShaderPassContext& context) {
  const ShaderKeywordSet requested = context.keywords;
  if (m_HasLastSelection && requested == m_LastRequested) {
    for (int slot = 0; slot < kShaderTypeCount; ++slot) out[slot] = m_LastSelection[slot];
    return;
  }
  int retries = 0;
  bool retried = false;
  for (int slot = 0; slot < kShaderTypeCount; ++slot) {
    Program* program = m_Programs[slot];
    // A repeated request is one cache look-up per filled slot.
    if (program == nullptr || !program->FindCachedSubProgram(requested, &out[slot])) out[slot] = nullptr;
  }
  // Only slots the cache could not fill are searched. A null result with a status other than
  // failed just leaves the slot empty.
  for (int slot = 0; slot < kShaderTypeCount; ++slot) {
    Program* program = m_Programs[slot];
    if (program == nullptr || out[slot] != nullptr) continue;
    ShaderKeywordSet actual;
    int32_t status = kSubProgramFound;
    out[slot] = program->FindSubProgram(shader, pass, requested, &actual, &status);
    if (status != kSubProgramFailed) continue;
    retried = true;
    // Both the requested set and the one actually matched are marked in every program, so the next
    // round cannot combine a failed variant with a good one from another slot.
    for (Program* each : m_Programs) {
      if (each == nullptr) continue;
      each->AddFailedKeywordSet(requested);
      each->AddFailedKeywordSet(actual);
    }
    // Choices made so far belong to the failed combination. On a restart all slots are searched
    // again; after the tenth failure the cleared slots stay null, but then the whole set is
    // replaced anyway.
    for (SubProgram*& sub : out) sub = nullptr;
    // Below the limit the next-best variants are tried from the first slot again; past it the
    // failure stands and the remaining slots are still chosen.
    if (++retries < kMaxProgramRetries) slot = -1;
  }
  bool substitute = false;
  if (retried) {
    for (Program* program : m_Programs)
      if (program != nullptr) AddFailedKeywordSets(program->GetFailedKeywordSets());
    RemoveFailedVariants();
    substitute = m_HasBrokenProgram || retries >= kMaxProgramRetries;
  }
  if (!substitute && out[kShaderVertex] == nullptr && out[kShaderFragment] != nullptr) {
    GpuProgram* gpu = out[kShaderFragment]->GetGpuProgram();
    substitute = gpu != nullptr && gpu->GetStageKind() == 6;
  }
  if (!substitute) {
    // A selection reached through failures is not remembered, since the variants have just
    // changed; the next request asks the programs again.
    if (!retried) {
      m_LastRequested = requested;
      for (int slot = 0; slot < kShaderTypeCount; ++slot) m_LastSelection[slot] = out[slot];
      m_HasLastSelection = true;
    }
    return;
  }
  SubstituteErrorPrograms(out);
  if (shader == nullptr) return;
  // Failed variants lead to a recheck of the shader; a fragment program that lacked its vertex
  // stage leads to the default queue.
  if (retried)
    shader->QueueForRecheck();
  else
    shader->QueueForDefault();
}

// Application.

void PrepareShaderParameters(dynamic_array<uint8_t>& buffer, SubProgram* const (&programs)[kShaderTypeCount],
                             const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                             int32_t (&positions)[kShaderTypeCount]) {
  // Offsets are recorded, not pointers, because the buffer may move as it grows. If slots 1 and 2
  // need 64 and 32 bytes, their positions are 0 and 64.
  buffer.clear();
  dynamic_array<uint8_t> values(kMemTempAlloc);
  const BuiltinShaderParamValues* builtins = HasGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
  for (int slot = 0; slot < kShaderTypeCount; ++slot) {
    positions[slot] = -1;
    if (programs[slot] == nullptr) continue;
    programs[slot]->GetParameters().PrepareValues(material, global, values, builtins);
    positions[slot] = static_cast<int32_t>(buffer.size());
    const size_t at = buffer.size();
    buffer.resize_uninitialized(at + values.size());
    // Skipped when empty, as memcpy must not be given a null pointer even for zero bytes.
    if (!values.empty()) std::memcpy(buffer.data() + at, values.data(), values.size());
  }
}

// Needs an existing device. On the main-thread path at least one of the material and global sheets
// must be non-null.
const ChannelAssigns* PassState::ApplyState(int32_t key, const ShaderPropertySheet* material,
                                            ShaderPassContext& context, ShaderHost* shader, Pass* pass) {
  SubProgram* programs[kShaderTypeCount];
  if (m_HasLastSelection && context.keywords == m_LastRequested)
    std::memcpy(programs, m_LastSelection, sizeof(programs));
  else
    SelectPrograms(shader, pass, programs, context);
  GfxDevice& device = GetGfxDevice();
  device.AddSetPassCallStats();
  const ShaderPropertySheet* global = context.properties;
  if (device.IsThreadable()) {
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    int32_t positions[kShaderTypeCount];
    PrepareShaderParameters(buffer, programs, material, global, positions);
    const GpuProgram* gpu[kShaderTypeCount];
    const GpuProgramParameters* parameters[kShaderTypeCount];
    const uint8_t* values[kShaderTypeCount];
    for (int slot = 0; slot < kShaderTypeCount; ++slot) {
      gpu[slot] = programs[slot] != nullptr ? programs[slot]->GetGpuProgram() : nullptr;
      parameters[slot] = programs[slot] != nullptr ? &programs[slot]->GetParameters() : nullptr;
      // Pointers are formed only now that the buffer has its final size; they hold until the end
      // of this block.
      values[slot] = positions[slot] >= 0 ? buffer.data() + positions[slot] : nullptr;
    }
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(gpu, parameters, values);
  } else {
    device.SetShadersMainThread(programs, material != nullptr ? *material : *global, global);
  }

  // The caller's key cannot be relied on to cover undeclared properties, so it is replaced by a
  // hash of this pass's current values, and the entry is made if it is new.
  if (m_DependsOnUndeclared) {
    key = static_cast<int32_t>(ComputeStateHash(m_StateProperties, material, global));
    GetDeviceStates(key, material, global);
  }
  const DeviceStateEntry* entry = FindEntry(key);
  // An unknown key uses the first entry. If there is none, one is made under key 0, which is also
  // the hash of an empty property list.
  if (entry == nullptr) entry = m_DeviceStates.empty() ? &GetDeviceStates(0, nullptr, global) : &m_DeviceStates[0];
  device.SetBlendState(entry->blend);
  device.SetDepthState(entry->depth);
  device.SetRasterState(entry->raster);
  // Evaluated at every draw and passed beside the state object, so an animated reference creates
  // no new entries.
  const int32_t reference =
      stencilRef.propertyID == -1 && stencilRef.value == 0
          ? 0
          : StateValueToInt(ShaderPropertyLookup::Evaluate(stencilRef, material, global), INT32_MIN, INT32_MAX);
  if (context.stencilEnabled)
    device.SetStencilState(entry->stencil, reference);
  else
    device.SetStencilRefWhenDisabled(reference);
  return programs[kShaderVertex] != nullptr ? &programs[kShaderVertex]->GetChannels() : nullptr;
}

void SetGrabPassHandler(GrabPassHandler handler) { gGrabPassHandler = handler; }
GrabPassHandler GetGrabPassHandler() { return gGrabPassHandler; }

}  // namespace Shadeform
