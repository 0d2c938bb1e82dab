#pragma once
// One opened serialized file: header, metadata (types with their stored trees,
// the object table, script types, external references) and, on request, one
// object's data read into an engine object with the back end its stored layout
// needs.
//
// Everything in a file is outside input. Sizes are checked against the file
// before anything is read or allocated, counts against the bytes left in the
// metadata, indices against the tables they point into, and each object's range
// against the data area (object ranges never overlap). A file that fails a
// check fails to open with a message naming the file and the fault; it never
// touches objects loaded before.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Serialize/FileBuffer.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;
class FileCacherRead;
class TypeTreeMatchingReader;

// The engine version a file without type trees must name.
inline constexpr const char* kSerializedFileEngineVersion = "5.3.5z7";
// The build target this player reads.
inline constexpr int32_t kSerializedFileTargetPlatform = 9;
inline constexpr uint32_t kSerializedFileNewestFormat = 15;
// The block size of every file's cache.
inline constexpr uint64_t kSerializedFileCacheSize = 7168;
// Options bit: skip the engine-version check and hide every object read (the
// built-in resources).
inline constexpr uint32_t kSerializedFileBuiltinResources = 0x1000000;

struct SerializedType {
  Hash128 scriptID;
  Hash128 typeHash;
  std::unique_ptr<TypeTree> tree;  // null when the file stores none for the type
  int32_t layoutState = -1;        // -1 not known yet, 0 the stored tree is the
                                   // class's own, 1 it differs
};

struct ObjectInfo {
  int64_t pathID;
  uint32_t byteStart;  // from the start of the serialized file, data offset included
  uint32_t byteSize;
  int32_t typeID;
  int16_t classID;
  int16_t scriptTypeIndex;  // -1 none
  uint8_t flag;
};

struct FileIdentifier {
  EngineString path;
  int32_t type = 0;
  uint32_t guid[4] = {0, 0, 0, 0};
};

struct LocalIdentifier {
  int32_t fileID;  // 0 this file, k the k-th external
  int64_t pathID;
};

// A companion file read whole when the serialized file is opened (allocated under label File).
using ResourceImage = FileBuffer;

class SerializedFile {
 public:
  // What opening a stored file gives; persistent-manager slots keep it for their error message.
  // kOpenNotFound: no file (or a folder) at the path; nothing was read.
  enum OpenResult : int32_t { kOpenOK = 0, kOpenTooNew = 1, kOpenFailed = -1, kOpenNotFound = 2 };

  SerializedFile();
  SerializedFile(const SerializedFile&) = delete;
  SerializedFile& operator=(const SerializedFile&) = delete;

  // Opens [offset, offset + length) of the file at path (length -1: to the
  // end). Takes ownership of the resource images (three entries, any may be
  // null).
  OpenResult InitializeRead(const char* path, ResourceImage** resourceImages, uint64_t cacheSize, uint32_t options,
                            uint32_t offset, int64_t length);
  // Takes ownership of resource images read once the file has opened (three entries, any may be null);
  // they replace none, so the file must have been opened without images.
  void AdoptResourceImages(ResourceImage* const* resourceImages);

  bool HasObject(int64_t pathID) const { return FindObject(pathID) != nullptr; }
  int GetClassID(int64_t pathID) const;
  bool GetObjectInfo(int64_t pathID, int* classID, LocalIdentifier* script, int* memoryLabel) const;
  int64_t GetHighestID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }
  void ListInstantiableObjects(std::vector<int64_t>& out) const;

  // Reads the object's data into object; false when the path ID is absent or
  // the data could not be read whole (the file failed underneath, or the stream
  // ran out): the caller must not trust the object then.
  bool ReadObject(int64_t pathID, int readMode, bool persistent, const TypeTree** storedTree, bool* usedMatching,
                  Object& object);

  // Around reading many of the file's objects in table order: the data is read
  // in long stretches instead of block by block.
  void BeginSequentialRead();
  void EndSequentialRead();

  void AddExternal(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
  const std::deque<FileIdentifier>& GetExternals() const { return m_Externals; }
  const std::vector<ObjectInfo>& GetObjects() const { return m_Objects; }
  const std::vector<LocalIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
  const std::map<int32_t, SerializedType>& GetTypes() const { return m_Types; }

  uint32_t GetFormatVersion() const { return m_FormatVersion; }
  bool IsSwapped() const { return m_Swapped; }
  bool HasTypeTrees() const { return m_TypeTreesPresent; }
  int32_t GetTargetPlatform() const { return m_TargetPlatform; }
  const EngineString& GetPath() const;

  bool IsExternalStream() const { return m_IsExternalStream; }
  void SetIsExternalStream(bool value) { m_IsExternalStream = value; }

  void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
  // The last release destroys the file.
  void Release();

 private:
  ~SerializedFile();

  OpenResult ReadHeader();
  bool ReadMetadata(const uint8_t* begin, const uint8_t* end, uint32_t dataOffset, uint64_t dataBegin,
                    uint64_t dataLimit);
  bool ExtractScriptTypes();
  void PatchClassIDs();
  bool Fail(const char* fault) const;
  const ObjectInfo* FindObject(int64_t pathID) const;
  bool ReadBytes(void* destination, uint64_t position, uint64_t size);

  std::unique_ptr<FileCacherRead> m_Reader;
  uint32_t m_FileOffset = 0;
  uint64_t m_AvailableLength = 0;
  bool m_Swapped = false;
  uint32_t m_Options = 0;
  uint32_t m_FormatVersion = 0;
  bool m_TypeTreesPresent = false;
  int32_t m_TargetPlatform = -2;
  bool m_IsExternalStream = false;
  std::map<int32_t, SerializedType> m_Types;
  // The type the last object read had.
  SerializedType* m_LastType = nullptr;
  int32_t m_LastTypeID = 0;
  // The matching reader, opened again on each object whose stored layout differs (its set-up costs
  // about as much as a small object's read); an object read while it is busy gets one of its own.
  std::unique_ptr<TypeTreeMatchingReader> m_MatchingReader;
  bool m_MatchingReaderBusy = false;
  std::vector<ObjectInfo> m_Objects;
  // Where the last lookup ended: whole-file loads ask for the objects in table order, each asked for
  // several times, so the entry is usually this one or the next.
  mutable std::atomic<size_t> m_LastFound{0};
  std::vector<LocalIdentifier> m_ScriptTypes;
  // A deque, so that an entry never moves once added.
  std::deque<FileIdentifier> m_Externals;
  ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
  std::atomic<int32_t> m_ReferenceCount{1};
};

// The class's current tree: a fresh root filled by the object's type-tree
// generator entry.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);
// 218 for the built-in script of the built-in resources file, else -1.
int ClassIDForBuiltinScript(const FileIdentifier& reference, int64_t pathID);
