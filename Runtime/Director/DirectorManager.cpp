/*
 * Keeps the playable graphs in lists, moves their time forward and updates their roots stage by
 * stage. Registration puts a graph into one time list, for fixed or frame time, and its players
 * into root lists and step groups per stage. The advance methods change the graphs' frame records;
 * RunStage then uses those records to update roots, on workers where the graph is thread-safe, and
 * calls the step groups once all roots are finished. Requests that would change lists or destroy
 * objects wait in queues, which RunStage empties before it starts walking the lists.
 */
#include "Runtime/Director/DirectorManager.h"

#include <atomic>
#include <new>

#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/PrefetchForWrite.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// Set by the constructor and cleared by the destructor; null outside that span.
DirectorManager* gDirectorManager = nullptr;

float CurrentTimeScale() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetTimeScale() : 1.0f;
}

// Removes every element equal to value by moving the last element into its place; the scan goes on at
// that place, so the order of what is left is not kept.
template <class T, class Match>
void RemoveBySwap(dynamic_array<T>& array, Match match) {
  // Removing b from [a, b, c, b] first moves the last b to index 1, giving [a, b, c]. Index 1 is
  // tested again, c takes its place, and [a, c] is left. Stepping on after a removal would miss
  // that second b.
  for (size_t i = 0; i < array.size();) {
    if (match(array[i])) {
      array[i] = array.back();
      array.pop_back();
    } else {
      ++i;
    }
  }
}

// Shortens a time list; the workers of the last advance must see the count change after the move.
bool RemoveGraphFromTimeList(dynamic_array<PlayableGraphPlayer*>& list, PlayableGraphPlayer* graph) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != graph) continue;
    list[i] = list.back();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    list.pop_back();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
  }
  return false;
}

// Below this many graphs a thread, advancing them costs less than handing them over.
constexpr int32_t kAdvancesPerThread = 256;

// Shared by all workers of one advance, which only read it. It lives on the stack of
// AdvanceGraphs, so that method must join them before it returns.
struct AdvanceJob {
  PlayableGraphPlayer* const* graphs;
  uint32_t count;
  float gameDelta;
  float unscaledDelta;
  float timeScale;
  bool fixed;
};

float DeltaFor(const AdvanceJob& job, const PlayableGraphPlayer& graph) {
  // A fixed advance ignores the graph's time mode. In a frame advance an unlisted mode gets 0: its
  // time stands still, while Advance still counts the frame.
  if (job.fixed) return job.gameDelta;
  switch (graph.GetTimeMode()) {
    case kDirectorTimeGame0:
    case kDirectorTimeGame:
      return job.gameDelta;
    case kDirectorTimeUnscaled:
      return job.unscaledDelta;
    default:
      return 0.0f;
  }
}

// How many graphs ahead of the one advanced their records are fetched. A graph's frame record was last
// read by whichever thread updated the graph's players, most often a worker: each write waits for the
// other copy to be dropped, and addresses known this far ahead let those waits overlap instead of
// following each other.
constexpr uint32_t kAdvanceFetchAhead = 8;

void FetchGraphForAdvance(const PlayableGraphPlayer* graph) {
  __builtin_prefetch(graph);
  const FrameData& frame = graph->GetFrameData();
  PrefetchForWrite(&frame);
  // Points at the last byte of the record, so that the cache line holding its end is fetched even
  // when the record spans more than one.
  PrefetchForWrite(reinterpret_cast<const char*>(&frame + 1) - 1);
}

void AdvanceOne(void* data, unsigned index) {
  auto* job = static_cast<AdvanceJob*>(data);
  // Index 0 fetches graphs 1 to 7, which no earlier call could have fetched. From there each call
  // fetches the graph eight ahead: index 0 takes 8, index 1 takes 9. The count checks stop both at
  // the end of the list.
  if (index == 0)
    for (uint32_t ahead = 1; ahead < kAdvanceFetchAhead && ahead < job->count; ++ahead)
      FetchGraphForAdvance(job->graphs[ahead]);
  if (index + kAdvanceFetchAhead < job->count) FetchGraphForAdvance(job->graphs[index + kAdvanceFetchAhead]);
  PlayableGraphPlayer* graph = job->graphs[index];
  graph->Advance(DeltaFor(*job, *graph), job->timeScale);
}

