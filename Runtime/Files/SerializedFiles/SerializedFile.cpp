/*
 * Opens a serialized file and fills engine objects from it. InitializeRead fixes the byte range,
 * ReadHeader loads the metadata block, and ReadMetadata turns it into the type, object, script and
 * external reference tables, which ExtractScriptTypes and PatchClassIDs then adjust. ReadObject
 * needs a successful open: it looks the object up in the sorted table, picks one of three readers
 * by the type's stored layout and the byte order, and runs the object's transfer through it. The
 * cached file reader, the last type used and each type's layout decision carry over from one read
 * to the next.
 */
#include "Runtime/Files/SerializedFiles/SerializedFile.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace {

constexpr int kClassIDMonoBehaviourValue = 114;

// Header fields are big-endian whatever the file's own byte order, so they can be read before
// m_Swapped is known. The bytes 00 00 00 0F give 15.
uint32_t LoadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads fixed-width values and strings of the metadata block in the file's byte
// order. Every read is checked against the end of the block; after the first
// short read the cursor stays failed.
class MetadataCursor {
 public:
  MetadataCursor(const uint8_t* begin, const uint8_t* end, bool swapped)
      : m_Begin(begin), m_Cursor(begin), m_End(end), m_Swapped(swapped) {}

  template <class T>
  bool Read(T& value) {
    if (!Has(sizeof(T))) return Fail();
    std::memcpy(&value, m_Cursor, sizeof(T));
    if (m_Swapped) value = ByteSwapped(value);
    m_Cursor += sizeof(T);
    return true;
  }
  bool Skip(size_t count) {
    if (!Has(count)) return Fail();
    m_Cursor += count;
    return true;
  }
  // To a multiple of 4 counted from the first byte of the metadata.
  bool Align4() {
    const size_t offset = static_cast<size_t>(m_Cursor - m_Begin);
    // Rounds up to the next multiple: offset 21 skips 3 bytes to 24, and offset 24 skips none.
    return Skip(((offset + 3) & ~size_t{3}) - offset);
  }
  // Bytes up to a NUL inside the block; a string that runs into the end fails.
  bool ReadString(EngineString* text) {
    // The test before memchr keeps a finished cursor out of the search, and also a null one, since
    // an empty block may have no buffer at all.
    const void* nul = m_Cursor < m_End ? std::memchr(m_Cursor, 0, static_cast<size_t>(m_End - m_Cursor)) : nullptr;
    if (nul == nullptr) return Fail();
    const auto* stop = static_cast<const uint8_t*>(nul);
    if (text != nullptr) text->assign(reinterpret_cast<const char*>(m_Cursor), static_cast<size_t>(stop - m_Cursor));
    m_Cursor = stop + 1;
    return true;
  }
  bool ReadHash(Hash128& hash) {
    for (int i = 0; i < 4; ++i) {
      uint32_t word;
      // Going through Read swaps each 32-bit word by itself in a swapped file, not the sixteen
      // bytes as a whole.
      if (!Read(word)) return false;
      std::memcpy(hash.bytes + 4 * i, &word, 4);
    }
    return true;
  }
  // A stored count whose entries, each at least elementSize bytes, fit in what
  // is left.
  bool ReadCount(int32_t& count, size_t elementSize) {
    if (!Read(count)) return false;
    // Bounds the count before callers reserve memory from it. A count of 1000 with 20-byte
    // elements needs 20000 bytes, so it fails when 500 are left; the product is formed in 64 bits
    // so that it does not wrap.
    if (count < 0 || static_cast<uint64_t>(count) * elementSize > Left()) return Fail();
    return true;
  }
  size_t Left() const { return static_cast<size_t>(m_End - m_Cursor); }
  const uint8_t*& Position() { return m_Cursor; }
  const uint8_t* End() const { return m_End; }
  bool Failed() const { return m_Failed; }

 private:
  bool Has(size_t count) const { return !m_Failed && Left() >= count; }
  bool Fail() {
    m_Failed = true;
    return false;
  }

  const uint8_t* m_Begin;
  const uint8_t* m_Cursor;
  const uint8_t* m_End;
  bool m_Swapped;
  bool m_Failed = false;
};

// The script a behaviour runs, for the report: its class's full name while the scripting bridge knows it.
std::string ProbableScriptName(Object& object) {
  const ComponentScriptingHooks& hooks = GetComponentScriptingHooks();
  auto* component = dynamic_cast<Component*>(&object);
  // A missing hook, an object that is no component or an unknown class gives an empty string,
  // which the report words as an unknown script. The namespace hook alone is optional.
  if (component == nullptr || hooks.getComponentScriptClass == nullptr || hooks.getClassName == nullptr) return {};
  ScriptingClassPtr klass = hooks.getComponentScriptClass(*component);
  if (klass == nullptr) return {};
  const char* name = hooks.getClassName(klass);
  const char* space = hooks.getClassNamespace != nullptr ? hooks.getClassNamespace(klass) : nullptr;
  if (name == nullptr) return {};
  return space != nullptr && space[0] != '\0' ? std::string(space) + "." + name : std::string(name);
}

