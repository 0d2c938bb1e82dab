#pragma once
// A node of a playable graph: input slots (a source node and a blend weight each) and output slots
// (the node each feeds, or the player marker at a root bound to a graph player). Graph players walk a
// tree from its root through the inputs twice a frame, multiplying weights on the way (PlayableTraversal).
//
// A node made for a managed object calls that object's "PrepareFrame", "ProcessFrame", "OnSetTime" and
// "OnSetPlayState" when its class defines them. The director lies below the scripting bridge, so those
// calls, the object's class queries and its GC handle go through PlayableScriptingHooks, which the
// bridge fills when the runtime starts; without them a node is native only.
//
// Connections, script calls, construction and destruction belong to the main thread; the walk of a
// graph without script nodes may run on a job worker.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Director/PlayablePortPool.h"

class DirectorPlayer;

// The per-player frame record every node of a walked tree receives.
struct FrameData {
  int32_t updateID = 0;  // counts advances; 0 after bind
  double time = 0.0;
  double lastTime = 0.0;
  float timeScale = 1.0f;
  bool threadSafe = true;
  uint32_t flags = 0;  // kFrameFlagTopologyChanged; cleared at each advance
  void* userData = nullptr;  // the managed user data object, or null
};
constexpr uint32_t kFrameFlagTopologyChanged = 1u;

// The frame record as managed playables declare it, handed to them by value.
struct PlayableScriptFrameData {
  int32_t updateID;
  double time;
  double lastTime;
  float timeScale;
};

// The bridge's side of script playables. Classes, methods and objects are the runtime's records, opaque
// here. Every entry is filled together or none is.
struct PlayableScriptingHooks {
  void* (*getObjectClass)(void* managedObject);
  // Up the parents while the class is an open generic definition, stopping at the managed Playable base.
  void* (*resolveClass)(void* klass);
  // The method of that name (any parameter count) declared by the class or an ancestor below the managed
  // Playable base; null when none. flags receives the method search's flag byte.
  const void* (*findMethod)(const char* name, void* klass, uint8_t* flags);
  uint32_t (*gcHandleNew)(void* managedObject);
  void (*gcHandleFree)(uint32_t handle);
  void* (*gcHandleGetTarget)(uint32_t handle);
  // Clears the native pointer that a managed playable keeps of its node.
  void (*clearNativePointer)(void* managedObject);
  // The calls; a managed exception is caught and logged by the bridge and goes no further.
  void (*invokePrepareFrame)(const void* method, void* target, PlayableScriptFrameData* frame);
  void (*invokeProcessFrame)(const void* method, void* target, PlayableScriptFrameData* frame, void* userData);
  void (*invokeSetTime)(const void* method, void* target, float time);
  void (*invokeSetPlayState)(const void* method, void* target, int32_t state);
};
// Copies the table; an all-null table removes the bridge again.
void SetPlayableScriptingHooks(const PlayableScriptingHooks& hooks);
const PlayableScriptingHooks& GetPlayableScriptingHooks();
bool HasPlayableScripting();

enum PlayableScriptMethodSlot : int { kPlayablePrepareFrame, kPlayableProcessFrame, kPlayableOnSetTime,
                                      kPlayableOnSetPlayState, kPlayableScriptMethodCount };
extern const char* const kPlayableScriptMethodNames[kPlayableScriptMethodCount];

struct PlayableScriptMethods {
  const void* methods[kPlayableScriptMethodCount];
  uint8_t flags[kPlayableScriptMethodCount];
};

// The nodes whose slots hold a node, one entry per slot, so that a node that goes can empty them. Most
// nodes are held by one slot; more spill into an array. Main thread only, like the connections.
class PlayableReferrers {
 public:
  void Add(Playable* referrer) {
    if (m_First == nullptr) {
      m_First = referrer;
    } else {
      m_More.push_back(referrer);
    }
  }
  void RemoveOne(Playable* referrer);
  template <class Function>
  void ForEach(Function function) const {
    if (m_First != nullptr) function(m_First);
    for (Playable* referrer : m_More) function(referrer);
  }
  void Clear() {
    m_First = nullptr;
    m_More.clear();
  }

 private:
  Playable* m_First = nullptr;  // null only when the array is empty too
  dynamic_array<Playable*> m_More{kMemDirector};
};

class alignas(32) Playable {
 public:
  static constexpr uint32_t kPlaying = 1;

  // Native only without a managed object. With one: the node keeps it alive through a strong GC handle,
  // looks up its class's script methods and is queued as a live script playable with the director.
  explicit Playable(void* managedObject = nullptr);
  // Clears the slots its neighbours hold for it, then returns the storage to the pool.
  virtual ~Playable();

