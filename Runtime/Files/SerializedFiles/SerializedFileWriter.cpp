#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/TransferBase.h"

namespace {

class ByteSink {
 public:
  explicit ByteSink(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
  template <class T>
  void Put(T value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    m_Bytes.insert(m_Bytes.end(), p, p + sizeof(T));
  }
  void PutString(const char* text) { m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text) + 1); }
  void PutBytes(const uint8_t* data, size_t size) { m_Bytes.insert(m_Bytes.end(), data, data + size); }
  void AlignFrom(size_t origin, size_t alignment) {
    while ((m_Bytes.size() - origin) % alignment != 0) m_Bytes.push_back(0);
  }

 private:
  std::vector<uint8_t>& m_Bytes;
};

void PutBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

std::vector<uint8_t> ObjectStream(Object& object) {
  return ObjectStreamedBytes(object, kTransferFileLocalReferences);
}

}  // namespace

void SerializedFileWriter::AddObject(Object& object, int64_t localID) { m_Objects.push_back({&object, localID}); }

int32_t SerializedFileWriter::AddExternal(const FileIdentifier& identifier) {
  m_Externals.push_back(identifier);
  return static_cast<int32_t>(m_Externals.size());
}

std::vector<uint8_t> SerializedFileWriter::Build() {
  std::sort(m_Objects.begin(), m_Objects.end(), [](const Entry& a, const Entry& b) { return a.localID < b.localID; });

  // Object data first: writing it is what discovers the external files.
  std::vector<uint8_t> data;
  struct Placed {
    uint32_t start;
    uint32_t size;
    int32_t classID;
  };
  std::vector<Placed> placed;
  std::map<int32_t, std::unique_ptr<TypeTree>> trees;
  for (const Entry& entry : m_Objects) {
    // Objects start on 8 bytes so that a reader may map their 8-byte fields in
    // place.
    while (data.size() % 8 != 0) data.push_back(0);
    const std::vector<uint8_t> stream = ObjectStream(*entry.object);
    const int32_t classID = entry.object->GetClassID();
    placed.push_back({static_cast<uint32_t>(data.size()), static_cast<uint32_t>(stream.size()), classID});
    data.insert(data.end(), stream.begin(), stream.end());
    if (trees.find(classID) == trees.end()) {
      auto tree = std::make_unique<TypeTree>(kMemTypeTree);
      GenerateTypeTree(*entry.object, *tree, kTransferBuildingCurrentTypeTree);
      trees.emplace(classID, std::move(tree));
    }
  }

  std::vector<uint8_t> metadata;
  ByteSink out(metadata);
  out.PutString(kSerializedFileEngineVersion);
  out.Put<int32_t>(kSerializedFileTargetPlatform);
  out.Put<uint8_t>(1);
  out.Put<int32_t>(static_cast<int32_t>(trees.size()));
  for (const auto& [classID, tree] : trees) {
    out.Put<int32_t>(classID);
    const uint8_t zeroHash[16] = {};
    out.PutBytes(zeroHash, sizeof(zeroHash));
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    tree->WriteBlob(blob, false);
    out.PutBytes(blob.data(), blob.size());
  }
  out.Put<int32_t>(static_cast<int32_t>(m_Objects.size()));
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    out.AlignFrom(0, 4);
    out.Put<int64_t>(m_Objects[i].localID);
    out.Put<uint32_t>(placed[i].start);
    out.Put<uint32_t>(placed[i].size);
    out.Put<int32_t>(placed[i].classID);
    out.Put<uint16_t>(static_cast<uint16_t>(placed[i].classID));
    out.Put<int16_t>(-1);
    out.Put<uint8_t>(0);
  }
  out.Put<int32_t>(0);  // no script types
  out.Put<int32_t>(static_cast<int32_t>(m_Externals.size()));
  for (const FileIdentifier& external : m_Externals) {
    out.PutString("");
    for (uint32_t word : external.guid) out.Put<uint32_t>(word);
    out.Put<int32_t>(external.type);
    out.PutString(external.path.c_str());
  }
  out.PutString("");

  std::vector<uint8_t> file(20, 0);
  file.insert(file.end(), metadata.begin(), metadata.end());
  while (file.size() % 16 != 0) file.push_back(0);
  const auto dataOffset = static_cast<uint32_t>(file.size());
  file.insert(file.end(), data.begin(), data.end());
  PutBigEndian32(file.data(), static_cast<uint32_t>(metadata.size()));
  PutBigEndian32(file.data() + 4, static_cast<uint32_t>(file.size()));
  PutBigEndian32(file.data() + 8, kSerializedFileNewestFormat);
  PutBigEndian32(file.data() + 12, dataOffset);
  return file;
}