// Only logs; a size mismatch does not by itself make ReadObject fail.
void ReportSerializationSizeMismatch(Object& object, int classID, uint32_t expected, uint64_t read) {
  char message[1400];
  if (classID == kClassIDMonoBehaviourValue) {
    const std::string script = ProbableScriptName(object);
    const std::string which = script.empty() ? "script unknown or not yet loaded" : "probably " + script + "?";
    std::snprintf(message, sizeof(message),
                  "A script behaviour (%s) has a different serialization "
                  "layout when loading. (Read %d bytes but "
                  "expected %d bytes)\nDid you #ifdef ORVEX_EDITOR a section "
                  "of your serialized properties in any "
                  "of your scripts?",
                  which.c_str(), static_cast<int>(read), static_cast<int>(expected));
  } else {
    std::snprintf(message, sizeof(message),
                  "Mismatched serialization in the builtin class '%s'. (Read "
                  "%d bytes but expected %d bytes)",
                  ClassIDToName(classID), static_cast<int>(read), static_cast<int>(expected));
  }
  ORVEX_LOG_ERROR(message);
}

}  // namespace

SerializedFile::SerializedFile() = default;

SerializedFile::~SerializedFile() {
  for (ResourceImage* image : m_ResourceImages)
    if (image != nullptr) DeleteObjectWithLabel(image, kMemFile);
}