struct UpdateRootJob {
  DirectorManager* manager;
  // The list's raw storage: the list must not grow or shrink while the job runs.
  DirectorRootEntry* entries;
};

void UpdateRootOne(void* data, unsigned index) {
  auto* job = static_cast<UpdateRootJob*>(data);
  job->manager->UpdateRoot(job->entries[index]);
}

void DestroyScriptPlayablesCallback() {
  if (gDirectorManager != nullptr) gDirectorManager->DestroyScriptPlayables();
}
void ReleaseAllPlayersCallback() {
  if (gDirectorManager != nullptr) gDirectorManager->ReleaseAllPlayers();
}

}  // namespace

// Dereferences without a check, so a manager must exist; code that may run without one uses the
// pointer version.
DirectorManager& GetDirectorManager() { return *gDirectorManager; }
DirectorManager* GetDirectorManagerPtr() { return gDirectorManager; }

// Graph players.

PlayableGraphPlayer::~PlayableGraphPlayer() {
  const PlayableScriptingHooks& hooks = GetPlayableScriptingHooks();
  // Release sets the handle to 0 after freeing it, so a released graph does not free it again
  // here.
  if (m_UserDataHandle != 0 && hooks.gcHandleFree != nullptr) hooks.gcHandleFree(m_UserDataHandle);
}

void PlayableGraphPlayer::FreeArrays() {
  m_Players = dynamic_array<DirectorPlayer*>(kMemDynamicArray);
  m_Roots = dynamic_array<Playable*>(kMemDynamicArray);
  m_TopologyHashes = dynamic_array<uint64_t>(kMemDynamicArray);
  m_OutputIndices = dynamic_array<int32_t>(kMemDynamicArray);
}

// The four arrays run in parallel: index i of players, output indices, roots and hashes describes
// one binding, and RegisterGraph reads them that way. Both null checks come before the first
// change, so a refused bind leaves the graph as it was.
void PlayableGraphPlayer::Bind(Playable* root, DirectorPlayer* player, int32_t outputIndex, void* userData) {
  if (root == nullptr) {
    ReportDirectorError("The playable you are trying to bind is null.");
    return;
  }
  if (player == nullptr) {
    ReportDirectorError("The player you are trying to bind is null.");
    return;
  }
  // A root whose output is in use is reported by the connection and bound all the same.
  Playable::Connect(root, kPlayerOutputMarker, -1, -1);
  m_Players.push_back(player);
  // A negative index selects the last output: a root with 3 outputs gets index 2.
  if (outputIndex < 0) outputIndex = root->GetOutputCount() - 1;
  m_OutputIndices.push_back(outputIndex);
  m_Roots.push_back(root);
  m_Frame.updateID = 0;
  const PlayableScriptingHooks& hooks = GetPlayableScriptingHooks();
  // A graph holds one user data handle. Each bind frees the previous one, and a bind with null
  // user data leaves none.
  if (m_UserDataHandle != 0 && hooks.gcHandleFree != nullptr) hooks.gcHandleFree(m_UserDataHandle);
  m_UserDataHandle = userData != nullptr && hooks.gcHandleNew != nullptr ? hooks.gcHandleNew(userData) : 0;
  // This first pass gives the hash that later updates compare with, so the bindings are refreshed
  // only after a change. Its threadSafe result later decides which root list the graph goes to.
  const PlayablePrepareResult prepared = RunPrepareFramePass(root, m_Frame);
  m_Frame.threadSafe = prepared.threadSafe;
  m_TopologyHashes.push_back(prepared.topologyHash);
}

