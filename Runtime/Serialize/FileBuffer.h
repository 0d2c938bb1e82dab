#pragma once
// The whole contents of one file in memory: the companion files of a serialized file, which live as
// long as the serialized file and which the streamed reader carries for the transfers that read them.
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Files/PathFunctions.h"

class FileBuffer : public NonCopyable {
 public:
  // Reads the whole file. A file that cannot be examined, is 4 GiB or longer, or cannot be read whole
  // gives zeroed bytes of the length examined (0 when none) and IsValid() false; nothing is reported,
  // since the caller knows what the file is for.
  explicit FileBuffer(const char* path);
  // The same over a file its reader has looked up already (FindFile), so the path is not resolved again.
  explicit FileBuffer(const FoundFile& file);
  ~FileBuffer();

  const uint8_t* GetData() const { return m_Data; }
  uint32_t GetSize() const { return m_Size; }
  bool IsValid() const { return m_Valid; }

 private:
  uint8_t* m_Data;  // label Resource, 16-byte aligned; never null
  uint32_t m_Size;
  bool m_Valid;
};

// A serialized file's companion buffers by slot, owned by the serialized file; a slot whose file does
// not exist stays null, and the streamed-resource slot is never filled (that file is not read whole).
struct CompanionFileBuffers {
  enum Slot : int { kGraphicsResources = 0, kResources = 1, kStreamedResources = 2, kSlotCount = 3 };
  // The extensions appended to the serialized file's path, by slot.
  static constexpr const char* kExtensions[kSlotCount] = {"resG", "res", "resS"};

  FileBuffer* buffers[kSlotCount] = {nullptr, nullptr, nullptr};
};
