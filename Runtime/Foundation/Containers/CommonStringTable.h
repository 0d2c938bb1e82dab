#pragma once
// The common string buffer, a fixed set of names known to every build, and the hash index over it.
// The index is built once at start-up and only read afterwards, so lookups take no lock.
#include <cstddef>
#include <cstdint>

template <class T>
class dynamic_array;

constexpr size_t kCommonStringBufferSize = 1043;
constexpr int kCommonStringCount = 100;
// The empty string is the buffer's last byte.
constexpr size_t kCommonEmptyStringOffset = kCommonStringBufferSize - 1;

// kCommonStringBufferSize bytes of NUL-terminated strings back to back.
extern const char kCommonStringBuffer[];

inline bool IsInCommonStringBuffer(const char* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = reinterpret_cast<uintptr_t>(kCommonStringBuffer);
  return at >= start && at - start < kCommonStringBufferSize;
}
inline const char* GetCommonEmptyString() { return kCommonStringBuffer + kCommonEmptyStringOffset; }

class CommonStringTable {
 public:
  static constexpr int kBucketCount = 19;

  struct Entry {
    uint32_t hash;
    const char* text;  // into kCommonStringBuffer
  };
  using Bucket = dynamic_array<Entry>;

  // No destructor: the global index is freed by its static clean-up, never by exit-time destructors
  // that may run after the memory manager is gone. Other instances call Destroy.
  constexpr CommonStringTable() = default;
  CommonStringTable(const CommonStringTable&) = delete;
  CommonStringTable& operator=(const CommonStringTable&) = delete;

  // Indexes every string of the buffer; building again starts from scratch. Out of memory (already
  // reported) leaves the table unbuilt.
  void Build();
  void Destroy();
  bool IsBuilt() const { return m_Buckets != nullptr; }

  // The common copy of text, or null. A pointer already inside the buffer is its own answer, even in
  // the middle of a string. Before Build only that case is recognised.
  const char* Find(const char* text) const;
  // The common copy of the length bytes at text (not necessarily NUL-terminated, and holding no NUL),
  // or null. A range of the buffer itself is looked up like any other text: the answer is always the
  // start of an entry.
  const char* Find(const char* text, size_t length) const;

  // ELF (PJW) hash of the text's bytes.
  static uint32_t Hash(const char* text);
  // The same hash over exactly length bytes.
  static uint32_t Hash(const char* text, size_t length);

  const Bucket& GetBucket(int index) const;

 private:
  const char* FindInBucket(const char* text, size_t length) const;

  Bucket* m_Buckets = nullptr;  // kBucketCount arrays in one block under label String
};

CommonStringTable& GetCommonStringTable();

// The static-initialiser pair registered at order 0.
void CreateCommonStringTable(void* userData);
void DestroyCommonStringTable(void* userData);