void PlayableGraphPlayer::Start() {
  if (m_Started) return;
  const PlayableScriptingHooks& hooks = GetPlayableScriptingHooks();
  m_Frame.userData =
      m_UserDataHandle != 0 && hooks.gcHandleGetTarget != nullptr ? hooks.gcHandleGetTarget(m_UserDataHandle) : nullptr;
  // A graph on manual time is marked as started without entering any list. Its later Stop still
  // queues an unregistration, which UnregisterGraph ignores because no time list holds the graph.
  if (m_TimeMode != kDirectorTimeManual) GetDirectorManager().RequestRegister(this);
  m_Started = true;
}

void PlayableGraphPlayer::Stop() {
  if (!m_Started) return;
  GetDirectorManager().RequestUnregister(this);
  m_Started = false;
}

void PlayableGraphPlayer::Release() {
  // Saved first because Stop clears m_Started. Together with the check at the end this queues the
  // graph once, whether it was started or not.
  const bool wasStarted = m_Started;
  // Must be set before the unregistration is handled, since that is when the graph is deleted if
  // this flag is set. The caller must not use the graph after Release.
  m_ReleaseRequested = true;
  const PlayableScriptingHooks& hooks = GetPlayableScriptingHooks();
  if (m_UserDataHandle != 0 && hooks.gcHandleFree != nullptr) hooks.gcHandleFree(m_UserDataHandle);
  m_UserDataHandle = 0;
  m_Frame.userData = nullptr;
  Stop();
  // A graph player that never started has no unregistration of its own to be freed by.
  if (!wasStarted) GetDirectorManager().RequestUnregister(this);
}

void PlayableGraphPlayer::SetTimeMode(uint32_t mode) {
  if (mode == kDirectorTimeManual) GetDirectorManager().UnregisterGraph(this);
  m_TimeMode = mode;
}

void PlayableGraphPlayer::SetUpdateStage(uint32_t stage) {
  // The stage is fixed while the graph is started, because UnregisterGraph looks for root entries
  // under the graph's current stage and would miss those filed under another.
  if (m_Started || stage == m_UpdateStage || stage >= kDirectorStageCount) return;
  m_UpdateStage = stage;
}

void PlayableGraphPlayer::Advance(float delta) { Advance(delta, CurrentTimeScale()); }

void PlayableGraphPlayer::Advance(float delta, float timeScale) {
  // Drops the topology flag that ApplyTopologyHash may have set, so that flag lasts until the next
  // advance.
  m_Frame.flags = 0;
  m_Frame.timeScale = timeScale;
  // Must precede the addition: from time 1.0 a delta of 0.5 gives lastTime 1.0 and time 1.5.
  m_Frame.lastTime = m_Frame.time;
  m_Frame.updateID += 1;
  m_Frame.time = m_Frame.time + static_cast<double>(delta);
}

// The hash is a result of the whole prepare pass, so asking for it also prepares the root's
// playables for the current frame record.
uint64_t PlayableGraphPlayer::ComputeTopologyHash(Playable* root) { return RunPrepareFramePass(root, m_Frame).topologyHash; }

// The manager.

namespace {

void InstallDirectorHooks() {
  GetGlobalCallbacks().SceneUnloadedCallbacks.Register(&DestroyScriptPlayablesCallback);
  GetGlobalCallbacks().BeforeEngineCleanupCallbacks.Register(&ReleaseAllPlayersCallback);
  PlayablePortPool::Create();
}

// Leaves the port pool alone; the destructor destroys that itself, after the playables.
void RemoveDirectorHooks() {
  GetGlobalCallbacks().SceneUnloadedCallbacks.Unregister(&DestroyScriptPlayablesCallback);
  GetGlobalCallbacks().BeforeEngineCleanupCallbacks.Unregister(&ReleaseAllPlayersCallback);
}

}  // namespace

