/*
 * Ties paths, open serialized files and instance IDs together. A path gets an index, the index
 * selects a slot in m_Files and an entry in each of the two file-ID tables, and the remapper pairs
 * an instance ID with a file index and local ID. Slots are filled when a file is first asked for,
 * and opening one registers the files it refers to, so these tables can grow during a lookup.
 * References read from a file are translated through m_LocalToGlobal, those being written through
 * m_GlobalToLocal. Public lookups by path or instance ID mostly take the main mutex themselves,
 * while the slot helpers and the reference translations rely on the caller for it.
 */
#include "Runtime/Files/SerializedFiles/PersistentManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"
#include "Runtime/Files/SerializedFiles/PathNamePersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"

namespace {

// Compares the path as the path table holds it, before ResolvePath makes it absolute; a match
// decides the flag the file is opened with.
bool IsBuiltinResourcePath(const EngineString& path) {
  return CompareCaseInsensitive(path.c_str(), "library/orvex default resources") == 0 ||
         CompareCaseInsensitive(path.c_str(), "library/orvex editor resources") == 0;
}

// A companion file read whole; null when there is none or it cannot be read.
ResourceImage* ReadResourceImage(const char* path) {
  const FoundFile file = FindFile(path);
  if (!file.found) return nullptr;
  auto* image = NewObjectWithLabel<ResourceImage>(kMemFile, __FILE__, __LINE__, file);
  if (image != nullptr && !image->IsValid()) {
    DeleteObjectWithLabel(image, kMemFile);
    return nullptr;
  }
  return image;
}

Object* LookupInInstanceIDMap(int32_t instanceID) {
  return LookupObjectInMemory(instanceID);
}

}  // namespace

// Surplus steps are clamped, so the output never passes weight: with total 4 and weight 0.5 the
// first step writes 0.125 and the fourth and later ones 0.5. A total of 0 writes 1 instead of
// dividing 0 by 0.
void LoadProgress::Step() {
  current = std::min(current + 1.0f, total);
  if (output != nullptr) *output = total == 0.0f ? 1.0f : current * weight / total;
}

PersistentManager::PersistentManager() = default;

// The slots hold plain file pointers, which destroying the vector would not release.
PersistentManager::~PersistentManager() {
  Mutex::AutoLock lock(m_MainMutex);
  for (size_t i = 0; i < m_Files.size(); ++i) ClearSlot(static_cast<int32_t>(i), true);
}

// The three tables share one index and must grow together, once for each new index the path table
// hands out. Growing may move the slots, so a SerializedFileSlot reference or pointer must not be
// used after a call that can add a path.
void PersistentManager::GrowFileTables() {
  m_Files.emplace_back();
  m_GlobalToLocal.emplace_back();
  m_LocalToGlobal.emplace_back();
}

// The index itself stays valid, so the file can be opened again in the same slot. Both file-ID
// tables go because AddExternalReferences rebuilds them at the next opening. With
// freeDestroyedList false the destroyed list outlives the file, and a reopened file still hides
// those objects.
void PersistentManager::ClearSlot(int32_t index, bool freeDestroyedList) {
  SerializedFileSlot& slot = m_Files[static_cast<size_t>(index)];
  if (slot.file != nullptr) slot.file->Release();
  slot.file = nullptr;
  if (freeDestroyedList) slot.destroyed.reset();
  m_GlobalToLocal[static_cast<size_t>(index)].clear();
  m_LocalToGlobal[static_cast<size_t>(index)].clear();
}

// Paths.

void PersistentManager::SetPathRemap(const char* storedPath, const char* filePath) {
  auto found = std::find_if(m_PathRemap.begin(), m_PathRemap.end(), [&](const auto& entry) {
    return CompareCaseInsensitive(entry.first.c_str(), storedPath) == 0;
  });
  if (filePath == nullptr || filePath[0] == '\0') {
    if (found != m_PathRemap.end()) m_PathRemap.erase(found);
    return;
  }
  // A path that is mapped already keeps its first target; to change it, remove the entry with a
  // null or empty filePath and then add the new one.
  if (found == m_PathRemap.end()) m_PathRemap.emplace_back(storedPath, filePath);
}

