#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/SparseHashAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

struct BuiltinName {
  const char* name;
  int32_t index;
};

// Primary names first (index = position), then the aliases.
constexpr BuiltinName kVectorNames[] = {
#define ORVEX_BUILTIN_VECTOR(id, name, index) {name, index},
#define ORVEX_BUILTIN_VECTOR_ALIAS(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
constexpr int32_t kVectorCount = 0
#define ORVEX_BUILTIN_VECTOR(id, name, index) +1
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
    ;
constexpr BuiltinName kMatrixNames[] = {
#define ORVEX_BUILTIN_MATRIX(id, name, index) {name, index},
#define ORVEX_BUILTIN_MATRIX_ALIAS(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
constexpr int32_t kMatrixCount = 0
#define ORVEX_BUILTIN_MATRIX(id, name, index) +1
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
    ;
constexpr BuiltinName kTextureNames[] = {
#define ORVEX_BUILTIN_TEXTURE(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
constexpr BuiltinName kObjectMatrixNames[] = {
#define ORVEX_BUILTIN_OBJECT_MATRIX(name, index) {name, index},
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderProperties.inc"
};
constexpr int32_t kTextureCount = static_cast<int32_t>(std::size(kTextureNames));
constexpr int32_t kObjectMatrixCount = static_cast<int32_t>(std::size(kObjectMatrixNames));

// Stored GPU programs and the device's value slots address built-ins by these numbers.
static_assert(kVectorCount == 118 && std::size(kVectorNames) == 118 + 16);
static_assert(kMatrixCount == 17 && std::size(kMatrixNames) == 17 + 5);
static_assert(kTextureCount == 24 && kObjectMatrixCount == 6);

constexpr bool PrimaryIndicesArePositions() {
  for (int32_t i = 0; i < kVectorCount; ++i)
    if (kVectorNames[i].index != i) return false;
  for (int32_t i = 0; i < kMatrixCount; ++i)
    if (kMatrixNames[i].index != i) return false;
  for (int32_t i = 0; i < kTextureCount; ++i)
    if (kTextureNames[i].index != i) return false;
  return true;
}
static_assert(PrimaryIndicesArePositions());

bool FindIn(const BuiltinName* table, size_t count, const char* name, int32_t* index) {
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(table[i].name, name) != 0) continue;
    *index = table[i].index;
    return true;
  }
  return false;
}

struct CStringLess {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using NameMap = std::map<const char*, int32_t, CStringLess,
                         LabelledStlAllocator<std::pair<const char* const, int32_t>, kMemShader>>;

// The look-up of a name runs per script call by name, so it goes through a hash table; the ordered map
// stays for the walks in name order. A key carries its length and hash, so a probe compares two words
// before it compares bytes, and the hash reads the name eight bytes at a time: names are short, and a
// byte-serial hash was most of a call by name. A null pointer is the table's empty key and never a name.
struct NameKey {
  const char* data = nullptr;
  size_t size = 0;
  uint32_t hash = 0;
};

// The last 1 to 7 bytes of a name as one word, read without touching a byte past them (a general copy of a
// variable count is a library call).
[[gnu::always_inline]] inline uint64_t LoadTail(const char* bytes, size_t count) {
  uint64_t word = 0;
  size_t at = 0;
  if (count & 4) {
    uint32_t part;
    std::memcpy(&part, bytes, 4);
    word = part;
    at = 4;
  }
  if (count & 2) {
    uint16_t part;
    std::memcpy(&part, bytes + at, 2);
    word |= static_cast<uint64_t>(part) << (8 * at);
    at += 2;
  }
  if (count & 1) word |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at])) << (8 * at);
  return word;
}

[[gnu::always_inline]] inline uint64_t LoadWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

[[gnu::always_inline]] inline uint32_t HashName(const char* name, size_t size) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0x243F6A8885A308D3ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) h = (h ^ LoadWord(name + i)) * kMultiplier;
  if (i < size) h = (h ^ LoadTail(name + i, size - i)) * kMultiplier;
  h ^= h >> 32;
  h *= kMultiplier;
  return static_cast<uint32_t>(h >> 32);
}

// Equal sizes only; the names are short, so word compares beat a library call.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8)
    if (LoadWord(a + i) != LoadWord(b + i)) return false;
  return i == size || LoadTail(a + i, size - i) == LoadTail(b + i, size - i);
}

NameKey KeyOf(const char* name, size_t size) { return NameKey{name, size, HashName(name, size)}; }