// The caller must not use the file afterwards. Acquire-release ordering makes the other owners'
// earlier writes visible to the thread that deletes it.
void SerializedFile::Release() {
  if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

const EngineString& SerializedFile::GetPath() const {
  static const EngineString kNone;
  return m_Reader != nullptr ? m_Reader->GetPath() : kNone;
}

bool SerializedFile::Fail(const char* fault) const {
  char message[1400];
  std::snprintf(message, sizeof(message), "The serialized file '%s' is corrupted: %s.", GetPath().c_str(), fault);
  ORVEX_LOG_ERROR(message);
  return false;
}

// position counts from the start of the underlying file. With a cache size of 4096, 8192 bytes
// still go through the cache and 8193 are read directly.
bool SerializedFile::ReadBytes(void* destination, uint64_t position, uint64_t size) {
  // A long range (the metadata of a big file) is one read of its own rather than a wait per block.
  if (size > 2 * m_Reader->GetCacheSize())
    m_Reader->DirectRead(destination, position, size);
  else
    ReadFromCache(*m_Reader, destination, position, size);
  return !m_Reader->HasReadFailed();
}

// Opens a file or a range inside a larger one: offset is where the serialized data begins, and a
// negative length means up to the end. Rely on the tables only after kOpenOK, since a failed open
// can leave them partly filled.
SerializedFile::OpenResult SerializedFile::InitializeRead(const char* path, ResourceImage** resourceImages,
                                                          uint64_t cacheSize, uint32_t options, uint32_t offset,
                                                          int64_t length) {
  // Adopted before the look-up, so the images are owned here even if the file is not found.
  if (resourceImages != nullptr) AdoptResourceImages(resourceImages);
  // The path is looked up once: a missing file is reported from that look-up, and the reader opens what
  // it found without resolving the path again.
  FoundFile file = FindFile(path);
  if (!file.found) return kOpenNotFound;
  m_Reader = std::make_unique<FileCacherRead>(std::move(file), cacheSize);
  m_FileOffset = offset;
  const uint64_t fileLength = m_Reader->GetFileLength();
  // For a file of 1000 bytes at offset 200, a length of -1 gives 800; a length of 900 is cut to
  // 800 below.
  m_AvailableLength = length < 0 ? (fileLength > offset ? fileLength - offset : 0) : static_cast<uint64_t>(length);
  // A range that reaches past the underlying file is cut at its end: nothing
  // beyond it can be read.
  if (offset > fileLength)
    m_AvailableLength = 0;
  else if (m_AvailableLength > fileLength - offset)
    m_AvailableLength = fileLength - offset;
  m_Options = options | 0x100;
  // Provisional: ReadHeader replaces it with the byte order stored in the file.
  m_Swapped = (options & kTransferSwapEndianess) != 0;
  return ReadHeader();
}

void SerializedFile::AdoptResourceImages(ResourceImage* const* resourceImages) {
  for (int i = 0; i < 3; ++i) {
    assert(m_ResourceImages[i] == nullptr);
    m_ResourceImages[i] = resourceImages[i];
  }
}

// Works out where the metadata and the object data lie, then has the tables built. Positions in
// here count from the start of the serialized file; m_FileOffset is added at the reads.
SerializedFile::OpenResult SerializedFile::ReadHeader() {
  if (m_AvailableLength < 20) return kOpenFailed;
  uint8_t header[20];
  if (!ReadBytes(header, m_FileOffset, 20)) return kOpenFailed;
  const uint32_t metadataSize = LoadBigEndian32(header);
  const uint32_t fileSize = LoadBigEndian32(header + 4);
  const uint32_t version = LoadBigEndian32(header + 8);
  uint32_t dataOffset = LoadBigEndian32(header + 12);
  if (metadataSize == 0xFFFFFFFFu || version == 1) return kOpenFailed;
  if (version > kSerializedFileNewestFormat) return kOpenTooNew;
  m_FormatVersion = version;

  uint64_t metadataStart;
  uint64_t metadataLength;
  uint64_t dataBegin;
  uint64_t dataLimit;
  uint8_t endianness;
  // From format 9 on, the metadata follows the 20-byte header directly. A metadataSize of 300
  // covers bytes 20 to 319, so dataOffset must be at least 320.
  if (version >= 9) {
    if (dataOffset > fileSize || uint64_t{fileSize} > m_AvailableLength || fileSize == 0 || fileSize == 0xFFFFFFFFu)
      return kOpenFailed;
    // The metadata lies between the header and the object data, inside the
    // file.
    if (uint64_t{20} + metadataSize > fileSize) {
      Fail("the metadata reaches past the end of the file");
      return kOpenFailed;
    }
    if (dataOffset < uint64_t{20} + metadataSize) {
      Fail("the object data begins inside the metadata");
      return kOpenFailed;
    }
    endianness = header[16];
    metadataStart = 20;
    metadataLength = metadataSize;
    dataBegin = dataOffset;
    dataLimit = fileSize;
  } else {
    // In older formats the metadata ends the file. With a fileSize of 1000 and a metadataSize of
    // 200, the block starts at 800 with the byte-order byte, 199 bytes of metadata follow from
    // 801, and object data must end by 800.
    if (metadataSize == 0 || metadataSize > fileSize || uint64_t{fileSize} > m_AvailableLength) return kOpenFailed;
    const uint64_t blockStart = fileSize - metadataSize;
    if (!ReadBytes(&endianness, m_FileOffset + blockStart, 1)) return kOpenFailed;
    metadataStart = blockStart + 1;
    metadataLength = metadataSize - 1;
    // Object positions in these formats count from the start of the file, so nothing is added to
    // them and the header's value is dropped.
    dataOffset = 0;
    // Old writers are not known to have kept object data clear of the header: only the end is checked.
    dataBegin = 0;
    dataLimit = blockStart;
  }
  if (endianness > 1) return kOpenFailed;
  m_Swapped = endianness == 1;

  std::vector<uint8_t> metadata(metadataLength);
  if (metadataLength != 0 && !ReadBytes(metadata.data(), m_FileOffset + metadataStart, metadataLength)) {
    Fail("the metadata could not be read");
    return kOpenFailed;
  }
  if (!ReadMetadata(metadata.data(), metadata.data() + metadata.size(), dataOffset, dataBegin, dataLimit))
    return kOpenFailed;
  // Object entries up to format 10 carry no script index, so it is taken from the behaviours' own
  // data. That needs the type trees and external references, hence the place after ReadMetadata.
  if (version <= 10 && !ExtractScriptTypes()) return kOpenFailed;
  PatchClassIDs();
  return kOpenOK;
}

// Parses the sections in their stored order. Nothing records where a section starts, so each must
// consume exactly its own bytes for the next to be read correctly, and the format version decides
// which fields exist.
bool SerializedFile::ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, uint64_t dataBegin,
                                  uint64_t dataLimit) {
  MetadataCursor in(begin, end, m_Swapped);
  const uint32_t version = m_FormatVersion;
  EngineString engineVersion;
  bool hasEngineVersion = false;
  if (version >= 7) {
    if (!in.ReadString(&engineVersion)) return Fail("the engine version string is not terminated");
    hasEngineVersion = true;
  }
  if (version >= 8) {
    if (!in.Read(m_TargetPlatform)) return Fail("the metadata ends inside the target platform");
    if (m_TargetPlatform != kSerializedFileTargetPlatform) {
      char message[512];
      std::snprintf(message, sizeof(message),
                    "The file can not be loaded because it was created for another build "
                    "target that is not "
                    "compatible with this platform.\nPlease make sure to build "
                    "AssetBundles using the build target "
                    "platform that it is used by.\nFile's Build target is: %d\n",
                    m_TargetPlatform);
      ORVEX_LOG_ERROR(message);
      return false;
    }
  }

  // Types.
  if (version >= 13) {
    uint8_t present;
    int32_t count;
    if (!in.Read(present)) return Fail("the metadata ends inside the type list");
    m_TypeTreesPresent = present != 0;
    if (!in.ReadCount(count, 4 + 16)) return Fail("the type count does not fit in the metadata");
    for (int32_t i = 0; i < count; ++i) {
      int32_t typeID;
      if (!in.Read(typeID)) return Fail("the metadata ends inside the type list");
      SerializedType& type = m_Types[typeID];
      // Entries with a negative type ID hold a script hash in front of the type hash; the others
      // have just one hash.
      if (typeID < 0 && !in.ReadHash(type.scriptID)) return Fail("the metadata ends inside the type list");
      if (!in.ReadHash(type.typeHash)) return Fail("the metadata ends inside the type list");
      if (m_TypeTreesPresent) {
        auto tree = std::make_unique<TypeTree>(kMemTypeTree);
        if (!tree->Read(in.Position(), in.End(), static_cast<int>(version), m_Swapped))
          return Fail("a stored type tree is unreadable");
        type.tree = std::move(tree);
      }
    }
  } else {
    int32_t count;
    if (!in.ReadCount(count, 4 + 4)) return Fail("the type count does not fit in the metadata");
    for (int32_t i = 0; i < count; ++i) {
      int32_t classID;
      if (!in.Read(classID)) return Fail("the metadata ends inside the type list");
      auto tree = std::make_unique<TypeTree>(kMemTypeTree);
      if (!tree->Read(in.Position(), in.End(), static_cast<int>(version), m_Swapped))
        return Fail("a stored type tree is unreadable");
      m_Types[classID].tree = std::move(tree);
    }
    // These formats store no flag: their entries come with trees, so a non-empty list means trees
    // are present.
    m_TypeTreesPresent = count > 0;
  }
  // Formats 7 to 13 have four more bytes here. They are not used, but not stepping over them would
  // shift everything read afterwards.
  if (version >= 7 && version <= 13 && !in.Skip(4)) return Fail("the metadata ends before the object table");

  // Object table.
  int32_t objectCount;
  // The smallest entry takes 24 bytes in format 14, 25 from format 15 and 20 before; padding is
  // not counted, so this is a lower bound.
  const size_t entrySize = version >= 14 ? 8 + 4 + 4 + 4 + 2 + 2 + (version >= 15 ? 1 : 0) : 4 + 4 + 4 + 4 + 2 + 2;
  if (!in.ReadCount(objectCount, entrySize)) return Fail("the object count does not fit in the metadata");
  m_Objects.reserve(static_cast<size_t>(objectCount));
  for (int32_t i = 0; i < objectCount; ++i) {
    ObjectInfo info{};
    if (version >= 14) {
      // The padding precedes the 64-bit ID. In format 15 an entry that starts on a multiple of 4
      // takes 25 bytes, so 3 are skipped before the next one.
      if (!in.Align4() || !in.Read(info.pathID)) return Fail("the metadata ends inside the object table");
    } else {
      int32_t pathID;
      if (!in.Read(pathID)) return Fail("the metadata ends inside the object table");
      info.pathID = pathID;
    }
    uint16_t classID;
    if (!in.Read(info.byteStart) || !in.Read(info.byteSize) || !in.Read(info.typeID) || !in.Read(classID))
      return Fail("the metadata ends inside the object table");
    info.classID = static_cast<int16_t>(classID);
    info.scriptTypeIndex = -1;
    // Older entries have two bytes in this place that are stepped over; the index stays -1 until
    // ExtractScriptTypes sets it for script behaviours.
    if (version >= 11) {
      if (!in.Read(info.scriptTypeIndex)) return Fail("the metadata ends inside the object table");
    } else if (!in.Skip(2)) {
      return Fail("the metadata ends inside the object table");
    }
    if (version >= 15 && !in.Read(info.flag)) return Fail("the metadata ends inside the object table");

    // With a dataOffset of 4096, a stored start of 64 becomes 4160. The sum is made in 64 bits, so
    // a value that would wrap is caught by the checks instead of landing inside the file.
    const uint64_t start = uint64_t{info.byteStart} + dataOffset;
    if (start > 0xFFFFFFFFu || start + info.byteSize > 0xFFFFFFFFu || start + info.byteSize > dataLimit)
      return Fail("an object's data lies outside the file");
    if (start < dataBegin) return Fail("an object's data lies outside the data area");
    // From here on byteStart counts from the start of the serialized file, and reads add
    // m_FileOffset alone.
    info.byteStart = static_cast<uint32_t>(start);
    // Objects are found by binary search: the table must be in ascending path
    // ID order.
    if (!m_Objects.empty() && m_Objects.back().pathID >= info.pathID)
      return Fail("the object table is not in ascending path ID order");
    // Equal IDs are refused by the check above as well, so each path ID occurs once.
    m_Objects.push_back(info);
  }
  // Two objects sharing bytes would read each other's data. Writers lay objects out in table order, so
  // the table itself is usually already ordered by start and needs no sorted copy.
  bool ascendingStarts = true;
  const ObjectInfo* previous = nullptr;
  for (const ObjectInfo& info : m_Objects) {
    if (info.byteSize == 0) continue;
    if (previous != nullptr && previous->byteStart > info.byteStart) {
      ascendingStarts = false;
      break;
    }
    // An object at 100 with 50 bytes ends at 150, so the next may start at 150 but not at 140.
    if (previous != nullptr && uint64_t{previous->byteStart} + previous->byteSize > info.byteStart)
      return Fail("two objects' data overlap");
    previous = &info;
  }
  if (!ascendingStarts) {
    std::vector<const ObjectInfo*> byStart;
    byStart.reserve(m_Objects.size());
    for (const ObjectInfo& info : m_Objects)
      if (info.byteSize != 0) byStart.push_back(&info);
    std::sort(byStart.begin(), byStart.end(),
              [](const ObjectInfo* a, const ObjectInfo* b) { return a->byteStart < b->byteStart; });
    // In start order it is enough to compare neighbours: if each object ends by the start of the
    // next, no two overlap.
    for (size_t i = 1; i < byStart.size(); ++i)
      if (uint64_t{byStart[i - 1]->byteStart} + byStart[i - 1]->byteSize > byStart[i]->byteStart)
        return Fail("two objects' data overlap");
  }

  // Without stored type trees the data is read with the layout of the running code, so the engine
  // version must match. Files without objects and builtin resources are exempt.
  if (!m_Objects.empty() && !m_TypeTreesPresent && (m_Options & kSerializedFileBuiltinResources) == 0) {
    bool matches = false;
    if (hasEngineVersion) {
      const char* text = engineVersion.c_str();
      const char* lineFeed = std::strchr(text, '\n');
      // If the string has a line feed, only the text after it counts and must be 2; otherwise the
      // whole string is compared.
      matches = lineFeed != nullptr ? std::strcmp(lineFeed + 1, "2") == 0
                                    : std::strcmp(text, kSerializedFileEngineVersion) == 0;
    }
    if (!matches) {
      char message[1400];
      std::snprintf(message, sizeof(message),
                    "Invalid serialized file version. File: \"%s\". Expected "
                    "version: %s. Actual version: %s.",
                    GetPath().c_str(), kSerializedFileEngineVersion, engineVersion.c_str());
      ORVEX_LOG_ERROR(message);
      return false;
    }
  }

  if (version >= 11) {
    int32_t count;
    if (!in.ReadCount(count, version >= 14 ? 12 : 8)) return Fail("the script type count does not fit in the metadata");
    m_ScriptTypes.resize(static_cast<size_t>(count));
    for (LocalIdentifier& script : m_ScriptTypes) {
      if (!in.Read(script.fileID)) return Fail("the metadata ends inside the script types");
      if (version >= 14) {
        if (!in.Align4() || !in.Read(script.pathID)) return Fail("the metadata ends inside the script types");
      } else {
        int32_t pathID;
        if (!in.Read(pathID)) return Fail("the metadata ends inside the script types");
        script.pathID = pathID;
      }
    }
  }

  int32_t externalCount;
  // A string takes at least its terminator, so the minimum is 22 bytes from format 6, 21 in format
  // 5 and 1 before.
  const size_t externalSize = version >= 6 ? 1 + 16 + 4 + 1 : version >= 5 ? 16 + 4 + 1 : 1;
  if (!in.ReadCount(externalCount, externalSize))
    return Fail("the external reference count does not fit in the metadata");
  for (int32_t i = 0; i < externalCount; ++i) {
    FileIdentifier identifier;
    if (version >= 6 && !in.ReadString(nullptr)) return Fail("the metadata ends inside the external references");
    if (version >= 5) {
      for (uint32_t& word : identifier.guid)
        if (!in.Read(word)) return Fail("the metadata ends inside the external references");
      if (!in.Read(identifier.type)) return Fail("the metadata ends inside the external references");
    }
    if (!in.ReadString(&identifier.path)) return Fail("the metadata ends inside the external references");
    m_Externals.push_back(std::move(identifier));
  }
  if (version >= 5 && !in.ReadString(nullptr)) return Fail("the metadata ends before its final string");

  // Indices into the tables just read.
  for (const ObjectInfo& info : m_Objects)
    if (info.scriptTypeIndex < -1 ||
        (info.scriptTypeIndex >= 0 && static_cast<size_t>(info.scriptTypeIndex) >= m_ScriptTypes.size()))
      return Fail("an object's script type index is out of range");
  // File ID n above 0 stands for entry n - 1 of m_Externals, and 0 for none of them. With two
  // externals, 0, 1 and 2 are accepted and 3 is not.
  for (const LocalIdentifier& script : m_ScriptTypes)
    if (script.fileID < 0 || static_cast<size_t>(script.fileID) > m_Externals.size())
      return Fail("a script type names an external reference that does not exist");
  return true;
}