// A remap target is treated like any other path afterwards: if it is relative it is still joined
// to the data folder. The table is searched once, so a target that is itself a remapped name is
// not followed further.
EngineString PersistentManager::ResolvePath(const char* storedPath) const {
  const char* path = storedPath;
  for (const auto& [stored, file] : m_PathRemap) {
    if (CompareCaseInsensitive(stored.c_str(), storedPath) == 0) {
      path = file.c_str();
      break;
    }
  }
  // The home folder's '~' is the file system's to expand, as is every path that is absolute already.
  if (!m_DataFolder.empty() && path[0] != '~' && !IsAbsoluteFilePath(path)) return JoinPath(m_DataFolder.view(), path);
  return ToAbsolutePath(path);
}

bool PersistentManager::ConfineStoredPath(std::string_view storedPath, std::string_view holderPath, StoredPathUse use,
                                          EngineString* confined) const {
  // The mount of the loaded bundles' files (the asset-bundle file system's prefix).
  constexpr std::string_view kBundleMount = "archive:/";
  const EngineString stored(storedPath);
  // A NUL inside the path makes strlen stop early: for 'a', NUL, 'b' it gives 1 while size gives
  // 3. The C-string calls further on would see just the front part, so what was checked and what
  // was opened could differ.
  const bool cut = std::strlen(stored.c_str()) != stored.size();
  if (!cut) {
    for (const auto& entry : m_PathRemap) {
      if (CompareCaseInsensitive(entry.first.c_str(), stored.c_str()) == 0) {
        *confined = stored;
        // The name goes back as stored, not normalized, so that ResolvePath finds the same remap
        // entry again.
        return true;
      }
    }
  }
  const bool inBundle = holderPath.starts_with(kBundleMount);
  EngineString normalized;
  bool inside = false;
  if (cut || storedPath.empty() || storedPath.front() == '~') {
    inside = false;
  } else if (inBundle && storedPath.starts_with(kBundleMount)) {
    // The mount prefix is cut off before normalizing, so that '..' is measured against the mount's
    // root and cannot consume the prefix; it is put back once the path has passed.
    inside = NormalizePathBelowRoot(storedPath.substr(kBundleMount.size()), &normalized);
    if (inside && use == StoredPathUse::kStream) {
      const EngineString folder = ParentDirectory(holderPath.substr(kBundleMount.size()));
      // The character after the folder must be a slash, or a mere common beginning would pass: for
      // folder 'a', 'a/x' is inside and 'ab/x' is not. An empty folder means the holder lies at
      // the mount's root, where any path below the mount is accepted.
      inside = folder.empty() || (normalized.view().starts_with(folder.view()) && normalized.size() > folder.size() &&
                                  normalized[folder.size()] == '/');
    }
    if (inside) normalized.insert(0, kBundleMount);
  } else if (!(inBundle && use == StoredPathUse::kStream)) {
    // Reached by paths to be taken below the data folder, including a bundle file's reference
    // without the mount prefix. A bundle file's stream path without that prefix takes no branch at
    // all, so inside stays false and it is refused.
    inside = NormalizePathBelowRoot(storedPath, &normalized);
  }
  if (!inside) {
    const EngineString holder(holderPath);
    const bool bundleSide = inBundle && (use == StoredPathUse::kStream || storedPath.starts_with(kBundleMount));
    ORVEX_LOG_ERROR(FormatString("The path '%s' stored in '%s' lies outside %s; the file it names is not opened.",
                                 stored.c_str(), holder.c_str(), bundleSide ? "its asset bundle" : "the data folder")
                        .c_str());
    return false;
  }
  *confined = static_cast<EngineString&&>(normalized);
  return true;
}

