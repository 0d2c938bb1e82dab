/*
 * Manages cached items as folders below one caches root and keeps an in-memory index of them,
 * oldest first, with the bytes they use. CachingManager owns the current Cache; Init can start a
 * background thread that lists the item folders, deletes expired ones and indexes the rest, and
 * m_IndexReady both reports its end and tells it to stop. Index, byte count, limits and in-use
 * marks share m_Mutex. FreeSpace and MakeRoom evict from the front of the index, skipping entries
 * in use or locked. Items and the cache folder itself carry a small "__info" text, written and
 * parsed here.
 */
#include "Runtime/Files/AssetBundles/AssetCache.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "Runtime/Files/Digests/Digests.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileMove.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

constexpr const char* kCachesRootName = "OrvexCache";
constexpr const char* kTempFolderName = "Temp";
constexpr int kTemporaryFolderAttempts = 100;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

EngineString InFolder(const char* folder, const char* name) { return JoinPath(folder, name); }

// Folders only, in name order.
std::set<EngineString> SubFolders(const char* folder) {
  std::set<EngineString> contents;
  GetFolderContents(folder, kEnumerateSkipHiddenFiles | kEnumerateSkipVisibleFiles, contents);
  return contents;
}

// "ui@12" gives 12; a name without '@', or with no digits after it, gives 0.
int32_t VersionOfFolder(const char* folder) {
  const std::string_view name = std::string_view(folder).substr(std::string_view(folder).find_last_of('/') + 1);
  const size_t at = name.find_last_of('@');
  if (at == std::string_view::npos) return 0;
  const std::string digits(name.substr(at + 1));
  return static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
}

// Two threads creating the same folder would each see the other's half-made parents.
Mutex& FolderCreationMutex() {
  static Mutex mutex;
  return mutex;
}

Mutex& ManagerMutex() {
  static Mutex mutex;
  return mutex;
}
std::atomic<CachingManager*> gCachingManager{nullptr};

// Entries of the temporary folder left by an earlier run, unless another process still writes them.
void CleanCachingTempFolder() {
  const EngineString temp = GetCachingFolderPath(kTempFolderName, false);
  if (temp.empty() || !DirectoryExists(temp.c_str())) return;
  std::set<EngineString> contents;
  GetFolderContents(temp.c_str(), 0, contents);
  for (const EngineString& entry : contents) {
    if (FileExists(InFolder(entry.c_str(), "__lock").c_str()) && IsFileLocked(entry.c_str())) continue;
    DeleteFileOrDirectory(entry.c_str(), true);
  }
}

}  // namespace

// --- the cache ---

Cache::Cache(int64_t maximumBytes) : m_MaximumBytes(maximumBytes) { m_IndexThread.SetName("ReadCacheIndex"); }

// The index thread works on this object, so it has to end before the members go. Raising
// m_IndexReady makes its loop stop at the next entry rather than size the whole cache.
Cache::~Cache() {
  m_IndexReady.store(true, std::memory_order_release);
  m_IndexThread.WaitForExit(true);
}

void Cache::Init(const char* relativeFolder, bool readIndex) {
  m_RelativeFolder = relativeFolder != nullptr ? relativeFolder : "";
  {
    Mutex::AutoLock lock(m_Mutex);
    m_ExpiryTime = Now() + m_ExpirationPeriod;
  }
  EngineString text;
  const EngineString folder = GetFullPath("", false);
  if (!folder.empty() && ReadStringFromFile(text, InFolder(folder.c_str(), "__info").c_str())) {
    Mutex::AutoLock lock(m_Mutex);
    ParseCacheRootInfo(std::string_view(text.c_str(), text.size()), &m_ExpiryTime);
  }
  if (!readIndex) {
    m_IndexReady.store(true, std::memory_order_release);
    return;
  }
  {
    Mutex::AutoLock lock(m_Mutex);
    m_UsedBytes = 0;
    m_Index.clear();
  }
  // ReadIndex stops as soon as the flag is up, so it is lowered before the thread starts; the
  // other way round the scan could end at once with an empty index.
  m_IndexReady.store(false, std::memory_order_release);
  m_IndexThread.Run(&Cache::ReadIndexThread, this);
}

void* Cache::ReadIndexThread(void* self) {
  static_cast<Cache*>(self)->ReadIndex();
  return nullptr;
}

int64_t Cache::GetExpiryTime() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_ExpiryTime;
}

