#pragma once
// The description of one compiled GPU program as the shader system keeps it: type, code, keywords,
// vertex channel bindings, constant buffers with their parameters, and the texture, buffer and
// constant-buffer bindings. GpuProgramBlob.h fills it from stored binary program data.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderChannelNames.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

// Mesh channels a program reads (position, normal, colour, four texture coordinates, tangent) and the
// vertex inputs they can feed (fixed-function components 0 to 11, generic attributes 12 to 27).
inline constexpr int kVertexComponentCount = 28;

struct GpuVectorParameter {
  EngineString name;
  int32_t index;
  int32_t arraySize;
  int32_t columnCount;
};

struct GpuMatrixParameter {
  EngineString name;
  int32_t index;
  int32_t arraySize;
  int32_t rowCount;
};

struct GpuConstantBuffer {
  EngineString name;
  int32_t size;
  dynamic_array<GpuVectorParameter> vectorParams{kMemShader};
  dynamic_array<GpuMatrixParameter> matrixParams{kMemShader};
};

struct GpuTextureParameter {
  EngineString name;
  int32_t index;
  int32_t lowByte;     // low 8 bits of the stored word
  int32_t upperValue;  // its upper 24 bits, -1 when all of them are set
};

struct GpuBufferParameter {
  EngineString name;
  int32_t index;
};

struct GpuConstantBufferBinding {
  EngineString name;
  int32_t index;
};

// Which mesh channel feeds each vertex input, -1 where none does.
struct GpuChannelBindings {
  int8_t sourceForTarget[kVertexComponentCount];
  uint32_t targetMask = 0;
  uint32_t sourceMask = 0;
  GpuChannelBindings() {
    for (int8_t& source : sourceForTarget) source = -1;
  }
};

class BinaryGpuProgram {
 public:
  BinaryGpuProgram() = default;
  BinaryGpuProgram(const BinaryGpuProgram&) = delete;
  BinaryGpuProgram& operator=(const BinaryGpuProgram&) = delete;

  int32_t programType = 0;
  dynamic_array<uint8_t> code{kMemShader};
  ShaderKeywordSet keywords;
  uint32_t flags = 0;
  GpuChannelBindings channels;
  dynamic_array<GpuVectorParameter> vectorParams{kMemShader};
  dynamic_array<GpuMatrixParameter> matrixParams{kMemShader};
  dynamic_array<GpuConstantBuffer> constantBuffers{kMemShader};
  dynamic_array<GpuTextureParameter> textureParams{kMemShader};
  dynamic_array<GpuBufferParameter> bufferParams{kMemShader};
  dynamic_array<GpuConstantBufferBinding> constantBufferBindings{kMemShader};
  int32_t blobIndex = -1;

  // Binds mesh channel source to vertex input target (-1: the program reads the channel without an
  // input of its own). Values outside those ranges bind nothing and answer false: they would index
  // past the table and the masks.
  bool SetChannel(int32_t source, int32_t target);
  void AddConstantBuffer(const EngineString& name, int32_t size);
  // Parameters go to the most recently added constant buffer, or to the program's own lists before any.
  void AddVectorParam(int32_t index, int32_t arraySize, int32_t columnCount, const EngineString& name);
  void AddMatrixParam(int32_t index, int32_t arraySize, const EngineString& name, int32_t rowCount);
  void AddTextureParam(int32_t index, const EngineString& name, int32_t lowByte, int32_t upperValue);
  void AddBufferParam(int32_t index, const EngineString& name);
  void AddConstantBufferBinding(const EngineString& name, int32_t index);
};