// Rebuilds the script table from the objects themselves. For each behaviour it adds up the sizes
// of the fields stored before m_Script, reads the reference there and records the index of the
// equal table entry, adding one if needed. One behaviour that cannot be resolved makes the whole
// open fail.
bool SerializedFile::ExtractScriptTypes() {
  for (ObjectInfo& info : m_Objects) {
    if (info.classID != kClassIDMonoBehaviourValue) continue;
    auto type = m_Types.find(info.typeID);
    if (type == m_Types.end() || type->second.tree == nullptr) {
      ORVEX_LOG_ERROR("Script extraction failure");
      return false;
    }
    int64_t offset = 0;
    bool found = false;
    for (TypeTreeIterator child = type->second.tree->Root().FirstChild(); !child.IsNull();
         child = child.NextSibling()) {
      if (std::strcmp(child.Name(), "m_Script") == 0) {
        found = true;
        break;
      }
      const int32_t size = child.Node().m_ByteSize;
      // A size of -1 gives no fixed length to add, so the offset of later fields is unknown. The
      // search ends with found false and the extraction fails.
      if (size == -1) break;
      offset += size;
      // A field with this flag pads the offset to a multiple of 4, so 13 becomes 16.
      if ((child.Node().m_MetaFlags & kMetaFlagAlignAfter) != 0) offset = (offset + 3) & ~int64_t{3};
    }
    if (!found || offset + 8 > info.byteSize) {
      ORVEX_LOG_ERROR("Script extraction failure");
      return false;
    }
    int32_t pair[2];
    if (!ReadBytes(pair, uint64_t{m_FileOffset} + info.byteStart + static_cast<uint64_t>(offset), 8)) {
      ORVEX_LOG_ERROR("Script extraction failure");
      return false;
    }
    // These bytes come straight from the file without a MetadataCursor, so the swap is done by
    // hand.
    if (m_Swapped) {
      pair[0] = ByteSwapped(pair[0]);
      pair[1] = ByteSwapped(pair[1]);
    }
    if (pair[0] < 0 || static_cast<size_t>(pair[0]) > m_Externals.size()) {
      ORVEX_LOG_ERROR("Script extraction failure");
      return false;
    }
    size_t index = 0;
    while (index < m_ScriptTypes.size() &&
           !(m_ScriptTypes[index].fileID == pair[0] && m_ScriptTypes[index].pathID == pair[1]))
      ++index;
    if (index == m_ScriptTypes.size()) m_ScriptTypes.push_back({pair[0], pair[1]});
    info.scriptTypeIndex = static_cast<int16_t>(index);
  }
  return true;
}