DirectorManager::DirectorManager() {
  InstallDirectorHooks();
  m_Unregistrations = LockFreeStack::Create();
  m_Registrations = LockFreeStack::Create();
  m_Deletions = LockFreeStack::Create();
  m_NewPlayables = LockFreeStack::Create();
  m_UniqueId.store(0, std::memory_order_relaxed);
  gDirectorManager = this;
}

DirectorManager::~DirectorManager() {
  // Order matters here. Released graphs are freed first, then the script playables, which pass
  // through m_Deletions and so need the queues alive; the port pool goes after the playables, and
  // the queues last.
  ProcessPendingUnregistrations();
  DestroyScriptPlayables();
  PlayablePortPool::Destroy();
  for (LockFreeStack* queue : {m_Unregistrations, m_Registrations, m_Deletions, m_NewPlayables}) {
    // Frees the nodes still queued but does not touch the items they point to.
    while (Pop(queue) != nullptr) {
    }
    LockFreeStack::Destroy(queue);
  }
  RemoveDirectorHooks();
  if (gDirectorManager == this) gDirectorManager = nullptr;
}

// The node allocated here is freed by Pop under the same memory label. The item must not be null,
// because the draining loops take a null from Pop as an empty queue.
void DirectorManager::Push(LockFreeStack* queue, void* item) {
  void* p = NewWithLabel(sizeof(AtomicNode), kMemDirector, alignof(AtomicNode), __FILE__, __LINE__);
  auto* node = new (p) AtomicNode{};
  node->SetData(0, item);
  queue->Push(node);
}

void* DirectorManager::Pop(LockFreeStack* queue) {
  AtomicNode* node = queue->Pop();
  if (node == nullptr) return nullptr;
  void* item = node->GetData(0);
  FreeWithLabel(node, kMemDirector);
  return item;
}

// Files a graph for advancing and for its stage. A graph without players still enters the time
// list, so its time moves on, but it gets no root or step entries.
void DirectorManager::RegisterGraph(PlayableGraphPlayer* graph) {
  const uint32_t stage = graph->GetUpdateStage();
  (stage == 0 ? m_FixedTimeGraphs : m_FrameTimeGraphs).push_back(graph);
  // Copies: a player's AddUpdateSteps may bind or play and so change the graph's arrays.
  const dynamic_array<DirectorPlayer*> players(graph->GetPlayers());
  const dynamic_array<Playable*> roots(graph->GetRoots());
  const dynamic_array<int32_t> outputs(graph->GetOutputIndices());
  const dynamic_array<uint64_t> hashes(graph->GetTopologyHashes());
  if (players.empty()) return;
  const bool threadSafe = graph->GetFrameData().threadSafe;
  dynamic_array<DirectorUpdateStep> steps(kMemTempAlloc);
  for (size_t i = 0; i < players.size(); ++i) {
    const DirectorRootEntry entry{graph, players[i], static_cast<uint32_t>(outputs[i]), roots[i], hashes[i]};
    steps.clear();
    players[i]->AddUpdateSteps(steps);
    bool rootTaken = false;
    // A step may take over the root's update if it runs in the graph's own stage and the graph is
    // thread-safe with a single player. The entry then stays out of the root lists, so the root is
    // not updated twice. With two players both roots go to the lists instead.
    for (const DirectorUpdateStep& step : steps)
      rootTaken = rootTaken || (step.updatesRoot && step.stage == stage && threadSafe && players.size() == 1);
    if (!rootTaken) (threadSafe ? m_ThreadSafeRoots : m_MainThreadRoots)[stage].push_back(entry);
    for (const DirectorUpdateStep& step : steps) {
      // A stage out of range has no group list to index, so the step is dropped.
      if (step.stage >= kDirectorStageCount) continue;
      dynamic_array<DirectorStepGroup>& groups = m_StepGroups[step.stage];
      DirectorStepGroup* group = nullptr;
      for (DirectorStepGroup& candidate : groups)
        if (candidate.update == step.update) group = &candidate;
      // Steps with the same update function share one group, and RunStage passes all their entries
      // to that function in a single call.
      if (group == nullptr) {
        group = &groups.emplace_back();
        group->update = step.update;
      }
      // Only the step that took the root over gets its hash; entries of other steps carry 0 and
      // false.
      const bool updatesRoot = rootTaken && step.updatesRoot && step.stage == stage;
      group->entries.push_back(
          {graph, players[i], static_cast<uint32_t>(outputs[i]), roots[i], updatesRoot ? hashes[i] : 0, updatesRoot});
    }
  }
}

