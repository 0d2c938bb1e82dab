/*
 * Turns archive bytes, from a download or a cache entry, into a registered AssetBundle, and takes
 * such a bundle apart again. The stream operation lets a converter write the archive into a
 * temporary folder, checks it, moves it into the cache if it has an entry name, and opens it; the
 * cache operation opens an existing entry on a worker. Both then meet in ConvertToAssetBundle,
 * which mounts the archive, loads its serialized files and hands archive and folder to the bundle.
 * The first failure stored by SetResult is the one reported.
 */
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"

#include <ctime>
#include <string_view>

#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFile.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"

namespace {

// CheckCRC reads the archive back in pieces of at most this many bytes (32 KiB), so its buffer
// stays small whatever the size of the bundle.
constexpr uint64_t kCRCPieceSize = 0x8000;
constexpr uint32_t kOutputBlockSize = 0x20000;
constexpr int kTemporaryFolderAttempts = 100;
// The arguments are the expected checksum, the computed one and the bundle's name, in that order;
// SetCRCMismatch supplies them.
constexpr const char* kCRCMismatchFormat = "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'";

// The paths of the archive's serialized files under its mount path, in directory order.
std::vector<EngineString> SerializedFilePaths(const ArchiveStorageReader& archive, const EngineString& mountPath) {
  std::vector<EngineString> files;
  for (const ArchiveNode& node : archive.GetNodes()) {
    if ((node.flags & kNodeSerializedFile) == 0) continue;
    EngineString path(mountPath);
    path.append(node.path.c_str(), node.path.size());
    files.push_back(std::move(path));
  }
  return files;
}

// The first entry's name alone decides the mount path for the whole archive. The directory must
// not be empty: ConvertToAssetBundle checks that before it calls this, and later callers work on
// an archive that passed there.
EngineString MountPathOf(const ArchiveStorageReader& archive) {
  const EngineString& first = archive.GetNodes()[0].path;
  return GetArchiveMountPath(std::string_view(first.c_str(), first.size()));
}

void UnloadSerializedFiles(const std::vector<EngineString>& files) {
  PersistentManager& manager = GetPersistentManager();
  for (const EngineString& path : files) manager.UnloadStream(path.c_str(), true);
}

bool HasSerializedFileEntry(const dynamic_array<ArchiveNode>& nodes) {
  for (const ArchiveNode& node : nodes)
    if ((node.flags & kNodeSerializedFile) != 0) return true;
  return false;
}

EngineString InFolder(const EngineString& folder, const char* name) { return JoinPath(folder.c_str(), name); }

// True when path names something strictly below root: root, a slash, then components none of which is
// empty, "." or "..".
bool IsStrictlyInsideFolder(std::string_view path, std::string_view root) {
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  // For root "cache/", stripped to "cache", the path "cache/ab" passes. "cache" and "cache/" are
  // too short at 6 characters or fewer, and "cache2/ab" has a "2" at index 5 where a slash must
  // be. An empty root matches nothing, so without a cache root no path counts as inside it.
  if (root.empty() || path.size() <= root.size() + 1 || path.substr(0, root.size()) != root ||
      path[root.size()] != '/')
    return false;
  std::string_view rest = path.substr(root.size() + 1);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    // "a/../b" is refused at its second component. One trailing slash is accepted, because rest is
    // then empty and the loop ends, while "a//" yields an empty component and is refused.
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

// A folder given up before a bundle took it, or by an unloaded bundle: a cache entry is released for the
// cache to keep or evict, a private folder is deleted. The folder's path comes from bundle and cache
// data, so only a folder where loads make theirs is ever deleted: inside the cache root, or in the
// memory file system.
void ReleaseFolder(const EngineString& folder, bool cached) {
  // An empty name means the folder was handed to a bundle or never made, so there is nothing to
  // give up.
  if (folder.empty()) return;
  if (cached) {
    GetCachingManager().RemoveFromIndex(folder.c_str());
    return;
  }
  const EngineString root = GetCachingFolderPath("", false);
  if (!IsStrictlyInsideFolder(folder.view(), root.view()) && !IsStrictlyInsideFolder(folder.view(), "mem:")) {
    ORVEX_LOG_ERROR(FormatString("The AssetBundle folder '%s' is not inside the asset cache folder; it is not deleted.",
                                 folder.c_str())
                        .c_str());
    return;
  }
  DeleteFileOrDirectory(folder.c_str(), true);
}

// Holds the caller's pointer, not a copy, so the table must stay alive while checks can run. It is
// null until SetRuntimeTypeHashes is called; the release store there pairs with the acquire loads,
// so a reader that sees the pointer also sees the table's contents.
std::atomic<const RuntimeTypeHashes*> gRuntimeTypeHashes{nullptr};

}  // namespace

// --- the base: opening an archive and making the bundle ---

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const char* name)
    : m_Name(name != nullptr ? name : "") {}

