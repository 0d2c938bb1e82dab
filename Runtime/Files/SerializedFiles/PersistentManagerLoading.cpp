// The persistent manager's object loading: producing, reading and integrating file objects, and the
// hooks through which the object layer reaches it. Its file table and paths are PersistentManager.cpp's.
#include <algorithm>
#include <cstdio>

#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"
#include "Runtime/Files/SerializedFiles/PathNamePersistentManager.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Concurrency/ConcurrentIDQueue.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"

namespace {

// Set by InitPersistentManager and cleared by CleanupPersistentManager. The hooks at the end
// dereference it unchecked, so they must be installed only while it points to a manager.
PersistentManager* gManager = nullptr;

Object* LookupLocked(int32_t instanceID) {
  return LookupObjectInMemory(instanceID);
}

}  // namespace

// Creates an object of the class the file's table records for localID, with none of its data read
// yet. An unknown ID gives null silently; a class that cannot be produced gives null with an
// error.
Object* PersistentManager::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t localID, int32_t instanceID) {
  int classID;
  LocalIdentifier script;
  int label;
  if (!file.GetObjectInfo(localID, &classID, &script, &label)) return nullptr;
  Object* object = nullptr;
  if (classID >= 0 && classID < kClassIDCount)
    object = ::ProduceObject(classID, instanceID, static_cast<MemLabel>(label), CreationMode::Deferred);
  if (object == nullptr) {
    char message[512];
    std::snprintf(message, sizeof(message),
                  "Could not produce class with ID %d.\nThis could be caused "
                  "by a class being stripped from the build "
                  "even though it is needed. Try disabling 'Strip Engine Code' "
                  "in Player Settings.",
                  classID);
    ORVEX_LOG_ERROR(message);
    return nullptr;
  }
  // Script behaviours have no native type yet, so nothing links a behaviour to
  // its script here.
  (void)fileIndex;
  return object;
}

// Returns the loading record of instanceID, adding one with a freshly produced object if there is
// none. The pointer holds only as long as m_LoadingMoves keeps its value, because that counter is
// stepped before changes that can move or remove records; movesAfter gives the caller the value to
// compare later.
LoadingObjectRecord* PersistentManager::FindOrProduceLoadingObject(SerializedFile& file, int32_t fileIndex,
                                                                   int64_t localID, int32_t instanceID,
                                                                   bool requestRead, uint64_t* movesAfter) {
  Mutex::AutoLock lock(m_LoadingMutex);
  // An empty map marks the start of a new batch, so IDs that failed before may be tried again.
  // While other records remain, an ID in m_FailedLoads gives null without another read.
  if (m_Loading.Empty())
    m_FailedLoads.clear();
  else if (m_FailedLoads.count(instanceID) != 0)
    return nullptr;
  // One probe finds the record or makes its place; the place holds no object until production succeeds.
  ++m_LoadingMoves;
  // readRequested takes requestRead here, so an object produced merely because something refers to
  // it stays pending until LoadRemainingObjects reads it.
  const LoadingObjectRecord fresh{instanceID, nullptr, nullptr, false, false, requestRead};
  auto [entry, inserted] = m_Loading.Insert(fresh);
  if (!inserted) {
    if (requestRead) entry->readRequested = true;
  } else {
    const uint64_t moves = m_LoadingMoves;
    Object* object = ProduceObject(file, fileIndex, localID, instanceID);
    // A changed count means that production altered the map, so entry may point at a moved or
    // erased record. It is looked up again, and the place is made anew if it has gone.
    if (moves != m_LoadingMoves) {
      entry = m_Loading.Find(instanceID);
      if (entry == nullptr) {
        ++m_LoadingMoves;
        entry = m_Loading.Insert(fresh).first;
      }
    }
    // A place without an object must not stay behind, since MarkObjectLoaded and DropFailedObject
    // use the record's object unchecked. The ID does not enter m_FailedLoads here, so a later
    // request tries production again.
    if (object == nullptr) {
      ++m_LoadingMoves;
      m_Loading.Erase(instanceID);
      return nullptr;
    }
    entry->object = object;
  }
  if (movesAfter != nullptr) *movesAfter = m_LoadingMoves;
  return entry;
}

