/*
 * Opens the script assemblies and builds the tables that link engine classes with managed ones.
 * MonoManager::AfterLoad drives it: images come first, because FindClass searches them, then the
 * common classes, the class ID tables and the former field names. The free lookup functions reach
 * the same FindClass through the manager slot, and fall back to the core library when no manager
 * is there. Lookups return null for what is missing; the non-optional ones also log it.
 */
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/MonoScriptCache.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "Runtime/Foundation/Containers/CallbackArray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/RenamedFields.h"

namespace {

// Lookups ignore the assembly name, so these texts matter only in the messages about a missing
// type or method.
constexpr const char* kEngineAssembly = "OrvexEngine.dll";
constexpr const char* kCoreAssembly = "mscorlib.dll";

// Constant-initialised: modules may register from their static initialisers.
constinit CallbackArray<void()> gRebuildCallbacks;
constinit CallbackArray<void()> gCleanupCallbacks;

void LogMissingType(const char* assembly, const char* namespaceName, const char* className) {
  char message[1024];
  // Gives, for instance, "Unable to find type [mscorlib.dll]System.Object". Longer text is cut to
  // 1023 characters and the terminator.
  std::snprintf(message, sizeof(message), "Unable to find type [%s]%s.%s", assembly, namespaceName, className);
  ORVEX_LOG_ERROR(message);
}

void LogMissingMethod(const char* assembly, const char* namespaceName, const char* className, const char* methodName) {
  char message[1024];
  std::snprintf(message, sizeof(message), "Unable to find method %s in [%s]%s.%s", methodName, assembly, namespaceName,
                className);
  ORVEX_LOG_ERROR(message);
}

// The former names of script fields, which the rename table holds by pointer: one copy of each text
// for the process.
const char* InternFormerName(const std::string& name) {
  // Allocated once and not freed, so the pointers outlive static destruction. A std::set does not
  // move its elements when it grows, so earlier c_str() results stay valid, and a repeated name
  // returns the pointer already handed out.
  static std::set<std::string>* s_Names = new std::set<std::string>();
  return s_Names->insert(name).first->c_str();
}

// Every field of the class or of its bases that carries former-name attributes is registered under the
// class's name, which the matching reader looks the stored field's parent up by: a nested record's node
// has its own class's name, a script's root the script class's.
void RegisterFormerFieldNames(ScriptingClassPtr klass, ScriptingClassPtr formerNameClass, int32_t oldNameOffset) {
  // Starts at the class itself and climbs to the root, so inherited fields are registered again
  // for each derived class. If B derives from A, and A's field hp was once health, the pass for B
  // registers health under B and the pass for A registers it under A.
  for (ScriptingClassPtr owner = klass; owner != nullptr; owner = ScriptingClassGetParent(owner)) {
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(owner, fields);
    for (ScriptingFieldPtr field : fields) {
      if (!ScriptingFieldHasAttribute(owner, field, formerNameClass)) continue;
      // A field can carry several of these attributes; each adds one former name.
      for (ScriptingObjectPtr attribute : ScriptingFieldGetAttributes(field, formerNameClass)) {
        // Reads the attribute object's string field straight from memory, so the offset must
        // belong to this attribute class.
        auto* oldName = *reinterpret_cast<ScriptingStringPtr*>(reinterpret_cast<char*>(attribute) + oldNameOffset);
        if (oldName == nullptr) continue;
        // Uses klass, not owner: the name of the base that declares the field would not match the
        // stored parent.
        RegisterRenamedField(ScriptingClassGetName(klass), InternFormerName(ScriptingStringToStdString(oldName).c_str()),
                             ScriptingFieldGetName(field));
      }
    }
  }
}

}  // namespace

// The scripting manager.