bool PersistentManager::ResolveStreamPath(int32_t instanceID, std::string_view storedPath, EngineString* filePath) {
  Mutex::AutoLock lock(m_MainMutex);
  SerializedObjectIdentifier identifier;
  // An ID the remapper does not know gives an empty holder, and the path is then judged as one
  // stored by a file outside any bundle.
  const EngineString holder =
      m_Remapper.InstanceIDToIdentifier(instanceID, &identifier) ? PathNameAtIndex(identifier.serializedFileIndex) : "";
  EngineString confined;
  // Confining comes before resolving, since ResolvePath accepts absolute and '~' paths as they
  // are.
  if (!ConfineStoredPath(storedPath, holder.view(), StoredPathUse::kStream, &confined)) return false;
  *filePath = ResolvePath(confined.c_str());
  return true;
}

// Files.

SerializedFile* PersistentManager::OpenFile(const char* filePath, uint32_t flags, uint32_t offset, int64_t size,
                                            SerializedFile::OpenResult* loadError) {
  auto* file = new SerializedFile;
  *loadError = file->InitializeRead(filePath, nullptr, kSerializedFileCacheSize, flags, offset, size);
  if (*loadError != SerializedFile::kOpenOK) {
    file->Release();
    return nullptr;
  }
  return file;
}

// Opens the file on first use and returns the slot as it is when one is already open. The index is
// not range-checked, so it must come from the path table. A failed opening records loadError but
// leaves file null, so the next request tries again.
SerializedFileSlot& PersistentManager::GetSerializedFileSlot(int32_t index) {
  SerializedFileSlot* slot = &m_Files[static_cast<size_t>(index)];
  if (slot->file != nullptr) return *slot;
  const EngineString path = PathNameAtIndex(index);
  if (path.empty()) return *slot;
  const EngineString filePath = ResolvePath(path.c_str());
  const uint32_t flags = IsBuiltinResourcePath(path) ? kSerializedFileBuiltinResources : 0;
  SerializedFile::OpenResult loadError = SerializedFile::kOpenOK;
  SerializedFile* file = OpenFile(filePath.c_str(), flags, 0, -1, &loadError);
  // A file that is not there leaves the slot as it was: it is looked for again on the next request.
  if (loadError == SerializedFile::kOpenNotFound) return *slot;
  // The slot pointer is still good here because nothing since it was taken has added a path; after
  // AddExternalReferences it may not be.
  slot->loadError = loadError;
  slot->file = file;
  if (file != nullptr) {
    // The companion files only matter to a file that opened.
    ResourceImage* const images[3] = {ReadResourceImage(AppendPathExtension(filePath.c_str(), "resG").c_str()),
                                      ReadResourceImage(AppendPathExtension(filePath.c_str(), "res").c_str()),
                                      nullptr};
    // An entry is null when its companion file is missing or unreadable; that does not stop the
    // serialized file from being used.
    file->AdoptResourceImages(images);
    AddExternalReferences(index);
  }
  // Adding externals may have grown the table.
  return m_Files[static_cast<size_t>(index)];
}

// The slot's file must be open. File IDs count from 1 in the order the file lists its externals,
// and 0 stands for the file itself.
void PersistentManager::AddExternalReferences(int32_t index) {
  SerializedFile* file = m_Files[static_cast<size_t>(index)].file;
  const EngineString holder = PathNameAtIndex(index);
  int32_t c = 1;
  for (const FileIdentifier& reference : file->GetExternals()) {
    // A refused reference gets no entry: what the file's objects point at through it stays null.
    FileIdentifier confined = reference;
    if (!ConfineStoredPath(reference.path.view(), holder.view(), StoredPathUse::kReference, &confined.path)) {
      // A refused reference still uses up its number, because objects in the file name externals
      // by position. With three externals and the second refused, IDs 1 and 3 are mapped, and
      // FileReferenceToInstanceID gives 0 for ID 2.
      ++c;
      continue;
    }
    // This can add a path and grow the tables, which is why they are indexed afresh below instead
    // of being held by reference across the loop.
    const int32_t referenced = InsertFileIdentifier(confined, true);
    // If externals 1 and 2 both name file 7, both lead to 7, while the way back from 7 gives the
    // later number, 2.
    m_GlobalToLocal[static_cast<size_t>(index)][referenced] = c;
    m_LocalToGlobal[static_cast<size_t>(index)][c] = referenced;
    ++c;
  }
  // Set after the loop, so that a file listing itself among its externals still maps its own index
  // to 0.
  m_GlobalToLocal[static_cast<size_t>(index)][index] = 0;
  m_LocalToGlobal[static_cast<size_t>(index)][0] = index;
}

