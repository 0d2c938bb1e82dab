#pragma once
// The device-independent side of GPU programs: the program base class and the choice of the back end's
// class by program type, the parameter record of a program (the values, textures and buffers it reads)
// and the packed parameter buffer built from property sheets for a draw, and two text helpers for
// program sources.
//
// Packed parameter buffer (little-endian, no padding):
//   global values:       { int32 position, value } ... int32 -1; a value is 64 bytes for a matrix or an
//                        array, 16 for a vector, and 16 for a scalar (the float, then three zeros)
//   each constant buffer: the same, ending with int32 -1
//   textures:            int32 count, then count x { int32 texture unit, int32 sampler unit, TextureID }
//   buffers:             { int32 buffer parameter position, int32 buffer ID } ... int32 -1
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxPatchInfo.h"

class GfxDevice;
class ShaderPropertySheet;
class GpuProgramParameters;
struct BuiltinShaderParamValues;

// Program types: 1 and 9-22 belong to other graphics APIs, 2-8 are GLSL types of the OpenGL renderers,
// 23 and 24 Metal types.
enum GpuProgramTypeRange : int32_t {
  kGpuProgramFirstGlsl = 2,
  kGpuProgramLastGlsl = 8,
  kGpuProgramFirstMetal = 23,
  kGpuProgramLastMetal = 24,
  kGpuProgramLastKnown = 24,
};

class GpuProgram {
 public:
  virtual ~GpuProgram() = default;
  // Sends a packed parameter buffer's values to the API and binds its textures.
  virtual void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* buffer) = 0;
  virtual bool IsSupported() const { return !m_NotSupported; }

  // A ShaderType stage, or 6 for a program that serves the vertex and fragment stages together; -1
  // until the back end sets it.
  int32_t GetStageKind() const { return m_StageKind; }

 protected:
  int32_t m_StageKind = -1;
  intptr_t m_BackEndDatum = 0;
  bool m_NotSupported = false;
};

// The program object of the back end of a renderer, or null (an unknown type is reported).
GpuProgram* CreateBackEndGpuProgram(int programType, const EngineString& source, GpuProgramParameters& parameters,
                                    int renderer);
// Whether the shader loader should skip a variant of this type on this renderer at this API level.
bool IsProgramTypeUnsupported(int programType, int renderer, int glLevel);
// The same for the installed device and the capabilities' level.
bool IsProgramTypeUnsupported(int programType);
// The program type of GLSL written as shader text, which names no type of its own: the GLSL type that
// serves every level of the renderer's family (5 on OpenGL ES 2, 4 on OpenGL ES 3, 6 on desktop core);
// 0 on other renderers or levels, so such text stays unusable there.
int GlslProgramTypeForText(int renderer, int glLevel);
int GlslProgramTypeForText();

struct ValueParameter {
  int32_t nameID;
  int32_t index;      // the program's location or byte offset
  int32_t arraySize;
  int32_t type;       // the program's data type code
  uint8_t rowCount;
  uint8_t columnCount;
  uint8_t isMatrix;
};

struct TextureParameter {
  int32_t nameID;
  int32_t textureUnit;
  int32_t samplerUnit;
  int32_t dimension;
};

struct BufferParameter {
  int32_t nameID;
  int32_t index;
  int32_t value1;
  int32_t value2;
};

struct BuiltinMatrixBinding {
  int32_t index = -1;
  int16_t rowCount = 0;
  int16_t columnCount = 0;
  int32_t constantBufferInfo = 0;  // name ID low 16 bits, binding high 16 bits; 0 outside a buffer
};

struct ConstantBufferParameters {
  int32_t nameID;
  int32_t size;
  int32_t bindIndex = -1;  // the binding slot the program's data names for the buffer, -1 when none
  dynamic_array<ValueParameter> values{kMemShader};
};

class GpuProgramParameters {
 public:
  enum Status : int32_t { kStatusEmpty = 0, kStatusChanged = 1, kStatusReady = 2 };
  static constexpr int kBuiltinMatrixSlots = kBuiltinInstanceMatrixParamCount;

  GpuProgramParameters() = default;
  GpuProgramParameters(const GpuProgramParameters&) = delete;
  GpuProgramParameters& operator=(const GpuProgramParameters&) = delete;

  // constantBuffer 0 or more appends to that constant buffer, -1 to the global list. usedNames, when
  // given, receives each ordinary (not built-in) name ID once, sorted.
  void AddVectorParam(const char* name, int32_t index, int32_t type, int32_t columns, int32_t constantBuffer,
                      dynamic_array<int32_t>* usedNames);
  // A per-object built-in matrix fills its built-in slot instead of adding a parameter.
  void AddMatrixParam(const char* name, int32_t index, int32_t type, int32_t rows, int32_t columns,
                      int32_t constantBuffer, dynamic_array<int32_t>* usedNames, int32_t arraySize = 1);
  void AddTextureParam(const char* name, int32_t unit, int32_t samplerUnit, int32_t dimension,
                       dynamic_array<int32_t>* usedNames);
  // On the OpenGL renderers (8, 11, 17) the parameter goes to position index, gaps filled with -1
  // entries; elsewhere it is appended.
  void AddBufferParam(int32_t index, const char* name, int32_t value1, int32_t value2,
                      dynamic_array<int32_t>* usedNames, int renderer);
  // Starts a constant buffer; its index is the count before the call.
  int32_t AddConstantBuffer(int32_t nameID, int32_t size);
  void SetConstantBufferBindIndex(int32_t constantBuffer, int32_t bindIndex) {
    if (constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size())
      m_ConstantBuffers[static_cast<size_t>(constantBuffer)].bindIndex = bindIndex;
  }

