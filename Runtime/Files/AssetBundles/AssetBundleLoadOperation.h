#pragma once
// The operations that turn an asset-bundle archive into a loaded AssetBundle: from an archive file that
// exists, from the bytes of a download (converted into "__data" of a folder of its own, in memory or in a
// cache entry folder), and from a cache entry an earlier download stored.
//
// Every failure ends in exactly one result code; the first one wins. The result code is published with
// release ordering, its message under the operation's mutex, the bundle's instance ID last.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Files/Archives/ArchiveConverter.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class AssetBundle;
class ArchiveStorageReader;
class File;
class SerializedFile;

enum AssetBundleLoadResult : int32_t {
  kAssetBundleLoadSuccess = 0,
  kAssetBundleLoadCancelled = 1,
  kAssetBundleLoadInvalidCRC = 2,
  kAssetBundleLoadCacheFailed = 3,
  kAssetBundleLoadNotValid = 4,
  kAssetBundleLoadNoSerializedData = 5,
  kAssetBundleLoadIncompatible = 6,
  kAssetBundleLoadAlreadyLoaded = 7,
  kAssetBundleLoadReadFailed = 8,
  kAssetBundleLoadDecompressFailed = 9,
};

class AssetBundleLoadFromAsyncOperation : public AsyncOperation {
 public:
  explicit AssetBundleLoadFromAsyncOperation(const char* name);
  ~AssetBundleLoadFromAsyncOperation() override;

  // Ignored once a result is set; a null message takes the standard text of the code.
  void SetResult(int32_t code, const char* message = nullptr);
  int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
  EngineString GetErrorString() const;
  static EngineString GetResultMessage(int32_t code, const char* name);

  void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
  uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
  void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
  const EngineString& GetName() const { return m_Name; }

  // 0 opened and kept, -1 failed, 1 not usable as stored (streamed compressed blocks).
  int OpenArchive(const char* path, uint64_t offset);
  bool CheckCRC();
  // The main-thread step: creates and registers the bundle; a failure is logged unless cancelled.
  bool IntegrateMainThread();
  // The bundle created, or null (resolved by its instance ID).
  AssetBundle* GetAssetBundle() const;
  int32_t GetAssetBundleInstanceID() const { return m_Bundle.load(std::memory_order_acquire); }
  bool HasArchive() const { return m_Archive != nullptr; }

 protected:
  bool ConvertToAssetBundle();
  bool CreateAssetBundle(const EngineString& firstFile);
  void LogResult() const;
  void DestroyArchive();
  void SetCRCMismatch(uint32_t computed);

  EngineString m_Folder;
  bool m_Cached = false;
  ArchiveStorageReader* m_Archive = nullptr;
  std::atomic<int32_t> m_Bundle{0};
  uint32_t m_ExpectedCRC = 0;
  std::atomic<int32_t> m_Result{0};
  EngineString m_ResultMessage;
  mutable Mutex m_Mutex;
  EngineString m_Name;
  bool m_CompatibilityChecks = true;
};

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener {
 public:
  explicit AssetBundleLoadFromStreamAsyncOperation(const char* name, bool threadedConversion = false);
  ~AssetBundleLoadFromStreamAsyncOperation() override;

  // The asset-cache entry the archive is stored in once converted (Cache::GetEntryName); empty keeps it
  // in memory only.
  void SetCacheEntryName(const char* name) { m_CacheEntryName = name != nullptr ? name : ""; }
  const EngineString& GetFolder() const { return m_Folder; }
  bool IsCached() const { return m_Cached; }

  bool FeedData(const void* bytes, uint64_t count);
  bool FinishData();
  uint64_t GetBytesConverted() const;
  // The whole archive's size once its header has been read, else 0.
  uint64_t GetExpectedSize() const;

  bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
  bool OnDirectoryReady(ArchiveStorageConverter& converter) override;

 protected:
  bool PrepareCacheOutput(ArchiveStorageConverter& converter);
  bool PrepareMemoryOutput(ArchiveStorageConverter& converter);
  bool FinishConversion();
  bool StoreInCache();
  void CloseLockFile(bool deleteIt);

  ArchiveStorageConverter* m_Converter = nullptr;
  File* m_LockFile = nullptr;
  EngineString m_CacheEntryName;
  // The entry's folder in the cache, known once the cache output is prepared.
  EngineString m_CacheEntryFolder;
  bool m_ThreadedConversion;
  bool m_UsesMemoryFileSystem = false;
};

class AssetBundleLoadFromCacheAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation {
 public:
  // The URL names the operation; the version hash and the URL name the cache entry.
  AssetBundleLoadFromCacheAsyncOperation(const char* url, const Hash128& versionHash);

  // Loads the entry on the background workers; the loaded operation is integrated on the
  // main thread at the workers' next main-thread callbacks, and then completes. The job holds one
  // reference until then. Workers that stop before that step ran cancel the load (result 1).
  void Start();
  // Opens the entry's "__data" when its "__info" is valid; otherwise deletes the entry, and the
  // main-thread step then ends with result 5.
  void LoadFromCache();
  // The main-thread step after the load has run.
  bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

 private:
  static void LoadJob(void* data);
  static void DiscardJob(void* data);
  static void IntegrateOnMainThread(void* data);

  Hash128 m_VersionHash;
  EngineString m_URL;
  std::atomic<bool> m_Done{false};
};

// Where the runtime's own type hashes come from (the build settings of the player): the hash of a class
// and of a script identity. Not installed, every hash is zero, which is what a build without recorded
// hashes writes.
struct RuntimeTypeHashes {
  Hash128 (*classHash)(int32_t classID);
  Hash128 (*scriptHash)(const Hash128& scriptID);
};
void SetRuntimeTypeHashes(const RuntimeTypeHashes* hashes);
const RuntimeTypeHashes* GetRuntimeTypeHashes();

// True when the file stores its type trees (its objects are read through them) or when every stored type
// hash equals the runtime's; otherwise false with the message naming the bundle.
bool CheckSerializedFileCompatibility(const SerializedFile& file, const char* bundleName, EngineString* message);

// Unregisters the bundle, optionally destroys the objects loaded from it, unloads its files, unmounts
// and frees its archive and releases or deletes its folder.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllObjects);