// Finds the record by ID; an ID that has left the map in the meantime is ignored. completed is set
// after AfterLoadThreaded under one lock, so a thread that sees the flag under that lock gets an
// object whose threaded step has run.
void PersistentManager::MarkObjectLoaded(int32_t instanceID, const TypeTree* tree, bool readThroughTypeTree) {
  Mutex::AutoLock lock(m_LoadingMutex);
  LoadingObjectRecord* found = m_Loading.Find(instanceID);
  if (found == nullptr) return;
  found->object->AfterLoadThreaded();
  found->typeTree = tree;
  found->readThroughTypeTree = readThroughTypeTree;
  found->completed = true;
}

void PersistentManager::MarkObjectLoaded(int32_t instanceID, LoadingObjectRecord* record, uint64_t movesBefore,
                                         const TypeTree* tree, bool readThroughTypeTree) {
  Mutex::AutoLock lock(m_LoadingMutex);
  // The caller's pointer is used without a search if the map has not changed. Say the record was
  // handed out at count 41 and reading the object produced a referenced one: the count is now 42,
  // record may be stale, and the lookup by ID takes over.
  if (movesBefore != m_LoadingMoves) return MarkObjectLoaded(instanceID, tree, readThroughTypeTree);
  record->object->AfterLoadThreaded();
  record->typeTree = tree;
  record->readThroughTypeTree = readThroughTypeTree;
  record->completed = true;
}

// A file that cannot deliver an object's bytes fails that object's load: it
// leaves the map and is deleted, and references to it resolve to null (for the
// rest of the batch, m_FailedLoads). The
// objects read with it may already hold it as a direct pointer (a game object
// its component, a transform its child or father, a component its game
// object), resolved before its own read failed: none keeps it.
void PersistentManager::DropFailedObject(int32_t instanceID) {
  Object* object = nullptr;
  {
    Mutex::AutoLock lock(m_LoadingMutex);
    LoadingObjectRecord* found = m_Loading.Find(instanceID);
    if (found == nullptr) return;
    object = found->object;
    ++m_LoadingMoves;
    m_Loading.Erase(instanceID);
    m_FailedLoads.insert(instanceID);
    m_Loading.ForEach([&](const LoadingObjectRecord& record) {
      if (record.object != nullptr) ForgetStructuralLinksTo(*record.object, *object);
    });
  }
  // Deletion comes last, when neither the map nor the links cleared above lead to the object any
  // more.
  ObjectRegistryLock::AutoLock registry(GetObjectRegistryLock());
  DeleteObjectNoLock(object);
}

// Returns false only if the file lists the object but ReadObject failed; an ID absent from the
// table does not count as a failure. tree and matching are filled in either case, because
// ReadObject sets them before it can return.
bool PersistentManager::ReadOneObject(SerializedFile& file, int32_t fileIndex, int64_t localID, Object& object,
                                      bool persistent, bool resetIndexBeforeMark, const TypeTree** tree,
                                      bool* matching) {
  // A value other than -1 tells LoadObject that a read is under way and makes it refuse. The batch
  // loops keep it set through MarkObjectLoaded and clear it themselves.
  m_LoadingFileIndex = fileIndex;
  const bool read = file.ReadObject(localID, 1, persistent, tree, matching, object);
  if (resetIndexBeforeMark) m_LoadingFileIndex = -1;
  return read || !file.HasObject(localID);
}

// Reads one object and leaves it in the loading map; registering it and running AfterLoad are left
// to the integrating methods. Null means the ID maps to no file, or production or the read failed.
Object* PersistentManager::ReadObjectThreaded(int32_t instanceID) {
  Mutex::AutoLock lock(m_MainMutex);
  {
    Mutex::AutoLock loading(m_LoadingMutex);
    LoadingObjectRecord* found = m_Loading.Find(instanceID);
    // A record whose read has been requested is returned as it stands, finished or not. If A and B
    // refer to each other, asking for A again during B's read ends here instead of reading A
    // twice.
    if (found != nullptr && found->readRequested) return found->object;
  }
  SerializedObjectIdentifier identifier;
  if (!m_Remapper.InstanceIDToIdentifier(instanceID, &identifier)) return nullptr;
  SerializedFile* file = FileContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
  if (file == nullptr) return nullptr;
  uint64_t moves;
  LoadingObjectRecord* record = FindOrProduceLoadingObject(*file, identifier.serializedFileIndex,
                                                           identifier.localIdentifierInFile, instanceID, true, &moves);
  if (record == nullptr) return nullptr;
  // The pointer is copied out because the read may add records and move this one.
  Object* object = record->object;
  const TypeTree* tree;
  bool matching;
  const bool whole = ReadOneObject(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object,
                                   true, true, &tree, &matching);
  if (!whole) {
    DropFailedObject(instanceID);
    return nullptr;
  }
  MarkObjectLoaded(instanceID, record, moves, tree, matching);
  return object;
}

