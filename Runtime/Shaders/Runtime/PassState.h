#pragma once
// The render state and programs of one pass, and applying them: the variant of each program slot is
// chosen for the keywords in force, bound with its parameter values, and the blend, depth, raster and
// stencil states are set. Each state value is a constant or the name of a property read at draw time,
// so the device state objects are created per distinct set of property values (a key) and kept in the
// pass. Main thread only, no locks.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Shaders/Runtime/ShaderProgram.h"

class ShaderPropertySheet;
class ChannelAssigns;
struct BuiltinShaderParamValues;

namespace Shadeform {

class ShaderHost;
class Pass;

// A constant, or the property that supplies the value (-1: the constant).
struct StateValue {
  float value = 0;
  int32_t propertyID = -1;
};

// Property values at draw time: the material's sheet, then the global one, then the device's built-in
// values. Either sheet may be null.
namespace ShaderPropertyLookup {
float GetFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t propertyID);
float Evaluate(const StateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
}  // namespace ShaderPropertyLookup

// A float state value as a state integer: NaN is 0, everything else is clamped into [low, high] before
// it is truncated, so no value is out of the integer's range.
int32_t StateValueToInt(float value, int32_t low, int32_t high);

struct DeviceStateEntry {
  int32_t key;
  const DeviceBlendState* blend;
  const DeviceDepthState* depth;
  const DeviceRasterState* raster;
  const DeviceStencilState* stencil;
};

enum BlendValueIndex : int {
  kBlendSrc = 0,
  kBlendDst,
  kBlendSrcAlpha,
  kBlendDstAlpha,
  kBlendOpColor,
  kBlendOpAlphaValue,
  kBlendColorMask,
  kBlendAlphaToMask,
  kBlendValueCount
};
enum DepthValueIndex : int { kDepthWrite = 0, kDepthTest, kDepthValueCount };
enum RasterValueIndex : int { kRasterCull = 0, kRasterDepthBias, kRasterSlopeDepthBias, kRasterValueCount };
// Read mask, write mask, then three sets (both faces, front, back) of comparison, pass, fail, depth-fail.
enum StencilValueIndex : int {
  kStencilReadMask = 0,
  kStencilWriteMask,
  kStencilBoth = 2,
  kStencilFront = 6,
  kStencilBack = 10,
  kStencilValueCount = 14
};
enum StencilSetOffset : int { kStencilComp = 0, kStencilPassOp, kStencilFailOp, kStencilZFailOp };

class PassState {
 public:
  PassState();
  ~PassState();
  PassState(const PassState&) = delete;
  PassState& operator=(const PassState&) = delete;

  // The normal pass's application: programs, parameter values, render state. The channel bindings of
  // the vertex variant, or null when there is none.
  const ChannelAssigns* ApplyState(int32_t key, const ShaderPropertySheet* material, ShaderPassContext& context,
                                   ShaderHost* shader, Pass* pass);
  // Finds or creates the device states of a key.
  const DeviceStateEntry& GetDeviceStates(int32_t key, const ShaderPropertySheet* material,
                                          const ShaderPropertySheet* global);
  // 0 for an empty list; else MurmurHash2A (seed 0x9747b28c) of the listed properties' float values.
  static uint32_t ComputeStateHash(const dynamic_array<int32_t>& properties, const ShaderPropertySheet* material,
                                   const ShaderPropertySheet* global);
  void CollectStateProperties(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderList);
  bool IsBlendSupported() const;

  // Programs (slot 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain).
  void SetProgram(int slot, Program* program);
  void RemoveFailedVariants();
  void SelectPrograms(ShaderHost* shader, Pass* pass, SubProgram* (&out)[kShaderTypeCount],
                      const ShaderPassContext& context);

  // What the construction fills.
  StateValue blend[kBlendValueCount];
  StateValue depth[kDepthValueCount];
  StateValue raster[kRasterValueCount];
  StateValue stencil[kStencilValueCount];
  StateValue stencilRef;
  int32_t lightMode = 0;
  int32_t gpuProgramID = -1;

  Program* GetProgram(int slot) const { return m_Programs[slot]; }
  bool HasBrokenProgram() const { return m_HasBrokenProgram; }
  const dynamic_array<ShaderKeywordSet>& GetFailedKeywordSets() const { return m_FailedKeywordSets; }
  const dynamic_array<int32_t>& GetStateProperties() const { return m_StateProperties; }
  bool DependsOnUndeclared() const { return m_DependsOnUndeclared; }
  const dynamic_array<DeviceStateEntry>& GetDeviceStateEntries() const { return m_DeviceStates; }

 private:
  const DeviceStateEntry* FindEntry(int32_t key) const {
    for (const DeviceStateEntry& entry : m_DeviceStates)
      if (entry.key == key) return &entry;
    return nullptr;
  }
  void AddFailedKeywordSets(const dynamic_array<ShaderKeywordSet>& sets);
  void SubstituteErrorPrograms(SubProgram* (&out)[kShaderTypeCount]);

  dynamic_array<DeviceStateEntry> m_DeviceStates;
  Program* m_Programs[kShaderTypeCount] = {};
  // The last clean selection and the set it was made for: the same request again (every draw of a
  // material with unchanged keywords) takes it without asking the programs. Forgotten whenever a
  // program or its variants change.
  ShaderKeywordSet m_LastRequested;
  SubProgram* m_LastSelection[kShaderTypeCount] = {};
  bool m_HasLastSelection = false;
  dynamic_array<ShaderKeywordSet> m_FailedKeywordSets;
  bool m_HasBrokenProgram = false;
  dynamic_array<int32_t> m_StateProperties;
  bool m_DependsOnUndeclared = false;
};

// Values of the filled slots' parameters from the two sheets and the device's built-in values, packed
// in slot order into one buffer; positions[i] is where slot i's values start (-1 for an empty slot).
void PrepareShaderParameters(dynamic_array<uint8_t>& buffer, SubProgram* const (&programs)[kShaderTypeCount],
                             const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                             int32_t (&positions)[kShaderTypeCount]);

// What a grab pass does when applied. The render pipeline installs it once cameras and render textures
// exist: it takes the current camera (none: nothing happens), grabs the target into a temporary texture
// and binds it in the context's global sheet under "_GrabTexture" or the pass's texture name (-1 for
// an unnamed pass). Without a handler a grab pass binds nothing.
using GrabPassHandler = void (*)(int32_t grabTextureName, ShaderPassContext& context);
void SetGrabPassHandler(GrabPassHandler handler);
GrabPassHandler GetGrabPassHandler();

}  // namespace Shadeform
