#pragma once
// The scripting manager (manager slot 5): the script assemblies it opens, and the caches through which
// the engine finds managed classes: the core library's common classes, engine class IDs to managed
// wrapper classes and back, and the per-module class caches rebuilt with them. Every lookup of a managed
// class by namespace and name goes through its list of assemblies. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

// Class IDs the pairs table gives to managed values that are no engine classes.
constexpr int kScriptingClassIDInt32 = 100000;
constexpr int kScriptingClassIDBoolean = 100001;
constexpr int kScriptingClassIDSingle = 100002;
constexpr int kScriptingClassIDCollision = 100004;
constexpr int kScriptingClassIDCollision2D = 100007;

// The core library's classes the engine uses everywhere, filled by RebuildClassCache.
struct CommonScriptingClasses {
  ScriptingImagePtr engineImage = nullptr;
  ScriptingClassPtr systemObject = nullptr;
  ScriptingClassPtr systemString = nullptr;
  ScriptingClassPtr int32 = nullptr;
  ScriptingClassPtr floatSingle = nullptr;
  ScriptingClassPtr floatDouble = nullptr;
  ScriptingClassPtr byte = nullptr;
  ScriptingClassPtr charType = nullptr;
  ScriptingClassPtr intPtr = nullptr;
  ScriptingClassPtr uInt16 = nullptr;
  ScriptingClassPtr uInt32 = nullptr;
  ScriptingClassPtr int16 = nullptr;
  ScriptingClassPtr int64 = nullptr;
  ScriptingClassPtr boolean = nullptr;
  ScriptingClassPtr multicastDelegate = nullptr;
  ScriptingClassPtr dateTime = nullptr;
  ScriptingClassPtr enumType = nullptr;
  ScriptingClassPtr iEnumerator = nullptr;
  ScriptingClassPtr hashtable = nullptr;
  ScriptingClassPtr arrayList = nullptr;
  ScriptingClassPtr iList = nullptr;
  ScriptingClassPtr iDictionary = nullptr;
  ScriptingMethodPtr iEnumeratorMoveNext = nullptr;
  ScriptingMethodPtr iEnumeratorGetCurrent = nullptr;
  ScriptingMethodPtr iDisposableDispose = nullptr;
  ScriptingClassPtr floatSingleArray = nullptr;
};

class ScriptingManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;

  // Installs itself in manager slot 5.
  ScriptingManager(MemLabel label, CreationMode mode);
  ~ScriptingManager() override;

  // Runs every registered rebuild callback, then fills the common classes.
  void RebuildClassCache();
  // Engine class IDs to managed classes (an ID without a class of its own takes its nearest ancestor's)
  // and the sorted (class, ID) pairs back.
  virtual void RebuildClassIDTables();

  ScriptingClassPtr ClassForClassID(int classID) const {
    return classID >= 0 && static_cast<size_t>(classID) < m_ClassesByID.size() ? m_ClassesByID[classID] : nullptr;
  }
  // Binary search of the pairs; -1 when the class has none.
  int ClassIDForClass(ScriptingClassPtr klass) const;
  ScriptingObjectPtr NewObjectOfClass(ScriptingClassPtr klass) const;

  const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
  ScriptingImagePtr GetEngineImage() const { return m_CommonClasses.engineImage; }
  // Class lookup through the manager's assemblies: the core library first, then each image in order.
  virtual ScriptingClassPtr FindClass(const char* namespaceName, const char* className) const = 0;

  dynamic_array<PPtr<MonoScript>> m_Scripts;

 protected:
  struct ClassIDPair {
    ScriptingClassPtr klass;
    int32_t classID;
  };

  CommonScriptingClasses m_CommonClasses;
  dynamic_array<ScriptingClassPtr> m_ClassesByID;
  dynamic_array<ClassIDPair> m_ClassIDPairs;
};

class MonoManager : public ScriptingManager {
 public:
  using Super = ScriptingManager;
  static constexpr int kStaticClassID = kClassIDMonoManager;
  static constexpr int kSerializedVersion = 2;

  MonoManager(MemLabel label, CreationMode mode);
  ~MonoManager() override;

  int GetClassID() const override { return kClassIDMonoManager; }
  // Opens the assemblies, registers the managed unhandled-exception catcher, rebuilds the caches and
  // installs the log hook that appends managed stack traces.
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // One image per name; null for an empty name or an assembly that does not open.
  void LoadAssemblyImages();
  // The former names script fields give in attributes, into the transfer's rename table.
  void RegisterScriptFieldFormerNames();
  ScriptingImagePtr GetAssemblyImage(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
  }
  int GetAssemblyIndex(ScriptingImagePtr image) const;
  ScriptingClassPtr FindClass(const char* namespaceName, const char* className) const override;

  // Entry 0 is the engine assembly, "OrvexEngine.dll".
  dynamic_array<EngineString> m_AssemblyNames;

 private:
  dynamic_array<ScriptingImagePtr> m_AssemblyImages;
};

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (TransferFunction::IsReading()) m_Scripts.clear();
  transfer.Transfer(m_Scripts, "m_Scripts");
  transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

// The manager in slot 5, or null before the global managers are loaded.
ScriptingManager* GetScriptingManagerPtr();
MonoManager* GetMonoManagerPtr();
inline MonoManager& GetMonoManager() { return *GetMonoManagerPtr(); }
inline ScriptingManager& GetScriptingManager() { return *GetScriptingManagerPtr(); }

// Class lookups. The assembly name is accepted and not used: the core library and then the manager's
// assemblies are searched in order, and the first match wins (without a manager, the core library only).
ScriptingClassPtr FindScriptingClassInAssembly(const char* assembly, const char* namespaceName, const char* className);
// As above; a missing class logs "Unable to find type [%s]%s.%s".
ScriptingClassPtr FindScriptingClass(const char* assembly, const char* namespaceName, const char* className);
ScriptingClassPtr FindOptionalScriptingClass(const char* assembly, const char* namespaceName, const char* className);
// The class, then its method of that name with any parameter count; a missing class or method logs
// "Unable to find method %s in [%s]%s.%s".
ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* namespaceName, const char* className,
                                       const char* methodName);
ScriptingMethodPtr FindOptionalScriptingMethod(const char* assembly, const char* namespaceName, const char* className,
                                               const char* methodName);
// The method declared by the class or one of its parents, stopping before stopClass.
ScriptingMethodPtr FindMethodInClassRange(const char* methodName, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
// Up the parents while the class is an open generic definition, stopping at stopClass.
ScriptingClassPtr SkipGenericDefinitionClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// Per-module class caches, rerun by every RebuildClassCache. At most 64 pairs: the 65th logs
// "Callback registration failed. Increase kMaxCallback." and is not stored.
using ScriptingClassCacheCallback = void (*)();
void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback rebuild, ScriptingClassCacheCallback cleanup);
// Takes out the first registration of the pair; a pair never registered changes nothing.
void UnregisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback rebuild, ScriptingClassCacheCallback cleanup);
int GetScriptingClassCacheCallbackCount();
