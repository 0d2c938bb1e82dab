/*
 * Stores and edits sheets of named shader values, converts flagged colours between gamma and
 * linear space, and packs a sheet into one block that another sheet can borrow as a view. A write
 * looks the name up within its kind, appends zeroed bytes through AddProperty when it is missing,
 * then stores at the resulting offset. Appending can move the value buffer, so offsets are held
 * across adds and addresses are formed afterwards. A texture's entry holds the offsets of its
 * helper vectors, which lie in the same buffer. Setters leave the hash alone, so ComputeHash has
 * to follow the last write and precede Flatten, which stores the hash as it stands.
 */
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Base/MurmurHash.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

namespace {

constexpr uint32_t kSheetHashSeed = 0x9747b28cu;
// An absolute tolerance, applied around 1 for scales and around 0 for offsets.
constexpr float kScaleOffsetSnap = 1e-6f;

// Sheets sit below the player, so they read the colour space the player's computation last cached.
bool IsLinearColorSpace() { return GetCachedActiveColorSpace() == 1; }

// A colour's alpha is never converted.
Vector4f ColorToLinear(const Vector4f& c) {
  return Vector4f(GammaToLinearSpace(c.x), GammaToLinearSpace(c.y), GammaToLinearSpace(c.z), c.w);
}

// Rounds up to a multiple of 4: 0 stays 0, 4 stays 4, 5 becomes 8.
size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// T must be trivially copyable, since the tail is shifted with memmove. The value is taken by
// copy, so it survives the reallocation even if it came from the array. A position equal to the
// size appends and moves nothing.
template <class T>
void InsertAt(dynamic_array<T>& array, size_t position, T value) {
  const size_t size = array.size();
  // Doubling keeps a run of single inserts from reallocating each time.
  if (size == array.capacity()) array.reserve(size == 0 ? 1 : size * 2);
  array.resize_uninitialized(size + 1);
  std::memmove(array.data() + position + 1, array.data() + position, (size - position) * sizeof(T));
  array[position] = value;
}

// Empties an array and frees what it owns, keeping its label.
template <class T>
void ReleaseArray(dynamic_array<T>& array) {
  array = dynamic_array<T>(array.label());
}

// Storage the sheet owns is kept for refilling; a borrowed block is only dropped, never refilled.
template <class T>
void EmptyKeepingStorage(dynamic_array<T>& array) {
  if (array.owns_data())
    array.clear();
  else
    ReleaseArray(array);
}

// A borrowed array (a flattened view's) is let go first, so the copy never writes into the block.
template <class T>
void CopyArray(dynamic_array<T>& to, const dynamic_array<T>& from) {
  if (!to.owns_data()) ReleaseArray(to);
  to.assign(from.begin(), from.end());
}

}  // namespace

float GammaToLinearSpace(float value) {
  // Negative input takes this linear branch too, and so keeps its sign instead of reaching pow.
  if (value <= 0.04045f) return value / 12.92f;
  // For example 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
  if (value < 1.0f) return std::pow((value + 0.055f) / 1.055f, 2.4f);
  if (value == 1.0f) return 1.0f;
  // Above 1 the curve is a plain power: 2 gives about 4.59.
  return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value) {
  // Zero and every negative value come back as 0, which also keeps pow away from negative bases.
  if (value <= 0.0f) return 0.0f;
  if (value <= 0.0031308f) return value * 12.92f;
  // The exponent is 1 / 2.4, so 0.214 returns to about 0.5.
  if (value < 1.0f) return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
  if (value == 1.0f) return 1.0f;
  return std::pow(value, 0.45454547f);
}

ShaderPropertySheet::ShaderPropertySheet(MemLabel label)
    : m_Names(label), m_ValueOffsets(label), m_PropertyFlags(label), m_ValueBuffer(label) {}

