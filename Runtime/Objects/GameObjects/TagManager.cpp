/*
 * Holds the names of tags, layers and sorting layers and answers lookups in them. Reset empties
 * everything and enters the built-in names; a read then adds the stored names through the same two
 * Register functions, which never replace an entry. Tags are kept in two maps, one for each
 * direction of lookup, while sorting layers are searched linearly and their positions counted from
 * the layer with ID 0. Except for a layer index out of range, a failed lookup is not logged and
 * shows only in the value returned.
 */
#include "Runtime/Objects/GameObjects/TagManager.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// Shared by the queries that return a reference: the static outlives the call.
const EngineString& EmptyName() {
  static const EngineString empty;
  return empty;
}

void ReportRegistrationClash(const char* prefix, const EngineString& name, int instanceID) {
  EngineString message(prefix);
  message += name.view();
  message += " already registered";
  ORVEX_LOG_MESSAGE_OBJECT(message.c_str(), instanceID);
}

}  // namespace

TagManager::TagManager(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Maps(nullptr), m_SortingLayers(label), m_DefaultSortingLayerIndex(0) {
  m_Maps = NewObjectWithLabel<Maps>(kMemResource, __FILE__, __LINE__);
  // The memory manager has reported the failure; like the engine's containers, do not go on with a
  // null block.
  if (m_Maps == nullptr) throw std::bad_alloc();
}

TagManager::~TagManager() { DeleteObjectWithLabel(m_Maps, kMemResource); }

void TagManager::ClearAll() {
  m_Maps->tagNames.clear();
  m_Maps->tagNumbers.clear();
  m_Maps->layerNames.clear();
  // Each slot has to be emptied, since RegisterDefaultLayer fills only an empty one and would
  // report a clash on the next Reset.
  for (EngineString& name : m_LayerNames) name.clear();
  m_SortingLayers.clear();
}

void TagManager::Reset() {
  Super::Reset();
  ClearAll();

  SortingLayerEntry& defaultLayer = m_SortingLayers.emplace_back();
  defaultLayer.name = "Default";
  defaultLayer.uniqueID = 0;
  m_DefaultSortingLayerIndex = 0;

  // The order is the engine's historical one; it matters only for which registration a clash reports.
  RegisterDefaultTag(0, "Untagged");
  RegisterDefaultTag(1, "Respawn");
  RegisterDefaultTag(2, "Finish");
  RegisterDefaultTag(3, "EditorOnly");
  RegisterDefaultTag(5, "MainCamera");
  RegisterDefaultTag(7, "GameController");
  RegisterDefaultTag(6, "Player");

  RegisterDefaultLayer(0, "Default");
  RegisterDefaultLayer(1, "TransparentFX");
  RegisterDefaultLayer(2, "Ignore Raycast");
  RegisterDefaultLayer(4, "Water");
  RegisterDefaultLayer(5, "UI");
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(TagManager)

int32_t TagManager::StringToTag(std::string_view name) const {
  auto it = m_Maps->tagNames.find(name);
  return it == m_Maps->tagNames.end() ? -1 : it->second;
}

const EngineString& TagManager::TagToString(int32_t tag) const {
  auto it = m_Maps->tagNumbers.find(tag);
  return it == m_Maps->tagNumbers.end() ? EmptyName() : it->second;
}

const EngineString& TagManager::LayerToString(int index) const {
  if (index < 0 || index >= kLayerCount) {
    ORVEX_LOG_ERROR("Layer index out of bounds");
    return EmptyName();
  }
  return m_LayerNames[index];
}

int TagManager::FindSortingLayer(uint32_t uniqueID) const {
  for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    if (m_SortingLayers[i].uniqueID == uniqueID) return static_cast<int>(i);
  return -1;
}

// With layers of IDs 7, 0, 9 in that order the default index is 1, so ID 7 gives 0 - 1 = -1 and ID
// 9 gives 2 - 1 = 1.
int TagManager::GetSortingLayerIndexFromUniqueID(uint32_t uniqueID) const {
  if (uniqueID == 0) return 0;
  const int position = FindSortingLayer(uniqueID);
  return position < 0 ? 0 : position - m_DefaultSortingLayerIndex;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const {
  return uniqueID == 0 || FindSortingLayer(uniqueID) >= 0;
}

// The two maps are filled independently. Registering 20000 as "Player" after the built-in 6 is
// reported and StringToTag still gives 6, but TagToString(20000) gives "Player".
void TagManager::RegisterDefaultTag(int32_t tag, const EngineString& name) {
  if (!m_Maps->tagNames.emplace(name, tag).second && !name.empty())
    ReportRegistrationClash("Default GameObject Tag: ", name, GetInstanceID());
  if (!m_Maps->tagNumbers.emplace(tag, name).second)
    ReportRegistrationClash("Default GameObject Tag for name: ", name, GetInstanceID());
}

void TagManager::RegisterDefaultLayer(int index, const EngineString& name) {
  // Callers pass built-in indices or stored ones already bounded to the 32 slots; anything else would
  // write outside them.
  if (index < 0 || index >= kLayerCount) {
    ORVEX_LOG_ERROR("Layer index out of bounds");
    return;
  }
  // Unnamed layers share the empty key, so only the first of them enters the map and the rest are
  // passed over without a report.
  if (!m_Maps->layerNames.emplace(name, index).second && !name.empty())
    ReportRegistrationClash("Default GameObject BitMask: ", name, GetInstanceID());
  if (m_LayerNames[index].empty())
    m_LayerNames[index] = name;
  else
    ReportRegistrationClash("Default GameObject BitMask for name: ", name, GetInstanceID());
}

void TagManager::EnsureDefaultSortingLayer() {
  if (FindSortingLayer(0) >= 0) return;
  SortingLayerEntry& added = m_SortingLayers.emplace_back();
  added.name = "Default";
  added.uniqueID = 0;
  // Moves the new entry to the front and keeps the order of the others: A, B, Default becomes
  // Default, A, B.
  std::rotate(m_SortingLayers.begin(), m_SortingLayers.end() - 1, m_SortingLayers.end());
  m_DefaultSortingLayerIndex = 0;
}
