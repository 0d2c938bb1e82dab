#pragma once
// The one place that knows which serialized files exist, which are open, and
// which engine object lives where. Every file object has an instance ID and an
// identifier (serialized-file index, local ID); objects are produced and read
// under the main lock (on the main thread or the preload thread), kept in the
// loading-object map, then integrated: entered in the instance-ID map and woken
// in class order.
//
// Locks, always taken in this order: the main mutex (file table, file-ID
// tables, remapper, paths), the loading mutex (the loading-object map), then
// the object-registry lock of the object model. All three are recursive.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Runtime/Files/SerializedFiles/InstanceIDRemapper.h"
#include "Runtime/Files/SerializedFiles/LoadingObjectMap.h"
#include "Runtime/Files/SerializedFiles/SerializedFile.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ObjectHooks.h"

class AfterLoadQueue;
class ConcurrentIDQueue;
class Object;
class SerializedFileWriter;
class TypeTree;

struct SerializedFileSlot {
  SerializedFile* file = nullptr;
  std::unique_ptr<std::vector<int64_t>> destroyed;  // null until the first entry
  SerializedFile::OpenResult loadError = SerializedFile::kOpenOK;
};

struct LoadProgress {
  using Callback = void (*)(Object* object, void* userData);
  float* output = nullptr;
  float weight = 1.0f;
  float total = 0.0f;
  float current = 0.0f;
  std::vector<std::pair<Callback, void*>> callbacks;

  void Step();
  void Call(Object* object) const {
    for (const auto& [callback, userData] : callbacks) callback(object, userData);
  }
};

class PersistentManager {
 public:
  PersistentManager();
  virtual ~PersistentManager();
  PersistentManager(const PersistentManager&) = delete;
  PersistentManager& operator=(const PersistentManager&) = delete;

  // Path operations; callers hold the main lock where they need consistency.
  virtual int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
  virtual int32_t InsertPathName(const char* path, bool create) = 0;
  // The index of a path the table already holds, -1 when it holds none; adds nothing.
  int32_t FindPathName(const char* path) { return InsertPathName(path, false); }
  virtual EngineString PathNameAtIndex(int32_t index) const = 0;
  virtual FileIdentifier FileIdentifierAtIndex(int32_t index) const = 0;

  void SetPathRemap(const char* storedPath, const char* filePath);
  // Where a relative path (a bare name such as "globalgamemanagers", or a remapped one) lies: the data
  // folder the manager was made for, else the file system's current folder. Remapping comes first. The
  // path is trusted as given: one read from a file goes through ConfineStoredPath first.
  EngineString ResolvePath(const char* storedPath) const;
  // A path a file stores (another file it refers to, the file its stream data lies in), checked for the file
  // that holds it (holderPath, as the path table knows it) and given as the path table would know it: a
  // name the remap table holds (which our own code installs), else a path below the data folder with "."
  // and ".." resolved. A file of a loaded bundle (under "archive:/") may also name paths below that mount,
  // its streams only below the folder of the bundle that holds it. Any other path (absolute, starting with
  // "~", climbing out, holding a NUL, empty) is refused with an error naming it and the file holding it.
  // A link inside the data folder is followed like any file there: the folder's files are the installed
  // data, and only the paths the data stores are checked.
  enum class StoredPathUse { kReference, kStream };
  bool ConfineStoredPath(std::string_view storedPath, std::string_view holderPath, StoredPathUse use,
                         EngineString* confined) const;
  // Where the stream data of the object with that instance ID lies, from the path its file stores for it;
  // false, with the error logged and nothing to open, when the path is refused. Takes the main lock, so it
  // is called where that lock is held already (an object's threaded after-load step) or no lock of the
  // manager is.
  bool ResolveStreamPath(int32_t instanceID, std::string_view storedPath, EngineString* filePath);
  // Absolute; empty: relative paths resolve against the file system's current folder.
  void SetDataFolder(const char* dataFolder) { m_DataFolder = dataFolder != nullptr ? dataFolder : ""; }
  const EngineString& GetDataFolder() const { return m_DataFolder; }

  // Files. The slot returned may have no file (missing, failed). Caller holds
  // the main lock.
  SerializedFileSlot& GetSerializedFileSlot(int32_t index);
  SerializedFile* GetSerializedFile(const char* path);
  SerializedFile* FileContainingObject(int32_t index, int64_t localID);
  bool IsStreamLoaded(const char* path);
  bool LoadStreamAtPath(const char* pathName, const char* filePath, uint32_t flags, uint32_t offset, int64_t size);
  bool IsExternalStreamPath(const char* path);
  EngineString ErrorMessageForFile(const char* path);
  void UnloadStream(const char* path, bool freeDestroyedList);
  void UnloadUnusedSerializedFiles();

  // Instance IDs.
  int32_t InstanceIDFromPathAndLocalID(const char* path, int64_t localID);
  bool IdentifierOfInstanceID(int32_t instanceID, SerializedObjectIdentifier* identifier);
  int ClassIDOfInstanceID(int32_t instanceID);
  int ClassIDAtPathAndLocalID(const char* path, int64_t localID);
  bool IsObjectAvailable(int32_t instanceID);
  void GetLocalIDsOfFile(const char* path, std::vector<int64_t>& localIDs);
  // The same objects, with the class ID of each in the parallel list.
  void GetLocalIDsAndClassIDsOfFile(const char* path, std::vector<int64_t>& localIDs, std::vector<int>& classIDs);
  // Adds the file's instance IDs whose objects are in memory; nothing for a path never seen.
  void CollectLoadedInstanceIDsOfFile(const char* path, std::set<int32_t>& instanceIDs);
  bool ForgetInstanceIDsOfFile(const char* path);
  void DetachObjectFromFile(int32_t instanceID, int mode);
  void AddToDestroyedList(int32_t instanceID);
  int32_t FileReferenceToInstanceID(FileReference reference);
  FileReference InstanceIDToFileReference(int32_t instanceID);
  void ReserveLowInstanceIDs();
  void Lock() { m_MainMutex.Lock(); }
  void Unlock() { m_MainMutex.Unlock(); }

