#include "Runtime/Player/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"

// The resource manager.

ResourceManager::ResourceManager(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}

ResourceManager::~ResourceManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ResourceManager)

ResourceManager::Range ResourceManager::GetPathRange(const char* path) const {
  // The lower-cased key is made where no allocation is needed: asset paths are short.
  const size_t length = std::strlen(path);
  char stackKey[256];
  std::string heapKey;
  char* key = stackKey;
  if (length > sizeof(stackKey)) {
    heapKey.resize(length);
    key = heapKey.data();
  }
  for (size_t i = 0; i < length; ++i) {
    const char c = path[i];
    key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // One walk down the tree, then along the few entries of the path.
  const std::string_view wanted(key, length);
  const auto first = m_Container.lower_bound(wanted);
  auto end = first;
  while (end != m_Container.end() && end->first.view() == wanted) ++end;
  return {first, end};
}

void ResourceManager::SortDependencies() {
  std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                   [](const ResourceManagerDependency& a, const ResourceManagerDependency& b) {
                     return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                   });
}

const ResourceManagerDependency* ResourceManager::FindDependencies(int32_t instanceID) const {
  const auto found = std::lower_bound(
      m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
      [](const ResourceManagerDependency& entry, int32_t id) { return entry.m_Object.GetInstanceID() < id; });
  if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID) return nullptr;
  return &*found;
}

void ResourceManager::VisitDependencies(int32_t root, bool scriptsOnly) {
  // Depth first, each object loaded before its own dependencies are walked. The walk keeps its own
  // stack: the chains come from a file and may be longer than the thread's stack allows.
  struct Frame {
    const ResourceManagerDependency* entry;
    size_t next;
  };
  std::set<int32_t> visited;
  std::vector<Frame> stack;
  const auto enter = [&](int32_t id) {
    if (visited.count(id) != 0) return;
    const ResourceManagerDependency* entry = FindDependencies(id);
    if (entry == nullptr) return;
    visited.insert(id);
    stack.push_back({entry, 0});
  };
  enter(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.entry->m_Dependencies.size()) {
      stack.pop_back();
      continue;
    }
    const int32_t dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
    bool load = true;
    if (scriptsOnly) {
      // The class comes from memory or from the file's object table, so nothing else is read here.
      Object* inMemory = LookupObjectInMemory(dependency);
      const int classID = inMemory != nullptr ? inMemory->GetClassID()
                          : HasPersistentManager() ? GetPersistentManager().ClassIDOfInstanceID(dependency)
                                                   : -1;
      load = classID == kClassIDMonoScript;
    }
    // A dependency that fails to load is skipped; its own entry is still walked.
    if (load) PPtr<Object>(dependency).Resolve();
    enter(dependency);
  }
}

void ResourceManager::PreloadDependencies(int32_t instanceID) {
  VisitDependencies(instanceID, true);
  VisitDependencies(instanceID, false);
}

ResourceManager* GetResourceManagerPtr() {
  return dynamic_cast<ResourceManager*>(ManagerPtrByIndex(kManagerSlotResourceManager));
}

EngineString ResourcePathFromScript(std::string_view path) {
  EngineString converted(path.data(), path.size());
  for (size_t i = 0; i < converted.size(); ++i)
    if (converted[i] == '\\') converted[i] = '/';
  return converted;
}