  virtual bool IsThreadSafe() const { return m_ScriptIndex == -1; }
  virtual void PrepareFrame(const FrameData& frame);
  virtual void SetTime(double time);
  virtual double GetTime() const { return 0.0; }
  virtual void SetPlayState(uint32_t state);
  virtual uint32_t GetPlayState() const { return m_PlayState; }
  virtual void ForwardToInputs(void* first, void* second);
  virtual void ProcessFrame(int32_t outputIndex, const FrameData& frame, DirectorPlayer* player, void* extra);
  virtual void ReleaseScriptObject();
  // index -1 appends; an existing index replaces the source and keeps the weight.
  virtual bool SetInput(Playable* source, int32_t index);
  // index -1 means 0; only an empty slot or one holding the player marker takes a target.
  virtual bool SetOutput(Playable* target, int32_t index);

  // source becomes an input of target and target the output of source. A connection that would close a
  // cycle is refused with an error before anything changes.
  static bool Connect(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
  static void Disconnect(Playable* node, int32_t inputPort);
  // Disconnects every input and takes a fresh storage; the output slots are carried over.
  static void ClearInputs(Playable* node);
  // Null for null and for the player marker.
  static void* GetScriptObject(const Playable* node);

  // Read and written by every blend of every frame, so defined in line. A negative weight is refused;
  // an index outside the inputs writes nothing and reads -1.
  void SetInputWeight(int32_t index, float weight) {
    if (index < 0 || static_cast<size_t>(index) >= m_Ports->inputs.size() || weight < 0.0f) return;
    m_Ports->inputs[index].weight = weight;
  }
  float GetInputWeight(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_Ports->inputs.size()) return -1.0f;
    return m_Ports->inputs[index].weight;
  }

  int32_t GetInputCount() const { return m_InputCount; }
  Playable* GetInput(int32_t index) const { return m_Ports->inputs[index].source; }
  int32_t GetOutputCount() const { return static_cast<int32_t>(m_Ports->outputs.size()); }
  Playable* GetOutput(int32_t index) const { return m_Ports->outputs[index]; }
  const PlayablePortStorage* GetPortStorage() const { return m_Ports; }
  uint64_t GetVersion() const { return m_Version; }
  int16_t GetScriptIndex() const { return m_ScriptIndex; }
  void* GetManagedObject() const { return m_ManagedObject; }
  uint32_t GetGCHandle() const { return m_GCHandle; }

  // What a walk may know of a node without calling it, set by NewPlayable from the class it makes (a
  // node made any other way keeps 0 and is always called): which of the operations a walk calls are the
  // base node's own, whose work the walk then does in line, and which have nothing to ask or do (the
  // base node's on a node without a script: its script index never changes). kHasInputs is kept by
  // the node itself on every node, however made, whenever its input count changes: with it, one byte
  // tells a walk both whether a node is a leaf and whether the pass has anything to do there.
  // kIdlePlayingLeaf is kept by the node too, with its play state, its inputs and the other facts.
  enum WalkFact : uint8_t {
    kBaseIsThreadSafe = 1,
    kThreadSafeKnown = 2,  // the answer is true
    kBaseGetPlayState = 4,
    kNoPrepareFrame = 8,
    kNoProcessFrame = 16,
    kHasInputs = 32,
    // A leaf whose base play state is playing and whose kPrepareFrameIdle facts are all set: all the
    // PrepareFrame pass has to do there is to hash its version, whatever its weight.
    kIdlePlayingLeaf = 64,
  };
  // The facts of a node that the PrepareFrame pass has nothing to ask or call: its thread-safe answer
  // is known, and its play state and PrepareFrame are the base node's with nothing to do.
  static constexpr uint8_t kPrepareFrameIdle = kThreadSafeKnown | kBaseGetPlayState | kNoPrepareFrame;
  template <class T>
  static constexpr uint8_t WalkFactsOf();
  uint8_t GetWalkFacts() const { return m_WalkFacts; }
  // What the base node's GetPlayState answers, without the vtable.
  uint32_t GetBasePlayState() const { return m_PlayState; }

 private:
  template <class T, class... Args>
  friend T* NewPlayable(Args&&... args);
  const PlayableScriptMethods* ScriptMethods() const;
  void DetachFromNeighbours();
  // Keep the referrer lists in step with a slot that changes from old to now.
  void InputSlotChanged(Playable* old, Playable* now);
  void OutputSlotChanged(Playable* old, Playable* now);
  // True when target is source itself or reachable from it through inputs: source feeding target would
  // then close a loop that every later walk follows without end.
  static bool WouldCloseCycle(Playable* source, Playable* target);
  // Sets kIdlePlayingLeaf from what it depends on; called whenever any of that changes.
  void KeepIdlePlayingLeafFact() {
    const bool idle = (m_WalkFacts & (kPrepareFrameIdle | kHasInputs)) == kPrepareFrameIdle && m_PlayState == kPlaying;
    m_WalkFacts = static_cast<uint8_t>(idle ? m_WalkFacts | kIdlePlayingLeaf : m_WalkFacts & ~kIdlePlayingLeaf);
  }