void DirectorManager::UnregisterGraph(PlayableGraphPlayer* graph) {
  const bool inFrameList = RemoveGraphFromTimeList(m_FrameTimeGraphs, graph);
  const bool inFixedList = RemoveGraphFromTimeList(m_FixedTimeGraphs, graph);
  // The time lists serve as the record of registration: a graph in neither has no other entries to
  // remove, so a repeated call ends here.
  if (!inFrameList && !inFixedList) return;
  auto ofGraph = [graph](const DirectorRootEntry& entry) { return entry.graph == graph; };
  const uint32_t stage = graph->GetUpdateStage();
  if (stage < kDirectorStageCount) {
    RemoveBySwap(m_ThreadSafeRoots[stage], ofGraph);
    RemoveBySwap(m_MainThreadRoots[stage], ofGraph);
  }
  // Every stage is searched, because a player's steps may belong to stages other than the graph's
  // own. Groups left empty stay for later players with the same update.
  for (auto& groups : m_StepGroups)
    for (DirectorStepGroup& group : groups) RemoveBySwap(group.entries, ofGraph);
}

void DirectorManager::RequestRegister(PlayableGraphPlayer* graph) {
  // While a stage runs, workers and loops are using the lists, and an added entry could move their
  // storage. The graph then waits for the next RunStage.
  if (m_Updating) {
    Push(m_Registrations, graph);
  } else {
    RegisterGraph(graph);
  }
}

void DirectorManager::RequestUnregister(PlayableGraphPlayer* graph) { Push(m_Unregistrations, graph); }

void DirectorManager::ProcessPendingRegistrations() {
  while (void* graph = Pop(m_Registrations)) RegisterGraph(static_cast<PlayableGraphPlayer*>(graph));
}

void DirectorManager::ProcessPendingUnregistrations() {
  // A graph may be queued more than once (stopped, and its only player destroyed); it is handled, and
  // freed, once.
  dynamic_array<PlayableGraphPlayer*> pending(kMemTempAlloc);
  // The queue is drained completely before anything is freed. Deleting a graph inside this loop
  // would leave a second queued pointer to it dangling.
  while (void* graph = Pop(m_Unregistrations)) {
    auto* g = static_cast<PlayableGraphPlayer*>(graph);
    bool seen = false;
    for (PlayableGraphPlayer* other : pending) seen = seen || other == g;
    if (!seen) pending.push_back(g);
  }
  for (PlayableGraphPlayer* graph : pending) {
    UnregisterGraph(graph);
    if (graph->IsReleaseRequested()) {
      graph->FreeArrays();
      DeleteObjectWithLabel(graph, kMemDirector);
    }
  }
}

// New playables join the live list before deletions are handled, so one created and deleted
// between two calls is found there and removed before it is destroyed, leaving no stale pointer
// behind.
void DirectorManager::ProcessPendingPlayables() {
  while (void* node = Pop(m_NewPlayables)) m_LiveScriptPlayables.push_back(static_cast<Playable*>(node));
  while (void* item = Pop(m_Deletions)) {
    auto* node = static_cast<Playable*>(item);
    for (size_t i = 0; i < m_LiveScriptPlayables.size(); ++i) {
      if (m_LiveScriptPlayables[i] != node) continue;
      m_LiveScriptPlayables[i] = m_LiveScriptPlayables.back();
      m_LiveScriptPlayables.pop_back();
      break;
    }
    // Also reached by a playable that was not in the live list.
    DestroyPlayable(node);
  }
}

