#pragma once
// What the build contains: the scenes in build order, the plug-ins it preloads, which rendering features
// it includes, the engine version it was made with, the graphics interfaces to try and the type hashes
// of the engine classes and scripts its data was built against. Read-only at run time.
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SortedVectorMap.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Objects/GameManager.h"

// Graphics interfaces of "m_GraphicsAPIs".
enum GraphicsAPIIdentifier : int32_t {
  kGraphicsAPIOpenGLES2 = 8,
  kGraphicsAPIOpenGLES3 = 11,
  kGraphicsAPIMetal = 16,
};

// Script keys order as two unsigned 64-bit halves, each the little-endian value of its eight bytes.
struct ScriptHashKeyLess {
  bool operator()(const Hash128& a, const Hash128& b) const;
};

class BuildSettings : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDBuildSettings;
  static constexpr int kSerializedVersion = 2;
  static constexpr const char* kDefaultVersion = "1.6.0";

  // The stored maps, kept in stored order so that they write back as they were read.
  using ClassHashes = SortedVectorMap<int32_t, Hash128, kMemDefault>;
  using ScriptHashes = SortedVectorMap<Hash128, Hash128, kMemDefault, ScriptHashKeyLess>;

  BuildSettings(MemLabel label, CreationMode mode);
  ~BuildSettings() override;

  int GetClassID() const override { return kClassIDBuildSettings; }
  // Installs the stored hashes as the runtime's own for the bundle loader's compatibility check.
  static void InitializeClass();
  static void CleanupClass();
  bool HasNoObjectReferences() const override { return true; }
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // "" outside 0..count - 1.
  EngineString GetLevelPathName(int index) const;
  // The first scene whose bare name or short path equals name ignoring ASCII case, or -1.
  int32_t GetSceneIndex(std::string_view name) const;
  // The all-zero hash when the key is not stored.
  Hash128 GetRuntimeClassHash(int32_t classID) const;
  Hash128 GetScriptHash(const Hash128& scriptKey) const;
  int32_t GetIntVersion() const { return m_IntVersion; }

  // Sorted copies of the stored hash maps for the lower-bound lookups; stored data is meant to list
  // them in key order but nothing guarantees it. Run after every read.
  void RebuildHashLookups();

  dynamic_array<EngineString> scenes;
  dynamic_array<EngineString> levelNames;
  dynamic_array<EngineString> preloadedPlugins;
  ClassHashes runtimeClassHashes;
  ScriptHashes scriptHashes;
  bool enableDynamicBatching = true;
  bool hasShadows = true;
  bool hasSoftShadows = true;
  bool hasLocalLightShadows = true;
  bool isDebugBuild = true;
  bool usesOnMouseEvents = true;
  bool hasClusterRendering = false;
  EngineString m_AuthToken;
  EngineString m_Version;
  dynamic_array<int32_t> m_GraphicsAPIs;

 private:
  int32_t m_IntVersion = 0;
  std::vector<std::pair<int32_t, Hash128>> m_SortedClassHashes;
  std::vector<std::pair<Hash128, Hash128>> m_SortedScriptHashes;
};

BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) return;
  transfer.Transfer(scenes, "scenes");
  transfer.Transfer(preloadedPlugins, "preloadedPlugins");
  transfer.Transfer(hasShadows, "hasShadows");
  transfer.Transfer(hasSoftShadows, "hasSoftShadows");
  transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
  transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
  transfer.Transfer(isDebugBuild, "isDebugBuild");
  transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
  transfer.Transfer(hasClusterRendering, "hasClusterRendering");
  transfer.Align();
  transfer.Transfer(m_Version, "m_Version");
  transfer.Align();
  transfer.Transfer(m_AuthToken, "m_AuthToken");
  transfer.Align();
  transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
  transfer.Transfer(scriptHashes, "scriptHashes");
  transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
  if constexpr (TransferFunction::IsReading()) RebuildHashLookups();
}