  // What a walk reads of every node comes first: with the vtable pointer it fills the node's first 32
  // bytes, which the class's alignment keeps within one cache line.
  uint64_t m_Version = 1;
  uint32_t m_PlayState = kPlaying;
  uint8_t m_WalkFacts = 0;
  int16_t m_ScriptIndex = -1;
  // The length of the storage's input array (whether it is 0 is also the kHasInputs walk fact).
  int32_t m_InputCount = 0;
  uint32_t m_GCHandle = 0;
  PlayablePortStorage* m_Ports;
  void* m_ManagedObject;
  // The stamp of the last cycle search that reached the node (main thread only).
  uint32_t m_SearchStamp = 0;
  // Nodes whose input slots, and nodes whose output slots, hold this one. A node's slots and its
  // neighbours' need not agree (a connection whose output was refused keeps its input; a replaced input
  // leaves the old source's output), so neither side alone names every slot to empty.
  PlayableReferrers m_InputOf;
  PlayableReferrers m_OutputOf;
};

template <class T>
constexpr uint8_t Playable::WalkFactsOf() {
  // &T::F names Playable's own member, and so has Playable's member type, exactly when neither T nor a
  // class between them declares F.
  uint8_t operations = 0;
  if constexpr (requires { requires std::is_same_v<decltype(&T::IsThreadSafe), bool (Playable::*)() const>; })
    operations |= kBaseIsThreadSafe;
  if constexpr (requires { requires std::is_same_v<decltype(&T::GetPlayState), uint32_t (Playable::*)() const>; })
    operations |= kBaseGetPlayState;
  if constexpr (requires {
                  requires std::is_same_v<decltype(&T::PrepareFrame), void (Playable::*)(const FrameData&)>;
                })
    operations |= kNoPrepareFrame;
  if constexpr (requires {
                  requires std::is_same_v<decltype(&T::ProcessFrame),
                                          void (Playable::*)(int32_t, const FrameData&, DirectorPlayer*, void*)>;
                })
    operations |= kNoProcessFrame;
  return operations;
}

// Nodes live in the director's memory; DestroyPlayable releases the script object first.
template <class T, class... Args>
T* NewPlayable(Args&&... args) {
  T* node = NewObjectWithLabel<T>(kMemDirector, __FILE__, __LINE__, static_cast<Args&&>(args)...);
  if (node == nullptr) return nullptr;
  Playable& base = *node;
  uint8_t facts = Playable::WalkFactsOf<T>();
  // The base answer is true only without a script, and the base frame steps call a script's methods.
  if ((facts & Playable::kBaseIsThreadSafe) != 0 && base.m_ScriptIndex == -1) facts |= Playable::kThreadSafeKnown;
  if (base.m_ScriptIndex >= 1) facts &= static_cast<uint8_t>(~(Playable::kNoPrepareFrame | Playable::kNoProcessFrame));
  // A constructor may have connected inputs already.
  base.m_WalkFacts = static_cast<uint8_t>(facts | (base.m_WalkFacts & Playable::kHasInputs));
  base.KeepIdlePlayingLeafFact();
  return node;
}
void DestroyPlayable(Playable* node);

// The tree walk: pre-order from the root through the inputs. It reports whether every node reached is
// thread-safe and hashes the versions of the nodes it leaves.
struct PlayableTraversal {
  using Callback = void (*)(PlayableTraversal& traversal, Playable& node, const FrameData& frame,
                            DirectorPlayer* player, int32_t outputIndex, void* extra, float weight);
  Callback callback = nullptr;
  bool threadSafe = true;
  uint64_t topologyHash = 0;
  bool followPlaying = false;
  // Off for a walk that has no use for the thread-safe answer: its nodes are then not asked.
  bool askThreadSafe = true;
  void* context = nullptr;  // for callbacks of the caller's own

  void Visit(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer* player, int32_t outputIndex,
             void* extra, float weight);
};

// The director's errors: the message alone, as an error of the log, with no file or line.
void ReportDirectorError(const char* message);

// The two passes graph players run, root weight 1.0 and extra 0.
struct PlayablePrepareResult {
  bool threadSafe;
  uint64_t topologyHash;
};
PlayablePrepareResult RunPrepareFramePass(Playable* root, const FrameData& frame);
void RunProcessFramePass(Playable* root, const FrameData& frame, DirectorPlayer* player, int32_t outputIndex);