ScriptingManager::ScriptingManager(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(kMemMono), m_ClassesByID(kMemMono), m_ClassIDPairs(kMemMono) {
  SetManagerInContext(kManagerSlotMonoManager, this);
}

ScriptingManager::~ScriptingManager() {
  // The registry's own references go with the manager; records still in use stay with their users.
  ReleaseScriptCacheRegistry();
}

void ScriptingManager::RebuildClassCache() {
  // Runs before the common classes are refilled. A callback that reads them gets the values of the
  // previous rebuild, or nulls on the first one.
  for (uint32_t i = 0; i < gRebuildCallbacks.size(); ++i) gRebuildCallbacks[i]();

  CommonScriptingClasses& common = m_CommonClasses;
  // Cleared first, so a class that is no longer found ends up null instead of keeping a pointer
  // from the last rebuild.
  common = CommonScriptingClasses();
  if (ScriptingClassPtr engineObject = GetCoreScriptingClasses().object)
    common.engineImage = ScriptingClassGetImage(engineObject);
  // A class missing here is logged and left null, and the rebuild goes on, so users of the common
  // classes must allow for null.
  const auto core = [](const char* namespaceName, const char* className) {
    return FindScriptingClass(kCoreAssembly, namespaceName, className);
  };
  common.systemObject = core("System", "Object");
  common.systemString = core("System", "String");
  common.int32 = core("System", "Int32");
  common.floatSingle = core("System", "Single");
  common.floatDouble = core("System", "Double");
  common.byte = core("System", "Byte");
  common.charType = core("System", "Char");
  common.intPtr = core("System", "IntPtr");
  common.uInt16 = core("System", "UInt16");
  common.uInt32 = core("System", "UInt32");
  common.int16 = core("System", "Int16");
  common.int64 = core("System", "Int64");
  common.boolean = core("System", "Boolean");
  common.multicastDelegate = core("System", "MulticastDelegate");
  common.dateTime = core("System", "DateTime");
  common.enumType = core("System", "Enum");
  common.iEnumerator = core("System.Collections", "IEnumerator");
  common.hashtable = core("System.Collections", "Hashtable");
  common.arrayList = core("System.Collections", "ArrayList");
  common.iList = core("System.Collections", "IList");
  common.iDictionary = core("System.Collections", "IDictionary");
  common.iEnumeratorMoveNext = FindScriptingMethod(kCoreAssembly, "System.Collections", "IEnumerator", "MoveNext");
  common.iEnumeratorGetCurrent = FindScriptingMethod(kCoreAssembly, "System.Collections", "IEnumerator", "get_Current");
  common.iDisposableDispose = FindScriptingMethod(kCoreAssembly, "System", "IDisposable", "Dispose");
  // The array class is made from its element class, so without Single it stays null.
  if (common.floatSingle != nullptr) common.floatSingleArray = ScriptingArrayClassGet(common.floatSingle, 1);
}

// Builds both directions. The table by ID gives a descendant its nearest ancestor's class; the
// pairs hold a class only with its own ID. If ID 30 has no managed class and its parent 20 has T,
// the table gives T for 30 and 20, while the pairs turn T into 20.
void ScriptingManager::RebuildClassIDTables() {
  dynamic_array<int32_t> classIDs(kMemTempAlloc);
  FindAllDerivedClasses(kClassIDObject, classIDs, false);
  // Takes the last ID as the largest, so the list must be in ascending order. A last ID of 200
  // gives 201 entries, making index 200 valid; an empty list gives a single null entry. IDs not in
  // the list stay null.
  const int32_t tableSize = classIDs.empty() ? 1 : classIDs.back() + 1;
  m_ClassesByID.clear();
  m_ClassesByID.resize_initialized(static_cast<size_t>(tableSize), nullptr);
  m_ClassIDPairs.clear();

  // Looked up without a message; if it is missing, ownClass finds nothing and every entry of the
  // ID table stays null.
  ScriptingClassPtr engineObject = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "Object");
  // The managed class named like the engine class itself, if it is an engine-object wrapper class.
  const auto ownClass = [&](int classID) -> ScriptingClassPtr {
    if (engineObject == nullptr) return nullptr;
    const char* name = ClassIDToName(classID);
    if (name[0] == '\0') return nullptr;
    // The order matters: the first namespace with a fitting class wins.
    for (const char* namespaceName : {"OrvexEngine", "OrvexEngine.Audio", "OrvexEngine.Experimental.Director"}) {
      ScriptingClassPtr klass = FindClass(namespaceName, name);
      // A managed class that merely shares the engine class's name is passed over, and the search
      // moves on to the next namespace.
      if (klass != nullptr && ScriptingClassIsSubclassOf(klass, engineObject)) return klass;
    }
    return nullptr;
  };
  for (int32_t classID : classIDs) {
    ScriptingClassPtr own = ownClass(classID);
    // Added before the walk to the ancestors, so a borrowed class is not paired with the
    // descendant's ID.
    if (own != nullptr) m_ClassIDPairs.push_back({own, classID});
    // Up the engine hierarchy to the nearest ancestor with a managed class; class 0 ends the walk.
    ScriptingClassPtr klass = own;
    // The test comes before the step, so the root class is itself tried once before the walk
    // stops. If that fails too, the entry is null.
    for (int current = classID; klass == nullptr && current != kClassIDObject;) {
      current = Object::GetSuperClassID(current);
      klass = ownClass(current);
    }
    m_ClassesByID[classID] = klass;
  }

  // Adds classes with fixed IDs to the pairs only, not to m_ClassesByID. Skipping null keeps null
  // out of the keys.
  const auto addFixed = [&](ScriptingClassPtr klass, int32_t classID) {
    if (klass != nullptr) m_ClassIDPairs.push_back({klass, classID});
  };
  addFixed(FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "Collision"), kScriptingClassIDCollision);
  addFixed(FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "Collision2D"), kScriptingClassIDCollision2D);
  addFixed(FindOptionalScriptingClass(kCoreAssembly, "System", "Boolean"), kScriptingClassIDBoolean);
  addFixed(FindOptionalScriptingClass(kCoreAssembly, "System", "Int32"), kScriptingClassIDInt32);
  addFixed(FindOptionalScriptingClass(kCoreAssembly, "System", "Single"), kScriptingClassIDSingle);

  // Ordered by pointer value; std::less gives a total order even for unrelated pointers. The sort
  // must be stable, because the next step keeps the first of equal classes: (K, 5) added before
  // (K, 9) leaves K with 5, and engine IDs win over the fixed ones.
  std::stable_sort(m_ClassIDPairs.begin(), m_ClassIDPairs.end(),
                   [](const ClassIDPair& a, const ClassIDPair& b) { return std::less<>()(a.klass, b.klass); });
  ClassIDPair* end = std::unique(m_ClassIDPairs.begin(), m_ClassIDPairs.end(),
                                 [](const ClassIDPair& a, const ClassIDPair& b) { return a.klass == b.klass; });
  // std::unique only moves the kept pairs to the front; this cuts off the rest. The array can only
  // shrink here, so no element is left without a value.
  m_ClassIDPairs.resize_uninitialized(static_cast<size_t>(end - m_ClassIDPairs.begin()));
}

