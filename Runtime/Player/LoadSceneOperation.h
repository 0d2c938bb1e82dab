#pragma once
// The operation that brings one scene into memory. On the preload thread it reads the scene's shared
// assets (after the objects their preload table names) and its level file through the persistent
// manager; objects that need the main thread (textures, meshes and animation clips) are queued as they
// are read. On the main thread it drains those queues within the frame budget, then registers and
// wakes the scene's objects in class order, installs the level managers and, for a single load, first
// destroys the objects of the scenes it replaces.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SceneManager.h"

class Object;

// One producer thread appends fixed-size entries, one consumer thread takes them in order; no lock.
// The bytes live in a chain of chunks, each twice the size of the one before (rounded up to a power of
// two); the reader frees a chunk once it has passed its end and a next one exists.
class IntegrationQueue {
 public:
  IntegrationQueue(size_t entrySize, size_t firstChunkBytes);
  ~IntegrationQueue();
  IntegrationQueue(const IntegrationQueue&) = delete;
  IntegrationQueue& operator=(const IntegrationQueue&) = delete;

  // Producer.
  void Push(const void* entry);
  // Consumer: copies the oldest entry without taking it; false when there is none.
  bool Peek(void* entry);
  void Pop();
  bool Empty() const { return m_Written.load(std::memory_order_acquire) == m_ReadCount; }
  // Consumer, with the producer finished: frees every chunk but a fresh first one.
  void Reset();

 private:
  struct Chunk {
    std::atomic<Chunk*> next;
    size_t capacity;
    unsigned char* bytes;
  };
  static Chunk* NewChunk(size_t capacity);
  static void FreeChunk(Chunk* chunk);
  void AdvanceReadChunkIfNeeded();

  const size_t m_EntrySize;
  const size_t m_FirstChunkBytes;
  // Producer side.
  Chunk* m_WriteChunk;
  size_t m_WriteOffset = 0;
  // Consumer side.
  Chunk* m_ReadChunk;
  size_t m_ReadOffset = 0;
  uint64_t m_ReadCount = 0;
  std::atomic<uint64_t> m_Written{0};
};

// The part every object-loading operation shares: the two queues between the threads.
class LoadOperation : public PreloadManagerOperation {
 public:
  static constexpr size_t kUploadEntryBytes = 24;  // the upload fence (16 bytes), the instance ID, padding

  LoadOperation();
  ~LoadOperation() override;

  // Drains the queues while the budget lasts; true once both are empty.
  bool IntegrateTimeSliced(int budgetMilliseconds) override;

  // The per-object callback of the persistent manager's reads, on the preload thread.
  static void QueueObjectForIntegration(Object* object, void* operation);

 protected:
  void FreeIntegrationQueues();
  IntegrationQueue m_PlainQueue;
  IntegrationQueue m_UploadQueue;
  // The persistent manager's progress output, written on the preload thread only, once for every object
  // read; each queued object publishes it as the operation's progress. A cache line of its own: the main
  // thread polls the queues beside it every frame.
  struct alignas(64) ThreadProgress {
    float value = 0.0f;
  };
  ThreadProgress m_ThreadProgress;
  // The class of the object queued last and whether it needs the main thread as soon as it is read
  // (preload thread only).
  int m_LastQueuedClassID = -1;
  bool m_LastQueuedClassIsEarly = false;
};

class LoadSceneOperation : public LoadOperation {
 public:
  LoadSceneOperation();
  // A scene that never finished loading leaves the scene manager's list.
  ~LoadSceneOperation() override;

  bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(std::memory_order_relaxed); }
  void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_relaxed); }
  void Perform() override;
  bool IntegrateTimeSliced(int budgetMilliseconds) override;
  void IntegrateMainThread() override;
  bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }

  // Set by the scene manager before the operation is queued.
  Scene* m_Scene = nullptr;
  EngineString m_LevelFileName;
  SceneLoadMode m_Mode = kLoadSceneSingle;
  bool m_MustCompleteNextFrame = false;

  const AfterLoadQueue& GetAwakeQueue() const { return m_Buffers.awakeQueue; }

 private:
  void CompleteSingleLoad();
  void CompleteAdditiveLoad();
  void IntegrateSceneObjects();
  void UnloadPreviousSceneObjects();
  void AfterSceneLoad();

  // The ID lists of the preload thread's part and the queue of the objects to wake; the scene manager
  // lends them at queueing and takes them back, emptied, once the scene is integrated.
  SceneLoadBuffers m_Buffers;
  // The shared-assets file's name, copied before the thread starts: the scene record is main-thread.
  EngineString m_SharedAssetsName;
  std::atomic<bool> m_AllowSceneActivation{true};
  bool m_ActivationPending = false;
  friend class RuntimeSceneManager;
};
