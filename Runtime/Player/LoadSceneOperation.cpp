#include "Runtime/Player/LoadSceneOperation.h"

#include <cstring>
#include <vector>

#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

constexpr size_t kPlainQueueFirstChunk = 4096;
constexpr size_t kUploadQueueFirstChunk = 32768;
constexpr float kPerformedProgress = 0.9f;
constexpr int kPhysicsAfterLoadMode = 0;

size_t NextPowerOfTwoAtLeast(size_t value) {
  size_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

// Objects that must be integrated on the main thread as soon as they are read.
bool NeedsEarlyIntegration(int classID) {
  return IsDerivedFrom(classID, kClassIDTexture) || IsDerivedFrom(classID, kClassIDMesh) ||
         IsDerivedFrom(classID, kClassIDAnimationClip);
}

// Assets of a level file: read with the scene, but not woken with its objects.
bool IsSceneAssetClass(int classID) {
  return IsDerivedFrom(classID, kClassIDMaterial) || IsDerivedFrom(classID, kClassIDSprite) ||
         IsDerivedFrom(classID, kClassIDTexture) || IsDerivedFrom(classID, kClassIDMesh) ||
         IsDerivedFrom(classID, kClassIDAnimationClip);
}

}  // namespace

// The queues between the threads.

IntegrationQueue::IntegrationQueue(size_t entrySize, size_t firstChunkBytes)
    : m_EntrySize(entrySize), m_FirstChunkBytes(firstChunkBytes) {
  m_WriteChunk = m_ReadChunk = NewChunk(firstChunkBytes);
}

IntegrationQueue::~IntegrationQueue() {
  for (Chunk* chunk = m_ReadChunk; chunk != nullptr;) {
    Chunk* next = chunk->next.load(std::memory_order_acquire);
    FreeChunk(chunk);
    chunk = next;
  }
}

IntegrationQueue::Chunk* IntegrationQueue::NewChunk(size_t capacity) {
  Chunk* chunk = NewObjectWithLabel<Chunk>(kMemSerialization, __FILE__, __LINE__);
  chunk->next.store(nullptr, std::memory_order_relaxed);
  chunk->capacity = capacity;
  chunk->bytes = static_cast<unsigned char*>(AllocateWithLabel(capacity, 16, kMemSerialization, 0, __FILE__, __LINE__));
  return chunk;
}

void IntegrationQueue::FreeChunk(Chunk* chunk) {
  FreeWithLabel(chunk->bytes, kMemSerialization);
  DeleteObjectWithLabel(chunk, kMemSerialization);
}

void IntegrationQueue::Push(const void* entry) {
  if (m_WriteOffset + m_EntrySize > m_WriteChunk->capacity) {
    // The reader moves on by the same rule, so both agree where each entry lies.
    Chunk* next = NewChunk(NextPowerOfTwoAtLeast(m_WriteChunk->capacity * 2));
    m_WriteChunk->next.store(next, std::memory_order_release);
    m_WriteChunk = next;
    m_WriteOffset = 0;
  }
  std::memcpy(m_WriteChunk->bytes + m_WriteOffset, entry, m_EntrySize);
  m_WriteOffset += m_EntrySize;
  m_Written.fetch_add(1, std::memory_order_release);
}

void IntegrationQueue::AdvanceReadChunkIfNeeded() {
  if (m_ReadOffset + m_EntrySize <= m_ReadChunk->capacity) return;
  // An entry exists past this chunk's end, so the writer linked the next chunk before publishing it.
  Chunk* next = m_ReadChunk->next.load(std::memory_order_acquire);
  FreeChunk(m_ReadChunk);
  m_ReadChunk = next;
  m_ReadOffset = 0;
}

bool IntegrationQueue::Peek(void* entry) {
  if (Empty()) return false;
  AdvanceReadChunkIfNeeded();
  std::memcpy(entry, m_ReadChunk->bytes + m_ReadOffset, m_EntrySize);
  return true;
}

void IntegrationQueue::Pop() {
  if (Empty()) return;
  AdvanceReadChunkIfNeeded();
  m_ReadOffset += m_EntrySize;
  ++m_ReadCount;
}

void IntegrationQueue::Reset() {
  for (Chunk* chunk = m_ReadChunk; chunk != nullptr;) {
    Chunk* next = chunk->next.load(std::memory_order_acquire);
    FreeChunk(chunk);
    chunk = next;
  }
  m_WriteChunk = m_ReadChunk = NewChunk(m_FirstChunkBytes);
  m_WriteOffset = m_ReadOffset = 0;
  m_ReadCount = 0;
  m_Written.store(0, std::memory_order_release);
}

// Loading objects.

LoadOperation::LoadOperation()
    : m_PlainQueue(sizeof(int32_t), kPlainQueueFirstChunk), m_UploadQueue(kUploadEntryBytes, kUploadQueueFirstChunk) {}

