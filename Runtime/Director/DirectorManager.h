#pragma once
// The director's runtime: graph players (a tree's root, its time and frame record) and the manager that
// advances their time each frame or fixed step, runs the seven update stages from the player loop,
// defers the registrations, unregistrations and node deletions that arrive while a stage runs, and
// keeps the script method table of managed playable classes.
//
// Everything is main-thread work except time advance (of many graphs) and the root updates of
// thread-safe graphs (graphs without script nodes), which run on job workers beside the main thread or
// in the jobs of a step that takes its root update over; the four
// queues are lock-free stacks and the unique-ID counter is atomic, so both may be used from any thread.
#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/Director/Playable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class DirectorPlayer;
class LockFreeStack;
class PlayableGraphPlayer;

constexpr int kDirectorStageCount = 7;

struct DirectorRootEntry {
  PlayableGraphPlayer* graph;
  DirectorPlayer* player;
  uint32_t outputIndex;
  Playable* root;
  uint64_t topologyHash;  // kept in the root lists and the entries of steps that update their roots
  // In a step's entries: the step updates this root itself (DirectorUpdateStep::updatesRoot).
  bool updatesRoot = false;
};

// Runs on all the root entries of one step group at once, so that an implementation can batch them.
using DirectorUpdateFunction = void (*)(dynamic_array<DirectorRootEntry>& entries);
struct DirectorUpdateStep {
  DirectorUpdateFunction update;
  uint32_t stage;
  // The step updates the root of its graph itself (DirectorManager::UpdateRoot, or the topology hash
  // and ApplyTopologyHash) when the graph is thread-safe, has this one player and updates in this
  // stage: its entries then carry the root's topology hash and the root lists leave it out, so that
  // the step can do the root's work where it does the rest of its work for the graph.
  bool updatesRoot = false;
};
struct DirectorStepGroup {
  DirectorUpdateFunction update;
  dynamic_array<DirectorRootEntry> entries{kMemDynamicArray};
};

// Time modes of a graph player.
enum : uint32_t { kDirectorTimeGame0 = 0, kDirectorTimeGame = 1, kDirectorTimeUnscaled = 2, kDirectorTimeManual = 3 };

class PlayableGraphPlayer {
 public:
  PlayableGraphPlayer() = default;
  ~PlayableGraphPlayer();

  // Takes the root's output slot 0 with the player marker and appends (player, output index, root); an
  // output index below 0 means the root's last output slot. Ends with a PrepareFrame pass whose hash is
  // the root's bound topology. A null root or player is an error and binds nothing.
  void Bind(Playable* root, DirectorPlayer* player, int32_t outputIndex, void* userData);
  // Registers with the manager (deferred while a stage runs); a manual graph is never registered.
  void Start();
  // Asks for the unregistration, which the manager carries out at the start of its next stage run.
  void Stop();
  // Stop, and let the manager free this graph player once it has unregistered it.
  void Release();
  void SetTimeMode(uint32_t mode);
  // Only while not started.
  void SetUpdateStage(uint32_t stage);
  void SetTime(double time) { m_Frame.time = time; }
  double GetTime() const { return m_Frame.time; }
  void Advance(float delta);
  // With the time scale given: the manager reads it once for all its graphs.
  void Advance(float delta, float timeScale);
  // A PrepareFrame pass over the root (the scripts' PrepareFrame run again); returns its topology hash.
  uint64_t ComputeTopologyHash(Playable* root);

  FrameData& GetFrameData() { return m_Frame; }
  const FrameData& GetFrameData() const { return m_Frame; }
  uint32_t GetTimeMode() const { return m_TimeMode; }
  uint32_t GetUpdateStage() const { return m_UpdateStage; }
  bool IsStarted() const { return m_Started; }
  bool IsReleaseRequested() const { return m_ReleaseRequested; }
  const dynamic_array<DirectorPlayer*>& GetPlayers() const { return m_Players; }
  const dynamic_array<Playable*>& GetRoots() const { return m_Roots; }
  const dynamic_array<uint64_t>& GetTopologyHashes() const { return m_TopologyHashes; }
  const dynamic_array<int32_t>& GetOutputIndices() const { return m_OutputIndices; }

  // The manager frees the arrays when it drops a released graph.
  void FreeArrays();

 private:
  uint32_t m_TimeMode = 0;
  dynamic_array<DirectorPlayer*> m_Players{kMemDynamicArray};
  dynamic_array<Playable*> m_Roots{kMemDynamicArray};
  dynamic_array<uint64_t> m_TopologyHashes{kMemDynamicArray};
  dynamic_array<int32_t> m_OutputIndices{kMemDynamicArray};
  FrameData m_Frame;
  uint32_t m_UpdateStage = 2;
  bool m_Started = false;
  bool m_ReleaseRequested = false;
  uint32_t m_UserDataHandle = 0;
};

