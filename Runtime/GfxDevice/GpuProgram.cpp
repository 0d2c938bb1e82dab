/*
 * Chooses the back end that creates a GPU program of a given type, and packs a program's shader
 * parameters into byte buffers. Parameters are gathered by the Add methods, a constant buffer
 * before its members; MakeReady sorts them, and PrepareValues or SetValuesFromSheet then writes
 * their values from the property sheets. A packed buffer holds the loose values, one run per
 * constant buffer, the textures and the compute buffers, in that order. If patches are requested,
 * the byte offset of each named value is noted too, so that ResolvePatchValue can produce fresh
 * bytes for the same place later. Both paths fall back on one shared table of default textures.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

namespace {

bool IsOpenGLRenderer(int renderer) { return renderer == 8 || renderer == 11 || renderer == 17; }

// Whether a GLSL type runs at an OpenGL ES level; the capability flags admit some types beyond it.
bool GlslTypeFitsLevel(int type, int level, bool withCapabilityFlags) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  switch (type) {
    case 2: return level == 4 || (withCapabilityFlags && caps.runsGlslTypes2And3BeyondLevel);
    case 3: return level == 3 || level == 4 || (withCapabilityFlags && caps.runsGlslTypes2And3BeyondLevel);
    case 4: return (level >= 2 && level <= 4) || (withCapabilityFlags && caps.runsGlslType4BeyondLevel);
    case 5: return (level >= 1 && level <= 4) || (withCapabilityFlags && caps.runsGlslType5BeyondLevel);
    // Types 6 to 8 have nested level ranges and no capability flag: level 10 admits 6 and 7 but
    // not 8. Level 5 admits none of the types unless a flag does.
    case 6: return level >= 6 && level <= 13;
    case 7: return level >= 9 && level <= 13;
    case 8: return level >= 11 && level <= 13;
    default: return false;
  }
}

// Adds the raw bytes of a value at the end. The old size is kept as an index because the resize
// may move the storage, and memcpy makes the alignment of the destination irrelevant.
template <class T>
void Append(dynamic_array<uint8_t>& buffer, const T& value) {
  const size_t at = buffer.size();
  buffer.resize_uninitialized(at + sizeof(T));
  std::memcpy(buffer.data() + at, &value, sizeof(T));
}

void AppendBytes(dynamic_array<uint8_t>& buffer, const void* bytes, size_t size) {
  const size_t at = buffer.size();
  buffer.resize_uninitialized(at + size);
  std::memcpy(buffer.data() + at, bytes, size);
}

// How a value is looked up and how much room it takes in a packed buffer: 64 bytes for a matrix,
// 16 for a vector, and also 16 for a scalar, whose last 12 bytes are padding.
enum class ValueKind { kMatrix, kScalar, kVector };

ValueKind KindOf(const ValueParameter& parameter) {
  // An array takes the matrix path whatever its element type, so this test has to come before the
  // column count.
  if (parameter.isMatrix || parameter.arraySize > 1) return ValueKind::kMatrix;
  if (parameter.columnCount == 1) return ValueKind::kScalar;
  return ValueKind::kVector;
}

// The value bytes of a parameter of the kind (64 or 16), found in the built-in values or in the first
// sheet that has it; false when nobody has it.
bool FindValue(int32_t nameID, ValueKind kind, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
               const BuiltinShaderParamValues* builtins, uint8_t (&out)[64]) {
  // Clearing all 64 bytes gives a missing value zeros, and also fills the tail when a source
  // supplies fewer bytes than the kind takes, such as a scalar's 4 of 16.
  std::memset(out, 0, sizeof(out));
  const uint32_t id = static_cast<uint32_t>(nameID);
  // -1 has every bit set and would look like a built-in ID, so it is excluded before the flags are
  // tested.
  if (builtins != nullptr && nameID != -1) {
    const uint32_t slot = id & kBuiltinIndexMask;
    if ((id & kBuiltinFlagMask) == kBuiltinVectorFlag && slot < kBuiltinVectorParamCount) {
      // The flag in the ID picks the table, and the kind only limits how much is copied: a scalar
      // gets the vector's first component, while a matrix parameter bound to a built-in vector
      // gets 16 bytes followed by zeros.
      std::memcpy(out, &builtins->vectors[slot], kind == ValueKind::kScalar ? 4 : 16);
      return true;
    }
    if ((id & kBuiltinFlagMask) == kBuiltinMatrixFlag && slot < kBuiltinMatrixParamCount) {
      // A vector or scalar parameter bound to a built-in matrix receives the first 16 bytes of the
      // matrix.
      std::memcpy(out, &builtins->matrices[slot], kind == ValueKind::kMatrix ? 64 : 16);
      return true;
    }
  }
  // The local sheet comes first, so its value hides one of the same name and kind in the global
  // sheet. Null sheets are skipped.
  for (const ShaderPropertySheet* sheet : {local, global}) {
    if (sheet == nullptr) continue;
    int32_t offset = -1;
    switch (kind) {
      case ValueKind::kMatrix:
        if ((offset = sheet->FindMatrix(nameID)) >= 0) {
          std::memcpy(out, &sheet->ValueAt<Matrix4x4f>(offset), 64);
          return true;
        }
        break;
      case ValueKind::kScalar:
        if ((offset = sheet->FindFloat(nameID)) >= 0) {
          std::memcpy(out, &sheet->ValueAt<float>(offset), 4);
          return true;
        }
        break;
      case ValueKind::kVector:
        if ((offset = sheet->FindVector(nameID)) >= 0) {
          std::memcpy(out, &sheet->ValueAt<Vector4f>(offset), 16);
          return true;
        }
        break;
    }
  }
  return false;
}

GfxPatchKind PatchKindOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::kMatrix: return kGfxPatchMatrix;
    case ValueKind::kScalar: return kGfxPatchFloat;
    case ValueKind::kVector: break;
  }
  return kGfxPatchVector;
}

// Appends a patch of the value about to be appended to the buffer.
void AddPatch(GfxPatchInfo* patches, GfxPatchKind kind, int32_t nameID, const dynamic_array<uint8_t>& buffer,
              const TextureParameter* texture = nullptr) {
  // The offset is the buffer's current size, so the call must come after the entry's index is
  // appended and before its value is. An entry without a name has nothing to look up at replay and
  // gets no patch.
  if (patches == nullptr || nameID == -1) return;
  GfxPatch patch;
  patch.nameID = nameID;
  patch.offset = static_cast<int64_t>(buffer.size());
  if (texture != nullptr) {
    patch.textureUnit = texture->textureUnit;
    patch.samplerUnit = texture->samplerUnit;
    patch.dimension = texture->dimension;
  }
  patches->Add(kind, patch);
}

// Indexed by texture dimension, 0 to 5. Entries are 0 (no texture) until SetDefaultTextureID fills
// them; packing and patch resolving both read them.
TextureID gDefaultTextures[6] = {};

}  // namespace

// Returns null whenever the type, the renderer and the installed hooks do not fit together, so
// callers must expect it. An error is logged just for a type outside the known range; a known type
// that this renderer cannot run fails silently.
GpuProgram* CreateBackEndGpuProgram(int programType, const EngineString& source, GpuProgramParameters& parameters,
                                    int renderer) {
  const GfxBackEndHooks& backEnds = GetGfxBackEndHooks();
  if (programType == 23 || programType == 24) {
    if (renderer != 16 || backEnds.createMetalProgram == nullptr) return nullptr;
    return backEnds.createMetalProgram(source, parameters);
  }
  if (programType < 1 || programType > kGpuProgramLastKnown) {
    ORVEX_LOG_ERROR(
        "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset "
        "from an old Orvex version.");
    return nullptr;
  }
  if (programType < kGpuProgramFirstGlsl || programType > kGpuProgramLastGlsl) return nullptr;
  if (!IsOpenGLRenderer(renderer) || backEnds.createGlslProgram == nullptr) return nullptr;
  // Creation accepts types that a capability flag admits beyond the level, whereas
  // IsProgramTypeUnsupported judges by the level alone.
  if (!GlslTypeFitsLevel(programType, GetGraphicsCaps().glLevel, true)) return nullptr;
  return backEnds.createGlslProgram(programType, source, parameters);
}

bool IsProgramTypeUnsupported(int programType, int renderer, int glLevel) {
  const bool metalType = programType == 23 || programType == 24;
  // Renderer 4 reports no type as unsupported. Types outside 1 to 22 are also not reported, apart
  // from 23 and 24, which need renderer 16: type 23 on renderer 8 gives true, type 30 on renderer
  // 8 gives false.
  if (renderer == 4 || programType < 1 || programType > 22) return metalType && renderer != 4 && renderer != 16;
  if (programType >= kGpuProgramFirstGlsl && programType <= kGpuProgramLastGlsl)
    return !(IsOpenGLRenderer(renderer) && GlslTypeFitsLevel(programType, glLevel, false));
  return true;
}

// The GLSL type to use for program text at this level, or 0 if there is none. Each answer also
// passes GlslTypeFitsLevel without flags, so the two tables must change together: level 3 gives 4,
// level 7 gives 6, level 5 gives 0.
int GlslProgramTypeForText(int renderer, int glLevel) {
  if (!IsOpenGLRenderer(renderer)) return 0;
  if (glLevel == 1) return 5;
  if (glLevel >= 2 && glLevel <= 4) return 4;
  if (glLevel >= 6 && glLevel <= 13) return 6;
  return 0;
}

int GlslProgramTypeForText() {
  // Without a device, renderer 4 stands in. It is not an OpenGL renderer, so the result is then 0.
  return GlslProgramTypeForText(HasGfxDevice() ? GetGfxDevice().GetRenderer() : 4, GetGraphicsCaps().glLevel);
}

bool IsProgramTypeUnsupported(int programType) {
  // Without a device, renderer 4 is passed, for which nothing is reported as unsupported.
  return IsProgramTypeUnsupported(programType, HasGfxDevice() ? GetGfxDevice().GetRenderer() : 4,
                                  GetGraphicsCaps().glLevel);
}

// Parameters.

dynamic_array<ValueParameter>& GpuProgramParameters::ListFor(int32_t constantBuffer) {
  // An index that names no existing constant buffer, -1 included, selects the loose values. A
  // constant buffer must therefore be added before its members, or they land in the wrong list.
  if (constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size())
    return m_ConstantBuffers[static_cast<size_t>(constantBuffer)].values;
  return m_Values;
}

void GpuProgramParameters::NoteUsedName(int32_t nameID, dynamic_array<int32_t>* usedNames) {
  // Set before the early returns: the lists need sorting again even when the name itself is not
  // recorded.
  m_Status = kStatusChanged;
  // Built-in values do not come from a sheet by name, so their IDs stay out of the used names.
  if (usedNames == nullptr || nameID == -1 || (static_cast<uint32_t>(nameID) & kBuiltinFlagMask) != 0) return;
  auto at = std::lower_bound(usedNames->begin(), usedNames->end(), nameID);
  if (at != usedNames->end() && *at == nameID) return;
  // usedNames is kept sorted and free of duplicates. The place is held as an index because
  // push_back may move the storage; the rotation then brings the new last entry there. Adding 5 to
  // 3, 7, 9 gives position 1, then 3, 7, 9, 5, then 3, 5, 7, 9.
  const size_t position = static_cast<size_t>(at - usedNames->begin());
  usedNames->push_back(nameID);
  std::rotate(usedNames->begin() + position, usedNames->end() - 1, usedNames->end());
}

// The returned index is what the Add methods take as constantBuffer for the members of this
// buffer.
int32_t GpuProgramParameters::AddConstantBuffer(int32_t nameID, int32_t size) {
  m_ConstantBuffers.emplace_back();
  ConstantBufferParameters& buffer = m_ConstantBuffers.back();
  buffer.nameID = nameID;
  buffer.size = size;
  m_Status = kStatusChanged;
  return static_cast<int32_t>(m_ConstantBuffers.size() - 1);
}

void GpuProgramParameters::AddVectorParam(const char* name, int32_t index, int32_t type, int32_t columns,
                                          int32_t constantBuffer, dynamic_array<int32_t>* usedNames) {
  const int32_t nameID = GetPropertyNameID(name);
  // A vector is stored as one row, not a matrix, with an array size of 1, so KindOf sees a scalar
  // when columns is 1 and a vector otherwise.
  ListFor(constantBuffer).push_back(
      ValueParameter{nameID, index, 1, type, 1, static_cast<uint8_t>(columns), 0});
  NoteUsedName(nameID, usedNames);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t index, int32_t type, int32_t rows, int32_t columns,
                                          int32_t constantBuffer, dynamic_array<int32_t>* usedNames,
                                          int32_t arraySize) {
  int builtin = -1;
  // A built-in instance matrix has a fixed slot instead of a list entry. It is therefore neither
  // written by PrepareValues nor added to usedNames, and a second binding of the same matrix
  // replaces the first.
  if (FindBuiltinInstanceMatrixParam(name, &builtin)) {
    BuiltinMatrixBinding& binding = m_BuiltinMatrices[builtin];
    binding.index = index;
    binding.rowCount = static_cast<int16_t>(rows);
    binding.columnCount = static_cast<int16_t>(columns);
    binding.constantBufferInfo = 0;
    // The constant buffer's name goes in the low 16 bits and its index in the bits above: name
    // 0x12 in buffer 2 gives 0x20012. Names are cut to 16 bits. The field stays 0 for a matrix
    // outside any constant buffer.
    if (constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size())
      binding.constantBufferInfo = (m_ConstantBuffers[static_cast<size_t>(constantBuffer)].nameID & 0xFFFF) |
                                   (constantBuffer << 16);
    m_Status = kStatusChanged;
    return;
  }
  const int32_t nameID = GetPropertyNameID(name);
  ListFor(constantBuffer).push_back(ValueParameter{nameID, index, arraySize, type, static_cast<uint8_t>(rows),
                                                   static_cast<uint8_t>(columns), 1});
  NoteUsedName(nameID, usedNames);
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t unit, int32_t samplerUnit, int32_t dimension,
                                           dynamic_array<int32_t>* usedNames) {
  const int32_t nameID = GetPropertyNameID(name);
  m_Textures.push_back(TextureParameter{nameID, unit, samplerUnit, dimension});
  NoteUsedName(nameID, usedNames);
}

void GpuProgramParameters::AddBufferParam(int32_t index, const char* name, int32_t value1, int32_t value2,
                                          dynamic_array<int32_t>* usedNames, int renderer) {
  const int32_t nameID = GetPropertyNameID(name);
  const BufferParameter parameter{nameID, index, value1, value2};
  // A binding index comes from the program's text; one past any sane number of bindings is refused.
  constexpr int32_t kMaxBufferBindings = 1024;
  // On OpenGL the position in m_Buffers is the binding index, since PrepareValues writes
  // positions. Index 3 in an empty list makes four entries, of which 0 to 2 are nameless fillers
  // with ID 0 when written. Other renderers append in call order.
  if (IsOpenGLRenderer(renderer) && index >= 0 && index < kMaxBufferBindings) {
    if (static_cast<size_t>(index) >= m_Buffers.size())
      m_Buffers.resize_initialized(static_cast<size_t>(index) + 1, BufferParameter{-1, -1, -1, -1});
    m_Buffers[static_cast<size_t>(index)] = parameter;
  } else {
    m_Buffers.push_back(parameter);
  }
  NoteUsedName(nameID, usedNames);
}

// Sorts the value lists by name and rebuilds the lookup, but does work only after a change. Packed
// buffers identify values by their position in the sorted lists, so adding a parameter can make
// the indices in earlier buffers stale.
void GpuProgramParameters::MakeReady() {
  if (m_Status != kStatusChanged) return;
  m_NameLookup.clear();
  auto addList = [&](dynamic_array<ValueParameter>& list, int32_t constantBuffer) {
    // A stable sort keeps parameters that share a name in the order they were added. The lookup
    // keys are made after it because they contain the final positions.
    std::stable_sort(list.begin(), list.end(),
                     [](const ValueParameter& a, const ValueParameter& b) { return a.nameID < b.nameID; });
    for (size_t i = 0; i < list.size(); ++i)
      m_NameLookup.push_back(MakeLookupKey(list[i].nameID, constantBuffer, static_cast<int32_t>(i)));
  };
  addList(m_Values, -1);
  for (size_t i = 0; i < m_ConstantBuffers.size(); ++i) addList(m_ConstantBuffers[i].values, static_cast<int32_t>(i));
  // Only the low 32 bits of the keys are compared, as unsigned numbers. Ties keep their order, so
  // loose values come before those in constant buffers.
  std::stable_sort(m_NameLookup.begin(), m_NameLookup.end(),
                   [](uint64_t a, uint64_t b) { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); });
  m_Status = kStatusReady;
}

// Writes one run: for each value its int32 position in the list and its 64 or 16 bytes, then -1 as
// the end mark. A lone vector takes 4 + 16 + 4 = 24 bytes. With onlyPresent, values not found are
// skipped and the positions show gaps: if just the third of three is found, the run holds index 2
// alone.
void GpuProgramParameters::WriteValues(const dynamic_array<ValueParameter>& list, const ShaderPropertySheet* local,
                                       const ShaderPropertySheet* global, const BuiltinShaderParamValues* builtins,
                                       bool onlyPresent, dynamic_array<uint8_t>& buffer,
                                       GfxPatchInfo* patches) const {
  uint8_t value[64];
  for (size_t i = 0; i < list.size(); ++i) {
    const ValueParameter& parameter = list[i];
    const ValueKind kind = KindOf(parameter);
    const bool found = FindValue(parameter.nameID, kind, local, global, builtins, value);
    if (onlyPresent && !found) continue;
    Append(buffer, static_cast<int32_t>(i));
    // The patch points past the index just written: for the first value of an empty buffer the
    // offset is 4, not 0. A scalar's patch later replaces 4 of the 16 bytes, leaving the zero
    // padding.
    AddPatch(patches, PatchKindOf(kind), parameter.nameID, buffer);
    AppendBytes(buffer, value, kind == ValueKind::kMatrix ? 64 : 16);
  }
  Append(buffer, int32_t{-1});
}

void GpuProgramParameters::WriteTextures(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         bool onlyPresent, dynamic_array<uint8_t>& buffer,
                                         GfxPatchInfo* patches) const {
  // The count is known only after the loop, so a zero holds its place. It is remembered as an
  // offset because the appends may move the storage.
  const size_t countAt = buffer.size();
  Append(buffer, int32_t{0});
  int32_t written = 0;
  for (const TextureParameter& parameter : m_Textures) {
    TextureID texture = 0;
    bool found = false;
    for (const ShaderPropertySheet* sheet : {local, global}) {
      if (sheet == nullptr) continue;
      const int32_t offset = sheet->FindTexture(parameter.nameID);
      if (offset < 0) continue;
      texture = static_cast<TextureID>(sheet->GetTextureEntry(offset)->textureID);
      found = true;
      // The first sheet that has the property decides, even if its texture is 0. A local entry
      // without a texture thus gets the default texture, not the one from the global sheet.
      break;
    }
    if (onlyPresent && !found) continue;
    if (texture == 0) texture = GetDefaultTextureID(parameter.dimension);
    AddPatch(patches, kGfxPatchTexture, parameter.nameID, buffer, &parameter);
    Append(buffer, GfxTextureParam{parameter.textureUnit, parameter.samplerUnit, texture});
    ++written;
  }
  std::memcpy(buffer.data() + countAt, &written, sizeof(written));
}

// Replaces the buffer's contents but appends to the patches, whose offsets count from the start of
// this buffer. A caller that places the bytes elsewhere has to shift those entries, as
// GfxPatchInfo::MoveFrom does.
void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* localSheet, const ShaderPropertySheet* globalSheet,
                                         dynamic_array<uint8_t>& buffer, const BuiltinShaderParamValues* builtins,
                                         GfxPatchInfo* patches) {
  MakeReady();
  buffer.clear();
  // Passing false writes every listed value, with zeros for those not found, so the set of entries
  // does not depend on the sheets and a later patch has a place to write to.
  WriteValues(m_Values, localSheet, globalSheet, builtins, false, buffer, patches);
  for (const ConstantBufferParameters& constantBuffer : m_ConstantBuffers)
    WriteValues(constantBuffer.values, localSheet, globalSheet, builtins, false, buffer, patches);
  WriteTextures(localSheet, globalSheet, false, buffer, patches);
  for (size_t i = 0; i < m_Buffers.size(); ++i) {
    int32_t id = 0;
    for (const ShaderPropertySheet* sheet : {localSheet, globalSheet}) {
      // Nameless filler entries skip the lookup. They are still written, with ID 0.
      if (sheet == nullptr || m_Buffers[i].nameID == -1) continue;
      const int32_t offset = sheet->FindBuffer(m_Buffers[i].nameID);
      if (offset < 0) continue;
      id = sheet->ValueAt<int32_t>(offset);
      break;
    }
    Append(buffer, static_cast<int32_t>(i));
    AddPatch(patches, kGfxPatchBuffer, m_Buffers[i].nameID, buffer);
    Append(buffer, id);
  }
  Append(buffer, int32_t{-1});
}

// Produces the current bytes for one patch and writes exactly kGfxPatchValueSize[kind] of them to
// out, which must have that much room. The units and the dimension come from the patch, because
// the parameter lists are not consulted here.
void ResolvePatchValue(GfxPatchKind kind, const GfxPatch& patch, const ShaderPropertySheet* sheet,
                       const BuiltinShaderParamValues& builtins, uint8_t* out) {
  switch (kind) {
    case kGfxPatchFloat:
    case kGfxPatchVector:
    case kGfxPatchMatrix: {
      const ValueKind valueKind =
          kind == kGfxPatchMatrix ? ValueKind::kMatrix : kind == kGfxPatchFloat ? ValueKind::kScalar : ValueKind::kVector;
      // FindValue clears and fills 64 bytes, more than a recorded vector or scalar occupies. Going
      // through a local array keeps it from overwriting the entries that follow.
      uint8_t value[64];
      // A matrix found nowhere becomes the identity; a missing vector or scalar keeps the zeros
      // from FindValue.
      if (!FindValue(patch.nameID, valueKind, sheet, nullptr, &builtins, value) && kind == kGfxPatchMatrix)
        std::memcpy(value, &Matrix4x4f::identity, 64);
      std::memcpy(out, value, kGfxPatchValueSize[kind]);
      return;
    }
    case kGfxPatchTexture: {
      TextureID texture = 0;
      const int32_t offset = sheet != nullptr ? sheet->FindTexture(patch.nameID) : -1;
      if (offset >= 0) texture = static_cast<TextureID>(sheet->GetTextureEntry(offset)->textureID);
      // As when the values were first prepared: a texture property without a texture binds the default.
      if (texture == 0) texture = GetDefaultTextureID(patch.dimension);
      const GfxTextureParam binding{patch.textureUnit, patch.samplerUnit, texture};
      std::memcpy(out, &binding, sizeof(binding));
      return;
    }
    case kGfxPatchBuffer: {
      int32_t id = 0;
      const int32_t offset = sheet != nullptr ? sheet->FindBuffer(patch.nameID) : -1;
      if (offset >= 0) id = sheet->ValueAt<int32_t>(offset);
      std::memcpy(out, &id, sizeof(id));
      return;
    }
    case kGfxPatchKindCount: break;
  }
}

// Packs just what this sheet has, so values it lacks are left out instead of being written as
// zeros. No built-in values are consulted and no patches are made.
void GpuProgramParameters::SetValuesFromSheet(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& buffer) {
  MakeReady();
  buffer.clear();
  WriteValues(m_Values, &sheet, nullptr, nullptr, true, buffer);
  for (const ConstantBufferParameters& constantBuffer : m_ConstantBuffers)
    WriteValues(constantBuffer.values, &sheet, nullptr, nullptr, true, buffer);
  WriteTextures(&sheet, nullptr, true, buffer);
  // An empty compute buffer section, which keeps the layout the same as that of PrepareValues.
  Append(buffer, int32_t{-1});
}

TextureID GetDefaultTextureID(int dimension) {
  return dimension >= 0 && dimension < 6 ? gDefaultTextures[dimension] : 0;
}

void SetDefaultTextureID(int dimension, TextureID texture) {
  if (dimension >= 0 && dimension < 6) gDefaultTextures[dimension] = texture;
}

// Binds the textures of a section written by WriteTextures and returns the position after it, or
// null if the bytes are too short or the count is negative. A section of two bindings advances by
// 4 + 24 = 28 bytes.
const uint8_t* ApplyTextureSection(const uint8_t* section, const uint8_t* end, GfxDevice& device, ShaderType stage) {
  if (section == nullptr || end - section < 4) return nullptr;
  int32_t count;
  std::memcpy(&count, section, 4);
  section += 4;
  // The negative test must come before the cast to size_t. Dividing the remaining bytes, instead
  // of multiplying the count, avoids overflow: with 23 bytes left, 23 / 12 = 1, so a count of 2 is
  // refused.
  if (count < 0 || static_cast<size_t>(end - section) / sizeof(GfxTextureParam) < static_cast<size_t>(count))
    return nullptr;
  if (count != 0) {
    // The section need not be aligned for the bindings: copy them out.
    dynamic_array<GfxTextureParam> bindings(kMemTempAlloc);
    bindings.resize_uninitialized(static_cast<size_t>(count));
    std::memcpy(bindings.data(), section, static_cast<size_t>(count) * sizeof(GfxTextureParam));
    device.SetTextures(stage, count, bindings.data());
  }
  return section + static_cast<size_t>(count) * sizeof(GfxTextureParam);
}

bool IsArrayUniformName(const char* name, size_t length, int32_t arraySize, bool* endsWithIndexZero) {
  // The length of at least 4 requires a character before the suffix, so "a[0]" matches and a bare
  // "[0]" does not. It also keeps the comparison from starting before the name.
  const bool endsWithZero = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
  if (endsWithIndexZero != nullptr) *endsWithIndexZero = endsWithZero;
  return endsWithZero || arraySize > 1;
}

// Returns the joined bodies of the "#ifdef define" blocks and puts the text around them in rest.
// With define A, the source "#ifdef A\nx\n#endif\ny" gives "\nx\n" and leaves "y". Without such a
// block the result is empty and rest receives the whole source.
EngineString ExtractIfdefBlocks(const char* define, const char* source, size_t sourceLength, EngineString* rest) {
  EngineString result;
  if (rest != nullptr) rest->clear();
  if (source == nullptr) return result;
  const std::string_view text(source, sourceLength);
  const EngineString directive = EngineString("#ifdef ") + (define != nullptr ? define : "");
  auto isSpace = [](char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; };
  size_t previousEnd = 0;
  size_t searchFrom = 0;
  while (true) {
    size_t at = text.find(directive.view(), searchFrom);
    while (at != std::string_view::npos) {
      const size_t next = at + directive.size();
      // White space must follow the name, or a search for FOO would also match FOOBAR. A directive
      // that ends the text has no body and is not matched.
      if (next < text.size() && isSpace(text[next])) break;
      at = text.find(directive.view(), at + 1);
    }
    if (at == std::string_view::npos) break;
    const size_t blockStart = at + directive.size();
    int level = 1;
    size_t cursor = blockStart;
    size_t blockEnd = text.size();  // an unclosed block runs to the end of the source
    size_t resumeAt = text.size();
    while (cursor < text.size()) {
      const size_t hash = text.find('#', cursor);
      if (hash == std::string_view::npos) break;
      if (text.compare(hash, 6, "#endif") == 0) {
        if (--level == 0) {
          blockEnd = hash;
          // The directive and the line break after it, never past the end of the source.
          resumeAt = std::min(hash + 7, text.size());
          break;
        }
        cursor = hash + 6;
      } else if (text.compare(hash, 3, "#if") == 0) {
        ++level;
        cursor = hash + 3;
      } else {
        cursor = hash + 1;
      }
    }
    result.append(source + blockStart, blockEnd - blockStart);
    // rest gets the text between the previous block and this one, so the directives that enclose a
    // block appear in neither output.
    if (rest != nullptr) rest->append(source + previousEnd, at - previousEnd);
    previousEnd = resumeAt;
    searchFrom = resumeAt;
    if (resumeAt >= text.size()) break;
  }
  if (rest != nullptr && previousEnd < text.size()) rest->append(source + previousEnd, text.size() - previousEnd);
  return result;
}