// Recognises one builtin script by path ID 12000 in a particular file, known by its GUID or else
// by its path; formats below 5 store no GUID. Anything else gives -1.
int ClassIDForBuiltinScript(const FileIdentifier& reference, int64_t pathID) {
  if (pathID != 12000) return -1;
  const bool byGuid =
      reference.guid[0] == 0 && reference.guid[1] == 0 && reference.guid[2] == 14 && reference.guid[3] == 0;
  return byGuid || reference.path == "library/orvex default resources" ? 218 : -1;
}

// Replaces class IDs in the object table before anything is produced from it. typeID is left
// alone, so an entry changed from 241 to 240 with type ID 241 skips ReadObject's layout
// comparison, and its stored tree, if there is one, drives the read.
void SerializedFile::PatchClassIDs() {
  for (ObjectInfo& info : m_Objects) {
    if (info.classID == kClassIDMonoBehaviourValue && info.scriptTypeIndex >= 0) {
      const LocalIdentifier& script = m_ScriptTypes[static_cast<size_t>(info.scriptTypeIndex)];
      if (script.fileID > 0 &&
          ClassIDForBuiltinScript(m_Externals[static_cast<size_t>(script.fileID - 1)], script.pathID) == 218) {
        info.classID = 218;
        // The object is no longer a script behaviour, so GetObjectInfo must report no script for
        // it.
        info.scriptTypeIndex = -1;
      }
    }
    switch (info.classID) {
      case 241:
        info.classID = 240;
        break;
      case 243:
        info.classID = 273;
        break;
      case 245:
        info.classID = 272;
        break;
      case 1012:
        info.classID = 1011;
        break;
      default:
        break;
    }
  }
}