void DirectorManager::QueueNewPlayable(Playable* node) { Push(m_NewPlayables, node); }

void DirectorManager::QueuePlayableDeletion(Playable* node) {
  if (void* managed = node->GetManagedObject()) {
    const PlayableScriptingHooks& hooks = GetPlayableScriptingHooks();
    // The managed object is cut off at once, although the playable itself lives until
    // ProcessPendingPlayables, so it does not keep a pointer to a destroyed playable.
    if (hooks.clearNativePointer != nullptr) hooks.clearNativePointer(managed);
  }
  Push(m_Deletions, node);
}

void DirectorManager::DestroyScriptPlayables() {
  // Both are cleared together, as the cached values are positions in m_ScriptMethods.
  m_ScriptMethodCache.clear();
  m_ScriptMethods.clear();
  const dynamic_array<Playable*> live(m_LiveScriptPlayables);
  for (Playable* node : live) QueuePlayableDeletion(node);
  ProcessPendingPlayables();
}

void DirectorManager::ReleaseAllPlayers() {
  ProcessPendingUnregistrations();
  for (auto* list : {&m_FrameTimeGraphs, &m_FixedTimeGraphs}) {
    // Walks a copy, so the loop stays valid if ReleasePlayables leads to a change in the time
    // list.
    const dynamic_array<PlayableGraphPlayer*> graphs(*list);
    for (PlayableGraphPlayer* graph : graphs)
      for (DirectorPlayer* player : graph->GetPlayers()) player->ReleasePlayables();
  }
  DestroyScriptPlayables();
}

void DirectorManager::RemovePlayer(DirectorPlayer* player) {
  // Deferred like every unregistration: the player may go from a script that a stage runs, while the
  // stage walks the very lists an unregistration changes.
  for (auto* list : {&m_FrameTimeGraphs, &m_FixedTimeGraphs}) {
    for (PlayableGraphPlayer* graph : *list) {
      const dynamic_array<DirectorPlayer*>& players = graph->GetPlayers();
      // A graph with further players stays registered; only one whose sole player is this one is
      // queued.
      if (players.size() >= 2) continue;
      for (DirectorPlayer* p : players)
        if (p == player) RequestUnregister(graph);
    }
  }
}

// Returns a position counted from 1, or -1 for a class without any of the methods: the first
// record gets 1 and lies at index 0 of m_ScriptMethods. Results are cached under the resolved
// class, so a class that resolves to another is resolved on each call but not searched again.
int16_t DirectorManager::GetScriptMethodsIndex(void* klass) {
  const PlayableScriptingHooks& hooks = GetPlayableScriptingHooks();
  if (klass == nullptr || !HasPlayableScripting()) return -1;
  if (auto found = m_ScriptMethodCache.find(klass); found != m_ScriptMethodCache.end()) return found->second;
  void* resolved = hooks.resolveClass(klass);
  if (resolved == nullptr) return -1;
  if (auto found = m_ScriptMethodCache.find(resolved); found != m_ScriptMethodCache.end()) return found->second;
  PlayableScriptMethods record{};
  bool any = false;
  for (int m = 0; m < kPlayableScriptMethodCount; ++m) {
    record.methods[m] = hooks.findMethod(kPlayableScriptMethodNames[m], resolved, &record.flags[m]);
    any = any || record.methods[m] != nullptr;
  }
  if (!any) {
    // The negative result is cached too, which spares the method lookups next time.
    m_ScriptMethodCache[resolved] = -1;
    return -1;
  }
  m_ScriptMethods.push_back(record);
  const auto index = static_cast<int16_t>(m_ScriptMethods.size());
  m_ScriptMethodCache[resolved] = index;
  return index;
}

