#include "Runtime/Foundation/Containers/CommonStringTable.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// Each entry is its text and a NUL. The literal's own terminator lands one byte past the buffer, so
// the array is one byte longer than the buffer it holds.
extern const char kCommonStringBuffer[] =
#define ORVEX_COMMON_STRING(offset, text) text "\0"
#include "Runtime/Foundation/Containers/CommonStrings.inc"
#undef ORVEX_COMMON_STRING
    ;
static_assert(sizeof(kCommonStringBuffer) == kCommonStringBufferSize + 1);

namespace {

struct ListedCommonString {
  size_t offset;
  const char* text;
};
constexpr ListedCommonString kListedCommonStrings[] = {
#define ORVEX_COMMON_STRING(offset, text) {offset, text},
#include "Runtime/Foundation/Containers/CommonStrings.inc"
#undef ORVEX_COMMON_STRING
};

constexpr size_t ConstexprLength(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// Index of the first entry whose listed offset differs from where it really lies, or -1.
constexpr int FirstMisplacedCommonString() {
  size_t at = 0;
  for (size_t i = 0; i < sizeof(kListedCommonStrings) / sizeof(kListedCommonStrings[0]); ++i) {
    if (kListedCommonStrings[i].offset != at) return static_cast<int>(i);
    at += ConstexprLength(kListedCommonStrings[i].text) + 1;
  }
  return at == kCommonStringBufferSize ? -1 : -2;
}

constexpr size_t ListedOffsetOf(const char* text) {
  for (const ListedCommonString& s : kListedCommonStrings)
    if (std::string_view(s.text) == text) return s.offset;
  return SIZE_MAX;
}

// Which (length, first byte) pairs some common string has. Most texts looked up (object names, paths)
// fail this test, and then neither hashing them nor scanning a bucket can change the answer.
constexpr size_t kLongestCommonString = [] {
  size_t longest = 0;
  for (const ListedCommonString& s : kListedCommonStrings) longest = std::max(longest, ConstexprLength(s.text));
  return longest;
}();

struct LeadFilter {
  uint64_t bits[kLongestCommonString + 1][4] = {};
  constexpr bool Has(size_t length, unsigned char lead) const {
    return length <= kLongestCommonString && ((bits[length][lead >> 6] >> (lead & 63)) & 1) != 0;
  }
};

constexpr LeadFilter kLeadFilter = [] {
  LeadFilter filter;
  for (const ListedCommonString& s : kListedCommonStrings) {
    const auto lead = static_cast<unsigned char>(s.text[0]);
    filter.bits[ConstexprLength(s.text)][lead >> 6] |= uint64_t{1} << (lead & 63);
  }
  return filter;
}();

}  // namespace

static_assert(sizeof(kListedCommonStrings) / sizeof(kListedCommonStrings[0]) == kCommonStringCount);
static_assert(FirstMisplacedCommonString() == -1, "a common string is not at its listed offset");
static_assert(ListedOffsetOf("") == kCommonEmptyStringOffset);
static_assert(ListedOffsetOf("AABB") == 0 && ListedOffsetOf("Transform") == 884);
static_assert(ListedOffsetOf("m_ScriptingClassIdentifier") == 1015);

namespace {
constinit CommonStringTable gCommonStringTable;
const StaticInitRegistrar gCommonStringTableRegistrar(&CreateCommonStringTable, &DestroyCommonStringTable, 0,
                                                      nullptr);
}  // namespace

CommonStringTable& GetCommonStringTable() { return gCommonStringTable; }

void CreateCommonStringTable(void*) { gCommonStringTable.Build(); }
void DestroyCommonStringTable(void*) { gCommonStringTable.Destroy(); }

uint32_t CommonStringTable::Hash(const char* text) { return Hash(text, std::strlen(text)); }

uint32_t CommonStringTable::Hash(const char* text, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) {
    h = (h << 4) + static_cast<unsigned char>(text[i]);
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

void CommonStringTable::Build() {
  Destroy();
  void* block = AllocateWithLabel(kBucketCount * sizeof(Bucket), 16, kMemString, 0, __FILE__, __LINE__);
  if (block == nullptr) return;
  Bucket* buckets = static_cast<Bucket*>(block);
  for (int i = 0; i < kBucketCount; ++i) new (buckets + i) Bucket(kMemString);

  // Counting first lets every bucket be allocated at its final size, so no bucket carries slack.
  const char* const end = kCommonStringBuffer + kCommonStringBufferSize;
  size_t counts[kBucketCount] = {};
  for (const char* s = kCommonStringBuffer; s < end; s += std::strlen(s) + 1) ++counts[Hash(s) % kBucketCount];
  try {
    for (int i = 0; i < kBucketCount; ++i) buckets[i].reserve(counts[i]);
  } catch (const std::bad_alloc&) {
    for (int i = 0; i < kBucketCount; ++i) buckets[i].~Bucket();
    FreeWithLabel(block, kMemString);
    return;
  }
  for (const char* s = kCommonStringBuffer; s < end; s += std::strlen(s) + 1) {
    const uint32_t hash = Hash(s);
    buckets[hash % kBucketCount].push_back(Entry{hash, s});
  }
  for (int i = 0; i < kBucketCount; ++i) assert(buckets[i].capacity() == buckets[i].size());
  m_Buckets = buckets;
}

void CommonStringTable::Destroy() {
  if (m_Buckets == nullptr) return;
  for (int i = 0; i < kBucketCount; ++i) m_Buckets[i].~Bucket();
  FreeWithLabel(m_Buckets, kMemString);
  m_Buckets = nullptr;
}

const char* CommonStringTable::Find(const char* text) const {
  if (text == nullptr) return nullptr;
  if (IsInCommonStringBuffer(text)) return text;
  if (m_Buckets == nullptr) return nullptr;
  // Only the first bytes up to one past the longest common string decide the filter.
  const size_t length = strnlen(text, kLongestCommonString + 1);
  if (!kLeadFilter.Has(length, static_cast<unsigned char>(text[0]))) return nullptr;
  return FindInBucket(text, length);
}

const char* CommonStringTable::Find(const char* text, size_t length) const {
  if (text == nullptr) return nullptr;
  if (m_Buckets == nullptr) return nullptr;
  if (!kLeadFilter.Has(length, length == 0 ? 0 : static_cast<unsigned char>(text[0]))) return nullptr;
  return FindInBucket(text, length);
}

const char* CommonStringTable::FindInBucket(const char* text, size_t length) const {
  const uint32_t hash = Hash(text, length);
  // strncmp stops at the entry's NUL, so a shorter entry is never read past; the entry must end where
  // the text does.
  for (const Entry& entry : m_Buckets[hash % kBucketCount])
    if (entry.hash == hash && std::strncmp(entry.text, text, length) == 0 && entry.text[length] == '\0')
      return entry.text;
  return nullptr;
}

const CommonStringTable::Bucket& CommonStringTable::GetBucket(int index) const {
  assert(IsBuilt() && index >= 0 && index < kBucketCount);
  return m_Buckets[index];
}
