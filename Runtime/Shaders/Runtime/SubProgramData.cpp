/*
 * Builds runtime variants and whole programs from parsed shader data. CreateProgram walks the
 * parsed variants and has CreateSubProgram build each one; a variant that refers to stored binary
 * data is first decoded into the parsed form and then built by the same code as one written as
 * text. Building fills the variant's keywords, channel bindings and parameter record, and collects
 * property IDs in the caller's usedProperties list. Variants the device cannot use come back as
 * null and are left out of the program.
 */
#include "Runtime/Shaders/Runtime/SubProgramData.h"

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Runtime/GpuProgramBlob.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"

namespace Shadeform {

namespace {

// A renderer that takes neither bindings nor parameters from the shader data.
constexpr int kRendererWithoutParameters = 15;

int Renderer() { return HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull; }

// The format must take exactly one string, the shader's name. Without a shader a placeholder name
// and instance ID 0 are reported.
void ReportDataWarning(const char* format, ShaderHost* shader) {
  const char* name = shader != nullptr ? shader->GetShaderName() : "<unknown shader>";
  const EngineString message = FormatString(format, name);
  ReportLogMessage(message.c_str(), 0, "", 0, kLogModeWarning, shader != nullptr ? shader->GetInstanceID() : 0, 0,
                   nullptr);
}

}  // namespace

uint32_t GetSubProgramType(const uint8_t* bytes, const uint8_t* end) {
  return static_cast<uint32_t>(ReadGpuProgramBlobType(bytes, end));
}

// Copies the blob reader's record field by field into a new parsed variant that the caller must
// free. Data the reader refuses gives null, and nothing is left to release.
ParserSubProgram* DecodeSubProgram(const uint8_t* bytes, const uint8_t* end) {
  // One decoder: the blob reader checks every read and refuses channel pairs outside the 28 inputs; its
  // record is then laid out as the text's program blocks lay out a variant.
  BinaryGpuProgram* program = ReadGpuProgramBlob(bytes, end);
  if (program == nullptr) return nullptr;
  ParserSubProgram* variant = NewObjectWithLabel<ParserSubProgram>(kMemShader, __FILE__, __LINE__);
  variant->programType = program->programType;
  variant->text.assign(program->code.data(), program->code.data() + program->code.size());
  variant->keywords = program->keywords;
  for (int target = 0; target < kParserVertexComponentCount; ++target)
    variant->channels.source[target] = program->channels.sourceForTarget[target];
  variant->channels.targetMask = program->channels.targetMask;
  // The word after the code names source channels the program reads besides its bindings.
  variant->channels.sourceMask = program->channels.sourceMask | program->flags;
  // The reader keeps each parameter's sixth word in arraySize: in this data it is the data type.
  auto addParameters = [](const dynamic_array<GpuVectorParameter>& vectors,
                          const dynamic_array<GpuMatrixParameter>& matrices, dynamic_array<ParserValueParam>& toVectors,
                          dynamic_array<ParserMatrixParam>& toMatrices) {
    for (const GpuVectorParameter& v : vectors) {
      ParserValueParam p;
      p.name = v.name;
      p.type = v.arraySize;
      p.index = v.index;
      p.count = v.columnCount;
      toVectors.push_back(std::move(p));
    }
    for (const GpuMatrixParameter& m : matrices) {
      ParserMatrixParam p;
      p.name = m.name;
      p.type = m.arraySize;
      p.index = m.index;
      p.rows = m.rowCount;
      toMatrices.push_back(std::move(p));
    }
  };
  addParameters(program->vectorParams, program->matrixParams, variant->valueParams, variant->matrixParams);
  // The first constant buffer is the global parameter block: its parameters are the variant's own.
  for (size_t i = 0; i < program->constantBuffers.size(); ++i) {
    // Of three buffers in the data, the first is merged into the variant's own parameter lists,
    // its name and size unused, and the other two become entries 0 and 1 of the variant's constant
    // buffers.
    const GpuConstantBuffer& buffer = program->constantBuffers[i];
    if (i == 0) {
      addParameters(buffer.vectorParams, buffer.matrixParams, variant->valueParams, variant->matrixParams);
      continue;
    }
    variant->constantBuffers.emplace_back();
    // This reference is used only until the next round, since adding another buffer may move the
    // elements.
    ParserConstantBuffer& added = variant->constantBuffers.back();
    added.name = buffer.name;
    added.size = buffer.size;
    addParameters(buffer.vectorParams, buffer.matrixParams, added.valueParams, added.matrixParams);
  }
  for (const GpuTextureParameter& t : program->textureParams) {
    ParserTextureParam p;
    p.name = t.name;
    p.index = t.index;
    p.samplerIndex = t.upperValue;
    p.dimension = t.lowByte;
    variant->textureParams.push_back(std::move(p));
  }
  for (const GpuBufferParameter& b : program->bufferParams) {
    ParserBufferParam p;
    p.name = b.name;
    p.index = b.index;
    variant->bufferParams.push_back(std::move(p));
  }
  for (const GpuConstantBufferBinding& b : program->constantBufferBindings) {
    ParserConstantBufferBinding p;
    p.name = b.name;
    p.index = b.index;
    variant->constantBufferBindings.push_back(std::move(p));
  }
  // The reader's record is a stepping stone and is freed here; only the parsed variant goes to the
  // caller.
  DeleteObjectWithLabel(program, kMemShader);
  return variant;
}

bool CheckProgramTypeUsable(uint32_t programType, ShaderHost*) {
  return !IsProgramTypeUnsupported(static_cast<int>(programType));
}

void AddProgramParameters(GpuProgramParameters& parameters, const dynamic_array<ParserMatrixParam>& matrices,
                          const dynamic_array<ParserValueParam>& vectors, int32_t constantBuffer,
                          dynamic_array<int32_t>* usedProperties) {
  for (const ParserValueParam& v : vectors)
    parameters.AddVectorParam(v.name.c_str(), v.index, v.type, v.count, constantBuffer, usedProperties);
  for (const ParserMatrixParam& m : matrices)
    parameters.AddMatrixParam(m.name.c_str(), m.index, m.type, m.rows, 4, constantBuffer, usedProperties);
}

// Null means that the program type is unusable on this device, and the caller skips the variant.
// Missing or undecodable binary data is not such a case: it is reported as a warning, and the
// build goes on with the type and text the parsed variant itself carries.
SubProgram* CreateSubProgram(const ParserSubProgram& v, dynamic_array<int32_t>* usedProperties, ShaderHost* shader) {
  if (v.gpuProgramIndex != -1) {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (shader != nullptr && shader->GetSubProgramData(static_cast<uint32_t>(v.gpuProgramIndex), &bytes, &size)) {
      const uint8_t* end = bytes + size;
      const uint32_t type = GetSubProgramType(bytes, end);
      // Checked before decoding, so an entry for an unusable type costs no decoding and raises no
      // warning. A type of 0 is passed on, leaving DecodeSubProgram to accept or refuse the entry.
      if (type != 0 && !CheckProgramTypeUsable(type, shader)) return nullptr;
      if (ParserSubProgram* decoded = DecodeSubProgram(bytes, end)) {
        // The decoded variant goes through this function again, so binary and text variants get
        // their channels and parameters from the same code. It is freed as soon as the runtime
        // variant has been built.
        SubProgram* result = CreateSubProgram(*decoded, usedProperties, shader);
        DeleteObjectWithLabel(decoded, kMemShader);
        return result;
      }
      ReportDataWarning("Failed to load GpuProgram from binary shader data in '%s'.", shader);
    } else {
      ReportDataWarning("Failed to find expected binary shader data in '%s'.", shader);
    }
  }
  // GLSL written in the shader text carries no type; on the GL renderers it runs as the level's GLSL.
  const int32_t programType = v.programType == 0 ? GlslProgramTypeForText() : v.programType;
  if (!CheckProgramTypeUsable(static_cast<uint32_t>(programType), shader)) return nullptr;
  SubProgram* sub = NewObjectWithLabel<SubProgram>(kMemShader, __FILE__, __LINE__, programType, v.text.data(),
                                                   v.text.size(), usedProperties, GetCurrentShaderName().c_str());
  // Set before the early return below, because variant selection needs the keywords on every
  // renderer, even where no channels or parameters are filled in.
  sub->SetKeywords(v.keywords);
  const int renderer = Renderer();
  if (renderer == kRendererWithoutParameters) return sub;

  ChannelAssigns& channels = sub->GetChannels();
  // A variant that lists no targets still gets one binding, source 0 to target 0. Otherwise each
  // target with a non-negative source is bound, and a negative source means the target is not fed.
  if (v.channels.targetMask == 0) {
    channels.Bind(0, 0);
  } else {
    for (int target = 0; target < kParserVertexComponentCount; ++target)
      if (v.channels.source[target] >= 0) channels.Bind(v.channels.source[target], target);
  }
  // Channels read without a target of their own.
  for (int channel = 0; channel < kShaderChannelCountDevice; ++channel)
    if ((v.channels.sourceMask >> channel & 1) != 0 && (channels.GetSourceMap() >> channel & 1) == 0)
      channels.Bind(channel, -1);

  GpuProgramParameters& parameters = sub->GetParameters();
  AddProgramParameters(parameters, v.matrixParams, v.valueParams, -1, usedProperties);
  for (size_t i = 0; i < v.constantBuffers.size(); ++i) {
    const ParserConstantBuffer& buffer = v.constantBuffers[i];
    const int32_t nameID = GetPropertyNameID(buffer.name.c_str());
    // Rounds the size up to a multiple of 16: 20 becomes 32, and 32 stays 32. Adding in 64 bits
    // keeps a size near the 32-bit limit from overflowing in the sum.
    const int32_t size = static_cast<int32_t>((static_cast<int64_t>(buffer.size) + 15) & ~int64_t{15});
    // The bind index is found by comparing names, and the first match wins. A buffer without a
    // binding keeps -1.
    int32_t bindIndex = -1;
    for (const ParserConstantBufferBinding& binding : v.constantBufferBindings)
      if (binding.name == buffer.name) {
        bindIndex = binding.index;
        break;
      }
    // The returned index ties the parts together: the bind index and the buffer's own parameters
    // are filed under it, whereas the variant's global parameters went in under -1 above. The
    // device is told the same name ID and rounded size that the record holds.
    const int32_t index = parameters.AddConstantBuffer(nameID, size);
    parameters.SetConstantBufferBindIndex(index, bindIndex);
    if (HasGfxDevice()) GetGfxDevice().RegisterConstantBuffer(nameID, size);
    AddProgramParameters(parameters, buffer.matrixParams, buffer.valueParams, index, usedProperties);
  }
  // By this point the vector, matrix and constant-buffer entries are all in the record; textures
  // and plain buffers follow afterwards.
  parameters.MakeReady();
  for (const ParserTextureParam& t : v.textureParams)
    parameters.AddTextureParam(t.name.c_str(), t.index, t.samplerIndex, t.dimension, usedProperties);
  for (const ParserBufferParam& b : v.bufferParams)
    parameters.AddBufferParam(b.index, b.name.c_str(), -1, -1, usedProperties, renderer);
  return sub;
}

// The parsed variant count only reserves space. Skipped variants leave no gap, so an index in the
// finished program may differ from the index in the parsed one. If every variant is skipped, an
// empty program is still returned, not null.
Program* CreateProgram(const ParserProgram& parsed, int32_t slot, int32_t gpuProgramID,
                       dynamic_array<int32_t>* usedProperties, ShaderHost* shader) {
  Program* program =
      NewObjectWithLabel<Program>(kMemShader, __FILE__, __LINE__, parsed.subPrograms.size(), slot);
  program->SetGpuProgramID(gpuProgramID);
  // The null renderer keeps native shadow variants without consulting the capabilities; other
  // renderers keep them only where native shadow maps are available.
  const bool keepNativeShadows = Renderer() == kGfxRendererNull || GetGraphicsCaps().hasNativeShadowMap;
  for (size_t i = 0; i < parsed.subPrograms.size(); ++i) {
    const ParserSubProgram& variant = *parsed.subPrograms[i];
    // Skipped before anything is built, so the variant adds no property IDs and registers no
    // constant buffers.
    if (variant.keywords.IsEnabled(kShaderKeywordShadowsNative) && !keepNativeShadows) continue;
    SubProgram* sub = CreateSubProgram(variant, usedProperties, shader);
    if (sub == nullptr) continue;
    // Only the first parsed variant gets its GPU program up front; the rest wait until
    // FindSubProgram chooses them. This must precede AddSubProgram, which checks whether an
    // existing GPU program is supported and may delete the variant. If the first one was skipped
    // above, no other takes its turn.
    if (i == 0) sub->EnsureGpuProgram();
    program->AddSubProgram(sub);
  }
  return program;
}

}  // namespace Shadeform
