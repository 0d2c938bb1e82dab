/*
 * Fills in a BinaryGpuProgram record by record, with each Add method appending in call order and
 * keeping duplicates. Only SetChannel tests its arguments and can refuse them; the others store
 * what they are given.
 */
#include "Runtime/Shaders/Runtime/BinaryGpuProgram.h"

bool BinaryGpuProgram::SetChannel(int32_t source, int32_t target) {
  // Both tests come before any write, so a refused pair leaves the bindings unchanged.
  // SetChannel(2, 1) stores 2 in sourceForTarget[1], then sets bit 1 of targetMask and bit 2 of
  // sourceMask.
  if (source < 0 || source >= kShaderChannelCount) return false;
  if (target < -1 || target >= kVertexComponentCount) return false;
  if (target != -1) {
    channels.sourceForTarget[target] = static_cast<int8_t>(source);
    channels.targetMask |= uint32_t{1} << target;
  }
  channels.sourceMask |= uint32_t{1} << source;
  return true;
}

// Nothing closes a buffer: it receives the parameters that follow until the next one is added.
void BinaryGpuProgram::AddConstantBuffer(const EngineString& name, int32_t size) {
  GpuConstantBuffer& buffer = constantBuffers.emplace_back();
  buffer.name = name;
  buffer.size = size;
}

void BinaryGpuProgram::AddVectorParam(int32_t index, int32_t arraySize, int32_t columnCount, const EngineString& name) {
  // Bound by reference, so the push below reaches the chosen list itself.
  auto& list = constantBuffers.empty() ? vectorParams : constantBuffers.back().vectorParams;
  list.push_back(GpuVectorParameter{name, index, arraySize, columnCount});
}

void BinaryGpuProgram::AddMatrixParam(int32_t index, int32_t arraySize, const EngineString& name, int32_t rowCount) {
  auto& list = constantBuffers.empty() ? matrixParams : constantBuffers.back().matrixParams;
  list.push_back(GpuMatrixParameter{name, index, arraySize, rowCount});
}

void BinaryGpuProgram::AddTextureParam(int32_t index, const EngineString& name, int32_t lowByte,
                                       int32_t upperValue) {
  textureParams.push_back(GpuTextureParameter{name, index, lowByte, upperValue});
}

void BinaryGpuProgram::AddBufferParam(int32_t index, const EngineString& name) {
  bufferParams.push_back(GpuBufferParameter{name, index});
}

void BinaryGpuProgram::AddConstantBufferBinding(const EngineString& name, int32_t index) {
  constantBufferBindings.push_back(GpuConstantBufferBinding{name, index});
}