SerializedFile* PersistentManager::GetSerializedFile(const char* path) {
  // The preload thread opens files too: the table must not grow under it.
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = InsertPathName(path, true);
  return index < 0 ? nullptr : GetSerializedFileSlot(index).file;
}

// Null as well for an object on the slot's destroyed list, though the file's data still contains
// it. A negative index, as a failed path lookup gives, is accepted. May open the file, and with it
// grow the tables.
SerializedFile* PersistentManager::FileContainingObject(int32_t index, int64_t localID) {
  if (index < 0) return nullptr;
  SerializedFileSlot& slot = GetSerializedFileSlot(index);
  if (slot.file == nullptr || !slot.file->HasObject(localID)) return nullptr;
  if (slot.destroyed != nullptr &&
      std::find(slot.destroyed->begin(), slot.destroyed->end(), localID) != slot.destroyed->end())
    return nullptr;
  return slot.file;
}

bool PersistentManager::IsStreamLoaded(const char* path) {
  Mutex::AutoLock lock(m_MainMutex);
  // A mere question must not register the path, nor does it open the file.
  const int32_t index = FindPathName(path);
  return index >= 0 && m_Files[static_cast<size_t>(index)].file != nullptr;
}

bool PersistentManager::LoadStreamAtPath(const char* pathName, const char* filePath, uint32_t flags, uint32_t offset,
                                         int64_t size) {
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = InsertPathName(pathName, true);
  if (index < 0) return false;
  // Taken after InsertPathName, which may grow the table, and not touched again once
  // AddExternalReferences has run, for the same reason.
  SerializedFileSlot& slot = m_Files[static_cast<size_t>(index)];
  if (slot.file != nullptr) {
    ORVEX_LOG_ERROR("Tryng to load a stream which is already loaded.");
    return false;
  }
  SerializedFile::OpenResult loadError = SerializedFile::kOpenOK;
  SerializedFile* file = OpenFile(filePath, flags, offset, size, &loadError);
  if (loadError == SerializedFile::kOpenNotFound) return false;
  slot.loadError = loadError;
  if (file == nullptr) return false;
  // The mark makes UnloadUnusedSerializedFiles leave the file open. GetSerializedFileSlot could
  // not be relied on to bring it back, as it opens what pathName resolves to, not filePath with
  // its offset and size.
  file->SetIsExternalStream(true);
  slot.file = file;
  AddExternalReferences(index);
  // The set has its own mutex so that IsExternalStreamPath need not wait for a long load under the
  // main one. Where both are held, the main mutex is taken first.
  Mutex::AutoLock streams(m_StreamSetMutex);
  m_ExternalStreamPaths.insert(pathName);
  return true;
}

bool PersistentManager::IsExternalStreamPath(const char* path) {
  Mutex::AutoLock lock(m_StreamSetMutex);
  return m_ExternalStreamPaths.count(path) != 0;
}

EngineString PersistentManager::ErrorMessageForFile(const char* path) {
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = InsertPathName(path, true);
  // A file that was not found leaves loadError as it was, so a path that has merely been missing
  // yields an empty message.
  const SerializedFile::OpenResult error = index < 0 ? SerializedFile::kOpenOK : m_Files[static_cast<size_t>(index)].loadError;
  char message[1400];
  if (error == SerializedFile::kOpenTooNew)
    std::snprintf(message, sizeof(message),
                  "Failed to load '%s' because its serialized file version is "
                  "higher than what this version of Orvex "
                  "supports.",
                  path);
  else if (error == SerializedFile::kOpenFailed)
    std::snprintf(message, sizeof(message), "Unknown error occurred while loading '%s'.", path);
  else
    message[0] = '\0';
  return message;
}

