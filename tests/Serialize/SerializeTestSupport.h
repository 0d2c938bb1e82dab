#pragma once
// Streams in memory for the serialization tests: write a value with the real StreamedWriter into a
// BlockMemoryCacheWriter, and read bytes back through either streamed reader over blocks of a chosen
// size, so values straddle block ends; describe a value with the type-tree generator and read bytes
// through the matching reader under a stored tree.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace serialize_test {

template <class T>
std::vector<uint8_t> WriteStream(T& value, uint32_t flags = 0) {
  return StreamedBytes(flags, [&value](StreamedWriter& writer) { writer.Transfer(value, "Base"); });
}

// A contiguous buffer presented as blocks of blockSize bytes.
class BufferBlocks {
 public:
  BufferBlocks(const std::vector<uint8_t>& bytes, uint64_t blockSize) : m_Bytes(bytes) {
    if (m_Bytes.empty()) m_Bytes.reserve(1);
    for (uint64_t at = 0; at < m_Bytes.size() || m_Pointers.empty(); at += blockSize)
      m_Pointers.push_back(m_Bytes.data() + at);
    m_Cache.emplace_back(m_Pointers.data(), static_cast<int32_t>(m_Bytes.size()), blockSize);
  }
  MemoryCacherReadBlocks& Cache() { return m_Cache.front(); }

 private:
  std::vector<uint8_t> m_Bytes;
  std::vector<uint8_t*> m_Pointers;
  std::vector<MemoryCacherReadBlocks> m_Cache;
};

struct ReadOutcome {
  bool failed;        // the reader's failure flag
  uint64_t position;  // where the reader ended
};

template <class Reader, class T>
ReadOutcome ReadStream(const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0, uint64_t blockSize = 4096,
                       MemLabel label = kMemTempAlloc) {
  BufferBlocks blocks(bytes, blockSize);
  Reader reader(flags, label);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  reader.Transfer(value, "Base");
  // End checks the final position too: padding skipped by Align past the range is caught there.
  const uint64_t position = reader.GetCachedReader().End();
  return {reader.DidFail(), position};
}

// The tree of a record as an object's type-tree entry declares it: a "Base" root typed with the
// record's name, offsets taken inside the value.
template <class T>
TypeTree GenerateTree(T& value, uint32_t flags = 0) {
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, flags, &value, static_cast<int32_t>(sizeof(T)));
  generator.BeginTransfer("Base", T::GetTypeString(), &value, 0);
  value.Transfer(generator);
  generator.EndTransfer();
  return tree;
}

// Reads value from bytes[base, base + size) stored under the tree rooted at storedRoot, the way an
// object's matching-reader entry does ("Base" accepting any stored type).
// With the reader given, that reader is opened on the range (it may have read other objects before).
template <class T>
ReadOutcome ReadMatchingWith(TypeTreeMatchingReader& reader, TypeTreeIterator storedRoot,
                             const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0, uint64_t base = 0,
                             uint64_t size = UINT64_MAX, uint64_t blockSize = 4096) {
  if (size == UINT64_MAX) size = bytes.size() - base;
  BufferBlocks blocks(bytes, blockSize);
  reader.Init(storedRoot, static_cast<int64_t>(base), static_cast<int64_t>(size), flags, kMemTempAlloc)
      .InitRead(blocks.Cache(), base, size);
  TypeConverter converter = nullptr;
  if (reader.BeginTransfer("Base", T::GetTypeString(), &converter, true) != 0) {
    value.Transfer(reader);
    reader.EndTransfer();
  }
  const uint64_t position = reader.GetCachedReader().End();
  return {reader.DidFail(), position};
}
template <class T>
ReadOutcome ReadMatching(TypeTreeIterator storedRoot, const std::vector<uint8_t>& bytes, T& value, uint32_t flags = 0,
                         uint64_t base = 0, uint64_t size = UINT64_MAX, uint64_t blockSize = 4096) {
  TypeTreeMatchingReader reader;
  return ReadMatchingWith(reader, storedRoot, bytes, value, flags, base, size, blockSize);
}

// Little-endian stream bytes built by hand.
class ByteBuilder {
 public:
  template <class T>
  ByteBuilder& Put(T value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
    return *this;
  }
  ByteBuilder& Text(const std::string& text) {
    Put(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  ByteBuilder& Align() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  if (hex == "-") return bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace serialize_test
