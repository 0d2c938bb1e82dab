// The bundle object's indexes, the manager's tables and the naming rules of archive entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/Object.h"

namespace {

// The bundle comes back registered, so it has an instance ID, and nothing frees it on its own:
// each test ends it with DestroySingleObject.
AssetBundle* MakeBundle() {
  return static_cast<AssetBundle*>(ProduceObject(kClassIDAssetBundle, 0, kMemBaseObject, CreationMode::Register));
}

// The index and size pick a slice of the bundle's preload table: (2, 1) means one ID, at position
// 2. The hint at the end places a repeated path after its equals, which the duplicate checks rely
// on. The lookups are not touched here, so a test that needs them calls BuildLookups after its
// last Add.
void Add(AssetBundle& bundle, const char* path, int32_t index, int32_t size, int32_t asset) {
  AssetInfo info;
  info.preloadIndex = index;
  info.preloadSize = size;
  info.asset = PPtr<Object>(asset);
  bundle.m_Container.emplace_hint(bundle.m_Container.end(), path, info);
}

// An unknown asset and a known one with an empty slice both give an empty vector, so the found
// flag is passed out separately to tell them apart.
std::vector<int32_t> Preload(const AssetBundle& bundle, int32_t asset, bool* found) {
  dynamic_array<int32_t> out(kMemTempAlloc);
  *found = bundle.GetPreloadData(asset, out);
  return std::vector<int32_t>(out.begin(), out.end());
}

TEST(AssetBundle, NewBundleIsHiddenAndCompatible) {
  AssetBundle* bundle = MakeBundle();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->GetHideFlags(), 61);
  EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
  DestroySingleObject(bundle);
}

TEST(AssetBundle, LookupsIndexShortNamesAndTheFirstEntryOfEachAsset) {
  AssetBundle* bundle = MakeBundle();
  // Positions 0 to 3 hold 500 to 503. Asset 900 has the slices (0, 2) and (1, 3), giving {500,
  // 501} or {501, 502, 503}, so the result shows which of its entries was indexed.
  for (int32_t id : {500, 501, 502, 503}) bundle->m_PreloadTable.push_back(id);
  Add(*bundle, "Assets/Prefabs/Player.prefab", 0, 2, 900);
  Add(*bundle, "a.b/c", 2, 1, 901);
  Add(*bundle, "Assets/Prefabs/Player.prefab", 3, 1, 902);  // the same path again: kept, after the first
  Add(*bundle, "z/alias.asset", 1, 3, 900);                 // 900 again: the index keeps the first entry
  Add(*bundle, "z/empty", 0, 0, 903);
  Add(*bundle, "z/past", 3, 9, 904);  // a slice past the table is cut at its end
  bundle->BuildLookups();

  std::vector<int32_t> order;
  for (const auto& [path, info] : bundle->m_Container)
    if (path == "Assets/Prefabs/Player.prefab") order.push_back(info.asset.GetInstanceID());
  EXPECT_EQ(order, (std::vector<int32_t>{900, 902}));
  // The short name is the last path component without its extension. Both entries of the repeated
  // path count, and the dot in the folder "a.b" does not cut "a.b/c", whose short name is "c".
  EXPECT_EQ(bundle->m_NameIndex.count("Player"), 2u);
  EXPECT_EQ(bundle->m_NameIndex.count("c"), 1u);
  EXPECT_EQ(bundle->m_NameIndex.count("alias"), 1u);

  // Asset 904 asks for 9 IDs from position 3 of a table of 4, so it gets 503 alone. 903 is found
  // with nothing to preload, while 999 has no entry at all.
  const struct {
    int32_t asset;
    bool found;
    std::vector<int32_t> slice;
  } cases[] = {
      {900, true, {500, 501}}, {901, true, {502}}, {902, true, {503}},
      {903, true, {}},         {904, true, {503}}, {999, false, {}},
  };
  for (const auto& c : cases) {
    bool found = false;
    EXPECT_EQ(Preload(*bundle, c.asset, &found), c.slice) << c.asset;
    EXPECT_EQ(found, c.found) << c.asset;
  }
  DestroySingleObject(bundle);
}