ShaderPropertySheet::ShaderPropertySheet(MemLabel label, const ShaderPropertySheet& other)
    : ShaderPropertySheet(label) {
  CopyFrom(other);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other) {
  // Copying a sheet onto itself must stop here: a borrowed array would be released before it was
  // read.
  if (this == &other) return;
  std::memcpy(m_KindStart, other.m_KindStart, sizeof(m_KindStart));
  CopyArray(m_Names, other.m_Names);
  CopyArray(m_ValueOffsets, other.m_ValueOffsets);
  CopyArray(m_PropertyFlags, other.m_PropertyFlags);
  CopyArray(m_ValueBuffer, other.m_ValueBuffer);
  // Taken over, not recomputed, so it is only as current as the source's hash was.
  m_Hash = other.m_Hash;
}

void ShaderPropertySheet::Clear(bool keepMemory) {
  // The boundaries have to go to zero along with the arrays, because every lookup trusts them and
  // would otherwise scan names that are gone.
  std::memset(m_KindStart, 0, sizeof(m_KindStart));
  m_Hash = 0;
  if (keepMemory) {
    EmptyKeepingStorage(m_Names);
    EmptyKeepingStorage(m_ValueOffsets);
    EmptyKeepingStorage(m_PropertyFlags);
    EmptyKeepingStorage(m_ValueBuffer);
  } else {
    ReleaseArray(m_Names);
    ReleaseArray(m_ValueOffsets);
    ReleaseArray(m_PropertyFlags);
    ReleaseArray(m_ValueBuffer);
  }
}

// The count is the total number of positions, not an addition to those present. A texture added
// with its helper vectors can take four. The value buffer is not reserved, since its size depends
// on the kinds.
void ShaderPropertySheet::ReserveProperties(size_t count) {
  m_Names.reserve(count);
  m_ValueOffsets.reserve(count);
  m_PropertyFlags.reserve(count);
}

bool ShaderPropertySheet::HasProperty(int32_t nameID) const {
  // Scans across all kinds, so a hit does not tell which kind holds the name.
  for (int32_t name : m_Names)
    if (name == nameID) return true;
  return false;
}

int32_t ShaderPropertySheet::AddProperty(int32_t nameID, int kind, size_t valueSize, uint8_t flags) {
  // The end of this kind's range, which is also the start of the next kind's. With boundaries
  // {0,2,3,3,4,4} a new vector goes to position 3, the boundaries become {0,2,4,4,5,5}, and the
  // texture that was at 3 moves to 4.
  const int32_t position = m_KindStart[kind + 1];
  for (int k = kind + 1; k <= kShaderPropKindCount; ++k) ++m_KindStart[k];
  // Read before the buffer grows: the old end is where the new value starts.
  const int32_t offset = static_cast<int32_t>(m_ValueBuffer.size());
  // All three arrays take the insert at the same position, or names would pair with the wrong
  // offsets and flags.
  InsertAt(m_Names, position, nameID);
  InsertAt(m_ValueOffsets, position, offset);
  InsertAt(m_PropertyFlags, position, flags);
  // Exact growth: sheets are built once and then only rewritten in place.
  m_ValueBuffer.resize_initialized(m_ValueBuffer.size() + valueSize, 0);
  return offset;
}

float ShaderPropertySheet::FlaggedFloatToGamma(float value) {
  return IsLinearColorSpace() ? LinearToGammaSpace(value) : value;
}

Vector4f ShaderPropertySheet::GetVectorAt(int32_t position) const {
  const Vector4f value = ValueAt<Vector4f>(m_ValueOffsets[position]);
  // Whether to convert is decided from the current colour space at each read; the sheet does not
  // record which space was active when the value was stored.
  if (!(m_PropertyFlags[position] & kShaderPropGammaFlag) || !IsLinearColorSpace()) return value;
  return Vector4f(LinearToGammaSpace(value.x), LinearToGammaSpace(value.y), LinearToGammaSpace(value.z), value.w);
}

Vector4f ShaderPropertySheet::GetScaleOffsetAt(int32_t valueOffset) const {
  return valueOffset < 0 ? Vector4f(1, 1, 0, 0) : ValueAt<Vector4f>(valueOffset);
}

