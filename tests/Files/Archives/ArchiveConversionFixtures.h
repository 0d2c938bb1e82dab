#pragma once
// Archives for the writer and converter tests: data that LZ4 shrinks or cannot shrink, current archives
// made with the writer, and a converter run that feeds an archive in pieces of a chosen size. Legacy
// archives come from the Python writer (ArchiveFixtures.h).
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Files/Archives/ArchivePython.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Runtime/Files/Archives/ArchiveConverter.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/Archives/ArchiveWriter.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace archive_fixtures {

// Text repeats well under LZ4; noise does not shrink at all.
inline std::vector<uint8_t> Compressible(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  const char* words[] = {"goal ", "pass ", "kick ", "ball ", "team ", "offside ", "corner ", "keeper "};
  std::mt19937 random(seed);
  for (size_t i = 0; i < size;) {
    for (const char* c = words[random() % 8]; *c && i < size; ++c) bytes[i++] = static_cast<uint8_t>(*c);
  }
  return bytes;
}
inline std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  std::mt19937 random(seed);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

inline uint32_t Crc(const std::vector<uint8_t>& bytes) {
  return CRC32End(CRC32Update(CRC32Begin(), bytes.data(), bytes.size()));
}
inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

struct Node {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A current archive of the nodes, one after the other, in chunks of blockSize.
inline bool WriteCurrentArchive(const std::string& path, const std::vector<Node>& nodes, CompressionType type,
                                uint64_t blockSize) {
  ArchiveStorageWriter writer;
  if (!writer.Initialize(path.c_str(), true, false) || !writer.BeginBlock(false, type, 1, blockSize)) return false;
  uint64_t offset = 0;
  for (const Node& node : nodes) {
    if (!writer.AddData(node.bytes.data(), node.bytes.size()) ||
        !writer.AddNode(node.name.c_str(), 4, offset, node.bytes.size()))
      return false;
    offset += node.bytes.size();
  }
  return writer.Finalize(nullptr);
}

// Chooses the output when the header is known, and notes what it saw.
class OutputListener : public IArchiveStorageConverterListener {
 public:
  OutputListener(std::string path, CompressionType type, bool accept = true)
      : m_Path(std::move(path)), m_Type(type), m_Accept(accept) {}
  bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&) override {
    events.push_back(converter.GetDirectory() != nullptr ? "header, directory known" : "header");
    return m_Accept && converter.SetOutput(m_Path.c_str(), m_Type, 131072);
  }
  bool OnDirectoryReady(ArchiveStorageConverter& converter) override {
    events.push_back("directory " + std::to_string(converter.GetDirectory()->size()));
    return true;
  }
  std::vector<std::string> events;

 private:
  std::string m_Path;
  CompressionType m_Type;
  bool m_Accept;
};

struct Conversion {
  bool finished = false;
  uint32_t crc = 0;
  int lastResult = 0;
  std::vector<std::string> events;
  float progressBefore = -1, progressAfter = -1;
};

// Feeds the archive at input in pieces of pieceSize bytes and finishes.
inline Conversion Convert(const std::string& input, const std::string& output, CompressionType type, size_t pieceSize,
                          bool useWorker) {
  const std::string bytes = ReadWholeFile(input);
  OutputListener listener(output, type);
  ArchiveStorageConverter converter(&listener, useWorker);
  Conversion result;
  result.progressBefore = converter.GetProgress();
  for (size_t at = 0; at < bytes.size(); at += pieceSize) {
    result.lastResult = converter.ProcessData(bytes.data() + at, std::min(pieceSize, bytes.size() - at));
    if (result.lastResult < 0) break;
  }
  result.finished = result.lastResult >= 0 && converter.Finish(&result.crc);
  result.progressAfter = converter.GetProgress();
  result.events = listener.events;
  return result;
}

// The whole stream as our reader serves it.
inline std::vector<uint8_t> ReadStream(const std::string& path) {
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  std::vector<uint8_t> stream;
  if (reader->Open(path.c_str(), 0) == 0) {
    stream.resize(reader->GetStreamSize());
    uint64_t got = 0;
    if (!stream.empty() && (!reader->ReadAt(0, stream.size(), stream.data(), &got) || got != stream.size()))
      stream.assign({0xBA, 0xD0});
    reader->ReleaseFile();
  } else {
    stream.assign({0xBA, 0xD1});
  }
  ThreadSharedObject::Release(reader, kMemFile);
  return stream;
}

}  // namespace archive_fixtures