TEST(AssetBundle, SceneNamesOnlyForStreamedSceneBundles) {
  AssetBundle* bundle = MakeBundle();
  Add(*bundle, "Assets/Scenes/Main.scene", 0, 0, 1);
  Add(*bundle, "Assets/Scenes/Menu.scene", 0, 0, 2);
  EXPECT_TRUE(bundle->GetSceneNames().empty());
  // The flag alone switches the result: the same two entries gave no names before it was set. The
  // names are worked out at the call, without BuildLookups.
  bundle->m_IsStreamedSceneAssetBundle = true;
  const std::vector<EngineString> names = bundle->GetSceneNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Main");
  EXPECT_EQ(names[1], "Menu");
  DestroySingleObject(bundle);
}

TEST(AssetBundleNaming, RootFoldersMountPathsAndSerializedExtensions) {
  // The prefixes are case-sensitive, so "cab-lower" gets no root and mounts at the bare
  // "archive:/". A "BuildPlayer-" name drops its extension, which puts a scene file and its
  // ".sharedAssets" under the same root.
  const struct {
    const char* first;
    const char* root;
  } roots[] = {
      {"CAB-1234", "CAB-1234/"},
      {"CustomAssetBundle-x", "CustomAssetBundle-x/"},
      {"BuildPlayer-Main.sharedAssets", "BuildPlayer-Main/"},
      {"BuildPlayer-Main", "BuildPlayer-Main/"},
      {"level0", ""},
      {"cab-lower", ""},
  };
  for (const auto& r : roots) {
    EXPECT_EQ(std::string(GetArchiveRootFolder(r.first).c_str()), r.root) << r.first;
    EXPECT_EQ(std::string(GetArchiveMountPath(r.first).c_str()), std::string("archive:/") + r.root) << r.first;
  }
  // A last component with no extension, or an empty one as in "x.", counts as serialized. A dot in
  // a folder name is ignored, and the extension's case matters.
  const struct {
    const char* path;
    bool serialized;
  } extensions[] = {
      {"CAB-1", true},       {"x.assets", true},      {"x.sharedAssets", true}, {"x.resS", false},
      {"x.resource", false}, {"a.b/plain", true},     {"x.", true},             {"x.ASSETS", false},
  };
  for (const auto& e : extensions) EXPECT_EQ(IsSerializedFileExtension(e.path), e.serialized) << e.path;
}

