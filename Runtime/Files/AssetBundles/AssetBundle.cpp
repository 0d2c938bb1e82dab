#include "Runtime/Files/AssetBundles/AssetBundle.h"

#include "Runtime/Foundation/Utilities/PathNameUtility.h"

AssetBundle::AssetBundle(MemLabel label, CreationMode mode) : NamedObject(label, mode), m_PreloadTable(kMemDynamicArray) {
  SetHideFlags(kHideFlags);
}

AssetBundle::~AssetBundle() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AssetBundle)

EngineString AssetBundle::ShortName(const EngineString& path) {
  return RemovePathExtension(LastPathComponent(path.view()).view());
}

void AssetBundle::BuildLookups() {
  m_NameIndex.clear();
  m_AssetIndex.clear();
  for (const auto& [path, info] : m_Container) {
    m_NameIndex.emplace_hint(m_NameIndex.end(), ShortName(path), info);
    m_AssetIndex.emplace(info.asset.GetInstanceID(), &info);  // keeps the first entry naming the asset
  }
}

bool AssetBundle::GetPreloadData(int32_t assetInstanceID, dynamic_array<int32_t>& out) const {
  const auto found = m_AssetIndex.find(assetInstanceID);
  if (found == m_AssetIndex.end()) return false;
  const AssetInfo& info = *found->second;
  // The slice comes from a stored file: clamp it to the table instead of trusting it.
  const int64_t table = static_cast<int64_t>(m_PreloadTable.size());
  const int64_t begin = std::clamp<int64_t>(info.preloadIndex, 0, table);
  const int64_t end = std::clamp<int64_t>(static_cast<int64_t>(info.preloadIndex) + info.preloadSize, begin, table);
  for (int64_t i = begin; i < end; ++i) out.push_back(m_PreloadTable[static_cast<size_t>(i)]);
  return true;
}

std::vector<EngineString> AssetBundle::GetSceneNames() const {
  std::vector<EngineString> names;
  if (!m_IsStreamedSceneAssetBundle) return names;
  for (const auto& entry : m_Container) names.push_back(ShortName(entry.first));
  return names;
}
