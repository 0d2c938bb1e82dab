#pragma once
// Reads one seed of the script-field fuzz target into a new object of a script class, as the target
// does: the first byte's bits 0-1 pick the reader (streamed, byte-swapped, matching, matching swapped),
// bit 5 a stored tree that follows (its byte count as four little-endian bytes, then the tree); the
// matching reader reads under that tree, else under the class's own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace script_field_seeds {

// The object read, after prepare ran on it; a failed read or a streamed read that did not end at the
// seed's last byte fails the test.
inline ScriptingObjectPtr ReadSeed(const std::string& path, ScriptingClassPtr klass, const std::function<void(ScriptingObjectPtr)>& prepare) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(seed.empty()) << path;
  ScriptingObjectPtr instance = ScriptingObjectNew(klass);
  prepare(instance);
  if (seed.empty()) return instance;
  const uint8_t selector = seed[0] & 3;
  size_t at = 1;
  TypeTree stored(kMemTypeTree);
  TypeTree own(kMemTypeTree);
  {
    TypeTreeGenerator generator(own, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(generator, nullptr, klass, nullptr);
    generator.EndTransfer();
  }
  const TypeTree* tree = &own;
  if ((seed[0] & 0x20) != 0) {
    uint32_t treeSize = 0;
    std::memcpy(&treeSize, seed.data() + at, 4);
    at += 4;
    const uint8_t* cursor = seed.data() + at;
    EXPECT_TRUE(stored.Read(cursor, seed.data() + at + treeSize, 15, false)) << path;
    tree = &stored;
    at += treeSize;
  }
  std::vector<uint8_t> bytes(seed.begin() + static_cast<ptrdiff_t>(at), seed.end());
  bytes.reserve(bytes.size() + 1);
  uint8_t* block = bytes.data();
  MemoryCacherReadBlocks blocks(&block, static_cast<int32_t>(bytes.size()), bytes.size() + 1);
  bool failed = false;
  if (selector < 2) {
    size_t position = 0;
    const auto read = [&](auto& reader) {
      reader.GetCachedReader().InitRead(blocks, 0, bytes.size());
      TransferScriptFields(reader, instance, klass, nullptr);
      position = reader.GetCachedReader().End();
      failed = reader.DidFail();
    };
    if (selector == 0) {
      StreamedReader reader(0, kMemTempAlloc);
      read(reader);
    } else {
      SwappedStreamedReader reader(0, kMemTempAlloc);
      read(reader);
    }
    EXPECT_EQ(bytes.size(), position) << path;
  } else {
    TypeTreeMatchingReader reader;
    reader.Init(tree->Root(), 0, static_cast<int64_t>(bytes.size()), selector == 3 ? static_cast<uint32_t>(kTransferSwapEndianess) : 0u, kMemTempAlloc)
        .InitRead(blocks, 0, bytes.size());
    TypeConverter converter = nullptr;
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != kFieldNotStored) {
      reader.SetCurrentTypeName(ScriptingClassGetName(klass));
      TransferScriptFields(reader, instance, klass, nullptr);
      reader.EndTransfer();
    }
    reader.GetCachedReader().End();
    failed = reader.DidFail();
  }
  EXPECT_FALSE(failed) << path;
  return instance;
}

}  // namespace script_field_seeds