// Integrates one object whose read is finished. Erasing and registering share one hold of the
// mutex, so GetOrProduceObject, which looks in both places under it, finds the object in one or
// the other.
Object* PersistentManager::TakeCompletedObject(int32_t instanceID) {
  Object* object = nullptr;
  {
    Mutex::AutoLock loading(m_LoadingMutex);
    LoadingObjectRecord* found = m_Loading.Find(instanceID);
    if (found == nullptr || !found->completed) return nullptr;
    object = found->object;
    ++m_LoadingMoves;
    m_Loading.Erase(instanceID);
    object->RegisterInstanceID();
  }
  object->AfterLoad(kAfterLoadReadFromFile);
  return object;
}

Object* PersistentManager::LoadObject(int32_t instanceID) {
  if (Object* object = TakeCompletedObject(instanceID)) return object;
  Mutex::AutoLock lock(m_MainMutex);
  // The index is set only by methods that hold m_MainMutex. Seeing it set while holding that mutex
  // therefore means this same thread is already inside a read.
  if (m_LoadingFileIndex != -1) {
    ORVEX_LOG_ERROR(
        "Recursive Serialization is not supported. You can't dereference a "
        "PPtr while loading. (Constructors of C# "
        "classes may not load objects either eg. EditorGUIUtility.TextContent "
        "should be moved to OnEnable. See "
        "stacktrace.)");
    return nullptr;
  }
  Object* object = ReadObjectThreaded(instanceID);
  if (object == nullptr) return nullptr;
  // Reads and integrates the objects this one refers to as well, before the caller gets it.
  IntegrateUntilEmpty();
  return object;
}

// Resolves a reference without reading the target: integrated objects are tried first, then the
// loading map, and an ID found in neither gets a new, unread object whose read
// LoadRemainingObjects performs later.
Object* PersistentManager::GetOrProduceObject(int32_t instanceID) {
  Mutex::AutoLock loading(m_LoadingMutex);
  if (Object* object = LookupLocked(instanceID)) return object;
  if (Object* object = LoadingObject(instanceID)) return object;
  Mutex::AutoLock lock(m_MainMutex);
  SerializedObjectIdentifier identifier;
  if (!m_Remapper.InstanceIDToIdentifier(instanceID, &identifier)) return nullptr;
  SerializedFile* file = FileContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
  if (file == nullptr) return nullptr;
  LoadingObjectRecord* record = FindOrProduceLoadingObject(*file, identifier.serializedFileIndex,
                                                           identifier.localIdentifierInFile, instanceID, false);
  return record != nullptr ? record->object : nullptr;
}

Object* PersistentManager::CompletedLoadingObject(int32_t instanceID) {
  Mutex::AutoLock loading(m_LoadingMutex);
  const LoadingObjectRecord* found = m_Loading.Find(instanceID);
  return found != nullptr && found->completed ? found->object : nullptr;
}

Object* PersistentManager::LoadingObject(int32_t instanceID) {
  Mutex::AutoLock loading(m_LoadingMutex);
  const LoadingObjectRecord* found = m_Loading.Find(instanceID);
  return found != nullptr ? found->object : nullptr;
}

// Reads referenced objects until no record lacks a read request. If A refers to B and B to C, the
// first round reads B, which adds C, the second reads C, and the third finds nothing pending and
// returns.
void PersistentManager::LoadRemainingObjects() {
  std::vector<int32_t> pending;
  pending.reserve(100);
  for (;;) {
    pending.clear();
    {
      Mutex::AutoLock loading(m_LoadingMutex);
      // IDs are collected before anything is read, because reads insert into the map that is being
      // walked here.
      m_Loading.ForEach([&](const LoadingObjectRecord& record) {
        if (!record.readRequested) pending.push_back(record.instanceID);
      });
    }
    if (pending.empty()) return;
    for (int32_t id : pending)
      if (ReadObjectThreaded(id) == nullptr) {
        // An object that cannot be read must not be asked for again and again.
        Mutex::AutoLock loading(m_LoadingMutex);
        if (LoadingObjectRecord* found = m_Loading.Find(id)) found->readRequested = true;
      }
  }
}

