#pragma once
// The asset cache: downloaded bundles kept between launches, one folder per item below the cache's
// folder ("OrvexCache/Shared" under the platform's library folder), each with an "__info" file (time
// stamp and file list) and, while it is written, a locked "__lock".
//
// The cache keeps an index of its items (oldest first), the bytes they use, a quota, and the set of
// folders in use. Used bytes, the index and the in-use set are touched only under the cache's mutex, so
// loads on background workers and the main thread may share it. Folders in use are never evicted, and
// while any folder is in use the cache is not cleaned.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

struct CacheIndexEntry {
  EngineString path;
  int64_t size = 0;
  // The number after the last '@' of the folder's name, 0 without one.
  int32_t version = 0;
  int64_t timeStamp = 0;
};

class Cache : public NonCopyable {
 public:
  // 150 days.
  static constexpr int32_t kDefaultExpirationPeriod = 12960000;

  // Not yet over a folder: Init names it.
  explicit Cache(int64_t maximumBytes);
  // Stops the index thread after the folder it is on.
  ~Cache();
  // Takes the relative folder and the expiry its "__info" holds; with readIndex the items already in the
  // folder are indexed (those that have expired deleted) on the thread "ReadCacheIndex".
  void Init(const char* relativeFolder, bool readIndex);
  // The index thread has finished, or none was started.
  bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }
  // Seconds since 1970 after which the cache folder counts as stale, as its "__info" stores it.
  int64_t GetExpiryTime() const;
  // The cache folder's "__info": the expiry (renewed to now plus the period when asked), 1 and the
  // oldest item's time stamp (0 without items); nothing when the folder does not exist.
  void WriteRootInfo(bool renew);

  // The 40 hex digits of SHA-1 over the URL's last path component (cut at its first '?') followed by
  // the hash's 32 hex digits when the hash is not zero.
  static EngineString GetEntryName(std::string_view url, const Hash128& versionHash);
  // The folder of the named item below the cache's folder; the empty name gives the cache's folder
  // itself. With create the folder is made when missing (empty path when that fails).
  EngineString GetFullPath(const char* name, bool create) const;

  // The smaller of the quota left and the free space of the disk the cache lives on.
  uint64_t GetAvailableSpace();
  // Evicts items oldest first until the quota leaves bytes free; false when the index ran out first.
  bool FreeSpace(uint64_t bytes);
  // Evicts items oldest first until the available space reaches bytes; false when the index ran out
  // first. Folders in use or locked stay.
  bool MakeRoom(uint64_t bytes);
  // Empties the cache's folder and its index; refused (false) while any folder is in use.
  bool CleanCache();

  // Deletes the folder when its "__info" is older than the expiration period; otherwise indexes it
  // with the size given.
  void DeleteIfExpired(const char* folder, int64_t size);
  void TouchEntry(const char* folder, int64_t timeStamp);
  void MarkInUse(const char* folder);
  void MarkNotInUse(const char* folder);
  bool IsInUse(const char* folder) const;

  int64_t GetUsedSpace() const;
  int64_t GetMaximumBytes() const;
  void SetMaximumBytes(int64_t bytes);
  int32_t GetExpirationPeriod() const;
  void SetExpirationPeriod(int32_t seconds);
  std::vector<CacheIndexEntry> GetIndex() const;

 private:
  static void* ReadIndexThread(void* self);
  void ReadIndex();
  void InsertEntry(CacheIndexEntry entry);
  // Deletes one item that is not in use and not locked; false when it cannot go.
  bool Evict(size_t at);

  EngineString m_RelativeFolder;
  int64_t m_UsedBytes = 0;
  int64_t m_MaximumBytes;
  int32_t m_ExpirationPeriod = kDefaultExpirationPeriod;
  int64_t m_ExpiryTime = 2147483647;
  std::atomic<bool> m_IndexReady{true};
  Thread m_IndexThread;
  mutable Mutex m_Mutex;
  std::vector<CacheIndexEntry> m_Index;
  std::set<std::string> m_InUse;
};

class CachingManager : public NonCopyable {
 public:
  CachingManager();
  ~CachingManager();

  // Null only between SetCurrentCache's destruction of the old cache and creation of the new one.
  Cache* GetCurrentCache() const { return m_CurrentCache; }
  // Replaces the current cache by one over the relative folder (items in use there stay on disk).
  void SetCurrentCache(const char* relativeFolder, int64_t maximumBytes);
  // Archives written by stream loads are compressed (LZ4) while on, stored while off.
  // Read by converters on their own threads.
  bool GetCompressionEnabled() const { return m_CompressionEnabled.load(std::memory_order_relaxed); }
  void SetCompressionEnabled(bool enabled) { m_CompressionEnabled.store(enabled, std::memory_order_relaxed); }
  // A loaded item's folder is released: it may be evicted again.
  void RemoveFromIndex(const char* folder);

 private:
  Cache* m_CurrentCache = nullptr;
  std::atomic<bool> m_CompressionEnabled{true};
};

// Created on first use, with the default cache "Shared" and an emptied temporary folder.
CachingManager& GetCachingManager();
// Destroys the manager; the next GetCachingManager makes a new one (tests point the library folder
// elsewhere in between).
void CleanupCachingManager();

// "OrvexCache" below the platform's library folder (empty when the platform names none), joined with the
// name; created with its parents when asked.
EngineString GetCachingFolderPath(const char* name, bool create);
// A new uniquely named folder below the cache's "Temp" folder; empty, with an error, on failure.
EngineString GetCachingTempFolder();

// An item's "__info": "-1", the time stamp, the number of lines, the lines, each ending in "\n". The
// writers answer the bytes written, 0 on failure.
uint32_t WriteCacheInfoFile(const char* folder, const std::vector<EngineString>& lines, int32_t timeStamp);
uint32_t WriteCacheInfoFileNow(const char* folder, const std::vector<EngineString>& lines);
bool ReadCacheInfoFile(const char* folder, int32_t* timeStamp, std::vector<EngineString>* lines);
bool ParseCacheInfo(std::string_view text, int32_t* timeStamp, std::vector<EngineString>* lines);
// A cache folder's "__info": the first line, when there is one, gives the expiry (a 32-bit number); true
// when a second line holds a number above 0 and a third line follows, which are not kept.
bool ParseCacheRootInfo(std::string_view text, int64_t* expiry);

// Moves a finished item into place; an existing destination is never replaced.
bool MoveCacheFolder(const char* from, const char* to);
// The bytes of every file below the folder.
uint64_t GetDirectorySize(const char* folder);