TEST(AssetBundleNaming, EntryPathsThatCouldLeaveTheirRootAreRefused) {
  // Dots are refused only when "." or ".." is a whole component, so "a..b" and "..." pass but
  // "CAB-../../x" does not. Empty components, from a doubled or trailing slash, are refused as
  // well.
  const struct {
    const char* path;
    bool safe;
  } cases[] = {
      {"CAB-1", true},        {"CAB-1/sub/file.resS", true}, {"a..b", true},       {"...", true},
      {"", false},            {"..", false},                 {".", false},         {"CAB-../../x", false},
      {"/etc/passwd", false}, {"a//b", false},               {"a/", false},        {"a\\..\\b", false},
      {"mem:/x", false},      {"a/./b", false},              {"a\n", false},       {"CAB/../../up", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeArchiveEntryPath(c.path), c.safe) << c.path;
}

TEST(AssetBundleManager, NamesAndScenesRegisterReplaceAndUnregister) {
  AssetBundleManager& manager = GetAssetBundleManager();
  AssetBundle* first = MakeBundle();
  AssetBundle* second = MakeBundle();
  AssetBundle* unnamed = MakeBundle();
  first->m_AssetBundleName.assign("levels-test", kMemString);
  second->m_AssetBundleName.assign("levels-test", kMemString);
  // The flag has to be set before registering, since a bundle without it reports no scene names.
  for (AssetBundle* b : {first, second, unnamed}) b->m_IsStreamedSceneAssetBundle = true;
  Add(*first, "Assets/Shared-test.scene", 0, 0, 1);
  Add(*second, "Assets/Shared-test.scene", 0, 0, 2);
  Add(*unnamed, "Assets/Lonely-test.scene", 0, 0, 3);
  for (AssetBundle* b : {first, second, unnamed}) b->BuildLookups();

  manager.RegisterAssetBundle(*first);
  {
    LogCapture log;
    manager.RegisterAssetBundle(*second);
    EXPECT_TRUE(log.Contains("Level 'Shared-test' is already registered with another AssetBundle")) << log.All();
  }
  manager.RegisterAssetBundle(*unnamed);
  EXPECT_EQ(manager.FindByName("levels-test"), second);  // a later name replaces silently
  EXPECT_EQ(manager.FindByName("levels-tes"), nullptr);
  // An unnamed bundle is registered at this point, yet the empty name must not find it.
  EXPECT_EQ(manager.FindByName(""), nullptr);
  // No archive: the scene is known but has no path.
  EXPECT_TRUE(manager.GetLevelPath("Lonely-test").empty());
  EXPECT_TRUE(manager.GetLevelPath("Nowhere").empty());

  // Unregistering the second takes the name (it holds it) but leaves the first's scene alone.
  manager.UnregisterAssetBundle(*second);
  EXPECT_EQ(manager.FindByName("levels-test"), nullptr);
  manager.RegisterAssetBundle(*second);
  manager.UnregisterAssetBundle(*first);  // the name now points at the second, and still goes
  EXPECT_EQ(manager.FindByName("levels-test"), nullptr);
  // The name is already gone from the table here, so unregistering has to cope with a missing
  // name.
  manager.UnregisterAssetBundle(*second);
  manager.UnregisterAssetBundle(*unnamed);
  for (AssetBundle* b : {first, second, unnamed}) DestroySingleObject(b);
}

// The records ask the persistent manager where each object lives.
using AssetBundlePreloadTest = files_test::PersistentManagerTest;

TEST_F(AssetBundlePreloadTest, ListExpandsThroughNamedBundlesAndTheirDependencies) {
  AssetBundleManager& manager = GetAssetBundleManager();
  AssetBundle* a = MakeBundle();
  AssetBundle* b = MakeBundle();
  a->m_AssetBundleName.assign("preload-a", kMemString);
  b->m_AssetBundleName.assign("preload-b", kMemString);
  // Only "preload-a" is passed to the collection below, so the second bundle can be reached
  // through this dependency alone.
  a->m_Dependencies.emplace_back().assign("preload-b", kMemString);
  // IDs no object or file has, except the bundle b itself, which is loaded.
  const int32_t loaded = b->GetInstanceID();
  for (int32_t id : {-7002, -7003, -7005}) a->m_PreloadTable.push_back(id);
  b->m_PreloadTable.push_back(-7004);
  // This slice covers positions 0 and 1, -7002 and -7003. The second bundle then maps -7003 to
  // -7004, so starting from -7001 the expansion needs two steps across two bundles.
  Add(*a, "x/first", 0, 2, -7001);
  Add(*a, "x/loaded", 2, 1, loaded);
  Add(*b, "y/second", 0, 1, -7003);
  a->BuildLookups();
  b->BuildLookups();
  manager.RegisterAssetBundle(*a);
  manager.RegisterAssetBundle(*b);

  // The result is sorted before it is compared, so the checks fix which IDs are collected and not
  // their order.
  const auto collect = [&](std::vector<int32_t> in, int mode) {
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (int32_t id : in) ids.push_back(id);
    manager.CollectPreloadObjects(nullptr, {EngineString("preload-a")}, mode, ids);
    std::vector<int32_t> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
  };
  // -7001's slice, then -7003's slice found in b through a's own dependencies; duplicates once.
  EXPECT_EQ(collect({-7001, -7001}, 0), (std::vector<int32_t>{-7004, -7003, -7002, -7001}));
  // A loaded object stays but its slice (-7005) is not expanded.
  EXPECT_EQ(collect({loaded}, 0), (std::vector<int32_t>{loaded}));
  // Mode 1 keeps scripts only.
  EXPECT_TRUE(collect({-7001}, 1).empty());
  // Without names the list is only sorted.
  dynamic_array<int32_t> plain(kMemTempAlloc);
  plain.push_back(-7001);
  // The first bundle is passed directly and has a slice for -7001, but with no names given the
  // list must not grow.
  manager.CollectPreloadObjects(a, {}, 0, plain);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0], -7001);

  // The manager hands out plain pointers to registered bundles, so both are unregistered before
  // they are destroyed.
  manager.UnregisterAssetBundle(*a);
  manager.UnregisterAssetBundle(*b);
  DestroySingleObject(a);
  DestroySingleObject(b);
}

}  // namespace