ShaderPropertySheet::FlaggedSlot ShaderPropertySheet::FindOrAddFlagged(int kind, int32_t nameID, size_t valueSize,
                                                                       bool gamma) {
  FlaggedSlot slot;
  int32_t position = FindPosition(kind, nameID);
  if (position >= 0) {
    // The flag is only ever added, so a later write with gamma false to this property is still
    // converted.
    if (gamma) m_PropertyFlags[position] |= kShaderPropGammaFlag;
    slot.offset = m_ValueOffsets[position];
  } else {
    slot.offset = AddProperty(nameID, kind, valueSize, gamma ? kShaderPropGammaFlag : 0);
    slot.added = true;
    // AddProperty put it last in its kind, so its position is one before the kind's end.
    position = m_KindStart[kind + 1] - 1;
  }
  // Tests the stored flag, not the argument, so that earlier flagged writes count too.
  slot.convert = (m_PropertyFlags[position] & kShaderPropGammaFlag) && IsLinearColorSpace();
  return slot;
}

void ShaderPropertySheet::SetFloatFlagged(int32_t nameID, bool gamma, float value) {
  const FlaggedSlot slot = FindOrAddFlagged(kShaderPropFloat, nameID, sizeof(float), gamma);
  MutableValueAt<float>(slot.offset) = slot.convert ? GammaToLinearSpace(value) : value;
}

void ShaderPropertySheet::SetVector(int32_t nameID, const Vector4f& value, bool gamma) {
  const FlaggedSlot slot = FindOrAddFlagged(kShaderPropVector, nameID, sizeof(Vector4f), gamma);
  MutableValueAt<Vector4f>(slot.offset) = slot.convert ? ColorToLinear(value) : value;
}

void ShaderPropertySheet::SetVectorComponent(int32_t nameID, int component, const Vector4f& defaultValue, bool gamma,
                                             float value) {
  assert(component >= 0 && component < 4);
  const FlaggedSlot slot = FindOrAddFlagged(kShaderPropVector, nameID, sizeof(Vector4f), gamma);
  // Only a new property takes the default, whose alpha stays unconverted; the chosen component is
  // then overwritten. In linear space a flagged add with default (0, 0, 0, 1), component 0 and
  // value 0.5 stores about (0.214, 0, 0, 1).
  if (slot.added) MutableValueAt<Vector4f>(slot.offset) = slot.convert ? ColorToLinear(defaultValue) : defaultValue;
  // A flagged property converts whichever component is written, the fourth included.
  MutableValueAt<Vector4f>(slot.offset)[component] = slot.convert ? GammaToLinearSpace(value) : value;
}

void ShaderPropertySheet::SetMatrix(int32_t nameID, const Matrix4x4f& value) {
  int32_t offset = FindMatrix(nameID);
  if (offset < 0) offset = AddProperty(nameID, kShaderPropMatrix, sizeof(Matrix4x4f), 0);
  // The address is formed after the possible add, which may have moved the buffer.
  std::memcpy(m_ValueBuffer.data() + offset, value.m_Data, sizeof(value.m_Data));
}

void ShaderPropertySheet::SetBuffer(int32_t nameID, int32_t handle) {
  int32_t offset = FindBuffer(nameID);
  if (offset < 0) offset = AddProperty(nameID, kShaderPropBuffer, sizeof(int32_t), 0);
  MutableValueAt<int32_t>(offset) = handle;
}

// The helper is an ordinary vector property named by texture name plus suffix, so "_MainTex" and
// "_ST" give "_MainTex_ST", and it can be found by that name. A vector already held under it is
// reused with its value untouched, and gains the auxiliary flag.
int32_t ShaderPropertySheet::AddAuxiliaryProperty(int32_t textureNameID, const char* suffix) {
  TempString name(FastPropertyName::GetName(textureNameID));
  name += suffix;
  const int32_t auxiliary = GetPropertyNameID(name.c_str());
  const int32_t position = FindPosition(kShaderPropVector, auxiliary);
  if (position >= 0) {
    m_PropertyFlags[position] |= kShaderPropAuxiliaryFlag;
    return m_ValueOffsets[position];
  }
  return AddProperty(auxiliary, kShaderPropVector, sizeof(Vector4f), kShaderPropAuxiliaryFlag);
}

