#pragma once
// The built-in shader parameters the engine fills without materials: the name lists with their value
// slots, the block of current values every device holds, the shader channel names and the record that
// tells a back end which mesh channel feeds which vertex input.
//
// The names themselves are the shader system's table (Runtime/Shaders/BuiltinShaderProperties.inc); the
// lists here are sorted copies of its entries for lookups by name. They exist from
// InitializeBuiltinShaderParamNames to CleanupBuiltinShaderParamNames; a lookup before that builds them.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderChannelNames.h"

inline constexpr int kBuiltinVectorParamCount = 118;
inline constexpr int kBuiltinMatrixParamCount = 17;
inline constexpr int kBuiltinTexEnvParamCount = 24;
inline constexpr int kBuiltinInstanceMatrixParamCount = 6;

// The value slots, named from the table; stored GPU programs address them by these numbers.
enum BuiltinMatrixParamSlot : int32_t {
#define ORVEX_BUILTIN_MATRIX(id, name, index) kBuiltinMatrix##id = index,
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
enum BuiltinVectorParamSlot : int32_t {
#define ORVEX_BUILTIN_VECTOR(id, name, index) kBuiltinVector##id = index,
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
static_assert(kBuiltinMatrixView == 0 && kBuiltinMatrixProjection == 1 && kBuiltinMatrixCameraInvProjection == 16);
static_assert(kBuiltinVectorProjectionParams == 38 && kBuiltinVectorLODFade == 60 &&
              kBuiltinVectorBillboardCameraParams == kBuiltinVectorParamCount - 1);

struct BuiltinTexEnvValue {
  TextureID textureID;
  int32_t reserved;
  int32_t dimension;  // 5: any
  int32_t samplerUnit;
};

struct BuiltinShaderParamValues {
  Vector4f vectors[kBuiltinVectorParamCount];
  Matrix4x4f matrices[kBuiltinMatrixParamCount];
  BuiltinTexEnvValue texEnvs[kBuiltinTexEnvParamCount];
};

// Everything zero but the first component of the light positions (vectors 8-15), and every texture
// entry { 0, 0, any, -1 }.
void InitBuiltinShaderParamValues(BuiltinShaderParamValues& values);

bool FindBuiltinInstanceMatrixParam(const char* name, int* index);
bool FindBuiltinVectorParam(const char* name, int* index);
bool FindBuiltinMatrixParam(const char* name, int* index);
bool FindBuiltinTexEnvParam(const char* name, int* index);
// The table entry of a slot, null outside the list.
const char* GetBuiltinInstanceMatrixParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();


inline constexpr int kVertexInputCount = 28;

class ChannelAssigns {
 public:
  ChannelAssigns();
  // Binds the mesh channel to the vertex input and marks the channel used; input -1 only marks it.
  // Channels outside 0..7 and inputs outside -1..27 are ignored: they would index past the masks.
  void Bind(int sourceChannel, int vertexInput);
  void Unbind(int vertexInput);
  uint32_t GetTargetMap() const { return m_TargetMap; }
  uint32_t GetSourceMap() const { return m_SourceMap; }
  // The channel feeding an input, kShaderChannelNone when unbound.
  int GetSourceForTarget(int vertexInput) const {
    return m_Channels[vertexInput] == 0xFF ? static_cast<int>(kShaderChannelNone) : m_Channels[vertexInput];
  }
  bool operator==(const ChannelAssigns& other) const;

 private:
  uint32_t m_TargetMap;
  uint32_t m_SourceMap;
  uint8_t m_Channels[kVertexInputCount];
};
