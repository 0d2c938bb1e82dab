#pragma once
// The shared record of one script class: the class, its kind, and the table of the engine-called methods
// (life-cycle methods and native messages), checked once per class. Every script asset and script
// component of the class holds one counted reference; the scripting manager's registry holds one more
// while the record is in use, keyed by the class's assembly, namespace and nested name.
//
// Records are counted atomically and may be released on any thread; the registry is locked, since the
// preload thread builds records for the scripts and behaviours it reads while the main thread builds
// them for components added by code.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;
class MonoScriptCache;
MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, bool isEditorScript, Object* context);

enum ScriptMethodIndex : int {
  kScriptMethodUpdate = 0,
  kScriptMethodLateUpdate = 1,
  kScriptMethodFixedUpdate = 2,
  kScriptMethodAwake = 3,
  kScriptMethodStart = 4,
  kScriptMethodMain = 5,
  kScriptMethodRenderObject = 6,
  kScriptMethodOnEnable = 7,
  kScriptMethodOnDisable = 8,
  kScriptMethodOnDisableInternal = 9,
  kScriptMethodCoroutineStart = 10,
  kScriptMethodCoroutineMain = 11,
  kScriptMethodRenderImage = 12,
  kScriptMethodDrawGizmos = 13,
  kScriptMethodGUI = 14,
  kScriptMethodValidate = 15,
  kScriptMethodSerializeNetworkView = 16,
  kScriptMethodNetworkInstantiate = 17,
  kScriptMethodOnDestroy = 18,
  kScriptMethodAudioFilterRead = 19,
  kScriptMethodDidApplyAnimationProperties = 20,
  kScriptMethodFirstStateMachine = 21,
  kScriptMethodFixedCount = 28,
  // Message i has entry kScriptMethodFirstMessage + i.
  kScriptMethodFirstMessage = 28,
  kScriptMethodNameSlots = 29,
};

// Script types: the two usable kinds and the reasons a class is unusable.
enum ScriptType : int32_t {
  kScriptTypeMonoBehaviour = 0,
  kScriptTypeScriptableObject = 1,
  kScriptTypeNotDerived = -2,
  kScriptTypeAbstract = -4,
  kScriptTypeGeneric = -6,
  kScriptTypeClassNotFound = -7,
};

struct ScriptMethodEntry {
  ScriptingMethodPtr method = nullptr;
  uint8_t unused = 0;  // always 0 in this runtime
};

// (method, class, context object) -> the method to store, or null to reject it.
using ScriptMethodChecker = ScriptingMethodPtr (*)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

class MonoScriptCache {
 public:
  // Count +1; a record the registry does not hold yet is registered.
  void Retain();
  // Count -1. At 0 the record is destroyed; when only the registry's reference is left, the registry
  // lets it go and it is destroyed.
  void Release();

  int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
  ScriptingClassPtr GetClass() const { return m_Class; }
  int32_t GetScriptType() const { return m_ScriptType; }
  bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour; }
  bool IsSharedBetweenAnimators() const { return m_SharedBetweenAnimators; }
  const EngineString& GetKey() const { return m_Key; }
  uint32_t GetKeyHash() const { return m_KeyHash; }
  // Empty for unusable classes; else kScriptMethodFirstMessage + the number of registered messages.
  const dynamic_array<ScriptMethodEntry>& GetMethods() const { return m_Methods; }
  ScriptingMethodPtr GetMethod(int index) const {
    return static_cast<size_t>(index) < m_Methods.size() ? m_Methods[index].method : nullptr;
  }

  // The managed-field layout the script-field serializer builds on first use: installed once with a
  // compare-and-swap (a thread that loses frees its own copy); the record frees it.
  using LayoutDeleter = void (*)(void* layout);
  void* GetSerializationLayout() const { return m_SerializationLayout.load(std::memory_order_acquire); }
  // The installed layout: this one, or the one another thread installed first (then this is freed).
  void* InstallSerializationLayout(void* layout, LayoutDeleter deleter);

  // A new record of count 1 for the class (null: the "ClassNotFound" record); script errors of bad
  // method shapes name the context object.
  static MonoScriptCache* Build(ScriptingClassPtr klass, const EngineString& key, Object* context);

 private:
  MonoScriptCache() = default;
  ~MonoScriptCache();
  friend class ScriptCacheRegistry;
  friend MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, bool isEditorScript, Object* context);

  std::atomic<int32_t> m_RefCount{1};
  ScriptingClassPtr m_Class = nullptr;
  dynamic_array<ScriptMethodEntry> m_Methods{kMemScriptManager};
  int32_t m_ScriptType = -1;
  uint32_t m_KeyHash = 0;
  EngineString m_Key;
  bool m_IsStateMachineBehaviour = false;
  bool m_SharedBetweenAnimators = false;
  bool m_Registered = false;  // guarded by the registry's lock
  std::atomic<void*> m_SerializationLayout{nullptr};
  LayoutDeleter m_LayoutDeleter = nullptr;
};

// "%s:%s:%s" of the class's assembly (image) name, namespace and nested name (Outer+Inner); for no class
// "ClassNotFound".
EngineString MakeScriptCacheKey(ScriptingClassPtr klass);
uint32_t HashScriptCacheKey(const EngineString& key);

// The registry's record of the class, or a new one (not yet retained by the caller, as the registry
// holds it only after the first retain). The lookup compares the key text, never the hash alone.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, bool isEditorScript, Object* context);
// The same, retained under the registry's lock, so no other thread's release can end the record
// between finding and retaining it. What every engine caller uses.
MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, bool isEditorScript, Object* context);

// The registry, kept by the scripting manager: its records in key order with the number of records.
int GetScriptCacheRegistrySize();
// Lets every record go that only the registry still holds; the scripting manager's destructor runs it.
void ReleaseScriptCacheRegistry();

bool IsValidScriptType(int32_t type);
// The message of an unusable type ("Unknown" for an empty name); empty for a valid type.
EngineString GetScriptTypeErrorMessage(int32_t type, const char* fullClassName);

// Names and checkers of the fixed entries; the animation module registers 21-27 when it starts.
void RegisterScriptMethodName(int index, ScriptMethodChecker checker, const char* name);
using RPCMethodRegistrationCallback = void (*)(const char* methodName);
void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback callback);

// The shared parameter test of the checkers: true when the method takes exactly `count` parameters and
// each fits (System.Object, or a base or interface of the expected class); a misfit is a script error.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int count, Object* context);
