#pragma once
// Writes a serialized file of the newest format, little-endian, with a type
// tree for every class (and one for each layout of script fields that
// behaviours in the file have, under a type of its own): the objects through their streamed-writer entries, then
// the metadata. References are written as file references by the persistent
// manager (PersistentManager::WriteFile), which adds the external files the
// objects point into while they are written.
#include <cstdint>
#include <vector>

#include "Runtime/Files/SerializedFiles/SerializedFile.h"

class Object;

class SerializedFileWriter {
 public:
  // Objects are written in ascending local ID, whatever the order they are
  // added in.
  void AddObject(Object& object, int64_t localID);
  // The external's file ID: the count of externals after it is appended.
  int32_t AddExternal(const FileIdentifier& identifier);
  // The whole file. Called with the manager's writing file set, so references
  // resolve.
  std::vector<uint8_t> Build();

 private:
  struct Entry {
    Object* object;
    int64_t localID;
  };
  std::vector<Entry> m_Objects;
  std::vector<FileIdentifier> m_Externals;
};
