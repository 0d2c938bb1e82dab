#pragma once
// Streams of runtime constants in memory: read bytes into a record through either streamed reader or the
// matching reader with an allocator on the back end, over blocks of a chosen size so values straddle
// block ends; write a record back through the streamed writer.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Serialize/SerializeTestSupport.h"

namespace kinemo_test {

struct ReadResult {
  bool failed;
  uint64_t position;
};

template <class Reader, class T>
ReadResult ReadConstant(const std::vector<uint8_t>& bytes, T& record, kinemo::memory::Allocator& allocator,
                        uint64_t blockSize = 4096) {
  serialize_test::BufferBlocks blocks(bytes, blockSize);
  Reader reader(Reader::IsSwapped() ? uint32_t{kTransferSwapEndianess} : 0u, kMemTempAlloc);
  kinemo::SetConstantAllocator(reader, &allocator);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  reader.Transfer(record, "Base");
  const uint64_t position = reader.GetCachedReader().End();
  return {reader.DidFail(), position};
}

// Reads bytes stored under the tree rooted at storedRoot through the matching reader, the record's root
// node accepting any stored type.
template <class T>
ReadResult ReadConstantMatching(TypeTreeIterator storedRoot, const std::vector<uint8_t>& bytes, T& record,
                                kinemo::memory::Allocator& allocator, bool swapped, uint64_t blockSize = 4096) {
  serialize_test::BufferBlocks blocks(bytes, blockSize);
  TypeTreeMatchingReader reader;
  reader
      .Init(storedRoot, 0, static_cast<int64_t>(bytes.size()), swapped ? uint32_t{kTransferSwapEndianess} : 0u,
            kMemTempAlloc)
      .InitRead(blocks.Cache(), 0, bytes.size());
  kinemo::SetConstantAllocator(reader, &allocator);  // after Init, which clears the user data
  TypeConverter converter = nullptr;
  if (reader.BeginTransfer("Base", T::GetTypeString(), &converter, true) != 0) {
    record.Transfer(reader);
    reader.EndTransfer();
  }
  const uint64_t position = reader.GetCachedReader().End();
  return {reader.DidFail(), position};
}

template <class T>
std::vector<uint8_t> WriteConstant(T& record, kinemo::memory::Allocator& allocator) {
  return StreamedBytes(0, [&](StreamedWriter& writer) {
    kinemo::SetConstantAllocator(writer, &allocator);
    writer.Transfer(record, "Base");
  });
}

}  // namespace kinemo_test