// Moves the whole map into the queue, including objects not yet read, so the pending reads have to
// be finished first.
void PersistentManager::FillAfterLoadQueue(AfterLoadQueue& queue) {
  Mutex::AutoLock loading(m_LoadingMutex);
  queue.Reserve(m_Loading.Size());
  m_Loading.ForEach([&](const LoadingObjectRecord& record) {
    if (record.object != nullptr) queue.Add(*record.object);
  });
  ++m_LoadingMoves;
  m_Loading.Clear();
}

void PersistentManager::IntegrateLoadedObjects() {
  AfterLoadQueue queue(kMemTempAlloc);
  FillAfterLoadQueue(queue);
  // The whole batch is registered before the first AfterLoad, so a callback can find its
  // companions by instance ID.
  queue.RegisterAllInInstanceIDMap();
  queue.RunAfterLoadSortedByInstanceID(kAfterLoadReadFromFile);
}

void PersistentManager::IntegrateUntilEmpty() {
  // Callbacks from AfterLoad may bring new records into the map, hence the loop. The mutex stays
  // held while the called methods lock it again, so it has to allow re-entry by its owner.
  Mutex::AutoLock loading(m_LoadingMutex);
  while (!m_Loading.Empty()) {
    LoadRemainingObjects();
    IntegrateLoadedObjects();
  }
}

// Replaces IDs that are loading or loaded with 0 and keeps the array's length, so it still runs
// parallel to the local IDs. With 12 in the map, {10, 12, 14} becomes {10, 0, 14}.
void PersistentManager::DiscardInstanceIDsAlreadyLoaded(int32_t* instanceIDs, int count) {
  {
    Mutex::AutoLock loading(m_LoadingMutex);
    std::vector<int32_t> keys;
    keys.reserve(m_Loading.Size());
    m_Loading.ForEach([&](const LoadingObjectRecord& record) { keys.push_back(record.instanceID); });
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < count; ++i)
      if (std::binary_search(keys.begin(), keys.end(), instanceIDs[i])) instanceIDs[i] = 0;
  }
  FilterOutLoadedInstanceIDs(instanceIDs, count);
}

void PersistentManager::CollectLoadingInstanceIDs(ConcurrentIDQueue& queue) {
  Mutex::AutoLock loading(m_LoadingMutex);
  m_Loading.ForEach([&](const LoadingObjectRecord& record) { queue.Push(record.instanceID); });
}

// Reads the listed objects and what they refer to, leaving them in the loading map for a later
// integration. An object that fails is skipped without stopping the rest.
void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress& progress) {
  if (count == 0) return;
  Mutex::AutoLock lock(m_MainMutex);
  std::vector<int32_t> ids(instanceIDs, instanceIDs + count);
  DiscardInstanceIDsAlreadyLoaded(ids.data(), count);
  for (int32_t id : ids) {
    progress.Step();
    if (id == 0) continue;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(id, &identifier)) continue;
    SerializedFile* file = FileContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (file == nullptr) continue;
    uint64_t moves;
    LoadingObjectRecord* record = FindOrProduceLoadingObject(*file, identifier.serializedFileIndex,
                                                             identifier.localIdentifierInFile, id, true, &moves);
    if (record == nullptr) continue;
    Object* object = record->object;
    const TypeTree* tree;
    bool matching;
    const bool whole = ReadOneObject(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object,
                                     true, false, &tree, &matching);
    if (!whole) {
      m_LoadingFileIndex = -1;
      DropFailedObject(id);
      continue;
    }
    MarkObjectLoaded(id, record, moves, tree, matching);
    m_LoadingFileIndex = -1;
    progress.Call(object);
  }
  LoadRemainingObjects();
}

