#pragma once
// The root of every engine object. An object is named for its whole life by a 32-bit instance ID,
// entered in one global map from ID to object, created only through its class's factory
// (ProduceObject) and destroyed only through DestroySingleObject or the batch path built on
// PrepareDestroy and DeleteObjectMemory.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ClassID.h"
#include "Runtime/Serialize/TransferBackEndList.h"

template <class T>
class dynamic_array;
class MemoryPool;
class ShardedInstanceIDMap;
struct ClassRecord;
struct FileReference;

#define ORVEX_FORWARD_DECLARE_BACK_END(unused, BackEnd) class BackEnd;
ORVEX_TRANSFER_BACK_ENDS(ORVEX_FORWARD_DECLARE_BACK_END, )
#undef ORVEX_FORWARD_DECLARE_BACK_END

// In the class body of every serialized class: its override for each listed back end.
#define ORVEX_DECLARE_VIRTUAL_TRANSFER(unused, BackEnd) void VirtualTransfer(BackEnd& transfer) override;
#define ORVEX_DECLARE_VIRTUAL_TRANSFERS() ORVEX_TRANSFER_BACK_ENDS(ORVEX_DECLARE_VIRTUAL_TRANSFER, )

// In the class's source file: each entry runs the class's Transfer template on its back end, the way
// ObjectTransferEntries.h describes (the type-tree back ends inside a "Base" root node).
#define ORVEX_DEFINE_VIRTUAL_TRANSFER(Class, BackEnd) \
  void Class::VirtualTransfer(BackEnd& transfer) { RunObjectTransfer(*this, transfer); }
#define ORVEX_DEFINE_VIRTUAL_TRANSFERS(Class) ORVEX_TRANSFER_BACK_ENDS(ORVEX_DEFINE_VIRTUAL_TRANSFER, Class)

// How a new object enters the instance-ID map.
enum class CreationMode : int {
  Register = 0,  // at once, under the lock of the ID's shard of the map (or the registry lock, when held)
  Deferred = 1,  // later, by its loader (RegisterInstanceID, SetClassIDAndRegister)
  LockHeld = 2,  // at once, without locking: the caller holds the lock
};

enum ObjectEventKind : int {
  kObjectEventBecameVisible = 0,    // sent by renderers
  kObjectEventBecameInvisible = 1,  // sent by renderers
  kObjectEventDestroy = 2,          // sent by Object::PrepareDestroy
  kObjectEventDropAnimatorState = 3,
};

// The after-load mode of an object the persistent manager has just read from a file.
constexpr int kAfterLoadReadFromFile = 3;

class Object;
using ObjectEventCallback = void (*)(void* userData, Object* object, int eventKind);

struct ObjectEventNode {
  void* userData;
  ObjectEventNode* next;
  ObjectEventCallback callback;
};

// The hide flag of objects nobody saves: a single scene load keeps them, the engine's shut-down deletes
// them after everything that may reference them.
inline constexpr int kHideFlagDontSave = 4;

class Object {
 public:
  static constexpr int kStaticClassID = kClassIDObject;

  // The flags word.
  static constexpr uint32_t kMemLabelMask = 0xFFFu;  // bits 0-11
  static constexpr int kHideFlagsShift = 14;         // bits 14-19
  static constexpr uint32_t kHideFlagsMask = 0x3Fu << kHideFlagsShift;
  static constexpr uint32_t kPersistentBit = 1u << 20;
  static constexpr int kClassIDShift = 21;  // bits 21-31
  static constexpr uint32_t kClassIDMask = 0x7FFu << kClassIDShift;

  // The destruction traits' bits.
  static constexpr uint8_t kReleasesNothing = 1;
  static constexpr uint8_t kOutsideHierarchy = 2;

