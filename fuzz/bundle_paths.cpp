// A downloaded bundle's directory and the paths its entries become. Input: the archive's bytes. When the
// directory reads and the loader accepts its entry names, every path it builds from them ("archive:/" +
// root folder + entry, "mem:/" + first entry) stays below its root once "." and ".." are resolved, and
// names no other scheme. The same bytes also go through the parser of a cache entry's "__info".
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "MemoryArchive.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"

namespace {

// Resolves "." and ".." the way a file system would; false when ".." climbs above the start.
bool Normalize(std::string_view path, std::vector<std::string>& out) {
  out.clear();
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find_first_of("/\\", at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(at, end - at);
    if (part == "..") {
      if (out.empty()) return false;
      out.pop_back();
    } else if (!part.empty() && part != ".") {
      out.emplace_back(part);
    }
    at = end + 1;
  }
  return true;
}

// The path below the scheme never leaves the root folder and holds no second scheme.
void CheckBelow(const std::string& scheme, const std::string& root, const std::string& full) {
  FUZZ_CHECK(full.compare(0, scheme.size(), scheme) == 0);
  const std::string rest = full.substr(scheme.size());
  FUZZ_CHECK(rest.find(':') == std::string::npos);
  FUZZ_CHECK(rest.find('\0') == std::string::npos);
  std::vector<std::string> rootParts, parts;
  FUZZ_CHECK(Normalize(root, rootParts));
  FUZZ_CHECK(Normalize(rest, parts));
  FUZZ_CHECK(parts.size() > rootParts.size() || (parts == rootParts && rest == root));
  FUZZ_CHECK(std::equal(rootParts.begin(), rootParts.end(), parts.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  MemoryArchive* source = NewObjectWithLabel<MemoryArchive>(kMemFile, __FILE__, __LINE__, data, size);
  if (reader->ReadHeader(source, "fuzz.orvex", 0) == 0 && reader->IsDirectoryRead() && !reader->GetNodes().empty() &&
      AreArchiveEntryPathsSafe(*reader, nullptr)) {
    const EngineString& first = reader->GetNodes()[0].path;
    const std::string root = GetArchiveRootFolder(first.view()).c_str();
    const std::string mount = GetArchiveMountPath(first.view()).c_str();
    FUZZ_CHECK(mount == "archive:/" + root);
    for (const ArchiveNode& node : reader->GetNodes()) {
      CheckBelow("archive:/", root, mount + std::string(node.path.c_str(), node.path.size()));
      (void)IsSerializedFileExtension(node.path.view());
    }
    CheckBelow("mem:/", "", "mem:/" + std::string(first.c_str(), first.size()));
  }
  ThreadSharedObject::Release(reader, kMemFile);

  int32_t stamp = 0;
  std::vector<EngineString> lines;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ParseCacheInfo(text, &stamp, &lines)) FUZZ_CHECK(lines.size() <= size);
  return 0;
}