void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList) {
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = FindPathName(path);
  if (index < 0 || m_Files[static_cast<size_t>(index)].file == nullptr) return;
  // The path's index and the remapper's entries stay, so instance IDs of the file's objects remain
  // known after it is closed.
  ClearSlot(index, freeDestroyedList);
  Mutex::AutoLock streams(m_StreamSetMutex);
  m_ExternalStreamPaths.erase(path);
}

void PersistentManager::UnloadUnusedSerializedFiles() {
  Mutex::AutoLock lock(m_MainMutex);
  int released = 0;
  int kept = 0;
  for (size_t i = 0; i < m_Files.size(); ++i) {
    SerializedFileSlot& slot = m_Files[i];
    if (slot.file == nullptr) continue;
    // A file with destroyed objects is kept because clearing its slot drops the list, and those
    // objects would reappear when the file is opened again. The files released here can be
    // reopened from their path on the next request.
    if (slot.file->IsExternalStream() || (slot.destroyed != nullptr && !slot.destroyed->empty())) {
      ++kept;
      continue;
    }
    ClearSlot(static_cast<int32_t>(i), true);
    ++released;
  }
  ConsolePrintf(
      "Unloading %d Unused Serialized files (Serialized files now "
      "loaded: %d)\n",
      released, kept);
}

// Instance IDs.

int32_t PersistentManager::InstanceIDFromPathAndLocalID(const char* path, int64_t localID) {
  Mutex::AutoLock lock(m_MainMutex);
  // The file is neither opened nor checked for the object, so an ID obtained here does not prove
  // that the object exists.
  const int32_t index = InsertPathName(path, true);
  return m_Remapper.IdentifierToInstanceID({index, localID});
}

bool PersistentManager::IdentifierOfInstanceID(int32_t instanceID, SerializedObjectIdentifier* identifier) {
  Mutex::AutoLock lock(m_MainMutex);
  return m_Remapper.InstanceIDToIdentifier(instanceID, identifier);
}

// Gives -1 when the ID has no identifier, the file cannot be opened, or the object is absent or
// destroyed. Asking can open the file, since the class is read from it.
int PersistentManager::ClassIDOfInstanceID(int32_t instanceID) {
  Mutex::AutoLock lock(m_MainMutex);
  SerializedObjectIdentifier identifier;
  if (!m_Remapper.InstanceIDToIdentifier(instanceID, &identifier)) return -1;
  SerializedFile* file = FileContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
  return file != nullptr ? file->GetClassID(identifier.localIdentifierInFile) : -1;
}

int PersistentManager::ClassIDAtPathAndLocalID(const char* path, int64_t localID) {
  Mutex::AutoLock lock(m_MainMutex);
  SerializedFile* file = FileContainingObject(InsertPathName(path, true), localID);
  return file != nullptr ? file->GetClassID(localID) : -1;
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID) {
  const int classID = ClassIDOfInstanceID(instanceID);
  // The range check also catches the -1 of a failed lookup before it is used as a class ID.
  if (classID < 0 || classID >= kClassIDCount) return false;
  const ClassRecord* record = FindClassRecord(classID);
  return record != nullptr && !record->isAbstract;
}

// Takes no lock, so callers hold the main mutex, also for as long as they use the returned file.
SerializedFile* PersistentManager::ListLocalIDsOfFile(const char* path, std::vector<int64_t>& localIDs) {
  const int32_t index = InsertPathName(path, true);
  if (index < 0) return nullptr;
  SerializedFileSlot& slot = GetSerializedFileSlot(index);
  if (slot.file == nullptr) return nullptr;
  const size_t first = localIDs.size();
  slot.file->ListInstantiableObjects(localIDs);
  if (slot.destroyed != nullptr) {
    const std::vector<int64_t>& destroyed = *slot.destroyed;
    // The search starts at first, so entries the caller already had are never removed. If the list
    // held 5 and the file adds 5 and 6 with 5 destroyed, the result is 5, 6.
    localIDs.erase(std::remove_if(localIDs.begin() + static_cast<ptrdiff_t>(first), localIDs.end(),
                                  [&](int64_t id) {
                                    return std::find(destroyed.begin(), destroyed.end(), id) != destroyed.end();
                                  }),
                   localIDs.end());
  }
  return slot.file;
}