// Writes three lines: the expiry time, the number 1, and the oldest entry's time stamp (0 for an
// empty index). A missing folder is not created. The text is made under the mutex, the file is
// written after it is released.
void Cache::WriteRootInfo(bool renew) {
  const EngineString folder = GetFullPath("", false);
  if (folder.empty() || !DirectoryExists(folder.c_str())) return;
  EngineString text;
  {
    Mutex::AutoLock lock(m_Mutex);
    if (renew) m_ExpiryTime = Now() + m_ExpirationPeriod;
    const int64_t oldest = m_Index.empty() ? 0 : m_Index.front().timeStamp;
    text = FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_ExpiryTime), 1,
                        static_cast<unsigned long long>(oldest));
  }
  const EngineString path = InFolder(folder.c_str(), "__info");
  if (WriteBytesToFile(text.c_str(), text.size(), path.c_str()))
    SetFileFlags(path.c_str(), kFileFlagExcludeFromBackup, kFileFlagExcludeFromBackup);
}

// "bundles/ui.bundle?v=3" becomes "ui.bundle": folders and query do not tell entries apart, the
// version hash does. SHA-1 turns the text into 40 hex digits, so URL characters never reach the
// folder name.
EngineString Cache::GetEntryName(std::string_view url, const Hash128& versionHash) {
  std::string_view name = url.substr(url.find_last_of('/') + 1);
  name = name.substr(0, name.find('?'));
  std::string text(name);
  if (!(versionHash == Hash128{})) text += Hash128ToString(versionHash).c_str();
  return SHA1Hex(text.data(), text.size());
}

EngineString Cache::GetFullPath(const char* name, bool create) const {
  const EngineString relative =
      name == nullptr || name[0] == '\0' ? m_RelativeFolder : JoinPath(m_RelativeFolder.view(), name);
  return GetCachingFolderPath(relative.c_str(), create);
}

void Cache::ReadIndex() {
  const EngineString folder = GetFullPath("", false);
  if (!folder.empty() && DirectoryExists(folder.c_str())) {
    // Listing and sizing run outside the mutex: a large cache must not hold up the loads meanwhile.
    for (const EngineString& entry : SubFolders(folder.c_str())) {
      if (IsIndexReady() || m_IndexThread.IsQuitSignaled()) break;
      DeleteIfExpired(entry.c_str(), static_cast<int64_t>(GetDirectorySize(entry.c_str())));
    }
  }
  // Reached after an early stop too, so this thread may still write to the folder; CleanCache
  // therefore waits for it to exit before deleting.
  WriteRootInfo(false);
  m_IndexReady.store(true, std::memory_order_release);
}

// The caller holds m_Mutex. With stamps 10, 20, 20, 30 a new 20 lands just before the 30. Eviction
// walks from the front, so this order decides what goes first.
void Cache::InsertEntry(CacheIndexEntry entry) {
  // Oldest first; equal time stamps keep their insertion order.
  const auto at = std::upper_bound(m_Index.begin(), m_Index.end(), entry.timeStamp,
                                   [](int64_t stamp, const CacheIndexEntry& e) { return stamp < e.timeStamp; });
  m_Index.insert(at, std::move(entry));
}

