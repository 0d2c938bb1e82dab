/*
 * Collects objects and external files, then Build turns them into the bytes of one file. Build
 * serializes the objects into a data block and gathers a type tree for each type ID on the way,
 * then writes the metadata from those results and joins header, metadata and data. That order
 * matters because m_Externals may still grow while objects are written. The sorted m_Objects and
 * the local list of placements share their indices, so neither may be reordered between the two
 * passes.
 */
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
    // Copies the value as it lies in memory, so the metadata takes the byte order of the machine
    // that runs this.
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    m_Bytes.insert(m_Bytes.end(), p, p + sizeof(T));
  }
  void PutString(const char* text) { m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text) + 1); }
  void PutBytes(const uint8_t* data, size_t size) { m_Bytes.insert(m_Bytes.end(), data, data + size); }
  // Pads with zeros up to a multiple of the alignment counted from origin: with origin 0 and
  // alignment 4, 13 bytes grow to 16.
  void AlignFrom(size_t origin, size_t alignment) {
    while ((m_Bytes.size() - origin) % alignment != 0) m_Bytes.push_back(0);
  }

 private:
  std::vector<uint8_t>& m_Bytes;
};

// The header words are big-endian, unlike the metadata: 0x00000114 is stored as 00 00 01 14.
void PutBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

constexpr int32_t kClassIDMonoBehaviourValue = 114;

// A behaviour's own fields end with "m_Name"; its script's fields follow.
bool HasScriptFields(const TypeTree& tree) {
  // Looks at the top-level fields only. A tree that ends at "m_Name", or has no such field, counts
  // as having no script fields.
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
    if (std::strcmp(child.Name(), "m_Name") == 0) return !child.NextSibling().IsNull();
  return false;
}

std::vector<uint8_t> ObjectStream(Object& object) {
  return ObjectStreamedBytes(object, kTransferFileLocalReferences);
}

}  // namespace

// Keeps a bare pointer, so the object must stay alive until Build has returned.
void SerializedFileWriter::AddObject(Object& object, int64_t localID) { m_Objects.push_back({&object, localID}); }

int32_t SerializedFileWriter::AddExternal(const FileIdentifier& identifier) {
  m_Externals.push_back(identifier);
  // The first external gets 1, so 0 is never handed out here.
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
    int32_t typeID;
  };
  std::vector<Placed> placed;
  int32_t scriptTypes = 0;
  // Ordered by type ID, so the negative script types come before the class types when the metadata
  // is written.
  std::map<int32_t, std::unique_ptr<TypeTree>> trees;
  for (const Entry& entry : m_Objects) {
    // Objects start on 8 bytes so that a reader may map their 8-byte fields in
    // place.
    while (data.size() % 8 != 0) data.push_back(0);
    const std::vector<uint8_t> stream = ObjectStream(*entry.object);
    const int32_t classID = entry.object->GetClassID();
    int32_t typeID = classID;
    if (classID == kClassIDMonoBehaviourValue) {
      // Behaviours whose scripts have fields differ in layout, one type each.
      auto tree = std::make_unique<TypeTree>(kMemTypeTree);
      GenerateTypeTree(*entry.object, *tree, kTransferBuildingCurrentTypeTree);
      if (HasScriptFields(*tree)) {
        // 0 means no known layout matched yet; script types are negative, so the mark cannot
        // collide with one.
        typeID = 0;
        for (const auto& [id, known] : trees)
          if (id < 0 && TypeTree::Equals(known->Root(), tree->Root())) typeID = id;
        if (typeID == 0) {
          // The first distinct script layout gets -1, the second -2. A later behaviour with an
          // equal tree reuses the ID found above.
          typeID = -1 - scriptTypes;
          ++scriptTypes;
          trees.emplace(typeID, std::move(tree));
        }
      } else if (trees.find(classID) == trees.end()) {
        trees.emplace(classID, std::move(tree));
      }
    }
    // The start is taken before the bytes are appended and leaves the padding out of the size:
    // after a first stream of 13 bytes at 0, the second starts at 16.
    placed.push_back({static_cast<uint32_t>(data.size()), static_cast<uint32_t>(stream.size()), classID, typeID});
    data.insert(data.end(), stream.begin(), stream.end());
    // Behaviours have stored their tree by now, so this builds one for other classes, on the first
    // object of each.
    if (trees.find(typeID) == trees.end()) {
      auto tree = std::make_unique<TypeTree>(kMemTypeTree);
      GenerateTypeTree(*entry.object, *tree, kTransferBuildingCurrentTypeTree);
      trees.emplace(typeID, std::move(tree));
    }
  }

  std::vector<uint8_t> metadata;
  ByteSink out(metadata);
  out.PutString(kSerializedFileEngineVersion);
  out.Put<int32_t>(kSerializedFileTargetPlatform);
  out.Put<uint8_t>(1);
  out.Put<int32_t>(static_cast<int32_t>(trees.size()));
  for (const auto& [typeID, tree] : trees) {
    out.Put<int32_t>(typeID);
    const uint8_t zeroHash[16] = {};
    if (typeID < 0) out.PutBytes(zeroHash, sizeof(zeroHash));  // the script's hash: none kept
    out.PutBytes(zeroHash, sizeof(zeroHash));
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    tree->WriteBlob(blob, false);
    out.PutBytes(blob.data(), blob.size());
  }
  out.Put<int32_t>(static_cast<int32_t>(m_Objects.size()));
  for (size_t i = 0; i < m_Objects.size(); ++i) {
    // A record is 25 bytes long, so each one after the first is preceded by 3 bytes of padding.
    // The count starts at the metadata, and the 20-byte header keeps the same alignment in the
    // file.
    out.AlignFrom(0, 4);
    out.Put<int64_t>(m_Objects[i].localID);
    out.Put<uint32_t>(placed[i].start);
    out.Put<uint32_t>(placed[i].size);
    out.Put<int32_t>(placed[i].typeID);
    // The class is kept beside the type because they differ for scripted behaviours: type -1 still
    // has class 114.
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

  // Reserves the header, filled in at the end once the sizes are known; its last four bytes stay
  // zero.
  std::vector<uint8_t> file(20, 0);
  file.insert(file.end(), metadata.begin(), metadata.end());
  while (file.size() % 16 != 0) file.push_back(0);
  // Object starts are relative to this offset. Being a multiple of 16, it preserves their 8-byte
  // alignment in the file: 100 bytes of metadata end at 120, so the data begins at 128.
  const auto dataOffset = static_cast<uint32_t>(file.size());
  file.insert(file.end(), data.begin(), data.end());
  // Counts the metadata alone, without the header or the padding after it.
  PutBigEndian32(file.data(), static_cast<uint32_t>(metadata.size()));
  PutBigEndian32(file.data() + 4, static_cast<uint32_t>(file.size()));
  PutBigEndian32(file.data() + 8, kSerializedFileNewestFormat);
  PutBigEndian32(file.data() + 12, dataOffset);
  return file;
}