// After a successful CreateAssetBundle both members are empty and this does nothing. Otherwise the
// archive goes first, since its data file lies in the folder released next.
AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation() {
  DestroyArchive();
  ReleaseFolder(m_Folder, m_Cached);
}

void AssetBundleLoadFromAsyncOperation::DestroyArchive() {
  if (m_Archive == nullptr) return;
  ThreadSharedObject::Release(m_Archive, kMemFile);
  m_Archive = nullptr;
}

// Gives the default text for a code when SetResult gets no message of its own. Success maps to an
// empty string, and a code without a case, such as the -1 set by CreateAssetBundle, gets the
// internal error text.
EngineString AssetBundleLoadFromAsyncOperation::GetResultMessage(int32_t code, const char* name) {
  switch (code) {
    case kAssetBundleLoadSuccess:
      return EngineString();
    case kAssetBundleLoadCancelled:
      return FormatString("Cancelled loading AssetBundle '%s'.", name);
    case kAssetBundleLoadInvalidCRC:
      return FormatString("AssetBundle '%s' has invalid crc!", name);
    case kAssetBundleLoadCacheFailed:
      return FormatString("Failed to initialize cache for the AssetBundle '%s'.", name);
    case kAssetBundleLoadNotValid:
      return FormatString("The '%s' file is not a valid AssetBundle.", name);
    case kAssetBundleLoadNoSerializedData:
      return FormatString("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", name);
    case kAssetBundleLoadIncompatible:
      return FormatString(
          "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.",
          name);
    case kAssetBundleLoadAlreadyLoaded:
      return FormatString(
          "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.",
          name);
    case kAssetBundleLoadReadFailed:
      return FormatString("Failed to read data for the AssetBundle '%s'.", name);
    case kAssetBundleLoadDecompressFailed:
      return FormatString("Failed to decompress data for the AssetBundle '%s'.", name);
    default:
      return FormatString("The AssetBundle '%s' can't be loaded because of internal error.", name);
  }
}

void AssetBundleLoadFromAsyncOperation::SetResult(int32_t code, const char* message) {
  int32_t expected = 0;
  // Only the change from 0 to a failure succeeds, so the first failure wins and later ones are
  // dropped with their messages. When FinishConversion reports a CRC mismatch, for example, the
  // general decompression failure that FinishData sets afterwards has no effect. This is why
  // callers may set a broad code after a step that may have set a precise one.
  if (code == 0 || !m_Result.compare_exchange_strong(expected, code, std::memory_order_acq_rel)) return;
  Mutex::AutoLock lock(m_Mutex);
  m_ResultMessage = message != nullptr ? EngineString(message) : GetResultMessage(code, m_Name.c_str());
}

EngineString AssetBundleLoadFromAsyncOperation::GetErrorString() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_ResultMessage;
}

void AssetBundleLoadFromAsyncOperation::SetCRCMismatch(uint32_t computed) {
  SetResult(kAssetBundleLoadInvalidCRC, FormatString(kCRCMismatchFormat, m_ExpectedCRC, computed, m_Name.c_str()).c_str());
}

// Returns 0 with m_Archive open and its checksum accepted, -1 on failure, and 1 when the file
// opened but its directory is not read or it has streamed compressed blocks. With any value but 0,
// m_Archive is left null. An archive opened earlier is dropped first.
int AssetBundleLoadFromAsyncOperation::OpenArchive(const char* path, uint64_t offset) {
  DestroyArchive();
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  if (reader == nullptr) return -1;
  if (reader->Open(path, offset) != 0) {
    // The reader is not yet in m_Archive, so DestroyArchive would not reach it and each early exit
    // has to release it here.
    ThreadSharedObject::Release(reader, kMemFile);
    return -1;
  }
  if (!reader->IsDirectoryRead() || reader->HasStreamedCompressedBlocks()) {
    ThreadSharedObject::Release(reader, kMemFile);
    return 1;
  }
  // Entry names become "archive:/" paths: one that could leave its root refuses the whole archive.
  EngineString badPath;
  if (!AreArchiveEntryPathsSafe(*reader, &badPath)) {
    SetResult(kAssetBundleLoadNotValid,
              FormatString("The AssetBundle '%s' has an entry named '%s' that leaves its folder; it will not be loaded.",
                           m_Name.c_str(), badPath.c_str())
                  .c_str());
    ThreadSharedObject::Release(reader, kMemFile);
    return -1;
  }
  // Stored before the check, because CheckCRC reads through m_Archive; a failed check takes it out
  // again.
  m_Archive = reader;
  if (!CheckCRC()) {
    DestroyArchive();
    return -1;
  }
  // Only after the checksum has read the data is the file let go; the archive opens it again when
  // something is read.
  m_Archive->ReleaseFile();
  return 0;
}

