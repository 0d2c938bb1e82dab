#pragma once
// The project's names for three small number spaces: tags (the 16-bit number every game object
// carries), layers (the 32 slots a game object's layer index points at) and sorting layers (the ordered
// list renderers and canvases sort by). The contents are the built-in names plus the user's names from
// the manager's serialized data; at run time the manager only answers queries.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"

struct SortingLayerEntry {
  EngineString name;
  // 0 is reserved for the "Default" sorting layer.
  uint32_t uniqueID = 1;

  static const char* GetTypeString() { return "SortingLayerEntry"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(uniqueID, "uniqueID");
  }
};

class TagManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDTagManager;

  static constexpr int kLayerCount = 32;
  // Layers below this index are the engine's own; stored data cannot rename them.
  static constexpr int kFirstUserLayer = 8;
  static constexpr int32_t kFirstUserTag = 20000;
  // User tags above this number are not written back.
  static constexpr int32_t kLastWrittenUserTag = 30000;
  static constexpr int kSerializedVersion = 2;
  // The meta flags of the "tags" and "layers" lists.
  static constexpr uint32_t kNameListMetaFlags = 0x800;

  using TagNameMap = std::map<EngineString, int32_t, std::less<>,
                              LabelledStlAllocator<std::pair<const EngineString, int32_t>, kMemPermanent>>;
  using TagNumberMap = std::map<int32_t, EngineString, std::less<int32_t>,
                                LabelledStlAllocator<std::pair<const int32_t, EngineString>, kMemPermanent>>;
  using LayerNameMap = std::map<EngineString, int32_t, std::less<>,
                                LabelledStlAllocator<std::pair<const EngineString, int32_t>, kMemPermanent>>;

  // Starts empty; Reset (which every read begins with) fills in the built-in names.
  TagManager(MemLabel label, CreationMode mode);
  ~TagManager() override;

  void Reset() override;
  bool HasNoObjectReferences() const override { return true; }
  int GetClassID() const override { return kClassIDTagManager; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  // Version 2: "tags" and "layers" (lists of strings) and "m_SortingLayers". Reading rebuilds every map
  // from the built-in names and the stored ones.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // -1 when the name is not defined.
  int32_t StringToTag(std::string_view name) const;
  // Empty when the number is not defined.
  const EngineString& TagToString(int32_t tag) const;
  // The name of layer 0-31, possibly empty; any other index is reported as an error and gives "".
  const EngineString& LayerToString(int index) const;

  // The sorting position relative to "Default": layers in front of it give negative values. 0 for
  // the "Default" layer and for IDs no layer has.
  int GetSortingLayerIndexFromUniqueID(uint32_t uniqueID) const;
  bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;

  // The first registration of a name or number wins; later ones are logged and ignored.
  void RegisterDefaultTag(int32_t tag, const EngineString& name);
  void RegisterDefaultLayer(int index, const EngineString& name);

  // Puts a "Default" sorting layer at the front when no layer has unique ID 0.
  void EnsureDefaultSortingLayer();

  const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
  int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

 private:
  // The maps live in a block of their own under label Resource; their nodes are Permanent.
  struct Maps {
    TagNameMap tagNames;
    TagNumberMap tagNumbers;
    LayerNameMap layerNames;
  };

  void ClearAll();
  // The position of the first sorting layer with the ID, or -1.
  int FindSortingLayer(uint32_t uniqueID) const;

  template <class TransferFunction>
  void ReadNames(TransferFunction& transfer);
  template <class TransferFunction>
  void WriteNames(TransferFunction& transfer);

  Maps* m_Maps;
  EngineString m_LayerNames[kLayerCount];
  dynamic_array<SortingLayerEntry> m_SortingLayers;
  int32_t m_DefaultSortingLayerIndex;
};

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  // The manager holds no object references, and a remapper that stores IDs back must not run the read
  // path (which starts by resetting the manager).
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>)
    return;
  else if constexpr (TransferFunction::IsReading())
    ReadNames(transfer);
  else
    WriteNames(transfer);
}

template <class TransferFunction>
void TagManager::ReadNames(TransferFunction& transfer) {
  Reset();

  dynamic_array<EngineString> tags;
  transfer.Transfer(tags, "tags", kNameListMetaFlags);
  if (transfer.DidReadLastField()) {
    int32_t next = kFirstUserTag;
    for (const EngineString& name : tags)
      if (!name.empty()) RegisterDefaultTag(next++, name);
  }

  if (transfer.IsOldVersion(1)) {
    // The first layout stored every layer as a field of its own.
    for (int index = 0; index < kLayerCount; ++index) {
      char fieldName[32];
      std::snprintf(fieldName, sizeof(fieldName), index < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d",
                    index);
      EngineString name = m_LayerNames[index];
      transfer.Transfer(name, fieldName);
      transfer.Align();
      if (index >= kFirstUserLayer && transfer.DidReadLastField())
        RegisterDefaultLayer(index, name);
    }
  } else {
    dynamic_array<EngineString> layers;
    layers.reserve(kLayerCount);
    for (const EngineString& name : m_LayerNames) layers.push_back(name);
    transfer.Transfer(layers, "layers", kNameListMetaFlags);
    if (transfer.DidReadLastField()) {
      // The stored count is outside input: never index past the 32 slots.
      const int count = static_cast<int>(std::min<size_t>(layers.size(), kLayerCount));
      for (int index = kFirstUserLayer; index < count; ++index) RegisterDefaultLayer(index, layers[index]);
    }
  }

  transfer.Transfer(m_SortingLayers, "m_SortingLayers");
  EnsureDefaultSortingLayer();
  m_DefaultSortingLayerIndex = FindSortingLayer(0);
}

template <class TransferFunction>
void TagManager::WriteNames(TransferFunction& transfer) {
  dynamic_array<EngineString> tags;
  for (auto it = m_Maps->tagNumbers.lower_bound(kFirstUserTag);
       it != m_Maps->tagNumbers.end() && it->first <= kLastWrittenUserTag; ++it)
    tags.push_back(it->second);
  transfer.Transfer(tags, "tags", kNameListMetaFlags);

  dynamic_array<EngineString> layers;
  layers.reserve(kLayerCount);
  for (const EngineString& name : m_LayerNames) layers.push_back(name);
  transfer.Transfer(layers, "layers", kNameListMetaFlags);

  transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}