  // The creation mode is for the classes' sake; Object itself does not use it. Inline: every class's
  // factory runs it once per object made, and out of line it costs a call as long as its body.
  Object(MemLabel label, CreationMode)
      // The label is checked before any field is written: a check between the stores would keep the
      // compiler from dropping those that a factory overwrites at once (the ID, the flags).
      : m_InstanceID((assert(static_cast<uint32_t>(label) <= kMemLabelMask), 0)),
        // The class ID bits start at zero: the class is written when the object is registered.
        m_Flags(static_cast<uint32_t>(label) & kMemLabelMask),
        m_EventList(nullptr),
        m_GCHandle(0),
        m_DestroyTraits(0),
        m_EntryHashTop(0),
        m_EntryHashLow(0),
        m_CachedScriptingObject(nullptr) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Virtual operations, in table order; subclasses append theirs after these.
  virtual ~Object();
  // Called by PrepareDestroy while the object is still whole.
  virtual void ReleaseBeforeDestroy() {}
  // After the object was read or created, and when its game object's activity changes.
  virtual void AfterLoad(int mode) { (void)mode; }
  // The loading thread's share of the after-load work.
  virtual void AfterLoadThreaded() {}
  // Repairs an object after loading.
  virtual void CheckConsistency() {}
  virtual void Reset() {}
  // Defaults derived from the object's surroundings.
  virtual void SmartReset() {}
  // Never null.
  virtual const char* GetName() const { return ""; }
  virtual void SetName(const char* name) { (void)name; }
  virtual bool HasNoObjectReferences() const { return false; }
  // Stores the low 6 bits.
  virtual void SetHideFlags(int flags);
  // Bytes of engine memory the object accounts for.
  virtual int GetMemorySize() const { return 0; }
  virtual int GetClassID() const { return kClassIDObject; }
  virtual void SetCachedScriptingObject(void* managedObject);
  virtual bool IsScriptComponent() const { return false; }
  // Object transfers nothing.
#define ORVEX_OBJECT_VIRTUAL_TRANSFER(unused, BackEnd) \
  virtual void VirtualTransfer(BackEnd& transfer) { (void)transfer; }
  ORVEX_TRANSFER_BACK_ENDS(ORVEX_OBJECT_VIRTUAL_TRANSFER, )
#undef ORVEX_OBJECT_VIRTUAL_TRANSFER
  // Nothing overrides or calls it, yet it stays: Object's table of virtual operations is documented as an
  // interface, in this order and ending in this empty operation, and the classes above append their own
  // operations after it.
  virtual void UnusedVirtualSlot() {}

  // Every class's transfer runs its base's first; Object's step is empty for all back ends.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    (void)transfer;
  }

  // 0 = none: not given yet, or already destroyed.
  int32_t GetInstanceID() const { return m_InstanceID; }
  uint32_t GetFlags() const { return m_Flags; }
  MemLabel GetMemoryLabel() const { return static_cast<MemLabel>(m_Flags & kMemLabelMask); }
  int GetHideFlags() const { return static_cast<int>((m_Flags & kHideFlagsMask) >> kHideFlagsShift); }
  bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
  void SetIsPersistent(bool persistent) {
    m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
  }
  // The class ID written when the object was registered; derivation tests and enumeration read this
  // instead of calling GetClassID.
  int GetCachedClassID() const { return static_cast<int>(m_Flags >> kClassIDShift); }
  uint32_t GetGCHandle() const { return m_GCHandle; }
  // An acquire read: the scripting bridge reads it without the registry lock, and the wrapper's fields
  // are written before the release store that publishes it.
  void* GetCachedScriptingObject() const { return __atomic_load_n(&m_CachedScriptingObject, __ATOMIC_ACQUIRE); }
  const ObjectEventNode* GetEventList() const { return m_EventList; }

  // Registration.
  // Takes the next runtime ID, writes it and the class ID bits, enters the object under its shard's lock.
  void AllocateInstanceID();
  // Enters an object whose ID and class bits are already set, under its shard's lock.
  void RegisterInstanceID();
  // Writes the class ID bits and enters the object; the caller holds the lock.
  void SetClassIDAndRegister();

  // The first steps of destruction, up to but not including the destructor; the caller holds the lock,
  // unless DestroyNeedsRegistryLock says the object has nothing but its map entry to give up.
  void PrepareDestroy();
  // PrepareDestroy of an object that DestroyNeedsRegistryLock found with nothing but its map entry to
  // give up: the steps that apply to it alone, without looking for the others again.
  void PrepareDestroyEntryOnly();
  // Whether destroying the object runs more than its erasure from the map: destroyed-event callbacks,
  // its class's ReleaseBeforeDestroy or the detachment of a managed wrapper. Those steps run under the
  // registry lock, one destruction after the other, as code written against one lock expects.
  bool DestroyNeedsRegistryLock() const {
    // The two pointers tested at once: one branch less on every destruction.
    return (m_DestroyTraits & kReleasesNothing) == 0 ||
           (reinterpret_cast<uintptr_t>(m_EventList) | reinterpret_cast<uintptr_t>(GetCachedScriptingObject())) != 0;
  }

  // Event callbacks; main thread only. The newest registration runs first.
  void AddEventCallback(ObjectEventCallback callback, void* userData);
  // Removes the first node matching both; nothing when none does.
  void RemoveEventCallback(ObjectEventCallback callback, void* userData);
  bool HasEventCallback(ObjectEventCallback callback, void* userData) const;
  // A callback may remove its own node; nodes added during the walk are not called in it.
  void InvokeEvent(int eventKind);

  // The class name of the class ID bits; "" when unregistered.
  const char* GetClassName() const;
  // The base class's ID; 0 when the class has no base or is not registered.
  static int GetSuperClassID(int classID);

  // Appends every object in the map whose class derives from classID, in bucket order or, with sort,
  // by ascending instance ID.
  static void FindObjectsOfType(int classID, dynamic_array<Object*>& result, bool sort);
  static void FindAllInstanceIDsOfType(int classID, dynamic_array<int32_t>& result, bool sort);

 private:
  friend Object* ProduceObject(int classID, int32_t instanceID, MemLabel label, CreationMode mode);
  friend Object* ProduceThroughFactory(const ClassRecord& record, MemLabel label);
  template <class T>
  friend Object* ConstructInstance(MemLabel label, CreationMode mode);
  template <class T>
  friend Object* ProduceRegistered(const ClassRecord& record, MemLabel label);
  void SetInstanceIDAndClassBits(int32_t instanceID);
  void WriteClassBits();
  // Where the map entry is made, kept when the object is entered: the top bits of the ID's hash pick
  // its shard and the low ones its home bucket (while shards have at most 65536 buckets).
  void KeepEntryHint(uint32_t hash) {
    m_EntryHashTop = static_cast<uint8_t>(hash >> 24);
    m_EntryHashLow = static_cast<uint16_t>(hash);
  }
  uint32_t EntryHint() const { return (static_cast<uint32_t>(m_EntryHashTop) << 24) | m_EntryHashLow; }
  void EraseEntry();
  void EraseEntryOutOfLine();
  // The erasure of the common case in a step that calls nothing, EraseEntry out of line otherwise.
  void EraseEntryCallingOutOnlyToFallBack();

  int32_t m_InstanceID;
  uint32_t m_Flags;
  ObjectEventNode* m_EventList;
  uint32_t m_GCHandle;
  // What the class factory knows of the C++ type's destruction: kReleasesNothing, it keeps Object's
  // empty ReleaseBeforeDestroy; kOutsideHierarchy, its class is IsOutsideHierarchyClass. An object made
  // any other way is taken to release something of its own, and asks the registry about its class.
  uint8_t m_DestroyTraits;
  // In the bytes the traits above would pad: the erasure then starts where the entry is without hashing
  // the ID again. Only a hint: an erasure that does not meet the entry there looks again by the hash.
  uint8_t m_EntryHashTop;
  uint16_t m_EntryHashLow;
  void* m_CachedScriptingObject;  // the managed wrapper
};