LoadOperation::~LoadOperation() = default;

void LoadOperation::QueueObjectForIntegration(Object* object, void* userData) {
  LoadOperation* operation = static_cast<LoadOperation*>(userData);
  operation->SetProgress(operation->m_ThreadProgress.value);
  // Objects come in runs of one class, and most need nothing of the main thread: the class's answer is
  // kept for the run. A streamed texture is a texture, so a class that needs no early integration has
  // no upload either.
  const int classID = object->GetCachedClassID();
  if (classID != operation->m_LastQueuedClassID) {
    operation->m_LastQueuedClassID = classID;
    operation->m_LastQueuedClassIsEarly = NeedsEarlyIntegration(classID);
  }
  if (!operation->m_LastQueuedClassIsEarly) return;
  const int32_t instanceID = object->GetInstanceID();
  // A texture whose pixels stream in waits, with its upload's fence, until they are on the device.
  AsyncUploadCommand* command = nullptr;
  uint32_t ticket = 0;
  if (GetObjectAsyncUpload(object, &command, &ticket)) {
    unsigned char entry[kUploadEntryBytes] = {};
    const uint64_t fence[2] = {reinterpret_cast<uintptr_t>(command), ticket};
    std::memcpy(entry, fence, sizeof(fence));
    std::memcpy(entry + 16, &instanceID, sizeof(instanceID));
    operation->m_UploadQueue.Push(entry);
    return;
  }
  operation->m_PlainQueue.Push(&instanceID);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMilliseconds) {
  const uint64_t start = GetAbsoluteTimeTicks();
  const auto withinBudget = [&] {
    return static_cast<int64_t>(TicksToNanoseconds(GetAbsoluteTimeTicks() - start) / 1000000u) < budgetMilliseconds;
  };
  PersistentManager& manager = GetPersistentManager();
  int32_t instanceID;
  while (withinBudget() && m_PlainQueue.Peek(&instanceID)) {
    // A busy loading lock ends the slice: the main thread never waits for the preload thread.
    if (!manager.TryIntegrateThreadedObject(instanceID)) return false;
    m_PlainQueue.Pop();
  }
  unsigned char entry[kUploadEntryBytes];
  const GfxAsyncUploadHooks& uploads = GetGfxAsyncUploadHooks();
  while (withinBudget() && m_UploadQueue.Peek(entry)) {
    uint64_t fence[2];
    std::memcpy(fence, entry, sizeof(fence));
    auto* command = reinterpret_cast<AsyncUploadCommand*>(static_cast<uintptr_t>(fence[0]));
    // Entries are integrated in read order: the first whose upload is still running ends the slice.
    if (uploads.isUploadDone != nullptr && !uploads.isUploadDone(command, static_cast<uint32_t>(fence[1]))) return false;
    std::memcpy(&instanceID, entry + 16, sizeof(instanceID));
    if (!manager.TryIntegrateThreadedObject(instanceID)) return false;
    m_UploadQueue.Pop();
  }
  return m_PlainQueue.Empty() && m_UploadQueue.Empty();
}

void LoadOperation::FreeIntegrationQueues() {
  m_PlainQueue.Reset();
  m_UploadQueue.Reset();
}

// The scene load.

LoadSceneOperation::LoadSceneOperation() = default;

LoadSceneOperation::~LoadSceneOperation() {
  if (m_Scene != nullptr)
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr()) scenes->DiscardLoadingScene(m_Scene);
  m_Scene = nullptr;
}

