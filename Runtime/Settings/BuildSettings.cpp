/*
 * Derives lookup data from the stored build settings and answers queries by level index, scene
 * name, class ID and script key. Transfer ends a read by sorting copies of the two hash maps,
 * while AfterLoad makes the level names and the numeric version. The hash getters search those
 * copies, so they see a change to the stored maps only after RebuildHashLookups runs again. Two
 * free functions offer the same getters to the runtime's type hash hook, fetching the manager
 * pointer at each call.
 */
#include "Runtime/Settings/BuildSettings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Utilities/NumberFormatting.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

// Byte 7 of the half goes in first and ends up highest: bytes 01 02 followed by six zeros give
// 0x0201. Half 1 starts at byte 8.
uint64_t LittleEndianHalf(const Hash128& hash, int half) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | hash.bytes[half * 8 + i];
  return value;
}

}  // namespace

// This differs from byte-by-byte order: a first half of 02 then zeros sorts before one of 00 01
// then zeros (2 against 256).
bool ScriptHashKeyLess::operator()(const Hash128& a, const Hash128& b) const {
  const uint64_t a0 = LittleEndianHalf(a, 0), b0 = LittleEndianHalf(b, 0);
  if (a0 != b0) return a0 < b0;
  return LittleEndianHalf(a, 1) < LittleEndianHalf(b, 1);
}

BuildSettings::BuildSettings(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode),
      scenes(label),
      levelNames(label),
      preloadedPlugins(label),
      m_Version(kDefaultVersion),
      m_GraphicsAPIs(kMemDynamicArray) {
  // Keeps GetIntVersion in step with the default m_Version before anything is loaded.
  m_IntVersion = static_cast<int32_t>(VersionStringToNumber(m_Version.view()));
}

BuildSettings::~BuildSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(BuildSettings)

void BuildSettings::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // levelNames is not transferred, so it is rebuilt from the scene count; clearing first keeps a
  // second load from appending. Three scenes give level0, level1 and level2.
  levelNames.clear();
  levelNames.reserve(scenes.size());
  for (size_t i = 0; i < scenes.size(); ++i) levelNames.push_back(FormatString("level%d", static_cast<int>(i)));
  // Reading may have replaced m_Version since the constructor ran.
  m_IntVersion = static_cast<int32_t>(VersionStringToNumber(m_Version.view()));
}

void BuildSettings::RebuildHashLookups() {
  // A stable sort: of repeated keys the one stored first is found, as a search over sorted data would.
  m_SortedClassHashes.assign(runtimeClassHashes.begin(), runtimeClassHashes.end());
  std::stable_sort(m_SortedClassHashes.begin(), m_SortedClassHashes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  m_SortedScriptHashes.assign(scriptHashes.begin(), scriptHashes.end());
  std::stable_sort(m_SortedScriptHashes.begin(), m_SortedScriptHashes.end(),
                   [](const auto& a, const auto& b) { return ScriptHashKeyLess()(a.first, b.first); });
}

EngineString BuildSettings::GetLevelPathName(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= levelNames.size()) return EngineString();
  return levelNames[static_cast<size_t>(index)];
}

int32_t BuildSettings::GetSceneIndex(std::string_view name) const {
  for (size_t i = 0; i < scenes.size(); ++i) {
    const std::string_view path = scenes[i].view();
    const EngineString bareName = RemovePathExtension(LastPathComponent(path).view());
    // Assets/Levels/Intro.scene answers to Intro and to Levels/Intro.
    const EngineString shortPath = StripFirstPathComponent(RemovePathExtension(path).view());
    if (CompareCaseInsensitive(name, bareName.view()) == 0 || CompareCaseInsensitive(name, shortPath.view()) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

namespace {

// Without build settings (no data loaded yet) nothing was recorded: every hash is zero.
Hash128 RuntimeClassHash(int32_t classID) {
  const BuildSettings* settings = GetBuildSettingsPtr();
  return settings != nullptr ? settings->GetRuntimeClassHash(classID) : Hash128{};
}

Hash128 RuntimeScriptHash(const Hash128& scriptID) {
  const BuildSettings* settings = GetBuildSettingsPtr();
  return settings != nullptr ? settings->GetScriptHash(scriptID) : Hash128{};
}

constexpr RuntimeTypeHashes kBuildSettingsHashes = {&RuntimeClassHash, &RuntimeScriptHash};

}  // namespace

// The table holds functions, not hashes, so it can be installed before any settings are loaded.
void BuildSettings::InitializeClass() { SetRuntimeTypeHashes(&kBuildSettingsHashes); }

void BuildSettings::CleanupClass() { SetRuntimeTypeHashes(nullptr); }

Hash128 BuildSettings::GetRuntimeClassHash(int32_t classID) const {
  // lower_bound stops at the first entry not below the key, which may be a larger key or the end,
  // hence both tests.
  auto found = std::lower_bound(m_SortedClassHashes.begin(), m_SortedClassHashes.end(), classID,
                                [](const auto& entry, int32_t key) { return entry.first < key; });
  return found != m_SortedClassHashes.end() && found->first == classID ? found->second : Hash128{};
}

Hash128 BuildSettings::GetScriptHash(const Hash128& scriptKey) const {
  const ScriptHashKeyLess less;
  auto found = std::lower_bound(m_SortedScriptHashes.begin(), m_SortedScriptHashes.end(), scriptKey,
                                [&](const auto& entry, const Hash128& key) { return less(entry.first, key); });
  return found != m_SortedScriptHashes.end() && found->first == scriptKey ? found->second : Hash128{};
}

BuildSettings* GetBuildSettingsPtr() {
  return ManagerOfClass<BuildSettings>(kManagerSlotBuildSettings);
}

BuildSettings& GetBuildSettings() { return *GetBuildSettingsPtr(); }