// Creation and registration.

// A new object of a registered class, or null for an unregistered class, a class without a factory
// (abstract classes, and classes whose type is not built yet) or a factory that failed. instanceID 0
// asks for a runtime ID.
Object* ProduceObject(int classID, int32_t instanceID, MemLabel label, CreationMode mode);
// The next runtime ID, without an object. Safe from any thread, with or without the registry lock: the
// counter is one atomic word, so IDs come out in one sequence whatever thread asks.
int32_t AllocateRuntimeInstanceID();
// Moves the runtime counter to -10000 when it is still above it: runtime IDs then start at -10002.
void ReserveLowInstanceIDs();

// The object-registry lock: the whole instance-ID map at once (every shard of it), and with it object
// creation and deletion for callers that need several steps to be atomic (produce and register, delete
// a batch, walk the map, bind a wrapper). Recursive. Single steps on one object (producing with
// CreationMode::Register, destroying, resolving) take only the shard of the object's ID, so threads
// working on different objects do not wait for each other; they do wait for a holder of this lock.
class ObjectRegistryLock : public NonCopyable {
 public:
  void Lock();
  void Unlock();
  // Takes the lock only when no other thread holds it (single steps in flight are waited for).
  bool TryLock();
  bool IsHeldByCurrentThread() const;
  // For single steps that found their shard taken: whether a holder of this lock (never the caller)
  // may be keeping it, and sleeping until that holder lets go.
  bool IsHeldByAnotherThread() const;
  void WaitForHolder();

  class AutoLock : public NonCopyable {
   public:
    explicit AutoLock(ObjectRegistryLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~AutoLock() { m_Lock.Unlock(); }

   private:
    ObjectRegistryLock& m_Lock;
  };