// Deletes an expired item, otherwise indexes it. With a period of 500, a stamp of 1000 is kept at
// time 1500 and deleted at 1501.
void Cache::DeleteIfExpired(const char* folder, int64_t size) {
  int32_t stamp = 0;
  // A failed parse may already have set the stamp, so it is cleared. Stamp 0 also sorts to the
  // front of the index, which makes such items the first candidates for eviction.
  if (!ReadCacheInfoFile(folder, &stamp, nullptr)) stamp = 0;
  int32_t period;
  {
    Mutex::AutoLock lock(m_Mutex);
    period = m_ExpirationPeriod;
  }
  // An item without a readable time stamp never expires.
  if (stamp >= 1 && stamp < Now() - period) {
    DeleteFileOrDirectory(folder, true);
    return;
  }
  Mutex::AutoLock lock(m_Mutex);
  // The index thread sizes a folder before it takes the lock; an eviction in between (which deletes under
  // the lock) must not leave an entry counting bytes that are gone.
  if (!PathExists(folder)) return;
  // An item written again under its old name replaces its entry, or its bytes would count twice.
  for (size_t i = 0; i < m_Index.size(); ++i) {
    if (std::strcmp(m_Index[i].path.c_str(), folder) != 0) continue;
    m_UsedBytes -= m_Index[i].size;
    m_Index.erase(m_Index.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  m_UsedBytes += size;
  CacheIndexEntry entry;
  entry.path = folder;
  entry.size = size;
  entry.version = VersionOfFolder(folder);
  entry.timeStamp = stamp;
  InsertEntry(std::move(entry));
}

// Takes the entry out and inserts it again, since changing the stamp in place would break the sort
// order. A folder not in the index is ignored, and "__info" on disk is not touched.
void Cache::TouchEntry(const char* folder, int64_t timeStamp) {
  Mutex::AutoLock lock(m_Mutex);
  for (size_t i = 0; i < m_Index.size(); ++i) {
    if (std::strcmp(m_Index[i].path.c_str(), folder) != 0) continue;
    CacheIndexEntry entry = std::move(m_Index[i]);
    m_Index.erase(m_Index.begin() + static_cast<std::ptrdiff_t>(i));
    entry.timeStamp = timeStamp;
    InsertEntry(std::move(entry));
    return;
  }
}

void Cache::MarkInUse(const char* folder) {
  Mutex::AutoLock lock(m_Mutex);
  m_InUse.insert(folder);
}

void Cache::MarkNotInUse(const char* folder) {
  Mutex::AutoLock lock(m_Mutex);
  m_InUse.erase(folder);
}

bool Cache::IsInUse(const char* folder) const {
  Mutex::AutoLock lock(m_Mutex);
  return m_InUse.count(folder) != 0;
}

// The caller holds m_Mutex, and at must be a valid position. On false the entry and the byte count
// are unchanged. The size is subtracted before the erase because entry refers into the vector.
bool Cache::Evict(size_t at) {
  const CacheIndexEntry& entry = m_Index[at];
  if (m_InUse.count(entry.path.c_str()) != 0) return false;
  // A folder already gone (a failed load deletes its entry) only gives its bytes back.
  if (PathExists(entry.path.c_str())) {
    if (IsFileLocked(entry.path.c_str())) return false;
    if (!DeleteFileOrDirectory(entry.path.c_str(), true)) return false;
  }
  m_UsedBytes -= entry.size;
  m_Index.erase(m_Index.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool Cache::FreeSpace(uint64_t bytes) {
  Mutex::AutoLock lock(m_Mutex);
  const auto enough = [&] {
    // The sign is tested first because a negative remainder cast to unsigned would look like huge
    // free space.
    return m_MaximumBytes - m_UsedBytes >= 0 && static_cast<uint64_t>(m_MaximumBytes - m_UsedBytes) >= bytes;
  };
  // A successful eviction shifts the next entry to position i, so i advances only past entries
  // that stay. Limit 100, used 90, asked 30: evicting a 25-byte entry leaves 35 free and ends the
  // loop.
  for (size_t i = 0; i < m_Index.size() && !enough();)
    if (!Evict(i)) ++i;
  return enough();
}

// FreeSpace looks at the limit alone; this starts from GetAvailableSpace, which also counts the
// disk. That call locks m_Mutex a second time on this thread, so the mutex has to be recursive.
bool Cache::MakeRoom(uint64_t bytes) {
  Mutex::AutoLock lock(m_Mutex);
  uint64_t available = GetAvailableSpace();
  for (size_t i = 0; i < m_Index.size() && available < bytes;) {
    // Read before Evict, which erases the entry. Freed bytes are added to the first reading, so
    // the disk is asked only once.
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(m_Index[i].size, 0));
    if (Evict(i))
      available += size;
    else
      ++i;
  }
  return available >= bytes;
}

// The smaller of the limit's remainder and the free disk space: 500 and 200 give 200. If the disk
// cannot be queried, the limit's remainder stands alone. Asking creates the caches root when it is
// missing.
uint64_t Cache::GetAvailableSpace() {
  uint64_t available;
  {
    Mutex::AutoLock lock(m_Mutex);
    available = m_UsedBytes > m_MaximumBytes ? 0 : static_cast<uint64_t>(m_MaximumBytes - m_UsedBytes);
  }
  const EngineString root = GetCachingFolderPath("", true);
  uint64_t free = 0;
  if (!root.empty() && GetFileSystem().GetAvailableDiskSpace(root.c_str(), free) && free < available) available = free;
  return available;
}

bool Cache::CleanCache() {
  // An index still being read would bring back what is deleted here.
  m_IndexReady.store(true, std::memory_order_release);
  // Waits before taking m_Mutex: the index thread needs that mutex to finish, so waiting while
  // holding it could block forever.
  m_IndexThread.WaitForExit(true);
  Mutex::AutoLock lock(m_Mutex);
  if (!m_InUse.empty()) return false;
  const EngineString folder = GetFullPath("", false);
  if (!folder.empty() && PathExists(folder.c_str())) {
    if (IsFileLocked(folder.c_str()) || !DeleteFileOrDirectory(folder.c_str(), true)) return false;
  }
  m_UsedBytes = 0;
  m_Index.clear();
  return true;
}

int64_t Cache::GetUsedSpace() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_UsedBytes;
}

int64_t Cache::GetMaximumBytes() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_MaximumBytes;
}

void Cache::SetMaximumBytes(int64_t bytes) {
  Mutex::AutoLock lock(m_Mutex);
  m_MaximumBytes = bytes;
}

int32_t Cache::GetExpirationPeriod() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_ExpirationPeriod;
}