// Tries the last hit and the entry after it, then searches the sorted table, so reading objects in
// table order seldom needs the search. Null means the file has no such object.
const ObjectInfo* SerializedFile::FindObject(int64_t pathID) const {
  // The remembered index is just a hint: the path ID is compared before it is used, so a stale
  // value costs a search and not a wrong result. Relaxed ordering is therefore enough.
  const size_t last = m_LastFound.load(std::memory_order_relaxed);
  for (size_t i = last; i < last + 2 && i < m_Objects.size(); ++i)
    if (m_Objects[i].pathID == pathID) {
      if (i != last) m_LastFound.store(i, std::memory_order_relaxed);
      return &m_Objects[i];
    }
  auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                [](const ObjectInfo& info, int64_t id) { return info.pathID < id; });
  if (found == m_Objects.end() || found->pathID != pathID) return nullptr;
  m_LastFound.store(static_cast<size_t>(found - m_Objects.begin()), std::memory_order_relaxed);
  return &*found;
}

int SerializedFile::GetClassID(int64_t pathID) const {
  const ObjectInfo* info = FindObject(pathID);
  return info != nullptr ? info->classID : -1;
}

// False leaves the output arguments untouched. An object without a script gets the file ID -1.
bool SerializedFile::GetObjectInfo(int64_t pathID, int* classID, LocalIdentifier* script, int* memoryLabel) const {
  const ObjectInfo* info = FindObject(pathID);
  if (info == nullptr) return false;
  *classID = info->classID;
  *script =
      info->scriptTypeIndex >= 0 ? m_ScriptTypes[static_cast<size_t>(info->scriptTypeIndex)] : LocalIdentifier{-1, 0};
  *memoryLabel = kMemBaseObject;
  return true;
}