// Adds the entry without looking for an existing one, so the name must not yet be a texture here;
// GetOrAddTextureEntry checks that first. Helper vectors that already exist are reset to their
// starting values.
void ShaderPropertySheet::AddTextureProperty(int32_t nameID, const TexturePropertyDefault* declared) {
  int32_t declaredDimension = kTexDimAny;
  // Stays -1 when the shader declares no default texture.
  int32_t defaultName = -1;
  if (declared != nullptr) {
    declaredDimension = declared->dimension;
    defaultName = GetPropertyNameID(declared->defaultTextureName);
  }
  // The helpers come before the entry because the entry records their offsets. In an empty sheet
  // they land at 0, 16 and 32, and the entry at 48.
  const int32_t st = AddAuxiliaryProperty(nameID, "_ST");
  MutableValueAt<Vector4f>(st) = Vector4f(1, 1, 0, 0);
  const int32_t texelSize = AddAuxiliaryProperty(nameID, "_TexelSize");
  MutableValueAt<Vector4f>(texelSize) = Vector4f(1, 1, 1, 1);
  const int32_t hdr = AddAuxiliaryProperty(nameID, "_HDR");
  MutableValueAt<Vector4f>(hdr) = GetTextureDecodeValues(0, false);
  const int32_t entry = AddProperty(nameID, kShaderPropTexture, sizeof(TexturePropertyEntry), 0);
  EntryAt(entry) = TexturePropertyEntry{0, 0, declaredDimension, defaultName, st, texelSize, hdr};
}

int32_t ShaderPropertySheet::GetOrAddTextureEntry(int32_t nameID) {
  const int32_t offset = FindTexture(nameID);
  if (offset >= 0) return offset;
  AddTextureProperty(nameID, nullptr);
  // Looked up again because AddTextureProperty returns nothing, and the entry lies behind the
  // helper vectors it added.
  return FindTexture(nameID);
}

// Adding the auxiliary vector may move the value buffer, so the entry is addressed again afterwards.
void ShaderPropertySheet::WriteAuxiliary(int32_t entryOffset, int32_t TexturePropertyEntry::*field, int32_t nameID,
                                         const char* suffix, const Vector4f& value) {
  // Negative when the entry was created by SetTextureID, which makes no helpers; the missing
  // vector is added on the first write that needs it.
  if (EntryAt(entryOffset).*field < 0) {
    const int32_t added = AddAuxiliaryProperty(nameID, suffix);
    EntryAt(entryOffset).*field = added;
  }
  MutableValueAt<Vector4f>(EntryAt(entryOffset).*field) = value;
}

// Binds the texture and refreshes the texel-size and decode vectors, leaving "_ST" alone. A null
// texture binds ID 0 with dimension 0 and resets both vectors, so nothing from the previous
// texture lingers.
void ShaderPropertySheet::UpdateTextureEntry(int32_t entryOffset, int32_t nameID, const TexturePropertySource* texture,
                                             bool scaled) {
  Vector4f texel(1, 1, 1, 1);
  Vector4f decode = GetTextureDecodeValues(0, false);
  if (texture == nullptr) {
    AssignTexturePropertyValue(EntryAt(entryOffset), 0, 0, nameID);
  } else {
    const int32_t id = scaled ? texture->GetTextureID() : texture->GetUnscaledTextureID();
    AssignTexturePropertyValue(EntryAt(entryOffset), id, texture->GetDimension(), nameID);
    // The scaled flag selects the ID and the size in z and w; x and y come from the same
    // texel-size calls either way.
    const int32_t width = scaled ? texture->GetGLWidth() : texture->GetDataWidth();
    const int32_t height = scaled ? texture->GetGLHeight() : texture->GetDataHeight();
    texel = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), static_cast<float>(width),
                     static_cast<float>(height));
    // In gamma space the second argument is false whatever the texture reports.
    decode = GetTextureDecodeValues(texture->GetLightmapFormat(),
                                    IsLinearColorSpace() ? texture->GetStoredColorSpace() != 0 : false);
  }
  WriteAuxiliary(entryOffset, &TexturePropertyEntry::texelSizeOffset, nameID, "_TexelSize", texel);
  WriteAuxiliary(entryOffset, &TexturePropertyEntry::hdrOffset, nameID, "_HDR", decode);
}