void Cache::SetExpirationPeriod(int32_t seconds) {
  Mutex::AutoLock lock(m_Mutex);
  m_ExpirationPeriod = seconds;
}

std::vector<CacheIndexEntry> Cache::GetIndex() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_Index;
}

// --- the manager ---

CachingManager::CachingManager() {
  SetCurrentCache("Shared", std::numeric_limits<int64_t>::max());
  CleanCachingTempFolder();
}

CachingManager::~CachingManager() {
  if (m_CurrentCache != nullptr) DeleteObjectWithLabel(m_CurrentCache, kMemFile);
}

// Destroying the old cache waits for its index thread, and pointers to it are dead afterwards. The
// new cache's index may still be filling when this returns.
void CachingManager::SetCurrentCache(const char* relativeFolder, int64_t maximumBytes) {
  if (m_CurrentCache != nullptr) DeleteObjectWithLabel(m_CurrentCache, kMemFile);
  m_CurrentCache = nullptr;
  Cache* cache = NewObjectWithLabel<Cache>(kMemFile, __FILE__, __LINE__, maximumBytes);
  // The new cache has no folder yet, so this renewed "__info" lands in the caches root itself; readers
  // of the root keep finding it there.
  const EngineString folder = GetCachingFolderPath(relativeFolder, false);
  if (!folder.empty() && DirectoryExists(folder.c_str())) cache->WriteRootInfo(true);
  cache->Init(relativeFolder, true);
  m_CurrentCache = cache;
}

// Only clears the in-use mark; the entry stays in the index and can be evicted again.
void CachingManager::RemoveFromIndex(const char* folder) {
  if (m_CurrentCache != nullptr) m_CurrentCache->MarkNotInUse(folder);
}

// The acquire load pairs with the release store, so a thread that sees the pointer sees a finished
// manager. The second load can be relaxed because the mutex already gives the ordering.
CachingManager& GetCachingManager() {
  CachingManager* manager = gCachingManager.load(std::memory_order_acquire);
  if (manager != nullptr) return *manager;
  Mutex::AutoLock lock(ManagerMutex());
  manager = gCachingManager.load(std::memory_order_relaxed);
  if (manager == nullptr) {
    manager = NewObjectWithLabel<CachingManager>(kMemFile, __FILE__, __LINE__);
    gCachingManager.store(manager, std::memory_order_release);
  }
  return *manager;
}

// A later GetCachingManager builds a new manager, but waits for the mutex until this one is gone.
void CleanupCachingManager() {
  Mutex::AutoLock lock(ManagerMutex());
  CachingManager* manager = gCachingManager.exchange(nullptr, std::memory_order_acq_rel);
  if (manager != nullptr) DeleteObjectWithLabel(manager, kMemFile);
}

// --- folders ---

EngineString GetCachingFolderPath(const char* name, bool create) {
  const EngineString library = GetHostLibraryPath();
  if (library.empty()) return EngineString();
  const EngineString root = JoinPath(library.view(), kCachesRootName);
  const bool named = name != nullptr && name[0] != '\0';
  const EngineString path = named ? JoinPath(root.view(), name) : root;
  // Without create the path is returned whether or not it exists; with it, an empty string means
  // the folder could not be made. An existing folder is answered without the mutex.
  if (!create || DirectoryExists(path.c_str())) return path;
  Mutex::AutoLock lock(FolderCreationMutex());
  return CreateDirectoryRecursive(path) ? path : EngineString();
}

EngineString GetCachingTempFolder() {
  EngineString folder = GetCachingFolderPath(kTempFolderName, true);
  if (!folder.empty()) {
    folder.append("/");
    folder = CreateTemporaryCacheFolder(folder.c_str(), kTemporaryFolderAttempts);
  }
  if (folder.empty()) ORVEX_LOG_ERROR("Failed to get Caching Temp directory!");
  return folder;
}