// Returns true when the file as a whole cannot be loaded and false otherwise, even if single
// objects failed. A count of -1 asks for every object in the file; the two array arguments are
// then replaced by local ones.
bool PersistentManager::LoadAllObjectsOfFileThreaded(const char* path, const int64_t* localIDs, int32_t* instanceIDs,
                                                     int count, int flags, LoadProgress& progress) {
  Mutex::AutoLock lock(m_MainMutex);
  const int32_t index = InsertPathName(path, true);
  if (index == -1 || GetSerializedFileSlot(index).file == nullptr) return true;
  SerializedFile* file = m_Files[static_cast<size_t>(index)].file;

  std::vector<int64_t> allLocalIDs;
  std::vector<int32_t> allInstanceIDs;
  if (count == -1) {
    GetLocalIDsOfFile(path, allLocalIDs);
    count = static_cast<int>(allLocalIDs.size());
    progress.total += static_cast<float>(count);
    allInstanceIDs.assign(allLocalIDs.size(), 0);
    localIDs = allLocalIDs.data();
    instanceIDs = allInstanceIDs.data();
  }
  const bool sceneMode = (flags & 1) != 0;
  if (sceneMode) {
    // Instance IDs are block start + 2 x local ID: every local ID must be
    // positive and the block must fit in 32 bits, or two objects (or a scene
    // and a file) would share IDs.
    int64_t largest = 0;
    for (int i = 0; i < count; ++i) {
      if (localIDs[i] <= 0) {
        char message[1400];
        std::snprintf(message, sizeof(message),
                      "The serialized file '%s' cannot be loaded as a scene: "
                      "its local ID %lld is not positive.",
                      path, static_cast<long long>(localIDs[i]));
        ORVEX_LOG_ERROR(message);
        return true;
      }
      largest = std::max(largest, localIDs[i]);
    }
    if (!m_Remapper.SetBlock(index, largest)) {
      char message[1400];
      std::snprintf(message, sizeof(message),
                    "The serialized file '%s' cannot be loaded as a scene: its "
                    "local IDs do not fit in instance IDs.",
                    path);
      ORVEX_LOG_ERROR(message);
      return true;
    }
    // With a block start of 1000, local IDs 1, 2 and 5 become 1002, 1004 and 1010.
    for (int i = 0; i < count; ++i) instanceIDs[i] = static_cast<int32_t>(m_Remapper.GetBlockStart() + 2 * localIDs[i]);
  } else {
    m_Remapper.IdentifiersToInstanceIDs(index, localIDs, instanceIDs, static_cast<size_t>(count));
    DiscardInstanceIDsAlreadyLoaded(instanceIDs, count);
  }

  {
    // Every object of the file passes through the map: room for all of them is made once.
    Mutex::AutoLock loading(m_LoadingMutex);
    ++m_LoadingMoves;
    m_Loading.Prepare(instanceIDs, static_cast<size_t>(count));
  }
  m_LoadingFileIndex = index;
  file->BeginSequentialRead();
  for (int i = 0; i < count; ++i) {
    progress.Step();
    if (instanceIDs[i] == 0) continue;
    uint64_t moves;
    LoadingObjectRecord* record =
        FindOrProduceLoadingObject(*file, index, localIDs[i], instanceIDs[i], true, &moves);
    if (record == nullptr) continue;
    Object* object = record->object;
    const TypeTree* tree;
    bool matching;
    if (!ReadOneObject(*file, index, localIDs[i], *object, !sceneMode, false, &tree, &matching)) {
      DropFailedObject(instanceIDs[i]);
      continue;
    }
    MarkObjectLoaded(instanceIDs[i], record, moves, tree, matching);
    progress.Call(object);
  }
  file->EndSequentialRead();
  m_LoadingFileIndex = -1;
  LoadRemainingObjects();
  // The block stays until the leftover objects are read, because ReadObjectThreaded turns instance
  // IDs back into file locations through m_Remapper.
  if (flags != 0) m_Remapper.ClearBlock();
  return false;
}

bool PersistentManager::LoadAllObjectsOfFile(const char* path) {
  Mutex::AutoLock lock(m_MainMutex);
  LoadProgress progress;
  const bool failed = LoadAllObjectsOfFileThreaded(path, nullptr, nullptr, -1, 0, progress);
  IntegrateLoadedObjects();
  return failed;
}