int ScriptingManager::ClassIDForClass(ScriptingClassPtr klass) const {
  // The comparison must match the sort in RebuildClassIDTables, or the binary search misses
  // entries.
  const ClassIDPair* found = std::lower_bound(
      m_ClassIDPairs.begin(), m_ClassIDPairs.end(), klass,
      [](const ClassIDPair& pair, ScriptingClassPtr wanted) { return std::less<>()(pair.klass, wanted); });
  // lower_bound returns the first pair not below the wanted class, which may be a different class
  // or the end, hence both tests. The match is exact: a script class derived from a wrapper class
  // gives -1, and so does null.
  return found != m_ClassIDPairs.end() && found->klass == klass ? found->classID : -1;
}

ScriptingObjectPtr ScriptingManager::NewObjectOfClass(ScriptingClassPtr klass) const {
  return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

// MonoManager.

MonoManager::MonoManager(MemLabel label, CreationMode mode)
    : ScriptingManager(label, mode), m_AssemblyNames(kMemMono), m_AssemblyImages(kMemMono) {}

MonoManager::~MonoManager() {
  // Takes out the hook that AfterLoad installs. This runs before the base destructor, so the
  // release of the script cache registry no longer logs through it.
  SetLogPreprocessHook(nullptr);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(MonoManager)

void MonoManager::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Without the runtime (a tool that writes the manager, a player without managed code) there is nothing
  // to open.
  if (!IsTravikInitialized()) return;
  // Must come first: the lookups below go through FindClass, which searches these images. They
  // find this manager because its constructor has already put it in the slot.
  LoadAssemblyImages();
  ScriptingInvocation catcher(kEngineAssembly, "OrvexEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
  // The lookup logs nothing and leaves method null when the class or method is missing, and the
  // invoke does not test for that. If the catcher throws, the exception is logged and loading goes
  // on.
  if (catcher.method != nullptr) catcher.InvokeWithoutSlot();
  RebuildClassCache();
  RebuildClassIDTables();
  RegisterScriptFieldFormerNames();
  // Installed last, so messages logged by the first load's rebuilds do not go through it.
  SetLogPreprocessHook(&AppendScriptingStackTraceToLog);
}

// At start-up, before anything is read: the rename table is only read afterwards, without a lock.
void MonoManager::RegisterScriptFieldFormerNames() {
  ScriptingClassPtr formerNameClass = GetCoreScriptingClasses().formerlySerializedAsAttribute;
  if (formerNameClass == nullptr) return;
  // Found by its literal name: if the managed field were called anything else, no former names
  // would be registered and nothing would be logged.
  ScriptingFieldPtr oldName = ScriptingClassGetFieldFromName(formerNameClass, "m_oldName");
  if (oldName == nullptr) return;
  // The offset is the same for every attribute object of this class, so one lookup serves all
  // fields.
  const int32_t oldNameOffset = ScriptingFieldGetOffset(oldName);
  for (ScriptingImagePtr image : m_AssemblyImages)
    if (image != nullptr)
      for (ScriptingClassPtr klass : ScriptingImageGetClasses(image)) RegisterFormerFieldNames(klass, formerNameClass, oldNameOffset);
}

void MonoManager::LoadAssemblyImages() {
  m_AssemblyImages.clear();
  // One slot for each name, null until opened. Skipped or failed names keep their slot, so an
  // index means the same in m_AssemblyNames and m_AssemblyImages.
  m_AssemblyImages.resize_initialized(m_AssemblyNames.size(), nullptr);
  for (size_t i = 0; i < m_AssemblyNames.size(); ++i) {
    if (m_AssemblyNames[i].empty()) continue;
    const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), m_AssemblyNames[i].c_str());
    m_AssemblyImages[i] = assembly != nullptr ? travik_assembly_get_image(assembly) : nullptr;
  }
}