void LoadSceneOperation::Perform() {
  PersistentManager& manager = GetPersistentManager();
  dynamic_array<int32_t> preload(kMemTempAlloc);
  if (!m_SharedAssetsName.empty()) {
    const int32_t firstID = manager.InstanceIDFromPathAndLocalID(m_SharedAssetsName.c_str(), 1);
    Object* first = LookupObjectInMemory(firstID);
    if (first == nullptr) first = manager.ReadObjectThreaded(firstID);
    if (PreloadData* data = dynamic_cast<PreloadData*>(first)) {
      preload.assign(data->m_Assets.begin(), data->m_Assets.end());
      if (!data->m_Dependencies.empty()) {
        std::vector<EngineString> bundles;
        for (const SharedConstString& name : data->m_Dependencies) bundles.emplace_back(name.c_str());
        GetAssetBundleManager().CollectPreloadObjects(nullptr, bundles, 0, preload);
      }
    }
  }

  const char* level = m_LevelFileName.c_str();
  // Opening the file tells whether it can be used; a file it cannot use is reported and the load goes
  // on with whatever could be read.
  std::vector<int64_t>& localIDs = m_Buffers.localIDs;
  std::vector<int>& classIDs = m_Buffers.classIDs;
  localIDs.clear();
  classIDs.clear();
  manager.GetLocalIDsAndClassIDsOfFile(level, localIDs, classIDs);
  const EngineString error = manager.ErrorMessageForFile(level);
  if (!error.empty()) ORVEX_LOG_ERROR(error.c_str());

  std::vector<int64_t>& sceneLocalIDs = m_Buffers.sceneLocalIDs;
  std::vector<size_t>& awakePositions = m_Buffers.awakePositions;
  sceneLocalIDs.clear();
  awakePositions.clear();
  sceneLocalIDs.reserve(localIDs.size());
  awakePositions.reserve(localIDs.size());
  // A file's objects come in runs of one class: each run's class is looked up in the registry once.
  int runClassID = -1;
  bool runIsGlobalManager = false, runIsAsset = false;
  for (size_t i = 0; i < localIDs.size(); ++i) {
    if (classIDs[i] != runClassID) {
      runClassID = classIDs[i];
      runIsGlobalManager = IsDerivedFrom(runClassID, kClassIDGlobalGameManager);
      runIsAsset = IsSceneAssetClass(runClassID);
    }
    // Global managers belong to the global managers file; a copy in a level file is never loaded.
    if (runIsGlobalManager) continue;
    if (!runIsAsset) awakePositions.push_back(sceneLocalIDs.size());
    sceneLocalIDs.push_back(localIDs[i]);
  }

  LoadProgress progress;
  progress.output = &m_ThreadProgress.value;
  progress.weight = kPerformedProgress;
  progress.total = static_cast<float>(preload.size() + sceneLocalIDs.size());
  progress.callbacks.emplace_back(&LoadOperation::QueueObjectForIntegration, static_cast<LoadOperation*>(this));

  manager.LoadObjectsThreaded(preload.data(), static_cast<int>(preload.size()), progress);
  // A scene without a shared-assets file reads nothing here.
  if (!m_SharedAssetsName.empty())
    manager.LoadAllObjectsOfFileThreaded(m_SharedAssetsName.c_str(), nullptr, nullptr, -1, 0, progress);
  std::vector<int32_t>& instanceIDs = m_Buffers.instanceIDs;
  instanceIDs.assign(sceneLocalIDs.size(), 0);
  // From the scene's reads to their extraction no load of the main thread may run: its integration
  // takes every object read and not yet extracted, and would make the scene's objects plain assets.
  manager.Lock();
  if (!sceneLocalIDs.empty())
    manager.LoadAllObjectsOfFileThreaded(level, sceneLocalIDs.data(), instanceIDs.data(),
                                         static_cast<int>(sceneLocalIDs.size()), 1, progress);

  std::vector<int32_t>& awake = m_Buffers.awakeIDs;
  awake.clear();
  awake.reserve(awakePositions.size());
  for (size_t position : awakePositions)
    if (instanceIDs[position] != 0) awake.push_back(instanceIDs[position]);
  manager.ExtractObjectsForIntegration(awake.data(), static_cast<int>(awake.size()), m_Buffers.awakeQueue);
  manager.Unlock();

  // Files of the player's own data close after every scene load; those inside loaded bundles stay.
  if (!manager.IsExternalStreamPath(level)) manager.UnloadStream(level, true);
  if (!m_SharedAssetsName.empty() && !manager.IsExternalStreamPath(m_SharedAssetsName.c_str()))
    manager.UnloadStream(m_SharedAssetsName.c_str(), true);
  SetProgress(kPerformedProgress);
}

bool LoadSceneOperation::IntegrateTimeSliced(int budgetMilliseconds) {
  if (!LoadOperation::IntegrateTimeSliced(budgetMilliseconds)) return false;
  // The scene is integrated at the earliest on the call after the one that first found everything
  // drained: the next frame, or the next pass of a waiting loop.
  if (GetState() == kPreloadPerformed && !m_ActivationPending) {
    m_ActivationPending = true;
    return false;
  }
  return true;
}

void LoadSceneOperation::IntegrateMainThread() {
  RuntimeSceneManager& scenes = GetRuntimeSceneManager();
  scenes.PushIntegratingScene(m_Scene);
  FreeIntegrationQueues();
  {
    // What the load read besides the scene's own objects (its assets and what they reference) enters
    // the object registry first, so that waking the scene finds it. The lock waits for any read of the
    // next operation, so no half-read object is taken.
    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    manager.IntegrateLoadedObjects();
    manager.Unlock();
  }
  switch (m_Mode) {
    case kLoadSceneAdditive:
      CompleteAdditiveLoad();
      break;
    case kLoadSceneFirst:
      CompleteSingleLoad();
      if (Object* physics = ManagerPtrByIndex(kManagerSlotPhysicsManager)) physics->AfterLoad(kPhysicsAfterLoadMode);
      break;
    case kLoadSceneSingle:
    default:
      CompleteSingleLoad();
      break;
  }
  scenes.PopIntegratingScene();
  m_Scene = nullptr;
  scenes.ExchangeLoadBuffers(m_Buffers);
  SetProgress(1.0f);
}