bool AssetBundleLoadFromAsyncOperation::CheckCRC() {
  if (m_Archive == nullptr) return false;
  // An expected checksum of 0 means that none was asked for, or that FinishConversion has already
  // checked it and cleared the field.
  if (m_ExpectedCRC == 0) return true;
  uint64_t total = 0;
  // The checksum covers the uncompressed data, so recompressing the archive on its way to the
  // cache does not change it.
  for (const ArchiveBlock& block : m_Archive->GetBlocks()) total += block.uncompressedSize;
  dynamic_array<uint8_t> buffer(kMemTempAlloc);
  buffer.resize_uninitialized(kCRCPieceSize);
  uint32_t state = CRC32Begin();
  // With 70000 bytes in total the pieces are 32768, 32768 and 4464 bytes. The position moves by
  // what was actually read, so a short read just leads to another round. A failed or empty read
  // ends the loop, and the partial checksum is compared as it stands.
  for (uint64_t at = 0; at < total;) {
    uint64_t read = 0;
    if (!m_Archive->ReadAt(at, std::min(kCRCPieceSize, total - at), buffer.data(), &read) || read == 0) break;
    state = CRC32Update(state, buffer.data(), read);
    at += read;
  }
  const uint32_t computed = CRC32End(state);
  if (computed == m_ExpectedCRC) return true;
  SetCRCMismatch(computed);
  return false;
}

void AssetBundleLoadFromAsyncOperation::LogResult() const {
  const int32_t code = GetResult();
  // A cancelled load ended on request, so it stays out of the error log like a successful one.
  if (code == kAssetBundleLoadSuccess || code == kAssetBundleLoadCancelled) return;
  ORVEX_LOG_ERROR(GetErrorString().c_str());
}

bool AssetBundleLoadFromAsyncOperation::IntegrateMainThread() {
  if (ConvertToAssetBundle()) return true;
  LogResult();
  return false;
}

// Runs in stages: mount the archive, load each serialized file, check compatibility, then make the
// bundle. A failure at any stage undoes the earlier ones in reverse, so streams are unloaded
// before the archive that serves them leaves the file system, and the archive itself is destroyed
// last. An operation that already failed only drops its archive.
bool AssetBundleLoadFromAsyncOperation::ConvertToAssetBundle() {
  if (GetResult() != kAssetBundleLoadSuccess) {
    DestroyArchive();
    return false;
  }
  if (m_Archive == nullptr || m_Archive->GetNodes().empty()) {
    SetResult(kAssetBundleLoadNoSerializedData);
    DestroyArchive();
    return false;
  }
  const EngineString& first = m_Archive->GetNodes()[0].path;
  // The prefix must be in place before AddArchive shows the entries, since the serialized files
  // are then looked up by their full mounted paths.
  m_Archive->SetMountPrefix(GetArchiveRootFolder(std::string_view(first.c_str(), first.size())).c_str());
  const std::vector<EngineString> files = SerializedFilePaths(*m_Archive, MountPathOf(*m_Archive));
  if (files.empty()) {
    SetResult(kAssetBundleLoadNoSerializedData);
    DestroyArchive();
    return false;
  }

  PersistentManager& manager = GetPersistentManager();
  AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
  {
    // The lock is held from the first IsStreamLoaded until all files are loaded and checked, so no
    // other load can claim one of the paths in between. Every exit below has to unlock it.
    manager.Lock();
    for (const EngineString& path : files) {
      if (manager.IsStreamLoaded(path.c_str())) {
        manager.Unlock();
        SetResult(kAssetBundleLoadAlreadyLoaded);
        DestroyArchive();
        return false;
      }
    }
    // The archive has to be visible in the file system before LoadStreamAtPath, which opens the
    // files through their mounted paths.
    if (!bundles->AddArchive(m_Archive)) {
      // Another loaded archive already shows entries under the same paths.
      manager.Unlock();
      SetResult(kAssetBundleLoadAlreadyLoaded);
      DestroyArchive();
      return false;
    }
    std::vector<EngineString> loaded;
    for (const EngineString& path : files) {
      if (!manager.LoadStreamAtPath(path.c_str(), path.c_str(), 0, 0, -1)) {
        SetResult(kAssetBundleLoadIncompatible);
        // Only the streams that were loaded here are unloaded. If the second of three files fails,
        // loaded holds just the first.
        UnloadSerializedFiles(loaded);
        bundles->RemoveArchive(m_Archive);
        manager.Unlock();
        DestroyArchive();
        return false;
      }
      loaded.push_back(path);
    }
    if (m_CompatibilityChecks) {
      for (const EngineString& path : files) {
        const SerializedFile* file = manager.GetSerializedFile(path.c_str());
        EngineString message;
        // A file the manager does not return is passed over; only a hash check that fails refuses
        // the bundle, and it supplies the message.
        if (file == nullptr || CheckSerializedFileCompatibility(*file, m_Name.c_str(), &message)) continue;
        SetResult(kAssetBundleLoadIncompatible, message.c_str());
        UnloadSerializedFiles(loaded);
        bundles->RemoveArchive(m_Archive);
        manager.Unlock();
        DestroyArchive();
        return false;
      }
    }
    manager.Unlock();
  }
  // Takes the first serialized file in directory order, which is where the bundle's own object is
  // looked for. The manager's lock is already released.
  return CreateAssetBundle(files[0]);
}