// Returns a position that also indexes m_AssemblyNames, or -1 for an image not in the list.
int MonoManager::GetAssemblyIndex(ScriptingImagePtr image) const {
  for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    if (m_AssemblyImages[i] == image) return static_cast<int>(i);
  return -1;
}

ScriptingClassPtr MonoManager::FindClass(const char* namespaceName, const char* className) const {
  // The core library goes first, so its class hides one with the same namespace and name in a
  // script assembly. Among the images the lower index wins: a class in entries 0 and 2 comes from
  // entry 0.
  if (ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), namespaceName, className)) return klass;
  for (ScriptingImagePtr image : m_AssemblyImages)
    if (ScriptingClassPtr klass = ScriptingClassFromName(image, namespaceName, className)) return klass;
  return nullptr;
}

// Look-ups.

ScriptingManager* GetScriptingManagerPtr() { return GetMonoManagerPtr(); }
MonoManager* GetMonoManagerPtr() { return ManagerOfClass<MonoManager>(kManagerSlotMonoManager); }

ScriptingClassPtr FindScriptingClassInAssembly(const char*, const char* namespaceName, const char* className) {
  if (ScriptingManager* manager = GetScriptingManagerPtr()) return manager->FindClass(namespaceName, className);
  return ScriptingClassFromName(ScriptingGetCorlib(), namespaceName, className);
}

ScriptingClassPtr FindScriptingClass(const char* assembly, const char* namespaceName, const char* className) {
  ScriptingClassPtr klass = FindScriptingClassInAssembly(assembly, namespaceName, className);
  if (klass == nullptr) LogMissingType(assembly, namespaceName, className);
  return klass;
}

ScriptingClassPtr FindOptionalScriptingClass(const char* assembly, const char* namespaceName, const char* className) {
  return FindScriptingClassInAssembly(assembly, namespaceName, className);
}

ScriptingMethodPtr FindOptionalScriptingMethod(const char* assembly, const char* namespaceName, const char* className,
                                               const char* methodName) {
  ScriptingClassPtr klass = FindScriptingClassInAssembly(assembly, namespaceName, className);
  return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr;
}

ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* namespaceName, const char* className,
                                       const char* methodName) {
  // The optional lookup returns null for a missing class as well as a missing method, so one
  // message covers both.
  ScriptingMethodPtr method = FindOptionalScriptingMethod(assembly, namespaceName, className, methodName);
  if (method == nullptr) LogMissingMethod(assembly, namespaceName, className, methodName);
  return method;
}

// The range includes klass and excludes stopClass: for C derived from B derived from A, with A as
// the stop, C and B are searched. The most derived declaration wins. If klass is stopClass the
// result is null; a null stopClass searches up to the root.
ScriptingMethodPtr FindMethodInClassRange(const char* methodName, ScriptingClassPtr klass, ScriptingClassPtr stopClass) {
  for (ScriptingClassPtr current = klass; current != nullptr && current != stopClass;
       current = ScriptingClassGetParent(current))
    if (ScriptingMethodPtr method = ScriptingClassFindMethodFlags(current, methodName, -1, kScriptingSearchClassOnly))
      return method;
  return nullptr;
}

// Can return stopClass itself, or null when the parents run out, so callers must handle both. For
// an open generic whose parent is the plain class Base, it returns Base.
ScriptingClassPtr SkipGenericDefinitionClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass) {
  while (klass != nullptr && klass != stopClass && ScriptingClassIsGeneric(klass)) klass = ScriptingClassGetParent(klass);
  return klass;
}

void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback rebuild, ScriptingClassCacheCallback cleanup) {
  // RebuildClassCache is what runs this callback, so a module that registers after a rebuild has
  // its cache filled at the next one.
  gRebuildCallbacks.Register(rebuild);
  gCleanupCallbacks.Register(cleanup);
}

void UnregisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback rebuild, ScriptingClassCacheCallback cleanup) {
  // The two lists are searched separately, so pass the same two functions that were registered
  // together.
  gRebuildCallbacks.Unregister(rebuild);
  gCleanupCallbacks.Unregister(cleanup);
}

// Counts the rebuild list; registration adds to both lists, so this stands for the number of
// pairs.
int GetScriptingClassCacheCallbackCount() { return static_cast<int>(gRebuildCallbacks.size()); }