class DirectorManager {
 public:
  // Registers the two global callbacks, creates the port pool and the queues.
  DirectorManager();
  ~DirectorManager();

  void RegisterGraph(PlayableGraphPlayer* graph);
  void UnregisterGraph(PlayableGraphPlayer* graph);
  void RequestRegister(PlayableGraphPlayer* graph);
  void RequestUnregister(PlayableGraphPlayer* graph);

  void RunStage(int stage);
  void UpdateRoot(DirectorRootEntry& entry);
  // The second half of UpdateRoot, given the hash of the root's PrepareFrame pass: on a change of
  // topology, flags the frame, refreshes the player's bindings and keeps the hash.
  static void ApplyTopologyHash(DirectorRootEntry& entry, uint64_t hash);

  void QueueNewPlayable(Playable* node);
  void QueuePlayableDeletion(Playable* node);
  void ProcessPendingRegistrations();
  void ProcessPendingUnregistrations();
  void ProcessPendingPlayables();

  // Between scenes and at shutdown: every live script node goes, and the script method table is emptied.
  void DestroyScriptPlayables();
  void ReleaseAllPlayers();
  // A destroyed player's graphs (those it is the only player of) are unregistered at the next stage run.
  void RemovePlayer(DirectorPlayer* player);

  int32_t GenerateUniqueId() { return m_UniqueId.fetch_add(1, std::memory_order_relaxed) + 1; }

  // 1-based index of the class's script method record, or -1 when the class defines none of the four.
  int16_t GetScriptMethodsIndex(void* klass);
  const PlayableScriptMethods& GetScriptMethods(int16_t index) const { return m_ScriptMethods[index - 1]; }
  // Null for an index the table does not hold (any index once a scene change emptied it).
  const PlayableScriptMethods* FindScriptMethods(int16_t index) const {
    return index >= 1 && static_cast<size_t>(index) <= m_ScriptMethods.size() ? &m_ScriptMethods[index - 1] : nullptr;
  }

  // The time advance of the player loop, once a frame and at every fixed step.
  void AdvanceFrameTime();
  void AdvanceFixedTime();

  bool IsUpdating() const { return m_Updating; }
  const dynamic_array<DirectorRootEntry>& GetThreadSafeRoots(int stage) const { return m_ThreadSafeRoots[stage]; }
  const dynamic_array<DirectorRootEntry>& GetMainThreadRoots(int stage) const { return m_MainThreadRoots[stage]; }
  const dynamic_array<DirectorStepGroup>& GetStepGroups(int stage) const { return m_StepGroups[stage]; }
  const dynamic_array<PlayableGraphPlayer*>& GetFrameTimeGraphs() const { return m_FrameTimeGraphs; }
  const dynamic_array<PlayableGraphPlayer*>& GetFixedTimeGraphs() const { return m_FixedTimeGraphs; }
  const dynamic_array<Playable*>& GetLiveScriptPlayables() const { return m_LiveScriptPlayables; }

 private:
  static void Push(LockFreeStack* queue, void* item);
  static void* Pop(LockFreeStack* queue);
  void AdvanceGraphs(dynamic_array<PlayableGraphPlayer*>& graphs, float gameDelta, float unscaledDelta, bool fixed);

  dynamic_array<DirectorRootEntry> m_ThreadSafeRoots[kDirectorStageCount];
  dynamic_array<DirectorRootEntry> m_MainThreadRoots[kDirectorStageCount];
  dynamic_array<DirectorStepGroup> m_StepGroups[kDirectorStageCount];
  dynamic_array<PlayableGraphPlayer*> m_FrameTimeGraphs{kMemDynamicArray};
  dynamic_array<PlayableGraphPlayer*> m_FixedTimeGraphs{kMemDynamicArray};
  std::map<void*, int16_t> m_ScriptMethodCache;
  dynamic_array<PlayableScriptMethods> m_ScriptMethods{kMemDirector};
  bool m_Updating = false;
  dynamic_array<Playable*> m_LiveScriptPlayables{kMemDirector};

  LockFreeStack* m_Unregistrations = nullptr;
  LockFreeStack* m_Registrations = nullptr;
  LockFreeStack* m_Deletions = nullptr;
  LockFreeStack* m_NewPlayables = nullptr;
  std::atomic<int32_t> m_UniqueId{0};
};

// The one manager, made at runtime start-up and destroyed at runtime clean-up.
DirectorManager& GetDirectorManager();
DirectorManager* GetDirectorManagerPtr();