struct NameKeyHash {
  size_t operator()(const NameKey& key) const { return key.hash; }
};
struct NameKeyEqual {
  bool operator()(const NameKey& a, const NameKey& b) const {
    if (a.data == b.data) return a.data == nullptr || a.size == b.size;
    return a.data != nullptr && b.data != nullptr && a.hash == b.hash && a.size == b.size &&
           SameBytes(a.data, b.data, a.size);
  }
};
using NameIndex = google::dense_hash_map<NameKey, int32_t, NameKeyHash, NameKeyEqual,
                                         SparseHashAllocator<std::pair<const NameKey, int32_t>, kMemShader>>;

struct PropertyNameRegistry {
  PropertyNameRegistry() { index.set_empty_key(NameKey{}); }
  NameMap names;  // every name ever initialised, built-ins included; keys are the registry's copies
  NameIndex index;  // the same names and IDs
  dynamic_array<const char*> registered{kMemShader};  // by registered ID
};

PropertyNameRegistry* gRegistry = nullptr;
// Restarts with the registry: IDs index the registered-name array, which a shut-down empties.
int32_t gNextID = 0;

// Records initialised before start-up. The first 500 live in place, so that static constructors can
// queue before the memory manager is up; more grow on the C heap. The queue is kept for the process,
// so a second start-up gives the static records their IDs again.
struct QueuedName {
  FastPropertyName* record;
  const char* name;
};
constexpr int32_t kInPlaceQueueCapacity = 500;
QueuedName gQueueInPlace[kInPlaceQueueCapacity];
QueuedName* gQueueOverflow = nullptr;
int32_t gQueueOverflowCapacity = 0;
int32_t gQueueCount = 0;

QueuedName& QueueEntry(int32_t i) {
  return i < kInPlaceQueueCapacity ? gQueueInPlace[i] : gQueueOverflow[i - kInPlaceQueueCapacity];
}

void Enqueue(FastPropertyName* record, const char* name) {
  const int32_t overflowIndex = gQueueCount - kInPlaceQueueCapacity;
  if (overflowIndex >= gQueueOverflowCapacity) {
    const int32_t capacity = gQueueOverflowCapacity == 0 ? 64 : gQueueOverflowCapacity * 2;
    void* grown = std::realloc(gQueueOverflow, sizeof(QueuedName) * static_cast<size_t>(capacity));
    if (grown == nullptr) std::abort();  // static start-up cannot report; nothing sane follows
    gQueueOverflow = static_cast<QueuedName*>(grown);
    gQueueOverflowCapacity = capacity;
  }
  QueueEntry(gQueueCount++) = QueuedName{record, name};
}

}  // namespace

void FastPropertyName::Init(const char* name) {
  if (gRegistry == nullptr) {
    Enqueue(this, name);
    return;
  }
  InitRegistered(name, std::strlen(name));
}

namespace {

// A name the registry does not hold yet: the registry's copy, its ID (a built-in's or the next
// registered one) and both indexes. Out of line, so that the look-up of known names, which scripts make
// per call, keeps a small frame.
[[gnu::noinline]] int32_t RegisterName(const char* name, const NameKey& key) {
  const size_t length = key.size;
  char* copy = static_cast<char*>(AllocateWithLabel(length + 1, 16, kMemShader, 0, __FILE__, __LINE__));
  std::memcpy(copy, name, length);
  copy[length] = '\0';
  int32_t builtin = 0;
  int32_t id = 0;
  if (FindBuiltinVectorName(copy, &builtin)) {
    id = static_cast<int32_t>(kBuiltinVectorFlag | static_cast<uint32_t>(builtin));
  } else if (FindBuiltinMatrixName(copy, &builtin)) {
    id = static_cast<int32_t>(kBuiltinMatrixFlag | static_cast<uint32_t>(builtin));
  } else if (FindBuiltinTextureName(copy, &builtin)) {
    id = static_cast<int32_t>(kBuiltinTextureFlag | static_cast<uint32_t>(builtin));
  } else {
    id = gNextID++;
    gRegistry->registered.push_back(copy);
  }
  gRegistry->names.emplace(copy, id);
  gRegistry->index.insert({NameKey{copy, key.size, key.hash}, id});
  return id;
}

inline int32_t FindOrRegisterName(const char* name, size_t length) {
  const NameKey key = KeyOf(name, length);
  if (auto found = gRegistry->index.find(key); found != gRegistry->index.end()) return found->second;
  return RegisterName(name, key);
}

}  // namespace

void FastPropertyName::InitRegistered(const char* name, size_t length) { index = FindOrRegisterName(name, length); }