void PersistentManager::GetLocalIDsOfFile(const char* path, std::vector<int64_t>& localIDs) {
  Mutex::AutoLock lock(m_MainMutex);
  ListLocalIDsOfFile(path, localIDs);
}

void PersistentManager::GetLocalIDsAndClassIDsOfFile(const char* path, std::vector<int64_t>& localIDs,
                                                     std::vector<int>& classIDs) {
  Mutex::AutoLock lock(m_MainMutex);
  const size_t first = localIDs.size();
  SerializedFile* file = ListLocalIDsOfFile(path, localIDs);
  if (file == nullptr) return;
  classIDs.reserve(classIDs.size() + localIDs.size() - first);
  // Starts at the first appended ID, so both lists grow by the same number and stay parallel if
  // they were of equal length before.
  for (size_t i = first; i < localIDs.size(); ++i) classIDs.push_back(file->GetClassID(localIDs[i]));
}

void PersistentManager::CollectLoadedInstanceIDsOfFile(const char* path, std::set<int32_t>& instanceIDs) {
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = FindPathName(path);
  if (index >= 0) m_Remapper.CollectLoadedIDsOfFile(index, instanceIDs);
}

bool PersistentManager::ForgetInstanceIDsOfFile(const char* path) {
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = FindPathName(path);
  if (index < 0) return false;
  // The file's slot is untouched and an open file stays open. The result tells whether the path
  // was known, not whether any ID was removed.
  m_Remapper.RemoveFile(index, nullptr);
  return true;
}

void PersistentManager::DetachObjectFromFile(int32_t instanceID, int mode) {
  Object* object = LookupInInstanceIDMap(instanceID);
  // An object in memory that is not persistent has no place in a file to give up. One that is not
  // in memory still goes on, as its identifier may be registered.
  if (object != nullptr && !object->IsPersistent()) return;
  Mutex::AutoLock lock(m_MainMutex);
  // Must come before Remove: the list entry needs the file index and local ID, which the remapper
  // can no longer supply afterwards. The nested locking works because the main mutex is recursive.
  if (mode == 1) AddToDestroyedList(instanceID);
  m_Remapper.Remove(instanceID);
  if (object != nullptr) object->SetIsPersistent(false);
}

// From here on FileContainingObject and ListLocalIDsOfFile treat the object as absent. Adding an
// ID twice changes nothing for them, as they just test whether it is in the list.
void PersistentManager::AddToDestroyedList(int32_t instanceID) {
  Mutex::AutoLock lock(m_MainMutex);
  SerializedObjectIdentifier identifier;
  if (!m_Remapper.InstanceIDToIdentifier(instanceID, &identifier) || identifier.serializedFileIndex < 0) return;
  SerializedFileSlot& slot = m_Files[static_cast<size_t>(identifier.serializedFileIndex)];
  if (slot.file == nullptr) return;
  if (slot.destroyed == nullptr) slot.destroyed = std::make_unique<std::vector<int64_t>>();
  slot.destroyed->push_back(identifier.localIdentifierInFile);
}

// Works relative to the file being loaded, so it gives 0 when m_LoadingFileIndex is not set. If
// that file maps file ID 2 to index 7, the reference {2, 40} becomes the instance ID of local ID
// 40 in file 7; file ID 0 skips the table and stays in the loading file.
int32_t PersistentManager::FileReferenceToInstanceID(FileReference reference) {
  if (reference.pathID == 0 || m_LoadingFileIndex < 0) return 0;
  int32_t index = m_LoadingFileIndex;
  if (reference.fileID != 0) {
    const auto& table = m_LocalToGlobal[static_cast<size_t>(m_LoadingFileIndex)];
    auto found = table.find(reference.fileID);
    if (found == table.end()) return 0;
    index = found->second;
  }
  return m_Remapper.IdentifierToInstanceID({index, reference.pathID});
}

