// Archive files as they arrive by download: any of the four signatures, header, blocks info, directories
// and blocks. Input: the archive's bytes. A header that reads leaves every node inside the data stream,
// and every node then reads (or fails) without touching memory outside its buffer; a read never reports
// more bytes than were asked for.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "MemoryArchive.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    MemoryArchive source(data, size);
    ArchiveSourceCursor cursor(source, 0);
    IsArchiveFile(cursor);
  }
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  MemoryArchive* source = NewObjectWithLabel<MemoryArchive>(kMemFile, __FILE__, __LINE__, data, size);
  if (reader->ReadHeader(source, "fuzz.orvex", 0) == 0) {
    const uint64_t streamSize = reader->GetStreamSize();
    // A legacy stream's directory arrives with its first bytes.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(64 << 10);
    uint64_t read = 0;
    if (!reader->IsDirectoryRead() && streamSize > 0) {
      reader->ReadAt(0, buffer.size(), buffer.data(), &read);
      FUZZ_CHECK(read <= buffer.size());
    }
    const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
    for (size_t i = 0; i < nodes.size() && i < 64; ++i) {
      const ArchiveNode& node = nodes[i];
      FUZZ_CHECK(node.offset <= streamSize && node.size <= streamSize - node.offset);
      // Enough of each node to cross block and window boundaries, not so much that one input takes long.
      const uint64_t want = std::min<uint64_t>(node.size, buffer.size());
      if (reader->ReadAt(node.offset, want, buffer.data(), &read)) FUZZ_CHECK(read <= want);
    }
    reader->ReleaseFile();
  }
  ThreadSharedObject::Release(reader, kMemFile);
  return 0;
}