// Does not wait: false means the mutex was busy and nothing was checked. True means the check was
// made, whether or not there was a finished object to integrate.
bool PersistentManager::TryIntegrateThreadedObject(int32_t instanceID) {
  if (!m_LoadingMutex.TryLock()) return false;
  Object* object = nullptr;
  LoadingObjectRecord* found = m_Loading.Find(instanceID);
  if (found != nullptr && found->completed) {
    object = found->object;
    ++m_LoadingMoves;
    m_Loading.Erase(instanceID);
    object->RegisterInstanceID();
  }
  m_LoadingMutex.Unlock();
  if (object != nullptr) object->AfterLoad(kAfterLoadReadFromFile);
  return true;
}

// Hands the listed objects to the caller's queue and removes their records; registering and
// AfterLoad are left to the caller. IDs without a record are passed over.
void PersistentManager::ExtractObjectsForIntegration(const int32_t* instanceIDs, int count, AfterLoadQueue& queue) {
  Mutex::AutoLock loading(m_LoadingMutex);
  queue.Reserve(static_cast<size_t>(count));
  // Queueing reads each object's class, a line read long ago among many since: the objects a few IDs
  // on are fetched meanwhile, so that their misses overlap.
  constexpr int kLookahead = 8;
  for (int i = 0; i < count; ++i) {
    if (i + kLookahead < count)
      if (const LoadingObjectRecord* ahead = m_Loading.Find(instanceIDs[i + kLookahead]))
        __builtin_prefetch(ahead->object);
    LoadingObjectRecord* found = m_Loading.Find(instanceIDs[i]);
    if (found == nullptr) continue;
    if (found->object != nullptr) queue.Add(*found->object);
    ++m_LoadingMoves;
    m_Loading.Erase(instanceIDs[i]);
  }
}

// Reads the stored data into an existing object, which bypasses the loading map, so
// AfterLoadThreaded and AfterLoad are called here directly.
bool PersistentManager::ReloadFromDisk(Object& object) {
  Mutex::AutoLock lock(m_MainMutex);
  SerializedObjectIdentifier identifier;
  if (!m_Remapper.InstanceIDToIdentifier(object.GetInstanceID(), &identifier)) {
    ORVEX_LOG_ERROR_OBJECT("Trying to reload asset from disk that is not stored on disk", object.GetInstanceID());
    return false;
  }
  SerializedFile* file = FileContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
  if (file == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Trying to reload asset but can't find object on disk", object.GetInstanceID());
    return false;
  }
  const TypeTree* tree;
  bool matching;
  m_LoadingFileIndex = identifier.serializedFileIndex;
  file->ReadObject(identifier.localIdentifierInFile, 1, true, &tree, &matching, object);
  object.AfterLoadThreaded();
  // Cleared before AfterLoad, where a LoadObject call would otherwise be refused as recursive.
  m_LoadingFileIndex = -1;
  object.AfterLoad(kAfterLoadReadFromFile);
  IntegrateUntilEmpty();
  return true;
}

// The process's manager and the object layer's hooks into it.

namespace {

Object* HookLoad(int32_t id) { return gManager->LoadObject(id); }
Object* HookFindOrProduce(int32_t id) { return gManager->GetOrProduceObject(id); }
Object* HookBeingLoaded(int32_t id) { return gManager->LoadingObject(id); }
bool HookOnDisk(int32_t id) { return gManager->IsObjectAvailable(id); }
void HookUnpersistent(int32_t id, int mode) { gManager->DetachObjectFromFile(id, mode); }
FileReference HookToFile(int32_t id) { return gManager->InstanceIDToFileReference(id); }
int32_t HookFromFile(FileReference reference) { return gManager->FileReferenceToInstanceID(reference); }

}  // namespace

void InitPersistentManager(const char* dataFolder) {
  assert(gManager == nullptr);
  gManager = NewObjectWithLabel<PathNamePersistentManager>(kMemManager, __FILE__, __LINE__);
  gManager->SetDataFolder(dataFolder);
  // Installed last, so the object layer reaches a manager that already has its data folder.
  SetPersistentManagerHooks(
      {&HookLoad, &HookFindOrProduce, &HookBeingLoaded, &HookOnDisk, &HookUnpersistent, &HookToFile, &HookFromFile});
}

void CleanupPersistentManager() {
  // Removed first, so the object layer cannot call into a manager being deleted.
  SetPersistentManagerHooks({});
  DeleteObjectWithLabel(gManager, kMemManager);
  gManager = nullptr;
  DestroyAsyncReadManager();
}

PersistentManager& GetPersistentManager() { return *gManager; }
bool HasPersistentManager() { return gManager != nullptr; }