// The reverse of FileReferenceToInstanceID, relative to the file being written. Outside
// WriteFile's build step, or for an ID without an identifier, the result is the null reference {0,
// 0}.
FileReference PersistentManager::InstanceIDToFileReference(int32_t instanceID) {
  if (instanceID == 0 || m_WritingFileIndex < 0) return {0, 0};
  SerializedObjectIdentifier identifier;
  if (!m_Remapper.InstanceIDToIdentifier(instanceID, &identifier)) return {0, 0};
  auto& globalToLocal = m_GlobalToLocal[static_cast<size_t>(m_WritingFileIndex)];
  auto found = globalToLocal.find(identifier.serializedFileIndex);
  int32_t fileID;
  if (found != globalToLocal.end()) {
    fileID = found->second;
  } else {
    // The first reference to another file adds it to the writer's externals; storing the number in
    // both tables lets later references to that file reuse it instead of listing it again.
    fileID = m_Writer->AddExternal(FileIdentifierAtIndex(identifier.serializedFileIndex));
    globalToLocal[identifier.serializedFileIndex] = fileID;
    m_LocalToGlobal[static_cast<size_t>(m_WritingFileIndex)][fileID] = identifier.serializedFileIndex;
  }
  return {fileID, identifier.localIdentifierInFile};
}

void PersistentManager::ReserveLowInstanceIDs() {
  Mutex::AutoLock lock(m_MainMutex);
  // The mark is raised here, never lowered: 9999 becomes 10000, while 10000 and above stay, so IDs
  // already in use are not passed over backwards.
  if (m_Remapper.GetHighestID() <= 9999) m_Remapper.SetHighestID(10000);
  ::ReserveLowInstanceIDs();
}

// Writing.

void PersistentManager::MakeObjectPersistent(int32_t instanceID, const char* path, int64_t localID) {
  Mutex::AutoLock lock(m_MainMutex);
  // Records the place in the remapper and nothing more: no file is opened or written. It has to
  // happen before WriteFile, or references to this object are written as null.
  m_Remapper.SetIdentifier(instanceID, {InsertPathName(path, true), localID});
}

bool PersistentManager::WriteFile(const char* path, SerializedFileWriter& writer) {
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = InsertPathName(path, true);
  // The file as written gets tables of its own; an open file of that path keeps
  // its tables.
  auto savedGlobalToLocal = std::move(m_GlobalToLocal[static_cast<size_t>(index)]);
  auto savedLocalToGlobal = std::move(m_LocalToGlobal[static_cast<size_t>(index)]);
  // Seeded with the file itself as ID 0, so references within the file need no external. Numbers
  // from an open file of the same path must not be found here, as they follow that file's list of
  // externals and not the writer's.
  m_GlobalToLocal[static_cast<size_t>(index)] = {{index, 0}};
  m_LocalToGlobal[static_cast<size_t>(index)] = {{0, index}};
  m_WritingFileIndex = index;
  m_Writer = &writer;
  // m_WritingFileIndex and m_Writer are set just for this call, in which InstanceIDToFileReference
  // turns instance IDs into file references and fills the temporary tables.
  const std::vector<uint8_t> bytes = writer.Build();
  m_WritingFileIndex = -1;
  m_Writer = nullptr;
  // The tables are put back before the bytes go to disk, so a failed write leaves them as they
  // were.
  m_GlobalToLocal[static_cast<size_t>(index)] = std::move(savedGlobalToLocal);
  m_LocalToGlobal[static_cast<size_t>(index)] = std::move(savedLocalToGlobal);

  // The path goes through ResolvePath as it does for reading, so a remapped name is written to its
  // target.
  if (!WriteBytesToFile(bytes.data(), bytes.size(), ResolvePath(path).c_str())) {
    char message[1400];
    std::snprintf(message, sizeof(message), "Could not write the serialized file '%s'.", path);
    ORVEX_LOG_ERROR(message);
    return false;
  }
  return true;
}
