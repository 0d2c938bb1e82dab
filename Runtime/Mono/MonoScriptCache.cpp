/*
 * Builds and shares one record per script class, holding the methods the engine may call on its
 * instances, looked up once and stored by slot number. A request turns the class into a text key,
 * searches the registry under its lock and builds a record if none is found. Building classifies
 * the class, gathers its methods up the parent chain, checks their signatures and logs those it
 * refuses. Records are reference counted; the registry's own reference does not keep one alive
 * after its last user releases it. Method names and the RPC callback are process-wide and affect
 * records built after they are set.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include <map>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Base/MurmurHash.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

// Caches by key text; the hash only narrows the search. Two classes whose keys hash alike keep records
// of their own: sharing one would run one class's methods on the other's instances.
class ScriptCacheRegistry {
 public:
  // The methods ending in Locked expect the caller to hold this mutex; ReleaseUnused takes it
  // itself.
  Mutex& Lock() { return m_Mutex; }

  MonoScriptCache* FindLocked(const EngineString& key, uint32_t hash) const {
    // Records with equal hashes sit side by side in the multimap, so the key text decides among
    // them.
    auto range = m_Records.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Key == key) return it->second;
    return nullptr;
  }
  void RegisterLocked(MonoScriptCache* cache) {
    // A second record with a key that is already entered is not added, and its m_Registered stays
    // false. Look-ups by key therefore have one possible answer.
    if (cache->m_Registered || FindLocked(cache->m_Key, cache->m_KeyHash) != nullptr) return;
    cache->m_Registered = true;
    m_Records.emplace(cache->m_KeyHash, cache);
  }
  void EraseLocked(MonoScriptCache* cache) {
    // Compares pointers rather than keys, so the entry removed is the one for this very record.
    auto range = m_Records.equal_range(cache->m_KeyHash);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == cache) {
        m_Records.erase(it);
        cache->m_Registered = false;
        return;
      }
  }
  int SizeLocked() const { return static_cast<int>(m_Records.size()); }

  // The records only the registry holds go; the others stay registered for their users.
  void ReleaseUnused() {
    dynamic_array<MonoScriptCache*> unused(kMemTempAlloc);
    {
      Mutex::AutoLock lock(m_Mutex);
      for (auto it = m_Records.begin(); it != m_Records.end();) {
        // A count of 1 is the registry's own reference. Clearing m_Registered here keeps the later
        // Release from searching the map for an entry that is already gone.
        if (it->second->GetRefCount() <= 1) {
          it->second->m_Registered = false;
          unused.push_back(it->second);
          it = m_Records.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Done after the lock is given up, because Release takes it again. A record with count 1 drops
    // to 0 there and is deleted.
    for (MonoScriptCache* cache : unused) cache->Release();
  }

 private:
  Mutex m_Mutex;
  std::multimap<uint32_t, MonoScriptCache*, std::less<uint32_t>,
                LabelledStlAllocator<std::pair<const uint32_t, MonoScriptCache*>, kMemScriptManager>>
      m_Records;
};

namespace {

constexpr uint32_t kScriptCacheHashSeed = 0xD00DD00D;
constexpr const char* kScriptCacheSourceFile = "Runtime/Mono/MonoScriptCache";

ScriptingMethodPtr CheckRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);

// A row's position in gMethodNames is the slot number of the method in a record. A null name
// leaves the slot unused; a null checker means the ordinary rules in Build apply: no parameters,
// and no coroutine except for Start and Main.
struct ScriptMethodName {
  const char* name;
  ScriptMethodChecker checker;
};

// Entries 21-27 are the animation module's to name; slot 28 is never named.
ScriptMethodName gMethodNames[kScriptMethodNameSlots] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
};

RPCMethodRegistrationCallback gRPCRegistration = nullptr;

int32_t ContextID(Object* context) { return context != nullptr ? context->GetInstanceID() : 0; }

void LogScriptError(const EngineString& message, Object* context) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  ReportLogMessage(message.c_str(), 0, kScriptCacheSourceFile, 0, kLogModeScriptCache, ContextID(context),
                   manager != nullptr ? manager->GetInstanceID() : 0, nullptr);
}

// The class of the parameter's own type: an array parameter is the array class, so that a checker's
// expected array class (OnAudioFilterRead's Single[]) can match it.
ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index) {
  ScriptingTypePtr type = ScriptingMethodGetParamType(method, index);
  return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

ScriptingClassPtr ReturnClass(ScriptingMethodPtr method) {
  ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
  return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

// Null when there is no manager. Callers test the parameter's class for null first, so that two
// nulls do not count as a match.
ScriptingClassPtr SystemObjectClass() {
  ScriptingManager* manager = GetScriptingManagerPtr();
  return manager != nullptr ? manager->GetCommonClasses().systemObject : nullptr;
}

// Turns the check's yes or no into the value a checker returns: the method itself, or null to
// leave the slot empty.
ScriptingMethodPtr CheckExactly(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context,
                                std::initializer_list<ScriptingClassPtr> expected) {
  return CheckMethodParameters(method, klass, expected.begin(), static_cast<int>(expected.size()), context) ? method
                                                                                                           : nullptr;
}

ScriptingMethodPtr CheckRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context) {
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  return CheckExactly(method, klass, context, {core.renderTexture, core.renderTexture});
}

ScriptingMethodPtr CheckSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context) {
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  // One parameter is checked against the short form, any other count against the long one. A
  // method with three parameters is thus reported as needing exactly 2.
  if (ScriptingMethodGetParamCount(method) == 1) return CheckExactly(method, klass, context, {core.bitStream});
  return CheckExactly(method, klass, context, {core.bitStream, core.networkMessageInfo});
}

ScriptingMethodPtr CheckNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context) {
  return CheckExactly(method, klass, context, {GetCoreScriptingClasses().networkMessageInfo});
}

ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  // The expected classes come from the manager; without one the method is dropped and nothing is
  // logged.
  if (manager == nullptr) return nullptr;
  const CommonScriptingClasses& common = manager->GetCommonClasses();
  return CheckExactly(method, klass, context, {common.floatSingleArray, common.int32});
}

// The nested name: Outer+Inner for a class declared inside another.
void AppendNestedName(ScriptingClassPtr klass, EngineString& out) {
  // Recurses to the outermost class first, so C inside B inside A gives "A+B+C". Without the outer
  // names, two nested classes of the same name would get the same cache key.
  if (ScriptingClassPtr outer = ScriptingClassGetDeclaringType(klass)) {
    AppendNestedName(outer, out);
    out += '+';
  }
  out += ScriptingClassGetName(klass);
}

ScriptCacheRegistry& Registry() {
  // Never destroyed: records may be released by the last threads of the run.
  static ScriptCacheRegistry* registry = new ScriptCacheRegistry();
  return *registry;
}

bool IsIEnumeratorClass(ScriptingClassPtr klass) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  // An exact comparison: a method declared to return some other class that implements the
  // interface is treated as an ordinary method.
  return klass != nullptr && manager != nullptr && klass == manager->GetCommonClasses().iEnumerator;
}

// The methods of the class, then its parent's and so on up to and including OrvexEngine.Object (or the
// root): for each name the first instance method in this order, that is the most derived class's, and
// within a class the first declared.
class MethodsByName {
 public:
  explicit MethodsByName(ScriptingClassPtr klass) {
    // If this class is not available, the walk does not stop early and runs up to the root.
    ScriptingClassPtr stop = GetCoreScriptingClasses().object;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current)) {
      ScriptingClassGetMethods(current, m_Methods);
      // Tested after the methods were gathered, so that those of the stop class are included.
      if (current == stop) break;
    }
  }
  // Static methods are passed over, so a static Update in a derived class does not hide an
  // instance Update of its parent. Overloads are not weighed against each other: the first one
  // found is the one whose signature gets checked.
  ScriptingMethodPtr Find(const char* name) const {
    for (ScriptingMethodPtr method : m_Methods)
      if (ScriptingMethodIsInstance(method) && std::strcmp(ScriptingMethodGetName(method), name) == 0) return method;
    return nullptr;
  }
  const dynamic_array<ScriptingMethodPtr>& All() const { return m_Methods; }

 private:
  dynamic_array<ScriptingMethodPtr> m_Methods{kMemTempAlloc};
};

// The order of the tests decides what is reported: a class both abstract and generic counts as
// abstract. A base class that is not available is skipped, so its scripts end as not derived.
int32_t Classify(ScriptingClassPtr klass) {
  if (klass == nullptr) return kScriptTypeClassNotFound;
  if (ScriptingClassIsAbstract(klass)) return kScriptTypeAbstract;
  if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass)) return kScriptTypeGeneric;
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  if (core.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, core.monoBehaviour))
    return kScriptTypeMonoBehaviour;
  if (core.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, core.scriptableObject))
    return kScriptTypeScriptableObject;
  return kScriptTypeNotDerived;
}

// Whether a one-parameter message method may take the message's value.
bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr parameter) {
  // A parameter fits if it is the class the message names, or System.Object, or if its class ID
  // agrees with the message's type. The first two tests do not depend on the type number.
  if (message.scriptParameterClass != nullptr) {
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr named =
        manager != nullptr ? ScriptingClassFromName(manager->GetEngineImage(), "OrvexEngine", message.scriptParameterClass)
                           : nullptr;
    if (named != nullptr && parameter == named) return true;
  }
  if (parameter != nullptr && parameter == SystemObjectClass()) return true;
  const int32_t type = message.parameterType;
  // From 100000 on, the manager's ID for the class must be equal to the type. Below that the type
  // is a native class ID and IsDerivedFrom decides, so inheritance counts there.
  if (type >= 100000) {
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr && manager->ClassIDForClass(parameter) == type;
  }
  if (type >= 0 && type < kClassIDCount) {
    const int classID = ScriptingClassToClassID(parameter);
    // A negative ID means that the managed class has no native counterpart, and it must not reach
    // IsDerivedFrom.
    return classID >= 0 && IsDerivedFrom(classID, type);
  }
  return false;
}

EngineString MessageTypeName(const MessageIdentifier& message) {
  // Used for the error text: the native class name comes first, then the script class the message
  // names, and otherwise an empty string.
  const int32_t type = message.parameterType;
  if (type >= 0 && type < 100000 && type < kClassIDCount) {
    const char* name = ClassIDToName(type);
    if (name != nullptr && *name != '\0') return EngineString(name);
  }
  if (message.scriptParameterClass != nullptr) return EngineString(message.scriptParameterClass);
  return EngineString();
}

}  // namespace

// Records.

void MonoScriptCache::Retain() {
  // Also enters the record in the registry, which is how one freshly made by
  // GetOrCreateScriptCache becomes visible to later look-ups. For a record already entered, only
  // the count changes.
  ScriptCacheRegistry& registry = Registry();
  Mutex::AutoLock lock(registry.Lock());
  m_RefCount.fetch_add(1, std::memory_order_acq_rel);
  registry.RegisterLocked(this);
}

void MonoScriptCache::Release() {
  ScriptCacheRegistry& registry = Registry();
  bool destroy = false;
  {
    // Under the lock, so that no lookup finds the record between the last user's release and its end.
    Mutex::AutoLock lock(registry.Lock());
    // With one user and the registry the count is 2, so left is 1: the entry is erased, the count
    // set to 0 and the record destroyed. With two users left is 2 and the record stays.
    const int32_t left = m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      if (m_Registered) registry.EraseLocked(this);
      destroy = true;
    } else if (left == 1 && m_Registered) {
      // Only the registry's reference is left: it goes last.
      registry.EraseLocked(this);
      m_RefCount.store(0, std::memory_order_release);
      destroy = true;
    }
  }
  // Runs after the lock is released, so the layout's deleter, called from the destructor, does not
  // run under the registry lock.
  if (destroy) delete this;
}

// The layout is freed by the deleter it was installed with; if that was null, the layout is left
// alone.
MonoScriptCache::~MonoScriptCache() {
  if (void* layout = m_SerializationLayout.load(std::memory_order_acquire); layout != nullptr && m_LayoutDeleter != nullptr)
    m_LayoutDeleter(layout);
}

// The first layout installed stays. A caller that comes second has its own layout deleted and gets
// the existing one back, so callers must go on with the returned pointer and not with the one they
// passed.
void* MonoScriptCache::InstallSerializationLayout(void* layout, LayoutDeleter deleter) {
  void* expected = nullptr;
  if (m_SerializationLayout.compare_exchange_strong(expected, layout, std::memory_order_acq_rel)) {
    m_LayoutDeleter = deleter;
    return layout;
  }
  if (deleter != nullptr) deleter(layout);
  return expected;
}

// The record returned is not in the registry yet and no reference has been added for a user.
// GetOrCreateScriptCache and AcquireScriptCache call this with the registry lock held, so
// everything below runs under it.
MonoScriptCache* MonoScriptCache::Build(ScriptingClassPtr klass, const EngineString& key, Object* context) {
  MonoScriptCache* cache = new MonoScriptCache();
  cache->m_Class = klass;
  cache->m_Key = key;
  cache->m_KeyHash = HashScriptCacheKey(key);
  cache->m_ScriptType = Classify(klass);
  // Without a usable class no method table is made and m_Methods is not filled. The record still
  // has its key and type, so it can be shared and can tell why the script does not work.
  if (cache->m_ScriptType < 0) return cache;

  RegisteredMessageList* messages = GetRegisteredMessageList();
  const size_t messageCount = messages != nullptr ? messages->messages.size() : 0;
  // The fixed slots come first, then one per message known now: message index 2 is at
  // kScriptMethodFirstMessage + 2. Messages registered later get no slot in this record.
  cache->m_Methods.resize_initialized(kScriptMethodFirstMessage + messageCount, ScriptMethodEntry{});

  const char* className = ScriptingClassGetName(klass);
  MethodsByName methods(klass);
  for (int index = 0; index < kScriptMethodFixedCount; ++index) {
    const ScriptMethodName& slot = gMethodNames[index];
    if (slot.name == nullptr) continue;
    ScriptingMethodPtr method = methods.Find(slot.name);
    if (method == nullptr) continue;
    if (slot.checker != nullptr) {
      // A checker replaces the ordinary rules below and logs its own errors. If it refuses the
      // method, null is stored.
      cache->m_Methods[index].method = slot.checker(method, klass, context);
    } else if (ScriptingMethodGetParamCount(method) > 0) {
      LogScriptError(FormatString("Script error (%s): %s() can not take parameters.", className, slot.name), context);
    } else if (IsIEnumeratorClass(ReturnClass(method))) {
      // Start and Main have two slots each. An ordinary "void Start()" passes to the last branch
      // for both and fills both; one returning IEnumerator fills the coroutine slot, and the other
      // stays null without an error. An Update returning IEnumerator is reported and left out.
      if (index == kScriptMethodCoroutineStart || index == kScriptMethodCoroutineMain)
        cache->m_Methods[index].method = method;
      else if (index != kScriptMethodStart && index != kScriptMethodMain)
        LogScriptError(FormatString("Script error (%s): %s() can not be a coroutine.", className, slot.name), context);
    } else {
      cache->m_Methods[index].method = method;
    }
  }

  for (size_t i = 0; i < messageCount; ++i) {
    const MessageIdentifier& message = *messages->messages[i];
    // Messages that were never indexed are never delivered.
    if ((message.options & kMessageSendToScripts) == 0 || message.name == nullptr || message.messageIndex < 0 ||
        static_cast<size_t>(message.messageIndex) >= messageCount)
      continue;
    ScriptingMethodPtr method = methods.Find(message.name);
    if (method == nullptr) continue;
    const EngineString prefix = FormatString("Script error: %s\n", message.name);
    constexpr const char* kSuffix = "The message will be ignored.";
    const int parameters = ScriptingMethodGetParamCount(method);
    // In range because the index was checked against messageCount, the number the table was sized
    // with. On each error below the entry keeps its empty method, so the message does not reach
    // the script.
    ScriptMethodEntry& entry = cache->m_Methods[kScriptMethodFirstMessage + message.messageIndex];
    if (parameters >= 2) {
      LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + kSuffix, context);
    } else if (parameters == 0) {
      // Accepted even when the message carries a value: a script may leave out the parameter.
      entry.method = method;
    } else if (message.parameterType == kMessageParamNone) {
      LogScriptError(prefix + "The message may not have any parameters.\n" + kSuffix, context);
    } else if (message.parameterType == kMessageParamScriptObject ||
               AcceptsMessageParameter(message, ParameterClass(method, 0))) {
      entry.method = method;
    } else {
      LogScriptError(prefix + "This message parameter has to be of type: " + MessageTypeName(message) + "\n" + kSuffix,
                     context);
    }
  }

  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  if (gRPCRegistration != nullptr && core.rPC != nullptr) {
    // Goes over the inherited methods too. Names are not compared, so an RPC method overridden
    // with the attribute at two levels is reported twice, and the callback must cope with repeats.
    for (ScriptingMethodPtr method : methods.All())
      if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, core.rPC))
        gRPCRegistration(ScriptingMethodGetName(method));
  }
  // If the base class or the attribute class is not available, the flag is false.
  cache->m_IsStateMachineBehaviour =
      core.stateMachineBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, core.stateMachineBehaviour);
  cache->m_SharedBetweenAnimators = core.sharedBetweenAnimatorsAttribute != nullptr &&
                                    ScriptingClassHasAttribute(klass, core.sharedBetweenAnimatorsAttribute);
  return cache;
}

// Keys and the registry.

EngineString MakeScriptCacheKey(ScriptingClassPtr klass) {
  // Scripts whose class is missing share this one key and so one record. For a real class both
  // colons are written even when a part is empty: Item inside Menu, in assembly Game without a
  // namespace, gives "Game::Menu+Item".
  if (klass == nullptr) return EngineString("ClassNotFound");
  EngineString key;
  const char* assembly = ScriptingClassGetAssemblyName(klass);
  key += assembly != nullptr ? assembly : "";
  key += ':';
  const char* space = ScriptingClassGetNamespace(klass);
  key += space != nullptr ? space : "";
  key += ':';
  AppendNestedName(klass, key);
  return key;
}

// Build stores this value in the record and look-ups compute it anew, so both must use this
// function for equal keys to meet in the same range.
uint32_t HashScriptCacheKey(const EngineString& key) {
  return MurmurHash2A(key.data(), key.size(), kScriptCacheHashSeed);
}

// Adds no reference, whether the record was found or built; a caller that keeps it must call
// Retain. The unnamed flag has no influence, so editor and other scripts of one class share a
// record.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, bool, Object* context) {
  const EngineString key = MakeScriptCacheKey(klass);
  ScriptCacheRegistry& registry = Registry();
  Mutex::AutoLock lock(registry.Lock());
  if (MonoScriptCache* found = registry.FindLocked(key, HashScriptCacheKey(key))) return found;
  return MonoScriptCache::Build(klass, key, context);
}

// The caller owns one reference and gives it back with Release. The context is used just when a
// record is built, so script errors are logged against the first object that asked for the class.
MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, bool, Object* context) {
  const EngineString key = MakeScriptCacheKey(klass);
  const uint32_t hash = HashScriptCacheKey(key);
  ScriptCacheRegistry& registry = Registry();
  Mutex::AutoLock lock(registry.Lock());
  MonoScriptCache* cache = registry.FindLocked(key, hash);
  // Built under the lock: two threads asking for one class get one record, and its script errors are
  // logged once.
  if (cache == nullptr) cache = MonoScriptCache::Build(klass, key, context);
  // Counted before the lock is given up; otherwise another thread's Release could destroy the
  // record found before this user is counted.
  cache->m_RefCount.fetch_add(1, std::memory_order_acq_rel);
  registry.RegisterLocked(cache);
  return cache;
}

int GetScriptCacheRegistrySize() {
  ScriptCacheRegistry& registry = Registry();
  Mutex::AutoLock lock(registry.Lock());
  return registry.SizeLocked();
}

// Records still in use stay registered, so the registry may not be empty afterwards.
void ReleaseScriptCacheRegistry() { Registry().ReleaseUnused(); }

// Types, names and checks.

bool IsValidScriptType(int32_t type) { return type == kScriptTypeMonoBehaviour || type == kScriptTypeScriptableObject; }

// Types without an error of their own, the two valid ones among them, give an empty string. A null
// or empty class name is shown as "Unknown".
EngineString GetScriptTypeErrorMessage(int32_t type, const char* fullClassName) {
  const char* name = fullClassName != nullptr && *fullClassName != '\0' ? fullClassName : "Unknown";
  switch (type) {
    case kScriptTypeClassNotFound:
      return EngineString("The referenced script on this Behaviour is missing!");
    case kScriptTypeGeneric:
      return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
    case kScriptTypeAbstract:
      return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeNotDerived:
      return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
    default:
      return EngineString();
  }
}

void RegisterScriptMethodName(int index, ScriptMethodChecker checker, const char* name) {
  if (index < 0 || index >= kScriptMethodNameSlots) return;
  // The pointer is stored, not the text, so the name must outlive its use here. Records already
  // built keep the methods they found, so names have to be set before the classes concerned are
  // built. A null name switches the slot off.
  gMethodNames[index] = {name, checker};
}

// Called while records are built, so methods of classes cached earlier are not reported to a
// callback set later. Null turns the reporting off.
void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback callback) { gRPCRegistration = callback; }

// The array must hold count entries. At most one error is logged per call, for a wrong count or
// for the first parameter that does not fit.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int count, Object* context) {
  const char* className = ScriptingClassGetName(klass);
  const char* methodName = ScriptingMethodGetName(method);
  if (ScriptingMethodGetParamCount(method) != count) {
    const EngineString head = FormatString("Script error (%s): %s.\n", className, methodName);
    LogScriptError(FormatString("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count,
                                "The function will be ignored."),
                   context);
    return false;
  }
  ScriptingClassPtr systemObject = SystemObjectClass();
  for (int i = 0; i < count; ++i) {
    ScriptingClassPtr parameter = ParameterClass(method, i);
    // System.Object takes any value. Otherwise the expected class is tested against the declared
    // one, so a parameter declared as a base class of what will be passed also fits, while one of
    // a more derived class does not.
    const bool fits = (parameter != nullptr && parameter == systemObject) ||
                      (expected[i] != nullptr && parameter != nullptr && ScriptingClassIsSubclassOf(expected[i], parameter));
    if (fits) continue;
    EngineString message = FormatString("Script error(%s): %s.\n", className, methodName);
    message += "The function parameters have to be of type: ";
    // Lists the whole expected signature and not just the parameter that failed: for expected
    // classes A and B it reads "A and B". An expected class that is not available leaves its place
    // empty.
    for (int j = 0; j < count; ++j) {
      if (j > 0) message += " and ";
      message += expected[j] != nullptr ? ScriptingClassGetName(expected[j]) : "";
    }
    message += ".\nThe function will be ignored.";
    LogScriptError(message, context);
    return false;
  }
  return true;
}