const char* FastPropertyName::GetName(int32_t id) {
  static constexpr const char kNoName[] = "<noninit>";
  if (id == -1) return kNoName;
  const uint32_t bits = static_cast<uint32_t>(id);
  const int32_t builtin = static_cast<int32_t>(bits & kBuiltinIndexMask);
  const char* name = nullptr;
  switch (bits & kBuiltinFlagMask) {
    case kBuiltinVectorFlag: name = GetBuiltinVectorName(builtin); break;
    case kBuiltinMatrixFlag: name = GetBuiltinMatrixName(builtin); break;
    case kBuiltinTextureFlag: name = GetBuiltinTextureName(builtin); break;
    default:
      if (gRegistry != nullptr && static_cast<size_t>(id) < gRegistry->registered.size())
        name = gRegistry->registered[static_cast<size_t>(id)];
      break;
  }
  return name != nullptr ? name : kNoName;
}

std::atomic<uint32_t> property_name_detail::gNumbering{0};

int32_t CachedPropertyID::Resolve() const {
  const uint32_t numbering = property_name_detail::gNumbering.load(std::memory_order_relaxed);
  const int32_t id = GetPropertyNameID(m_Name);
  m_Held.store(uint64_t{numbering} << 32 | static_cast<uint32_t>(id), std::memory_order_relaxed);
  return id;
}

int32_t GetPropertyNameID(const char* name) {
  return name != nullptr ? GetPropertyNameID(name, std::strlen(name)) : kPropertyNameUninitialized;
}

int32_t GetPropertyNameID(const char* name, size_t length) {
  if (gRegistry == nullptr) return kPropertyNameUninitialized;
  return FindOrRegisterName(name, length);
}

uint32_t ComputePropertyNameHash(const char* name) {
  return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name))) & 0x0FFFFFFFu;
}

int32_t FindPropertyIDByHash(uint32_t hash) {
  if (gRegistry == nullptr) return -1;
  int32_t id = -1;
  for (const auto& [name, nameID] : gRegistry->names)
    if (ComputePropertyNameHash(name) == hash) id = nameID;
  return id;
}

bool FindBuiltinVectorName(const char* name, int32_t* index) {
  return FindIn(kVectorNames, std::size(kVectorNames), name, index);
}
bool FindBuiltinMatrixName(const char* name, int32_t* index) {
  return FindIn(kMatrixNames, std::size(kMatrixNames), name, index);
}
bool FindBuiltinTextureName(const char* name, int32_t* index) {
  return FindIn(kTextureNames, std::size(kTextureNames), name, index);
}
bool FindBuiltinObjectMatrixName(const char* name, int32_t* index) {
  return FindIn(kObjectMatrixNames, std::size(kObjectMatrixNames), name, index);
}

const char* GetBuiltinVectorName(int32_t index) {
  return index >= 0 && index < kVectorCount ? kVectorNames[index].name : nullptr;
}
const char* GetBuiltinMatrixName(int32_t index) {
  return index >= 0 && index < kMatrixCount ? kMatrixNames[index].name : nullptr;
}
const char* GetBuiltinTextureName(int32_t index) {
  return index >= 0 && index < kTextureCount ? kTextureNames[index].name : nullptr;
}
const char* GetBuiltinObjectMatrixName(int32_t index) {
  return index >= 0 && index < kObjectMatrixCount ? kObjectMatrixNames[index].name : nullptr;
}
int32_t GetBuiltinVectorCount() { return kVectorCount; }
int32_t GetBuiltinMatrixCount() { return kMatrixCount; }
int32_t GetBuiltinTextureCount() { return kTextureCount; }
int32_t GetBuiltinObjectMatrixCount() { return kObjectMatrixCount; }

void InitializePropertyNameRegistry() {
  if (gRegistry != nullptr) return;
  gRegistry = NewObjectWithLabel<PropertyNameRegistry>(kMemShader, __FILE__, __LINE__);
  gNextID = 0;
  property_name_detail::gNumbering.fetch_add(1, std::memory_order_relaxed);
  // Counted up front: a replayed record is re-initialised directly and never queues again.
  const int32_t queued = gQueueCount;
  for (int32_t i = 0; i < queued; ++i) QueueEntry(i).record->Init(QueueEntry(i).name);
}

void CleanupPropertyNameRegistry() {
  if (gRegistry == nullptr) return;
  PropertyNameRegistry* registry = gRegistry;
  gRegistry = nullptr;
  // Every key is a copy the registry made; registered names are the same copies.
  for (const auto& entry : registry->names) FreeWithLabel(const_cast<char*>(entry.first), kMemShader);
  DeleteObjectWithLabel(registry, kMemShader);
  gNextID = 0;
  property_name_detail::gNumbering.fetch_add(1, std::memory_order_relaxed);
}

bool IsPropertyNameRegistryInitialized() { return gRegistry != nullptr; }

int32_t GetPropertyNameStartupQueueCount() { return gQueueCount; }

void ClearPropertyNameStartupQueue() { gQueueCount = 0; }
