/*
 * Translates between built-in parameter names and value slots, sets the starting values, and
 * records which mesh channel feeds which vertex input. The constant tables stay in slot order and
 * serve slot-to-name queries directly. Name-to-slot queries use binary search on sorted copies,
 * built together at initialisation or by the first lookup and shared through one global pointer.
 * The channel record is independent of these lists.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

namespace {

struct ParamName {
  const char* name;
  int index;
};

// Table order: a slot's primary name sits at its slot, the extra spellings follow.
constexpr ParamName kVectorTable[] = {
#define ORVEX_BUILTIN_VECTOR(id, name, index) {name, index},
#define ORVEX_BUILTIN_VECTOR_ALIAS(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
constexpr ParamName kMatrixTable[] = {
#define ORVEX_BUILTIN_MATRIX(id, name, index) {name, index},
#define ORVEX_BUILTIN_MATRIX_ALIAS(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
constexpr ParamName kTexEnvTable[] = {
#define ORVEX_BUILTIN_TEXTURE(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
constexpr ParamName kInstanceMatrixTable[] = {
#define ORVEX_BUILTIN_OBJECT_MATRIX(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
// Vectors have 118 slots and 16 extra spellings, 134 entries in all; matrices have 17 and 5, so
// 22. Adding a table entry without adjusting these numbers stops the build.
static_assert(std::size(kVectorTable) == kBuiltinVectorParamCount + 16);
static_assert(std::size(kMatrixTable) == kBuiltinMatrixParamCount + 5);
static_assert(std::size(kTexEnvTable) == kBuiltinTexEnvParamCount);
static_assert(std::size(kInstanceMatrixTable) == kBuiltinInstanceMatrixParamCount);

template <size_t N>
struct SortedList {
  ParamName entries[N];
};

struct ParamNameLists {
  SortedList<std::size(kVectorTable)> vectors;
  SortedList<std::size(kMatrixTable)> matrices;
  SortedList<std::size(kTexEnvTable)> texEnvs;
  SortedList<std::size(kInstanceMatrixTable)> instanceMatrices;
};

ParamNameLists* gLists = nullptr;

template <size_t N>
void BuildSorted(SortedList<N>& list, const ParamName (&table)[N]) {
  // The sort works on a copy because NameAt indexes the table itself by slot.
  std::copy(std::begin(table), std::end(table), list.entries);
  std::sort(std::begin(list.entries), std::end(list.entries),
            [](const ParamName& a, const ParamName& b) { return std::strcmp(a.name, b.name) < 0; });
}

template <size_t N>
bool FindIn(const SortedList<N>& list, const char* name, int* index) {
  if (name == nullptr) return false;
  const ParamName* end = std::end(list.entries);
  const ParamName* found = std::lower_bound(std::begin(list.entries), end, name,
                                            [](const ParamName& a, const char* b) { return std::strcmp(a.name, b) < 0; });
  // lower_bound stops at the first name not less than the wanted one, which may be a different
  // name, hence the second comparison. On failure *index keeps its old value.
  if (found == end || std::strcmp(found->name, name) != 0) return false;
  *index = found->index;
  return true;
}

const ParamNameLists& Lists() {
  if (gLists == nullptr) InitializeBuiltinShaderParamNames();
  return *gLists;
}

template <size_t N>
const char* NameAt(const ParamName (&table)[N], int count, int index) {
  // count is the number of slots, not the table's length, so extra spellings are not reachable
  // here: vector index 118 gives null although the table has 134 entries.
  return index >= 0 && index < count ? table[index].name : nullptr;
}

}  // namespace

void InitBuiltinShaderParamValues(BuiltinShaderParamValues& values) {
  std::memset(values.vectors, 0, sizeof(values.vectors));
  std::memset(values.matrices, 0, sizeof(values.matrices));
  for (int light = 8; light < 16; ++light) values.vectors[light].x = 1.0f;
  for (BuiltinTexEnvValue& texEnv : values.texEnvs) texEnv = {0, 0, 5, -1};
}

void InitializeBuiltinShaderParamNames() {
  if (gLists != nullptr) return;
  gLists = new ParamNameLists;
  BuildSorted(gLists->vectors, kVectorTable);
  BuildSorted(gLists->matrices, kMatrixTable);
  BuildSorted(gLists->texEnvs, kTexEnvTable);
  BuildSorted(gLists->instanceMatrices, kInstanceMatrixTable);
}

void CleanupBuiltinShaderParamNames() {
  // Names already handed out stay valid, since they come from the constant tables. With the
  // pointer null again, a later lookup rebuilds the lists.
  delete gLists;
  gLists = nullptr;
}

bool FindBuiltinInstanceMatrixParam(const char* name, int* index) { return FindIn(Lists().instanceMatrices, name, index); }
bool FindBuiltinVectorParam(const char* name, int* index) { return FindIn(Lists().vectors, name, index); }
bool FindBuiltinMatrixParam(const char* name, int* index) { return FindIn(Lists().matrices, name, index); }
bool FindBuiltinTexEnvParam(const char* name, int* index) { return FindIn(Lists().texEnvs, name, index); }

const char* GetBuiltinInstanceMatrixParamName(int index) {
  return NameAt(kInstanceMatrixTable, kBuiltinInstanceMatrixParamCount, index);
}
const char* GetBuiltinMatrixParamName(int index) { return NameAt(kMatrixTable, kBuiltinMatrixParamCount, index); }
const char* GetBuiltinVectorParamName(int index) { return NameAt(kVectorTable, kBuiltinVectorParamCount, index); }
const char* GetBuiltinTexEnvParamName(int index) { return NameAt(kTexEnvTable, kBuiltinTexEnvParamCount, index); }

// 0xFF marks an input as unbound. Filling every entry also lets operator== compare the whole
// array.
ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0) { std::memset(m_Channels, 0xFF, sizeof(m_Channels)); }

void ChannelAssigns::Bind(int sourceChannel, int vertexInput) {
  if (sourceChannel < 0 || sourceChannel >= kShaderChannelCountDevice) return;
  if (vertexInput < -1 || vertexInput >= kVertexInputCount) return;
  // Source bits only accumulate. Bind(0, 0) and Bind(3, 5) give source map 9 and target map 33;
  // rebinding input 5 to channel 2 then makes the source map 13 and leaves the target map at 33.
  m_SourceMap |= 1u << sourceChannel;
  if (vertexInput == -1) return;
  m_Channels[vertexInput] = static_cast<uint8_t>(sourceChannel);
  m_TargetMap |= 1u << vertexInput;
}

void ChannelAssigns::Unbind(int vertexInput) {
  if (vertexInput < 0 || vertexInput >= kVertexInputCount) return;
  // The channel's source bit stays, as another input may still read that channel. A record that
  // was bound and unbound again therefore differs from a new one.
  m_Channels[vertexInput] = 0xFF;
  m_TargetMap &= ~(1u << vertexInput);
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const {
  return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
         std::memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}