// Finds the AssetBundle object stored in the first file, or makes an empty one, then gives it the
// archive and the folder. Before that hand-over a failure is cleaned up through this operation's
// members, afterwards through UnloadAssetBundle.
bool AssetBundleLoadFromAsyncOperation::CreateAssetBundle(const EngineString& firstFile) {
  PersistentManager& manager = GetPersistentManager();
  AssetBundle* bundle = nullptr;
  int64_t localID = 0;
  // The bundle object is expected under local ID 1 or 2. The class is checked before resolving, so
  // an object of another class under these IDs is not loaded for nothing.
  if (manager.ClassIDAtPathAndLocalID(firstFile.c_str(), 1) == kClassIDAssetBundle)
    localID = 1;
  else if (manager.ClassIDAtPathAndLocalID(firstFile.c_str(), 2) == kClassIDAssetBundle)
    localID = 2;
  if (localID != 0) {
    Object* object = PPtr<Object>(manager.InstanceIDFromPathAndLocalID(firstFile.c_str(), localID)).Resolve();
    bundle = dynamic_cast<AssetBundle*>(object);
  }
  if (bundle == nullptr) {
    Object* made = ProduceObject(kClassIDAssetBundle, 0, kMemBaseObject, CreationMode::Register);
    bundle = dynamic_cast<AssetBundle*>(made);
    if (bundle == nullptr) {
      // An object that was produced but is no AssetBundle still has to be destroyed, or it would
      // stay registered.
      if (made != nullptr) DestroySingleObject(made);
      SetResult(-1);
      UnloadSerializedFiles(SerializedFilePaths(*m_Archive, MountPathOf(*m_Archive)));
      GetAssetBundleFileSystem()->RemoveArchive(m_Archive);
      DestroyArchive();
      return false;
    }
    bundle->Reset();
    bundle->AfterLoad(4);
    // A bundle made here carries no stored compatibility value. With 0, it is refused below when
    // compatibility checks are on and accepted when they are off.
    bundle->m_RuntimeCompatibility = 0;
  }
  bundle->m_Archive = m_Archive;
  // Archive and folder now belong to the bundle. Clearing both members keeps the operation's
  // destructor from releasing an archive and a folder that are in use.
  m_Archive = nullptr;
  bundle->m_ExtractedFolder = m_Folder;
  m_Folder.clear();
  bundle->m_IsCached = m_Cached;

  if (m_CompatibilityChecks && bundle->m_RuntimeCompatibility == 0) {
    SetResult(kAssetBundleLoadIncompatible,
              FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                           "version of the Orvex runtime. Rebuild the AssetBundle to fix this error.",
                           m_Name.c_str())
                  .c_str());
    // Since the hand-over is done, unloading the bundle also unloads the streams and releases the
    // archive and the folder; nothing is left for this operation to undo.
    UnloadAssetBundle(bundle, true);
    return false;
  }
  GetAssetBundleManager().RegisterAssetBundle(*bundle);
  // Published last, so an ID other than 0 stands for a bundle that is complete and registered.
  m_Bundle.store(bundle->GetInstanceID(), std::memory_order_release);
  return true;
}

// Keeps the ID rather than a pointer and resolves it at each call, so the result is null if there
// is no bundle or the ID resolves to something else.
AssetBundle* AssetBundleLoadFromAsyncOperation::GetAssetBundle() const {
  const int32_t id = GetAssetBundleInstanceID();
  if (id == 0) return nullptr;
  return dynamic_cast<AssetBundle*>(PPtr<Object>(id).Resolve());
}

// --- from the bytes of a download ---

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const char* name,
                                                                                 bool threadedConversion)
    : AssetBundleLoadFromAsyncOperation(name), m_ThreadedConversion(threadedConversion) {}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation() {
  // The converter goes first because it holds a pointer to this operation and writes into the
  // folder that may be deleted below.
  if (m_Converter != nullptr) DeleteObjectWithLabel(m_Converter, kMemFile);
  CloseLockFile(false);
  // A cache output that never reached its entry is still this operation's own temporary folder: it
  // holds nothing the cache knows, so it goes now rather than at the next start.
  if (m_Cached && !m_Folder.empty() && m_Folder != m_CacheEntryFolder) {
    DeleteFileOrDirectory(m_Folder.c_str(), true);
    // Cleared so that the base destructor, which still sees m_Cached set, does not treat the
    // deleted temporary folder as a cache entry.
    m_Folder.clear();
  }
}

