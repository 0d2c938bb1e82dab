// Paths from outside (scripts, stored files, the command line) through the file system: entries bind
// or refuse them, the local handler's path text helpers, and a memory file system driven by a script of
// operations. Nothing here touches the disk: entries are rebound to the memory file system before use.
//
// Input: lines; the first byte of each picks the operation, the rest is the path (a line of its own
// continues after a '|' with the bytes to write).
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileSystem.h"

namespace {

void CheckEntry(const std::string& path) {
  const FileEntry entry(path.c_str());
  const size_t length = std::strlen(path.c_str());
  if (length > kMaxFilePathLength) {
    FUZZ_CHECK(!entry.IsBound());
    FUZZ_CHECK(entry.Path()[0] == '\0');
    return;
  }
  FUZZ_CHECK(entry.IsBound());
  FUZZ_CHECK(std::strlen(entry.Path()) == length);
  FUZZ_CHECK(std::strchr(entry.Path(), '\\') == nullptr);
  const char* last = entry.GetLastPathComponent();
  FUZZ_CHECK(last >= entry.Path() && last <= entry.Path() + length);
}

void CheckLocalText(const std::string& path) {
  LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
  EngineString parent("unchanged");
  if (local.GetParentPath(path.c_str(), parent)) FUZZ_CHECK(parent.size() < path.size());
  const char* last = local.GetLastPathComponent(path.c_str());
  FUZZ_CHECK(last >= path.c_str() && last <= path.c_str() + std::strlen(path.c_str()));
  // "~" would read the home folder from the environment: text only here.
  if (path.empty() || path[0] != '~') (void)local.ToAbsolutePath(path.c_str());
}

FileEntry InMemory(MemoryFileSystem& memory, const std::string& path) {
  FileEntry entry(path.c_str());
  entry.Bind(&memory, &memory);
  return entry;
}

void RunScript(MemoryFileSystem& memory, std::string_view script) {
  // What the script wrote, by key: read back it must come out unchanged.
  std::map<std::string, std::string> written;
  size_t start = 0;
  while (start < script.size()) {
    size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view line = script.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const char op = line[0];
    std::string_view rest = line.substr(1);
    std::string_view payload;
    if (const size_t bar = rest.find('|'); bar != std::string_view::npos) {
      payload = rest.substr(bar + 1);
      rest = rest.substr(0, bar);
    }
    const std::string path(rest);
    CheckEntry(path);
    CheckLocalText(path);
    if (std::strlen(path.c_str()) > kMaxFilePathLength) continue;
    FileEntry entry = InMemory(memory, path);
    // The entry's path, as the file system keys it: a backslash is a separator there.
    const std::string key(memory.MakeKey(entry.Path()).view());
    switch (op % 6) {
      case 0:
        entry.CreateAsDirectory();
        written.erase(key);
        break;
      case 1: {
        FileAccessor writer;
        uint64_t count = 0;
        if (writer.Open(entry, kFileOpenWrite, 0) && writer.Write(payload.size(), payload.data(), count) &&
            writer.Close())
          written[key] = std::string(payload);
        break;
      }
      case 2: {
        const auto known = written.find(key);
        FileAccessor reader;
        if (known == written.end() || !reader.Open(entry, kFileOpenRead, 0)) break;
        std::string back(known->second.size(), '\0');
        uint64_t count = 0;
        reader.ReadAt(0, back.size(), back.data(), count);
        FUZZ_CHECK(back.substr(0, count) == known->second);
        break;
      }
      case 3:
        if (entry.Delete(op & 0x40)) written.clear();  // a folder may have taken files with it
        break;
      case 4: {
        FileEntry target = InMemory(memory, std::string(payload.substr(0, kMaxFilePathLength)));
        if (memory.Move(entry, target)) written.clear();
        break;
      }
      default: {
        dynamic_array<FileEnumerationItem> items;
        memory.Enumerate(entry, items, (op & 0x40) != 0, nullptr, static_cast<uint32_t>(op) & 0x7E);
        for (const FileEnumerationItem& item : items) FUZZ_CHECK(std::strlen(item.path) <= kMaxFilePathLength);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem memory("mem:/");
  RunScript(memory, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