// Scale and offset are tested separately. A scale of (1.0000005, 1) is stored as (1, 1), while
// (1.0000005, 2) is kept as given. Snapped values have identical bytes, so such tiny differences
// do not reach the hash.
void ShaderPropertySheet::WriteScaleOffset(int32_t entryOffset, int32_t nameID, Vector2f scale, Vector2f offset) {
  // Snapped only as pairs, so a deliberate near-1 scale on one axis survives.
  if (std::fabs(scale.x - 1.0f) <= kScaleOffsetSnap && std::fabs(scale.y - 1.0f) <= kScaleOffsetSnap)
    scale = Vector2f(1.0f, 1.0f);
  if (std::fabs(offset.x) <= kScaleOffsetSnap && std::fabs(offset.y) <= kScaleOffsetSnap)
    offset = Vector2f(0.0f, 0.0f);
  WriteAuxiliary(entryOffset, &TexturePropertyEntry::stOffset, nameID, "_ST",
                 Vector4f(scale.x, scale.y, offset.x, offset.y));
}

void ShaderPropertySheet::SetTexture(int32_t nameID, const TexturePropertySource* texture) {
  // An existing scale and offset survive a texture change; a property added here starts with (1,
  // 1, 0, 0).
  UpdateTextureEntry(GetOrAddTextureEntry(nameID), nameID, texture, true);
}

void ShaderPropertySheet::SetTextureWithScaleOffset(int32_t nameID, const TexturePropertySource* texture,
                                                    Vector2f scale, Vector2f offset) {
  // This offset stays valid through both calls below, even if they add vectors, because the buffer
  // grows only at its end.
  const int32_t entry = GetOrAddTextureEntry(nameID);
  UpdateTextureEntry(entry, nameID, texture, true);
  WriteScaleOffset(entry, nameID, scale, offset);
}

void ShaderPropertySheet::SetUnscaledTextureWithScaleOffset(int32_t nameID, const TexturePropertySource* texture,
                                                            Vector2f scale, Vector2f offset) {
  const int32_t entry = GetOrAddTextureEntry(nameID);
  UpdateTextureEntry(entry, nameID, texture, false);
  WriteScaleOffset(entry, nameID, scale, offset);
}

void ShaderPropertySheet::SetTextureScaleOffset(int32_t nameID, Vector2f scale, Vector2f offset) {
  // For an unknown name this creates a texture property with ID 0, so a scale can be set before
  // any texture.
  WriteScaleOffset(GetOrAddTextureEntry(nameID), nameID, scale, offset);
}

void ShaderPropertySheet::SetTexture2DFromID(int32_t nameID, int32_t textureID, int32_t width, int32_t height,
                                             float texelWidth, float texelHeight) {
  const int32_t entry = GetOrAddTextureEntry(nameID);
  Vector4f texel(1, 1, 1, 1);
  // With ID 0 the given sizes are ignored and the texel vector becomes all ones.
  if (textureID != 0) {
    AssignTexturePropertyValue(EntryAt(entry), textureID, kTexDim2D, nameID);
    texel = Vector4f(texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height));
  } else {
    AssignTexturePropertyValue(EntryAt(entry), 0, 0, nameID);
  }
  WriteAuxiliary(entry, &TexturePropertyEntry::texelSizeOffset, nameID, "_TexelSize", texel);
  WriteAuxiliary(entry, &TexturePropertyEntry::hdrOffset, nameID, "_HDR", GetTextureDecodeValues(0, false));
}

// Changes only the binding: helper vectors an existing entry already has keep their values, so
// they may still describe the previous texture.
void ShaderPropertySheet::SetTextureID(int32_t nameID, int32_t textureID, int32_t dimension) {
  int32_t entry = FindTexture(nameID);
  if (entry < 0) {
    entry = AddProperty(nameID, kShaderPropTexture, sizeof(TexturePropertyEntry), 0);
    // The last three -1 values mean no helper vectors. GetScaleOffsetAt reads such an offset as
    // (1, 1, 0, 0), and WriteAuxiliary fills it in when needed.
    EntryAt(entry) = TexturePropertyEntry{0, 0, kTexDimAny, -1, -1, -1, -1};
  }
  AssignTexturePropertyValue(EntryAt(entry), textureID, dimension, nameID);
}

