#pragma once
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
#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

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