  // Loading and integrating.
  Object* LoadObject(int32_t instanceID);
  Object* ReadObjectThreaded(int32_t instanceID);
  Object* GetOrProduceObject(int32_t instanceID);
  Object* CompletedLoadingObject(int32_t instanceID);
  Object* LoadingObject(int32_t instanceID);
  void LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress& progress);
  // count -1 loads every object of the file (localIDs and instanceIDs then
  // unused). Flags bit 0: scene mode. True when the file cannot be opened or
  // its local IDs cannot be given instance IDs.
  bool LoadAllObjectsOfFileThreaded(const char* path, const int64_t* localIDs, int32_t* instanceIDs, int count,
                                    int flags, LoadProgress& progress);
  bool LoadAllObjectsOfFile(const char* path);
  void IntegrateLoadedObjects();
  void IntegrateUntilEmpty();
  void LoadRemainingObjects();
  // Main thread, while another thread loads: registers one object that thread finished reading and
  // runs its after-load step. False, with nothing done, when the loading lock is busy: the caller tries
  // again later instead of waiting. True as well when the object is not (or no longer) waiting.
  bool TryIntegrateThreadedObject(int32_t instanceID);
  void ExtractObjectsForIntegration(const int32_t* instanceIDs, int count, AfterLoadQueue& queue);
  void DiscardInstanceIDsAlreadyLoaded(int32_t* instanceIDs, int count);
  // Pushes the ID of every object in the loading-object map, read or only produced.
  void CollectLoadingInstanceIDs(ConcurrentIDQueue& queue);
  bool ReloadFromDisk(Object& object);

  // Writing: an object made in memory is given its place in a file, then the
  // file is written with the references of its objects turned into file
  // references.
  void MakeObjectPersistent(int32_t instanceID, const char* path, int64_t localID);
  bool WriteFile(const char* path, SerializedFileWriter& writer);

  int32_t GetHighestInstanceID() const { return m_Remapper.GetHighestID(); }

 protected:
  void GrowFileTables();

 private:
  void AddExternalReferences(int32_t index);
  // Appends the file's instantiable, not destroyed local IDs; the open file, or null.
  SerializedFile* ListLocalIDsOfFile(const char* path, std::vector<int64_t>& localIDs);
  // Null unless *loadError is kOpenOK.
  SerializedFile* OpenFile(const char* filePath, uint32_t flags, uint32_t offset, int64_t size,
                           SerializedFile::OpenResult* loadError);
  Object* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID);
  // movesAfter (when given) receives the move count the record is good for.
  LoadingObjectRecord* FindOrProduceLoadingObject(SerializedFile& file, int32_t fileIndex, int64_t localID,
                                                  int32_t instanceID, bool requestRead,
                                                  uint64_t* movesAfter = nullptr);
  void MarkObjectLoaded(int32_t instanceID, const TypeTree* tree, bool readThroughTypeTree);
  // The same for a record found before the read, which may have moved since if the read produced objects.
  void MarkObjectLoaded(int32_t instanceID, LoadingObjectRecord* record, uint64_t movesBefore, const TypeTree* tree,
                        bool readThroughTypeTree);
  bool ReadOneObject(SerializedFile& file, int32_t fileIndex, int64_t localID, Object& object, bool persistent,
                     bool resetIndexBeforeMark, const TypeTree** tree, bool* matching);
  void DropFailedObject(int32_t instanceID);
  Object* TakeCompletedObject(int32_t instanceID);
  void FillAfterLoadQueue(AfterLoadQueue& queue);
  void ClearSlot(int32_t index, bool freeDestroyedList);

  std::vector<SerializedFileSlot> m_Files;
  std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
  std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;
  InstanceIDRemapper m_Remapper;
  std::vector<std::pair<EngineString, EngineString>> m_PathRemap;
  EngineString m_DataFolder;
  std::set<std::string> m_ExternalStreamPaths;
  int32_t m_LoadingFileIndex = -1;
  int32_t m_WritingFileIndex = -1;
  SerializedFileWriter* m_Writer = nullptr;
  Mutex m_MainMutex;
  Mutex m_LoadingMutex;
  Mutex m_StreamSetMutex;
  LoadingObjectMap m_Loading;
  // The instance IDs whose read failed while the loading map has not been empty since: a reference read
  // later resolves to null instead of producing the object again, or two damaged objects that name each
  // other would produce each other again without end. A batch that starts on an empty map forgets them.
  std::set<int32_t> m_FailedLoads;
  // Counts the changes that can move or remove records (insertions, erasures, resizes, clears), so that
  // a record pointer kept across a read is known to be still good.
  uint64_t m_LoadingMoves = 0;
};

// The process's manager: created by InitPersistentManager, which also fills the
// object layer's persistent-manager hooks; CleanupPersistentManager removes the
// hooks, destroys the manager and then the asynchronous reader. dataFolder (absolute,
// or null) is where the manager finds the relative paths it is asked for.
void InitPersistentManager(const char* dataFolder = nullptr);
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
bool HasPersistentManager();