// Does nothing once the file is closed, so FinishConversion can call it again after StoreInCache
// has. With deleteIt, m_Folder must still name the folder in which the lock was made, so the call
// has to precede any change of m_Folder.
void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile(bool deleteIt) {
  if (m_LockFile == nullptr) return;
  m_LockFile->Lock(kFileLockRelease);
  m_LockFile->Close();
  DeleteObjectWithLabel(m_LockFile, kMemFile);
  m_LockFile = nullptr;
  if (deleteIt) DeleteFileOrDirectory(InFolder(m_Folder, "__lock").c_str(), false);
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* bytes, uint64_t count) {
  // Data is refused after a failure and also once the archive is open, as the conversion is then
  // over.
  if (GetResult() != kAssetBundleLoadSuccess || m_Archive != nullptr) return false;
  if (m_Converter == nullptr)
    m_Converter = NewObjectWithLabel<ArchiveStorageConverter>(kMemFile, __FILE__, __LINE__, this, m_ThreadedConversion);
  // An empty feed succeeds, but only after the converter exists, so FinishData can still ask it
  // whether the stream was whole.
  if (bytes == nullptr || count == 0) return true;
  if (m_Converter->ProcessData(bytes, count) < 0) {
    SetResult(kAssetBundleLoadDecompressFailed);
    return false;
  }
  return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData() {
  if (GetResult() != kAssetBundleLoadSuccess || m_Archive != nullptr) return false;
  if (FinishConversion()) return true;
  // A fallback for failures that left no result; a more precise one set during the conversion
  // stays.
  SetResult(kAssetBundleLoadDecompressFailed);
  return false;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetBytesConverted() const {
  // Reads 0 before the first feed and again after FinishConversion has deleted the converter, so
  // it is no sign of completion.
  return m_Converter != nullptr ? static_cast<uint64_t>(m_Converter->GetProgress() * m_Converter->GetArchiveSize()) : 0;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetExpectedSize() const {
  return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderReady(ArchiveStorageConverter& converter,
                                                            ArchiveStorageReader&) {
  // The code depends on how far the setup got: a missing folder or lock file counts as a cache
  // failure, an output refused by the converter as a decompression failure.
  int32_t failure = kAssetBundleLoadCacheFailed;
  // The cache is tried first. If it cannot take the archive the memory file system does, so a full
  // or absent cache alone does not fail the load.
  if (PrepareCacheOutput(converter) || PrepareMemoryOutput(converter)) {
    SetFileFlags(m_Folder.c_str(), 3, 3);
    m_LockFile = NewObjectWithLabel<File>(kMemFile, __FILE__, __LINE__);
    if (m_LockFile->Open(InFolder(m_Folder, "__lock").c_str(), kFileOpenWrite, 0)) {
      // Advisory only: the memory file system has no locks, and its folders are private anyway.
      m_LockFile->Lock(kFileLockExclusive);
      const CompressionType type = GetCachingManager().GetCompressionEnabled() ? kCompressionLz4 : kCompressionNone;
      if (converter.SetOutput(InFolder(m_Folder, "__data").c_str(), type, kOutputBlockSize)) return true;
      failure = kAssetBundleLoadDecompressFailed;
    } else {
      // Deleted and cleared here because the file never opened; CloseLockFile would otherwise try
      // to unlock and close it.
      DeleteObjectWithLabel(m_LockFile, kMemFile);
      m_LockFile = nullptr;
    }
  }
  SetResult(failure);
  return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryReady(ArchiveStorageConverter& converter) {
  // Refusing here, before the conversion is finished, spares the work for an archive that could
  // never become a bundle.
  const dynamic_array<ArchiveNode>* nodes = converter.GetDirectory();
  if (nodes == nullptr || !HasSerializedFileEntry(*nodes)) {
    SetResult(kAssetBundleLoadNotValid);
    return false;
  }
  for (const ArchiveNode& node : *nodes) {
    // The length test finds names with a null character inside. For a name of 8 characters whose
    // third is null, strlen gives 2, and code that takes it as a C string would see another name
    // than the one that was checked.
    if (std::strlen(node.path.c_str()) != node.path.size() ||
        !IsSafeArchiveEntryPath(std::string_view(node.path.c_str(), node.path.size()))) {
      SetResult(kAssetBundleLoadNotValid,
                FormatString("The AssetBundle '%s' has an entry named '%s' that leaves its folder; it will not be "
                             "loaded.",
                             m_Name.c_str(), node.path.c_str())
                    .c_str());
      return false;
    }
  }
  return true;
}

// Returns false without setting a result, so that the caller can fall back to memory. The members
// are changed only at the end, when nothing can fail any more.
bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheOutput(ArchiveStorageConverter& converter) {
  if (m_CacheEntryName.empty()) return false;
  Cache* cache = GetCachingManager().GetCurrentCache();
  if (cache == nullptr) return false;
  const EngineString entry = cache->GetFullPath(m_CacheEntryName.c_str(), false);
  if (entry.empty()) return false;
  // An entry a loaded bundle still reads from is as undeletable as a locked one: its archive reopens
  // "__data" on demand.
  if (PathExists(entry.c_str()) && (cache->IsInUse(entry.c_str()) || !DeleteFileOrDirectory(entry.c_str(), true))) {
    ORVEX_LOG_WARNING(FormatString("Couldn't remove existing cached file '%s'.", entry.c_str()).c_str());
    return false;
  }
  const uint64_t needed = converter.GetRequiredOutputSize();
  // Eviction is tried only when the free space is too small: with 30 bytes free and 50 needed,
  // FreeSpace is asked for 50, and the cache is given up if that fails.
  if (cache->GetAvailableSpace() < needed && !cache->FreeSpace(needed)) {
    ORVEX_LOG_WARNING("Not enough space in cache to write file.");
    return false;
  }
  // The archive is written in the cache's temporary folder and moved into place once complete, so a
  // half-written entry never looks valid.
  const EngineString folder = GetCachingTempFolder();
  if (folder.empty()) {
    ORVEX_LOG_WARNING(
        FormatString("Couldn't create temporary cache directory '%s'!", GetCachingFolderPath("Temp", false).c_str())
            .c_str());
    return false;
  }
  // While m_Folder differs from m_CacheEntryFolder, the output has not been moved into place; the
  // destructor relies on this to delete an abandoned temporary folder.
  m_CacheEntryFolder = entry;
  m_Folder = folder;
  m_Cached = true;
  return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryOutput(ArchiveStorageConverter& converter) {
  // Clearing the entry name makes StoreInCache succeed without doing anything, so the archive is
  // later opened where it was written.
  m_CacheEntryName.clear();
  m_CacheEntryFolder.clear();
  GetFileSystem().AcquireMemoryFileSystem();
  const dynamic_array<ArchiveNode>* nodes = converter.GetDirectory();
  const char* name = "OrvexAssetBundle";
  // A stored name joins the "mem:/" path only when it cannot leave it.
  if (nodes != nullptr && !nodes->empty() &&
      std::strlen((*nodes)[0].path.c_str()) == (*nodes)[0].path.size() &&
      IsSafeArchiveEntryPath(std::string_view((*nodes)[0].path.c_str(), (*nodes)[0].path.size())))
    name = (*nodes)[0].path.c_str();
  // For a first entry "a/b" the base is "mem:/a/b": the parent "mem:/a" is created first, then
  // "mem:/a/b/" is passed on as the start of the temporary folder's path.
  EngineString base = JoinPath("mem:/", name);
  CreateDirectoryRecursive(ParentDirectory(base.c_str()));
  base.append("/");
  m_Folder = CreateTemporaryCacheFolder(base.c_str(), kTemporaryFolderAttempts);
  m_Cached = false;
  // An empty path means that no folder could be created, and the caller then reports the failure.
  return !m_Folder.empty();
}

// Ends the conversion, settles the checksum, moves the archive into the cache if it has an entry
// name, and opens it at its final place. The order matters: the checksum comes before the move,
// and the move before the last OpenArchive, which must be given the path that will last.
bool AssetBundleLoadFromStreamAsyncOperation::FinishConversion() {
  if (m_Converter == nullptr) return false;
  uint32_t computed = 0;
  const bool finished = m_Converter->Finish(&computed);
  // Deleted whatever Finish returned, so nothing can be written to the folder while it is read or
  // moved.
  DeleteObjectWithLabel(m_Converter, kMemFile);
  m_Converter = nullptr;
  if (!finished || m_Folder.empty()) return false;
  // A computed value of 0 is taken as no checksum, not as a mismatch. The expected value then
  // stays set, and CheckCRC compares it when the archive is opened.
  if (m_ExpectedCRC != 0 && computed != 0) {
    if (computed != m_ExpectedCRC) {
      SetCRCMismatch(computed);
      return false;
    }
    m_ExpectedCRC = 0;  // checked; the archive need not be read back
  }
  if (m_ExpectedCRC != 0 && !m_CacheEntryName.empty()) {
    // A download copied unchanged comes without a checksum. It is checked here, in the temporary
    // folder, so that one that fails never becomes a cache entry.
    const int opened = OpenArchive(InFolder(m_Folder, "__data").c_str(), 0);
    // Closed again before the folder moves, so that no reader is left with the temporary path.
    DestroyArchive();
    if (opened < 0) return false;
    // A result of 1 leaves the expected checksum set, as nothing has been compared yet.
    if (opened == 0) m_ExpectedCRC = 0;
  }
  if (!StoreInCache()) return false;
  // Matters for the memory folder, whose lock file is still there; for a cache entry StoreInCache
  // has already removed it.
  CloseLockFile(true);
  return OpenArchive(InFolder(m_Folder, "__data").c_str(), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::StoreInCache() {
  if (m_CacheEntryName.empty()) return true;
  // Written while the folder is still temporary, so the entry appears in the cache with its data
  // and info file together. Zero bytes written means failure.
  const uint32_t infoBytes = WriteCacheInfoFileNow(m_Folder.c_str(), {EngineString("__data")});
  if (infoBytes == 0) {
    SetResult(kAssetBundleLoadCacheFailed,
              FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name.c_str()).c_str());
    return false;
  }
  const uint64_t dataBytes = GetFileLength(InFolder(m_Folder, "__data").c_str());
  // The lock file must be closed and deleted before the move; it would otherwise travel into the
  // entry, and its handle would stay open in a folder being moved.
  CloseLockFile(true);
  Cache* cache = GetCachingManager().GetCurrentCache();
  if (cache == nullptr || cache->GetFullPath("", true).empty()) {
    SetResult(kAssetBundleLoadCacheFailed, FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.",
                                                        m_Folder.c_str(), m_Name.c_str())
                                               .c_str());
    return false;
  }
  // If the move fails, m_Folder still names the temporary folder, which the destructor then
  // deletes.
  if (!MoveCacheFolder(m_Folder.c_str(), m_CacheEntryFolder.c_str())) {
    SetResult(kAssetBundleLoadCacheFailed,
              FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                           m_Folder.c_str(), m_CacheEntryFolder.c_str(), m_Name.c_str())
                  .c_str());
    return false;
  }
  cache->MarkInUse(m_CacheEntryFolder.c_str());
  // The size given is that of both files together: 60 bytes of info and 5000 of data make 5060.
  // The entry is marked as in use before this call.
  cache->DeleteIfExpired(m_CacheEntryFolder.c_str(), static_cast<int64_t>(infoBytes + dataBytes));
  // From here on the folder counts as a cache entry: FinishConversion opens "__data" inside it,
  // and the destructors release it to the cache instead of deleting it.
  m_Folder = m_CacheEntryFolder;
  m_Cached = true;
  return true;
}

// --- from a cache entry ---

AssetBundleLoadFromCacheAsyncOperation::AssetBundleLoadFromCacheAsyncOperation(const char* url,
                                                                               const Hash128& versionHash)
    : AssetBundleLoadFromStreamAsyncOperation(url, true), m_VersionHash(versionHash), m_URL(url != nullptr ? url : "") {
  // Derived by the same function that names downloads in AssetBundleLoadFromWWW, so the same URL
  // and hash lead to the entry a download stored.
  m_CacheEntryName = Cache::GetEntryName(m_URL.view(), m_VersionHash);
}

void AssetBundleLoadFromCacheAsyncOperation::Start() {
  // This reference belongs to the job. It passes from LoadJob to the main-thread step, and
  // whichever of IntegrateOnMainThread and DiscardJob runs in the end releases it.
  Retain();
  // Stopped workers schedule nothing; the load then runs here, or the operation would never complete.
  if (GetBackgroundWorkers().ScheduleJob(&LoadJob, this, &DiscardJob).group == nullptr) LoadJob(this);
}

void AssetBundleLoadFromCacheAsyncOperation::DiscardJob(void* data) {
  // The workers stopped before the load began, or before the main thread integrated it: it is
  // cancelled, completes, and lets the job's reference go.
  auto* op = static_cast<AssetBundleLoadFromCacheAsyncOperation*>(data);
  op->SetResult(kAssetBundleLoadCancelled);
  // Set after the result, so whoever sees the operation done also sees it cancelled. The release
  // comes last because it may destroy the operation.
  op->m_Done.store(true, std::memory_order_release);
  op->Release();
}

void AssetBundleLoadFromCacheAsyncOperation::LoadJob(void* data) {
  auto* op = static_cast<AssetBundleLoadFromCacheAsyncOperation*>(data);
  // A cancelled load skips the reading but still goes on to the main thread, where it is marked
  // done like the others.
  if (op->GetResult() != kAssetBundleLoadCancelled) op->LoadFromCache();
  // The reference the job holds passes to the main-thread step.
  GetBackgroundWorkers().AddMainThreadCallback(&IntegrateOnMainThread, op, &DiscardJob);
}

void AssetBundleLoadFromCacheAsyncOperation::IntegrateOnMainThread(void* data) {
  auto* op = static_cast<AssetBundleLoadFromCacheAsyncOperation*>(data);
  op->IntegrateMainThread();
  // Set after integration and before the coroutine is invoked, so the code that resumes finds the
  // operation done and its bundle available.
  op->m_Done.store(true, std::memory_order_release);
  op->InvokeCoroutine();
  op->Release();
}

void AssetBundleLoadFromCacheAsyncOperation::LoadFromCache() {
  if (GetResult() == kAssetBundleLoadCancelled) return;
  Cache* cache = GetCachingManager().GetCurrentCache();
  const EngineString entry =
      cache != nullptr && !m_CacheEntryName.empty() ? cache->GetFullPath(m_CacheEntryName.c_str(), false) : EngineString();
  std::vector<EngineString> lines;
  // The info file is the test for a usable entry. Its lines are written back as they were and the
  // entry gets the current time before the archive is opened.
  if (!entry.empty() && ReadCacheInfoFile(entry.c_str(), nullptr, &lines)) {
    WriteCacheInfoFileNow(entry.c_str(), lines);
    cache->TouchEntry(entry.c_str(), static_cast<int64_t>(std::time(nullptr)));
    // Only 0 will do; a checksum mismatch or an archive that cannot be read directly falls through
    // to the deletion below.
    if (OpenArchive(InFolder(entry, "__data").c_str(), 0) == 0) {
      cache->MarkInUse(entry.c_str());
      m_Folder = entry;
      m_Cached = true;
      return;
    }
  }
  // An entry whose info file or archive cannot be used is removed, so that it is not tried again.
  // If no failure was set on the way, ConvertToAssetBundle later finds no archive and reports
  // missing serialized data.
  if (!entry.empty()) DeleteFileOrDirectory(entry.c_str(), true);
  DestroyArchive();
}

// --- compatibility of the stored type hashes ---

void SetRuntimeTypeHashes(const RuntimeTypeHashes* hashes) { gRuntimeTypeHashes.store(hashes, std::memory_order_release); }

const RuntimeTypeHashes* GetRuntimeTypeHashes() { return gRuntimeTypeHashes.load(std::memory_order_acquire); }

bool CheckSerializedFileCompatibility(const SerializedFile& file, const char* bundleName, EngineString* message) {
  // Objects read through their stored trees are converted field by field; only stripped files must
  // match the runtime's layouts exactly.
  if (file.HasTypeTrees()) return true;
  // Loaded once, so all types of the file are compared with the same table even if another is set
  // meanwhile.
  const RuntimeTypeHashes* hashes = gRuntimeTypeHashes.load(std::memory_order_acquire);
  for (const auto& [typeID, type] : file.GetTypes()) {
    // Negative type IDs stand for scripts, which are compared by script ID; the others are
    // compared by class ID.
    const bool script = typeID < 0;
    Hash128 expected;
    if (hashes != nullptr) expected = script ? hashes->scriptHash(type.scriptID) : hashes->classHash(typeID);
    // Without a table, expected keeps its default value, so a stripped file passes only if its
    // stored hashes equal that value. The first type that differs ends the check, and the message
    // names the bundle but not the type.
    if (expected == type.typeHash) continue;
    if (message != nullptr)
      *message = FormatString(script ? "The AssetBundle '%s' could not be loaded because it references scripts that are "
                                       "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                       "this error."
                                     : "The AssetBundle '%s' could not be loaded because it contains run-time classes "
                                       "of incompatible version. Rebuild the AssetBundle to fix this error.",
                              bundleName);
    return false;
  }
  return true;
}

// --- unloading ---

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllObjects) {
  // Takes the bundle apart in the reverse order of its making: unregister, destroy the objects,
  // unload the streams, unmount and release the archive, and last give up the folder. A null
  // bundle is ignored.
  if (bundle == nullptr) return;
  GetAssetBundleManager().UnregisterAssetBundle(*bundle);
  ArchiveStorageReader* archive = bundle->m_Archive;
  if (archive == nullptr) {
    ORVEX_LOG_ERROR("Resource file has already been unloaded.");
    return;
  }
  PersistentManager& manager = GetPersistentManager();
  const std::vector<EngineString> files = SerializedFilePaths(*archive, MountPathOf(*archive));
  // Copied now, along with the file paths, because the bundle that holds them is destroyed before
  // the folder is released.
  const EngineString folder = bundle->m_ExtractedFolder;
  const bool cached = bundle->m_IsCached;
  // From here this function holds the archive reference and releases it near the end; the bundle
  // no longer refers to it while objects are being destroyed.
  bundle->m_Archive = nullptr;
  for (const EngineString& path : files) {
    if (unloadAllObjects) {
      std::vector<int64_t> localIDs;
      manager.GetLocalIDsOfFile(path.c_str(), localIDs);
      for (int64_t localID : localIDs) {
        const int32_t id = manager.InstanceIDFromPathAndLocalID(path.c_str(), localID);
        Object* object = LookupObjectLocked(id, 1);
        // The bundle's own object can be among the file's objects. It is passed over here and
        // destroyed once, after the loop.
        if (object != nullptr && object != bundle) DestroySingleObject(object);
      }
    }
    // Comes after the objects are destroyed, since they are found through these IDs. Without
    // unloadAllObjects the loaded objects live on, but their link to the file is forgotten.
    manager.ForgetInstanceIDsOfFile(path.c_str());
  }
  DestroySingleObject(bundle);
  UnloadSerializedFiles(files);
  // Unmounted only after the streams are unloaded, as they read through the archive's mounted
  // paths, and before the reference is released.
  GetAssetBundleFileSystem()->RemoveArchive(archive);
  ThreadSharedObject::Release(archive, kMemFile);
  // Last, when the archive that reads "__data" from this folder has been released.
  ReleaseFolder(folder, cached);
}