 private:
  // Serialises the takers and lets single steps that met a holder sleep until it lets go.
  Mutex m_Takers;
  std::atomic<bool> m_Held{false};
};
ObjectRegistryLock& GetObjectRegistryLock();
void LockObjectRegistry();
void UnlockObjectRegistry();
// The global map; a walk, a batch or a step made without one of the functions below needs the registry
// lock. Inline: the delayed-call run and reference resolution ask for it on every pass.
namespace object_registry_detail {
extern ShardedInstanceIDMap* gInstanceIDMap;
}  // namespace object_registry_detail
inline ShardedInstanceIDMap& GetInstanceIDMap() {
  assert(object_registry_detail::gInstanceIDMap != nullptr && "the object model's static initialiser has not run");
  return *object_registry_detail::gInstanceIDMap;
}

// Lookup.

// The slow path of reference resolution: null for IDs of 0 or less, else the persistent manager's load.
Object* ReadObjectByInstanceID(int32_t instanceID);
// The object the map holds now, or null; never a load. Takes the ID's shard of the map.
Object* LookupObjectInMemory(int32_t instanceID);
// The same, with the erasure count of the ID's shard (ShardedInstanceIDMap::ErasureCount) read under the
// same take of its lock.
Object* LookupObjectInMemory(int32_t instanceID, uint32_t& shardErasures);
// The erasure count of the ID's shard now, read without its lock. While it equals a count the lookup above
// returned with an object, that object is still the one the map holds under the ID.
uint32_t ShardErasuresOf(int32_t instanceID);
// With flag bit 0 clear, resolves like a reference; with it set, the object in the map or the one the
// persistent manager is loading under the ID, never starting a load.
Object* LookupObjectLocked(int32_t instanceID, int flags);
// The map holds the object, or the persistent manager can load it.
bool IsObjectAvailable(int32_t instanceID);
// Sets to 0 every entry whose object is in the map.
void FilterOutLoadedInstanceIDs(int32_t* instanceIDs, int count);

// File references of the file being written or read; (0, 0) for ID 0.
FileReference InstanceIDToFileReference(int32_t instanceID);
int32_t FileReferenceToInstanceID(FileReference reference);
// For reference fields that hold direct pointers. withoutLoad: the object in memory, the one being
// loaded or a new one read later, never a nested load; otherwise resolution as a reference.
Object* ResolveReferenceForTransfer(int32_t instanceID, bool withoutLoad);

// Destruction.

// Null does nothing. A persistent object is first forgotten by (and recorded as destroyed in) its file.
// The object leaves the map under its shard's lock, or under the registry lock when
// DestroyNeedsRegistryLock; its destructor and free run after either is released.
void DestroySingleObject(Object* object);
// Forgets the object's file mapping without recording it as destroyed, then deletes the object when it
// is in memory.
void UnloadObject(int32_t instanceID);
void DeleteObjectUnderLock(Object* object);
// PrepareDestroy, destructor, free under the object's label; the caller holds the lock. Null is ignored.
void DeleteObjectNoLock(Object* object);
// Destructor and free only, for objects whose PrepareDestroy already ran.
void DeleteObjectMemory(Object* object);
// The same for many objects: the frees of neighbours under one label share one allocator lock. Null
// entries are ignored; the array's contents are left unspecified.
void DeleteObjectsMemory(Object** objects, size_t count);

// A count that moves whenever an object is destroyed or a game object's component list changes (a
// component added, removed or dropped, a list read or cloned, a script component given another script),
// whenever a behaviour starts or stops being active and enabled, a game object's activity in the
// hierarchy changes, a transform's parent or children (their order included) change, or a transform
// starts or stops asking for change messages: caches of component, child, activity and change-message
// answers compare it to know their answers still hold. Any thread may
// move it; it only ever grows (wrapping).
const std::atomic<uint32_t>& ObjectStructureVersion();
void BumpObjectStructureVersion();

// Code that must not have objects destroyed under it (physics callbacks, animation events) sets this
// while it runs; main thread only.
void SetImmediateDestroyForbidden(bool forbidden);
bool IsImmediateDestroyForbidden();

// The pool of event-callback nodes ("EventManager").
MemoryPool* GetEventNodePool();

// The object model's static-initialiser pairs: the registry lock, the instance-ID map and the class
// registry's containers in one; the event-node pool in the other.
void InitializeObjectModel(void* userData);
void CleanupObjectModel(void* userData);
void CreateEventNodePool(void* userData);
void DestroyEventNodePool(void* userData);

// The entries' bodies need the back ends and a complete Object.
#include "Runtime/Objects/ObjectTransferEntries.h"