void LoadSceneOperation::CompleteAdditiveLoad() {
  m_Buffers.awakeQueue.RegisterAllInInstanceIDMap();
  IntegrateSceneObjects();
}

void LoadSceneOperation::IntegrateSceneObjects() {
  RuntimeSceneManager& scenes = GetRuntimeSceneManager();
  AfterLoadQueue& queue = m_Buffers.awakeQueue;
  scenes.AssignLevelManagers(*m_Scene, queue.List(0));
  if (m_Mode != kLoadSceneAdditive) scenes.SetLevelManagersActive(*m_Scene);
  GetGlobalCallbacks().BeforeSceneAwakeCallbacks.Invoke(m_Scene->handle, &queue, static_cast<int>(m_Mode));
  queue.RunAfterLoad(kAfterLoadReadFromFile, false);
  GetGlobalCallbacks().AfterSceneAwakeCallbacks.Invoke(m_Scene->handle, &queue, static_cast<int>(m_Mode));
}

void LoadSceneOperation::CompleteSingleLoad() {
  RuntimeSceneManager& scenes = GetRuntimeSceneManager();
  // The on-screen keyboard and the audio module's clip players come with their subsystems.
  std::set<int32_t> kept;
  scenes.CollectDontDestroyOnLoadObjects(kept);
  std::vector<int32_t> flagged;
  for (int32_t id : kept) {
    Object* object = PPtr<Object>(id).Resolve();
    if (object == nullptr || (object->GetHideFlags() & kHideFlagDontSave) != 0) continue;
    object->SetHideFlags(object->GetHideFlags() | kHideFlagDontSave);
    flagged.push_back(id);
  }
  UnloadPreviousSceneObjects();
  for (int32_t id : flagged)
    if (Object* object = PPtr<Object>(id).Resolve()) object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontSave);

  m_Buffers.awakeQueue.RegisterAllInInstanceIDMap();
  IntegrateSceneObjects();
  AfterSceneLoad();
  if (m_Mode != kLoadSceneFirst) {
    MessageData data;
    data.type = kMessageParamInt;
    data.intValue = m_Scene->buildIndex;
    SendMessageToAllActiveGameObjects(Messages::kOnLevelWasLoaded, data);
  }
  GetGlobalCallbacks().SceneIntegratedCallbacks.Invoke();
  if (TimeManager* time = GetTimeManagerPtr()) time->DidFinishLoadingLevel();
}

void LoadSceneOperation::UnloadPreviousSceneObjects() {
  const uint64_t start = GetAbsoluteTimeTicks();
  dynamic_array<Object*> gameObjects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDGameObject, gameObjects, false);
  std::vector<int32_t> doomed;
  doomed.reserve(gameObjects.size());
  for (Object* object : gameObjects)
    if (!object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontSave) == 0)
      doomed.push_back(object->GetInstanceID());
  // Whole hierarchies from their roots first; then whatever of them is still alive.
  for (int32_t id : doomed) {
    GameObject* gameObject = dynamic_cast<GameObject*>(PPtr<Object>(id).Resolve());
    if (gameObject == nullptr) continue;
    Transform* transform = gameObject->GetTransform();
    if (transform == nullptr || transform->GetParent() == nullptr) DestroyObjectImmediate(gameObject, false);
  }
  for (int32_t id : doomed)
    if (Object* object = PPtr<Object>(id).Resolve()) DestroyObjectImmediate(object, false);
  GetRuntimeSceneManager().UnloadAllLoadedScenes();
  GetGlobalCallbacks().SceneUnloadedCallbacks.Invoke();
  const double milliseconds = static_cast<double>(TicksToNanoseconds(GetAbsoluteTimeTicks() - start)) / 1e6;
  ConsolePrintf("UnloadTime: %f ms\n", milliseconds);
}

void LoadSceneOperation::AfterSceneLoad() {
  GetGlobalCallbacks().SceneLoadedCallbacks.Invoke();
  // The free temporary render textures go: they were sized for the scene that left.
  if (TempRenderTexturePool* pool = GetTempRenderTexturePool()) pool->GarbageCollect(0);
  // The graphics device, the managed collector and renderers take part once their subsystems exist.
  if (Object* physics = ManagerPtrByIndex(kManagerSlotPhysicsManager)) physics->AfterLoad(kPhysicsAfterLoadMode);
  if (DelayedCallManager* calls = GetDelayedCallManager()) calls->Update(kDelayedCallSceneLoaded);
  if (QualitySettings* quality = GetQualitySettingsPtr()) quality->ApplySettings(-1, false);
}