void DirectorManager::AdvanceGraphs(dynamic_array<PlayableGraphPlayer*>& graphs, float gameDelta,
                                    float unscaledDelta, bool fixed) {
  // The time scale is read once here, so every graph of this advance gets the same value and the
  // workers need not ask the time manager.
  AdvanceJob job{graphs.data(), static_cast<uint32_t>(graphs.size()), gameDelta, unscaledDelta, CurrentTimeScale(),
                 fixed};
  // An advance is a few dozen instructions and a hand-over costs microseconds of cross-core traffic:
  // only many graphs are shared with the workers.
  SharedJobForEach advance(&AdvanceOne, &job, static_cast<int32_t>(graphs.size()), kAdvancesPerThread);
  advance.Finish();
}

void DirectorManager::AdvanceFrameTime() {
  // Comes before the empty check, so the pool is refilled even when no graph runs on frame time.
  PlayablePortPool::Refill();
  if (m_FrameTimeGraphs.empty()) return;
  const TimeManager* time = GetTimeManagerPtr();
  const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
  const float unscaled = time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
  AdvanceGraphs(m_FrameTimeGraphs, delta, unscaled, false);
}

void DirectorManager::AdvanceFixedTime() {
  if (m_FixedTimeGraphs.empty()) return;
  const TimeManager* time = GetTimeManagerPtr();
  const float step = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
  // The step is passed as both deltas, and the fixed flag makes DeltaFor use it for every graph
  // whatever its time mode.
  AdvanceGraphs(m_FixedTimeGraphs, step, step, true);
}

// Runs on a worker for thread-safe roots and on the calling thread for the others.
void DirectorManager::UpdateRoot(DirectorRootEntry& entry) {
  ApplyTopologyHash(entry, entry.graph->ComputeTopologyHash(entry.root));
}

void DirectorManager::ApplyTopologyHash(DirectorRootEntry& entry, uint64_t hash) {
  // With 7 stored, a hash of 9 sets the flag, refreshes the player's bindings and stores 9; the
  // next update that yields 9 returns here.
  if (hash == entry.topologyHash) return;
  FrameData& frame = entry.graph->GetFrameData();
  frame.flags |= kFrameFlagTopologyChanged;
  entry.player->RefreshBindings(frame, entry.root, static_cast<int32_t>(entry.outputIndex));
  entry.topologyHash = hash;
}

void DirectorManager::RunStage(int stage) {
  if (stage < 0 || stage >= kDirectorStageCount) return;
  // Registrations go first: a graph queued for both is then in the lists when the unregistration
  // takes it out. In the reverse order a released graph could be freed while its pointer still
  // waited in the registration queue.
  ProcessPendingRegistrations();
  ProcessPendingUnregistrations();
  ProcessPendingPlayables();
  // From here to the end RequestRegister queues its graphs, which keeps the storage handed to the
  // job and the groups in place.
  m_Updating = true;
  dynamic_array<DirectorRootEntry>& threadSafe = m_ThreadSafeRoots[stage];
  UpdateRootJob job{this, threadSafe.data()};
  // The workers start on the thread-safe roots while this thread updates the others, then joins them.
  SharedJobForEach threadSafeUpdates(&UpdateRootOne, &job, static_cast<int32_t>(threadSafe.size()));
  dynamic_array<DirectorRootEntry>& mainThread = m_MainThreadRoots[stage];
  for (size_t i = 0; i < mainThread.size(); ++i) UpdateRoot(mainThread[i]);
  // The steps below may rely on updated roots, so the workers must be joined first.
  threadSafeUpdates.Finish();
  dynamic_array<DirectorStepGroup>& groups = m_StepGroups[stage];
  for (size_t g = 0; g < groups.size(); ++g) groups[g].update(groups[g].entries);
  m_Updating = false;
}
