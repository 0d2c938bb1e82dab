#pragma once
// Two ways to find an asset by name instead of by reference.
//
// The built-in resource table maps (class ID, name) to the instance ID of an object of the engine's
// built-in resource file, known to the persistent manager as "Library/orvex default resources". It is
// filled when the engine's graphics start and emptied when they shut down; rows point at constant
// texts and are kept sorted for a binary search.
//
// The resource manager is the global manager of slot 12: the game's loadable-by-path assets (asset
// path to object, several objects may share a path) and, per object, the objects that must be loaded
// with it.
//
// Main thread only; the persistent manager locks inside its own calls.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class BuiltinResourceTable {
 public:
  struct Row {
    const char* name;  // not copied
    int32_t classID;
    int64_t localID;
    int32_t instanceID;
  };

  BuiltinResourceTable();
  ~BuiltinResourceTable();

  // The engine's own rows, in their registration order, then sorted.
  void RegisterBuiltinResources();
  // The instance ID the persistent manager gives (resource file, local ID); nothing is loaded.
  int32_t Register(int64_t localID, const char* name, int32_t classID);
  // Exactly that pair, 0 when absent; loads nothing.
  int32_t GetInstanceID(int32_t classID, const char* name) const;
  // The object, read from the built-in file when needed; null with an error when the pair is not
  // registered or its object cannot be loaded or is of another class. A table not yet filled answers
  // only the essential names, and null without a message for the others.
  Object* GetResource(int32_t classID, const char* name) const;
  // Destroys the built-in objects that are in memory (loading none) and removes every row.
  void UnloadAllResources();

  const dynamic_array<Row>& GetRows() const { return m_Rows; }
  const EngineString& GetResourceFilePath() const { return m_ResourceFilePath; }
  bool IsStrict() const { return m_Strict; }

 private:
  void Sort();

  dynamic_array<Row> m_Rows;
  EngineString m_ResourceFilePath;
  bool m_Strict = false;
};

// Made by the runtime's start-up, freed by its clean-up.
BuiltinResourceTable& GetBuiltinResourceTable();
void InitializeBuiltinResources();

struct ResourceManagerDependency {
  PPtr<Object> m_Object;
  std::vector<PPtr<Object>> m_Dependencies;

  static const char* GetTypeString() { return "ResourceManager_Dependency"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
  }
};

class ResourceManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDResourceManager;
  // Byte-wise keys, no case folding: a path stored with upper-case letters is never found.
  using Container = std::multimap<EngineString, PPtr<Object>, std::less<>>;
  using Range = std::pair<Container::const_iterator, Container::const_iterator>;

  ResourceManager(MemLabel label, CreationMode mode);
  ~ResourceManager() override;

  int GetClassID() const override { return kClassIDResourceManager; }
  bool HasNoObjectReferences() const override { return true; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The entries of the path, lower-cased in ASCII, in file order.
  Range GetPathRange(const char* path) const;
  // Loads every object the object depends on: the scripts of the whole closure first, then the rest.
  void PreloadDependencies(int32_t instanceID);
  // Keeps the dependency entries in the order the look-up needs; every reader ends with it.
  void SortDependencies();

  Container m_Container;
  std::vector<ResourceManagerDependency> m_DependentAssets;  // sorted by m_Object

 private:
  void VisitDependencies(int32_t instanceID, bool scriptsOnly);
  const ResourceManagerDependency* FindDependencies(int32_t instanceID) const;
};

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  if constexpr (TransferFunction::IsReading()) m_Container.clear();
  transfer.Transfer(m_Container, "m_Container");
  transfer.Transfer(m_DependentAssets, "m_DependentAssets");
  if constexpr (TransferFunction::IsReading()) SortDependencies();
}

// The manager of slot 12, or null.
ResourceManager* GetResourceManagerPtr();

// A path as scripts write it, as the path table keys it (before lower-casing): every backslash becomes a slash.
EngineString ResourcePathFromScript(std::string_view path);