void ShaderPropertySheet::CopyTextureEntry(int32_t nameID, const TexturePropertyEntry& entry) {
  const TexturePropertyEntry copy = entry;  // entry may live in the buffer that adding moves
  // The helper offsets are copied too, so from here on both entries refer to the same scale,
  // texel-size and decode vectors.
  EntryAt(GetOrAddTextureEntry(nameID)) = copy;
}

void ShaderPropertySheet::ComputeHash() {
  // An empty sheet hashes to 0, the same value Clear leaves.
  if (m_Names.empty()) {
    m_Hash = 0;
    return;
  }
  // Each result seeds the next call, so one number covers all four arrays. Order counts: the same
  // values added in another sequence can hash differently.
  uint32_t hash = MurmurHash2A(m_Names.data(), m_Names.size() * sizeof(int32_t), kSheetHashSeed);
  hash = MurmurHash2A(m_ValueOffsets.data(), m_ValueOffsets.size() * sizeof(int32_t), hash);
  hash = MurmurHash2A(m_PropertyFlags.data(), m_PropertyFlags.size(), hash);
  hash = MurmurHash2A(m_ValueBuffer.data(), m_ValueBuffer.size(), hash);
  m_Hash = static_cast<int32_t>(hash);
}

size_t ShaderPropertySheet::GetFlattenedSize() const {
  const size_t n = static_cast<size_t>(GetPropertyCount());
  // The 28 is 24 bytes of kind boundaries plus the 4-byte hash at the end. One float and one
  // vector give 28 + 16 + 4 + 20 = 68.
  return 28 + 8 * n + Align4(n) + m_ValueBuffer.size();
}

// The destination needs GetFlattenedSize bytes. For one float and one vector, names start at 24,
// offsets at 32, flags at 40, values at 44 and the hash at 64. Padding bytes after the flags are
// not written.
void ShaderPropertySheet::Flatten(void* destination) const {
  const size_t n = static_cast<size_t>(GetPropertyCount());
  uint8_t* out = static_cast<uint8_t*>(destination);
  std::memcpy(out, m_KindStart, sizeof(m_KindStart));
  // Skipped when empty, since memcpy may not be given a null pointer even for zero bytes.
  if (n != 0) {
    std::memcpy(out + 24, m_Names.data(), 4 * n);
    std::memcpy(out + 24 + 4 * n, m_ValueOffsets.data(), 4 * n);
    std::memcpy(out + 24 + 8 * n, m_PropertyFlags.data(), n);
  }
  const size_t values = 24 + 8 * n + Align4(n);
  if (!m_ValueBuffer.empty()) std::memcpy(out + values, m_ValueBuffer.data(), m_ValueBuffer.size());
  std::memcpy(out + values + m_ValueBuffer.size(), &m_Hash, sizeof(m_Hash));
}

void ShaderPropertySheet::InitFromFlattened(const void* block, size_t totalSize) {
  // The view never writes through the borrowed arrays; they are typed as mutable only to share storage.
  uint8_t* in = static_cast<uint8_t*>(const_cast<void*>(block));
  std::memcpy(m_KindStart, in, sizeof(m_KindStart));
  // The last boundary is the property count, from which the other array positions follow.
  const size_t n = static_cast<size_t>(m_KindStart[kShaderPropKindCount]);
  const size_t values = 24 + 8 * n + Align4(n);
  assert(totalSize >= values + 4 && "a flattened sheet ends with its hash");
  // Names and offsets are read in place as 32-bit integers, so the block must be aligned for them.
  m_Names.assign_external(reinterpret_cast<int32_t*>(in + 24), n);
  m_ValueOffsets.assign_external(reinterpret_cast<int32_t*>(in + 24 + 4 * n), n);
  m_PropertyFlags.assign_external(in + 24 + 8 * n, n);
  // The block stores no value size; it is what remains, as in 68 - 4 - 44 = 20. The total must
  // therefore be the exact flattened size, or the values and the hash would be taken from the
  // wrong place.
  m_ValueBuffer.assign_external(in + values, totalSize - 4 - values);
  std::memcpy(&m_Hash, in + totalSize - 4, sizeof(m_Hash));
}
