/*
 * Loads a named file below the catalog folder whole into memory and hands out checked ranges of
 * it. WithName first tests the name, then joins it to the folder, so the path rests on that test.
 * The folder is guarded by a mutex and the class flag is atomic, which lets any thread use them.
 */
#include "Platform/Kit/DataAsset.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex s_FolderLock;
std::string s_Folder;
std::atomic<bool> s_HasClass{true};

}  // namespace

void KitSetDataAssetFolder(std::string_view folder) {
  std::lock_guard<std::mutex> lock(s_FolderLock);
  s_Folder.assign(folder);
}

std::string KitGetDataAssetFolder() {
  std::lock_guard<std::mutex> lock(s_FolderLock);
  // Returns a copy made under the lock, so a later folder change cannot disturb the caller's
  // string.
  return s_Folder.empty() ? std::string("DataAssets") : s_Folder;
}

bool KitHasDataAssetClass() { return s_HasClass.load(); }
void KitSetHasDataAssetClass(bool available) { s_HasClass.store(available); }

bool KitIsDataAssetName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  // The bound includes size() so that a trailing slash is caught: "level/" leaves start at 6, an
  // empty component, and is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    start = end + 1;
  }
  return true;
}

std::shared_ptr<KitDataAsset> KitDataAsset::WithName(std::string_view name) {
  if (!KitIsDataAssetName(name)) return nullptr;
  const std::string path = KitGetDataAssetFolder() + "/" + std::string(name);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  struct stat info {};
  // Opening a folder for reading can succeed on POSIX systems, so the file type is checked on the
  // open handle.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  auto asset = std::make_shared<KitDataAsset>();
  asset->m_Name.assign(name);
  // Read to the end rather than trusting the size taken before: the file may change under us.
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) asset->m_Data.insert(asset->m_Data.end(), chunk, chunk + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return nullptr;
  return asset;
}

bool KitDataAsset::GetBytes(void* buffer, uint64_t location, uint64_t length) const {
  // Subtracting instead of adding avoids overflow: with 10 bytes, location 8 and length 3, 3 > 2
  // fails.
  if (location > m_Data.size() || length > m_Data.size() - location) return false;
  if (length != 0) std::memcpy(buffer, m_Data.data() + location, static_cast<size_t>(length));
  return true;
}