bool MoveCacheFolder(const char* from, const char* to) {
  if (PathExists(to)) {
    ORVEX_LOG_ERROR(FormatString("Unable to move cache folder '%s' to '%s': destination exists", from, to).c_str());
    return false;
  }
  FileEntry source(from);
  FileEntry destination(to);
  if (!MoveFileOrDirectory(source, destination, 0)) {
    const int code = source.GetError() != kFileErrorNone ? source.GetError() : destination.GetError();
    ORVEX_LOG_ERROR(
        FormatString("Unable to move cache folder '%s' to '%s': error code - %d", from, to, code).c_str());
    return false;
  }
  // The folder was written excluded from backup; in the cache it is kept like other data.
  SetFileFlags(to, kFileFlagExcludeFromBackup, 0);
  return true;
}

uint64_t GetDirectorySize(const char* folder) {
  dynamic_array<FileEnumerationItem> items(kMemTempAlloc);
  if (!GetFileSystem().Enumerate(folder, items, true, 0)) return 0;
  uint64_t total = 0;
  for (const FileEnumerationItem& item : items)
    if (item.isDirectory == 0) total += GetFileLength(item.path);
  return total;
}

// --- an item's "__info" ---

uint32_t WriteCacheInfoFile(const char* folder, const std::vector<EngineString>& lines, int32_t timeStamp) {
  // Stamp 1000 and the single line "__data" give the lines -1, 1000, 1, __data. A line must not
  // contain a newline itself, or the count no longer matches. The result is the number of bytes
  // written, 0 on failure.
  EngineString text = FormatString("-1\n%d\n%d\n", timeStamp, static_cast<int>(lines.size()));
  for (const EngineString& line : lines) {
    text.append(line.c_str(), line.size());
    text.append("\n");
  }
  const EngineString path = InFolder(folder, "__info");
  if (!WriteBytesToFile(text.c_str(), text.size(), path.c_str())) return 0;
  SetFileFlags(path.c_str(), kFileFlagExcludeFromBackup, kFileFlagExcludeFromBackup);
  return static_cast<uint32_t>(text.size());
}

uint32_t WriteCacheInfoFileNow(const char* folder, const std::vector<EngineString>& lines) {
  return WriteCacheInfoFile(folder, lines, static_cast<int32_t>(Now()));
}

// Blank lines are dropped, and the text is refused unless its first number is negative. *timeStamp
// may be set although the result is false, for example when the text ends after the second line. A
// count of 5 with two lines present returns those two and false. With lines null, the three
// leading lines are enough.
bool ParseCacheInfo(std::string_view text, int32_t* timeStamp, std::vector<EngineString>* lines) {
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // strtoll needs a terminated string, which a piece of a string_view is not. Without digits end
  // stays at the start, which counts as failure; "12x" reads as 12.
  const auto number = [](std::string_view piece, long long* value) {
    const EngineString copy(piece.data(), piece.size());
    char* end = nullptr;
    *value = std::strtoll(copy.c_str(), &end, 10);
    return end != copy.c_str();
  };
  long long value = 0;
  if (pieces.empty() || !number(pieces[0], &value) || value >= 0) return false;
  if (pieces.size() > 1 && timeStamp != nullptr && number(pieces[1], &value)) *timeStamp = static_cast<int32_t>(value);
  if (pieces.size() < 3) return false;
  if (lines == nullptr) return true;
  if (!number(pieces[2], &value)) value = 0;
  lines->clear();
  if (pieces.size() < 4) return false;
  if (value <= 0) return true;
  // The count is stored text: never size the list from it beyond the lines that are there.
  const size_t available = pieces.size() - 3;
  const size_t count = static_cast<size_t>(std::min<long long>(value, static_cast<long long>(available)));
  for (size_t i = 0; i < count; ++i) lines->emplace_back(pieces[3 + i].data(), pieces[3 + i].size());
  return static_cast<long long>(available) >= value;
}

// Unlike in ParseCacheInfo, blank lines keep their place here. *expiry is set as soon as one line
// exists, and Init uses it without looking at the result, which is true only for three lines with
// a positive second one.
bool ParseCacheRootInfo(std::string_view text, int64_t* expiry) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size() && lines.size() < 3;) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const auto number = [](std::string_view line) {
    const EngineString copy(line.data(), line.size());
    return std::strtoll(copy.c_str(), nullptr, 10);
  };
  if (lines.empty()) return false;
  *expiry = static_cast<int32_t>(number(lines[0]));
  return lines.size() == 3 && number(lines[1]) > 0;
}

bool ReadCacheInfoFile(const char* folder, int32_t* timeStamp, std::vector<EngineString>* lines) {
  EngineString text;
  if (!ReadStringFromFile(text, InFolder(folder, "__info").c_str())) return false;
  return ParseCacheInfo(std::string_view(text.c_str(), text.size()), timeStamp, lines);
}