  void MakeReady();

  // Every parameter's value from the local sheet, else the global sheet (else zero); built-in vector and
  // matrix IDs read the device's built-in values when given. Textures without a value bind the
  // built-in default texture of their dimension. With patches, every named value, texture binding and
  // buffer ID gets an entry there with its offset in the buffer, so a recording of the buffer can be
  // brought up to date later (ResolvePatchValue).
  void PrepareValues(const ShaderPropertySheet* localSheet, const ShaderPropertySheet* globalSheet,
                     dynamic_array<uint8_t>& buffer, const BuiltinShaderParamValues* builtins = nullptr,
                     GfxPatchInfo* patches = nullptr);
  // Only the parameters the sheet has; the buffer section is the -1 alone.
  void SetValuesFromSheet(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& buffer);

  const dynamic_array<ValueParameter>& GetValueParams() const { return m_Values; }
  const dynamic_array<uint64_t>& GetNameLookup() const { return m_NameLookup; }
  const dynamic_array<TextureParameter>& GetTextureParams() const { return m_Textures; }
  const dynamic_array<BufferParameter>& GetBufferParams() const { return m_Buffers; }
  const dynamic_array<ConstantBufferParameters>& GetConstantBuffers() const { return m_ConstantBuffers; }
  const BuiltinMatrixBinding& GetBuiltinMatrix(int slot) const { return m_BuiltinMatrices[slot]; }
  Status GetStatus() const { return m_Status; }

  // A lookup key: name ID | constant-buffer index (0xFFFF global) << 32 | parameter position << 48.
  static uint64_t MakeLookupKey(int32_t nameID, int32_t constantBuffer, int32_t position) {
    return static_cast<uint32_t>(nameID) | uint64_t{static_cast<uint16_t>(constantBuffer)} << 32 |
           uint64_t{static_cast<uint16_t>(position)} << 48;
  }

 private:
  dynamic_array<ValueParameter>& ListFor(int32_t constantBuffer);
  void NoteUsedName(int32_t nameID, dynamic_array<int32_t>* usedNames);
  void WriteValues(const dynamic_array<ValueParameter>& list, const ShaderPropertySheet* local,
                   const ShaderPropertySheet* global, const BuiltinShaderParamValues* builtins, bool onlyPresent,
                   dynamic_array<uint8_t>& buffer, GfxPatchInfo* patches = nullptr) const;
  void WriteTextures(const ShaderPropertySheet* local, const ShaderPropertySheet* global, bool onlyPresent,
                     dynamic_array<uint8_t>& buffer, GfxPatchInfo* patches = nullptr) const;

  dynamic_array<ValueParameter> m_Values{kMemShader};
  dynamic_array<uint64_t> m_NameLookup{kMemShader};
  dynamic_array<TextureParameter> m_Textures{kMemShader};
  dynamic_array<BufferParameter> m_Buffers{kMemShader};
  dynamic_array<ConstantBufferParameters> m_ConstantBuffers{kMemShader};
  BuiltinMatrixBinding m_BuiltinMatrices[kBuiltinMatrixSlots];
  Status m_Status = kStatusEmpty;
};

// The value a patch of a prepared buffer takes now (kGfxPatchValueSize[kind] bytes into out): built-in
// names read the built-in values, other names the sheet. A property the sheet lacks gives zeros, the
// identity for a matrix, and the default texture of the binding's dimension for a texture.
void ResolvePatchValue(GfxPatchKind kind, const GfxPatch& patch, const ShaderPropertySheet* sheet,
                       const BuiltinShaderParamValues& builtins, uint8_t* out);

// The default texture bound for a texture parameter without one, by dimension (2, 3, 4 or any): the
// built-in textures set them once they exist; 0 until then.
TextureID GetDefaultTextureID(int dimension);
void SetDefaultTextureID(int dimension, TextureID texture);

// Reads the texture section of a packed buffer, binds it with SetTextures when it is not empty, and
// returns the position after it (null when the section would run past end).
const uint8_t* ApplyTextureSection(const uint8_t* section, const uint8_t* end, GfxDevice& device, ShaderType stage);

// True when the name (at least 4 characters) ends with "[0]", or the array size is above 1; the
// ending is reported through endsWithIndexZero when given.
bool IsArrayUniformName(const char* name, size_t length, int32_t arraySize, bool* endsWithIndexZero);

// The text of every "#ifdef <define>" block of source (from the end of the directive to its matching
// "#endif" and the line break after it); rest, when given, receives the text outside those blocks. An
// "#ifdef" without its "#endif" takes the rest of the source as its block.
EngineString ExtractIfdefBlocks(const char* define, const char* source, size_t sourceLength, EngineString* rest);
