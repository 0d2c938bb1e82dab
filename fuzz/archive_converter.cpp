// Downloaded archives as the converter receives them. Input: one byte choosing the piece size the bytes
// arrive in and the requested output (raw stream or LZ4 chunks), then the archive. Whatever arrives, the
// converter answers without crashing; an archive it finishes reads back whole through the storage
// reader, and the checksum it gives, copied or recompressed, is that of the data read back.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Files/Archives/ArchiveConverter.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace {

std::string gOutput;

class Listener : public IArchiveStorageConverterListener {
 public:
  explicit Listener(CompressionType type) : m_Type(type) {}
  bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override {
    return converter.SetOutput(gOutput.c_str(), m_Type, 4096);
  }
  bool OnDirectoryReady(ArchiveStorageConverter& converter) override { return converter.GetDirectory() != nullptr; }

 private:
  CompressionType m_Type;
};

bool ChecksumOfOutput(uint32_t* crc) {
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  bool ok = reader->Open(gOutput.c_str(), 0) == 0;
  if (ok) {
    uint32_t state = CRC32Begin();
    std::vector<uint8_t> piece(65536);
    for (uint64_t at = 0, size = reader->GetStreamSize(); ok && at < size;) {
      uint64_t got = 0;
      ok = reader->ReadAt(at, std::min<uint64_t>(piece.size(), size - at), piece.data(), &got) && got > 0;
      state = CRC32Update(state, piece.data(), got);
      at += got;
    }
    *crc = CRC32End(state);
    reader->ReleaseFile();
  }
  ThreadSharedObject::Release(reader, kMemFile);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  gOutput = "/tmp/orvex_fuzz_converter_" + std::to_string(getpid()) + ".orvex";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr size_t kPieces[4] = {1, 7, 4096, SIZE_MAX};
  const size_t piece = kPieces[data[0] & 3];
  const CompressionType type = (data[0] & 4) != 0 ? kCompressionLz4 : kCompressionNone;
  const std::vector<uint8_t> bytes(data + 1, data + size);

  Listener listener(type);
  uint32_t crc = 0;
  bool finished = false;
  {
    ArchiveStorageConverter converter(&listener, false);
    int result = 0;
    for (size_t at = 0; at < bytes.size() && result >= 0; at += std::min(piece, bytes.size() - at))
      result = converter.ProcessData(bytes.data() + at, std::min(piece, bytes.size() - at));
    finished = result >= 0 && converter.Finish(&crc);
  }
  if (finished) {
    uint32_t readBack = 0;
    FUZZ_CHECK(ChecksumOfOutput(&readBack));
    FUZZ_CHECK(readBack == crc);
  }
  unlink(gOutput.c_str());
  unlink((gOutput + ".tmp").c_str());
  return 0;
}