// Appends to out in ascending path ID order; classes without a record or a factory are left out.
void SerializedFile::ListInstantiableObjects(std::vector<int64_t>& out) const {
  out.reserve(out.size() + m_Objects.size());
  for (const ObjectInfo& info : m_Objects) {
    if (info.classID < 0 || info.classID >= kClassIDCount) continue;
    const ClassRecord* record = FindClassRecord(info.classID);
    if (record != nullptr && record->factory != nullptr) out.push_back(info.pathID);
  }
}

// Describes the layout the running code would use: the object's own transfer function is run with
// a generator in place of a reader. Earlier contents of tree are dropped, its label is kept.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags) {
  tree = TypeTree(tree.GetLabel());
  const ClassRecord* record = FindClassRecord(object.GetClassID());
  TypeTreeGenerator generator(tree, flags, &object, record != nullptr ? record->size : 0);
  object.VirtualTransfer(generator);
}

void SerializedFile::BeginSequentialRead() {
  if (m_Reader != nullptr) m_Reader->BeginSequentialRead();
}

void SerializedFile::EndSequentialRead() {
  if (m_Reader != nullptr) m_Reader->EndSequentialRead();
}

// Fills an already produced object from its stored bytes. False means that the ID is unknown or
// the data could not be read whole; the object may then be partly filled. Calls share the reader
// and the remembered type without a lock, so they must be serialised, as PersistentManager does by
// holding m_MainMutex.
bool SerializedFile::ReadObject(int64_t pathID, int readMode, bool persistent, const TypeTree** storedTree,
                                bool* usedMatching, Object& object) {
  *usedMatching = false;
  *storedTree = nullptr;
  const ObjectInfo* info = FindObject(pathID);
  if (info == nullptr) return false;
  // The objects of a file come in runs of one type; map nodes never move.
  if (m_LastType == nullptr || m_LastTypeID != info->typeID) {
    // An ID missing from the type list gets an empty entry here, with no tree, and the object is
    // then read by a plain reader.
    m_LastType = &m_Types[info->typeID];
    m_LastTypeID = info->typeID;
  }
  SerializedType& type = *m_LastType;

  // layoutState is decided once per type: -1 is undecided, 0 means the stored layout equals the
  // current one, and 1 sends the object to its stored tree where one exists.
  if (m_TypeTreesPresent && info->classID == info->typeID && type.layoutState == -1) {
    if (type.tree != nullptr && info->classID == kClassIDMonoBehaviourValue) {
      // The behaviours' shared type holds no script fields, and an object read here has no script yet: its
      // layout always equals the stored one, yet a behaviour binds its script while it reads and then reads
      // that script's fields. A writer that knew no fields (a builder without the scripts) stored none, so
      // these are read by the stored tree, whatever their scripts hold.
      type.layoutState = 1;
    } else if (type.tree == nullptr) {
      type.layoutState = 1;
    } else {
      TypeTree current(kMemTypeTree);
      GenerateTypeTree(object, current, m_Options | kTransferBuildingCurrentTypeTree);
      type.layoutState = TypeTree::Equals(current.Root(), type.tree->Root()) ? 0 : 1;
    }
  }
  object.SetIsPersistent(persistent);

  uint32_t flags = m_Options | kTransferFileLocalReferences;
  if (m_Swapped) flags |= kTransferSwapEndianess;
  if (readMode == 1) flags |= kTransferResolveWithoutLoad;
  // With m_FileOffset at 5000 and byteStart at 4160, reading starts at byte 9160 of the underlying
  // file.
  const uint64_t position = uint64_t{m_FileOffset} + info->byteStart;
  const uint64_t size = info->byteSize;

  bool whole = true;
  // Also taken while the state is still -1, as for entries whose class ID was patched.
  if (type.tree != nullptr && type.layoutState != 0) {
    // An object read from inside another's transfer finds the kept reader busy.
    const bool kept = !m_MatchingReaderBusy;
    if (kept && m_MatchingReader == nullptr) m_MatchingReader = std::make_unique<TypeTreeMatchingReader>();
    // A nested read gets a reader of its own, because Init on the kept one would overwrite the
    // state of the read around it.
    const std::unique_ptr<TypeTreeMatchingReader> own = kept ? nullptr : std::make_unique<TypeTreeMatchingReader>();
    TypeTreeMatchingReader& reader = kept ? *m_MatchingReader : *own;
    m_MatchingReaderBusy = true;
    reader
        .Init(type.tree->Root(), static_cast<int64_t>(position), static_cast<int64_t>(size), flags,
              object.GetMemoryLabel())
        .InitRead(*m_Reader, position, size);
    // Fields absent from the stored tree are not filled by the transfer, so they keep what Reset
    // leaves in them.
    object.Reset();
    object.VirtualTransfer(reader);
    const uint64_t end = reader.GetCachedReader().End();
    // Reading fewer bytes is accepted here, since the stored tree may hold fields the class does
    // not ask for; the plain readers below must consume exactly size bytes.
    if (end - position > size) ReportSerializationSizeMismatch(object, info->classID, info->byteSize, end - position);
    *usedMatching = true;
    whole = !reader.DidFail();
    // The outermost read frees the kept reader; a nested one leaves it marked busy for the read
    // around it.
    m_MatchingReaderBusy = !kept;
  } else if (m_Swapped) {
    SwappedStreamedReader reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(*m_Reader, position, size);
    object.VirtualTransfer(reader);
    const uint64_t end = reader.GetCachedReader().End();
    if (end - position != size) ReportSerializationSizeMismatch(object, info->classID, info->byteSize, end - position);
    whole = !reader.DidFail();
  } else {
    StreamedReader reader(flags, object.GetMemoryLabel());
    CompanionFileBuffers companions;
    for (int i = 0; i < CompanionFileBuffers::kSlotCount; ++i) companions.buffers[i] = m_ResourceImages[i];
    reader.GetCachedReader().SetCompanionBuffers(companions);
    reader.GetCachedReader().InitRead(*m_Reader, position, size);
    object.VirtualTransfer(reader);
    const uint64_t end = reader.GetCachedReader().End();
    if (end - position != size) ReportSerializationSizeMismatch(object, info->classID, info->byteSize, end - position);
    whole = !reader.DidFail();
  }
  *storedTree = type.tree.get();
  if ((m_Options & kSerializedFileBuiltinResources) != 0) object.SetHideFlags(object.GetHideFlags() | 0x3F);
  // A failed file read overrides the transfer's own result, so the manager drops the object even
  // if the transfer seemed complete.
  if (m_Reader->HasReadFailed()) {
    char message[1400];
    std::snprintf(message, sizeof(message), "The serialized file '%s' could not be read.", GetPath().c_str());
    ORVEX_LOG_ERROR(message);
    return false;
  }
  return whole;
}
