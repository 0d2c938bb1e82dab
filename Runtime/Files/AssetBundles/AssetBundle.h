#pragma once
// A bundle's table of contents: which paths name which assets, the objects each asset needs loaded with it
// (its slice of the preload table), the main asset, the bundle's name and the bundles it depends on. At run
// time it also owns the archive its files are mounted from and knows the folder holding that archive.
#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class ArchiveStorageReader;

struct AssetInfo {
  int32_t preloadIndex = 0;
  int32_t preloadSize = 0;
  PPtr<Object> asset;

  static const char* GetTypeString() { return "AssetInfo"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
  }
};

class AssetBundle : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDAssetBundle;
  static constexpr int kSerializedVersion = 3;
  // Hidden and kept out of saving and unloading sweeps.
  static constexpr uint32_t kHideFlags = 61;

  using Container = std::multimap<EngineString, AssetInfo>;

  AssetBundle(MemLabel label, CreationMode mode);
  ~AssetBundle() override;

  int GetClassID() const override { return kClassIDAssetBundle; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void BuildLookups();
  // Appends the asset's preload slice; false (nothing appended) when the bundle does not list the asset.
  bool GetPreloadData(int32_t assetInstanceID, dynamic_array<int32_t>& out) const;
  // The short names of the container paths when the bundle carries scenes, else none.
  std::vector<EngineString> GetSceneNames() const;

  // The text after the last "/", without the extension that follows it.
  static EngineString ShortName(const EngineString& path);

  dynamic_array<int32_t> m_PreloadTable;
  Container m_Container;
  AssetInfo m_MainAsset;
  uint32_t m_RuntimeCompatibility = 1;
  SharedConstString m_AssetBundleName;
  std::vector<SharedConstString> m_Dependencies;
  bool m_IsStreamedSceneAssetBundle = false;

  // Set by the load operation; released by unloading, never by the destructor.
  ArchiveStorageReader* m_Archive = nullptr;
  EngineString m_ExtractedFolder;
  bool m_IsCached = false;

  std::multimap<EngineString, AssetInfo> m_NameIndex;
  std::unordered_map<int32_t, const AssetInfo*> m_AssetIndex;

 private:
  template <class TransferFunction>
  void TransferFirstVersion(TransferFunction& transfer);
};

template <class TransferFunction>
void AssetBundle::TransferFirstVersion(TransferFunction& transfer) {
  // The first layout mapped paths straight to assets, without preload slices.
  std::map<EngineString, PPtr<Object>> container;
  transfer.Transfer(container, "m_Container");
  PPtr<Object> mainAsset;
  transfer.Transfer(mainAsset, "m_MainAsset");
  m_Container.clear();
  for (const auto& [path, asset] : container) {
    AssetInfo info;
    info.asset = asset;
    m_Container.emplace_hint(m_Container.end(), path, info);
  }
  m_MainAsset = AssetInfo();
  m_MainAsset.asset = mainAsset;
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer) {
  if constexpr (TransferFunction::IsReading()) m_RuntimeCompatibility = 0;
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsOldVersion(1)) {
      TransferFirstVersion(transfer);
      BuildLookups();
      return;
    }
  }
  if constexpr (requires { TransferFunction::IsRemapping(); }) {
    transfer.TransferPPtrArray(m_PreloadTable.data(), m_PreloadTable.size(), "m_PreloadTable", 0);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    return;
  } else {
    dynamic_array<PPtr<Object>> preload(kMemTempAlloc);
    preload.reserve(m_PreloadTable.size());
    for (int32_t id : m_PreloadTable) preload.emplace_back(PPtr<Object>(id));
    transfer.Transfer(preload, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");

    EngineString name(m_AssetBundleName.c_str());
    transfer.Transfer(name, "m_AssetBundleName");
    transfer.Align();
    std::vector<EngineString> dependencies;
    dependencies.reserve(m_Dependencies.size());
    for (const SharedConstString& dependency : m_Dependencies) dependencies.emplace_back(dependency.c_str());
    transfer.Transfer(dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();

    if constexpr (TransferFunction::IsReading()) {
      m_PreloadTable.resize_uninitialized(preload.size());
      for (size_t i = 0; i < preload.size(); ++i) m_PreloadTable[i] = preload[i].GetInstanceID();
      m_AssetBundleName.assign(name.c_str(), kMemString);
      m_Dependencies.clear();
      m_Dependencies.resize(dependencies.size());
      for (size_t i = 0; i < dependencies.size(); ++i) m_Dependencies[i].assign(dependencies[i].c_str(), kMemString);
      BuildLookups();
    }
  }
}
