// Network managers and views as files: the independent Python writer's (tests/Network/network_writer.py)
// read in both byte orders and through the matching reader under a stored tree of another order, and
// the data builder's (Content/TestData/network.desc) holding the writer's bytes; the master server
// client beside them stores nothing, and passes over a stored field it does not know.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/PPtr.h"

namespace network_fixture_test {
namespace {

// Runs the Python writer as a child process and holds its output against what the engine loads or
// the data builder stored. One test has the script write three files into the fixture's folder,
// then loads objects from them by path and local ID. The other captures the hex text the script
// prints and compares it with object bytes taken from network.assets, which a build must have made
// beforehand. Both take their command line from Writer, so the interpreter and script paths in
// BuildPaths.h must be valid.
std::string Writer() {
  return std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Network/network_writer.py";
}

class NetworkFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  template <class T>
  T* Load(const std::string& name, int64_t localID) {
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name.c_str()).c_str(), localID)).Get();
  }
  // Stops at the instance ID, so a stored reference can be compared without loading the object it
  // points to.
  int32_t InstanceOf(const std::string& name, int64_t localID) {
    return GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name.c_str()).c_str(), localID);
  }
};

TEST_F(NetworkFixtureFiles, TheWritersManagerAndViewReadInBothOrdersAndThroughAnotherTree) {
  ASSERT_EQ(std::system((Writer() + " files '" + m_Folder + "'").c_str()), 0);
  for (const char* name : {"network-le", "network-be", "network-matching"}) {
    SCOPED_TRACE(name);
    NetworkManager* manager = Load<NetworkManager>(name, 1);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDebugLevel(), 2);
    EXPECT_EQ(manager->GetSendrate(), 30.5f);
    // The GUID stored twice keeps its first entry.
    const auto& prefabs = manager->GetAssetToPrefab();
    // The writer stores the first GUID twice, so a size of 2 shows that the repeat added no entry;
    // the instance IDs compared below show which entry won.
    ASSERT_EQ(prefabs.size(), 2u);
    const NetworkAssetGUID first{{1, 2, 3, 4}};
    const NetworkAssetGUID second{{9, 9, 9, 9}};
    ASSERT_TRUE(prefabs.count(first));
    ASSERT_TRUE(prefabs.count(second));
    // References resolve within the file that holds them, so the expected ID is worked out anew
    // for each name.
    EXPECT_EQ(prefabs.at(first).GetInstanceID(), InstanceOf(name, 5));
    EXPECT_EQ(prefabs.at(second).GetInstanceID(), InstanceOf(name, 6));

    NetworkView* view = Load<NetworkView>(name, 2);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetEnabled());
    EXPECT_EQ(view->GetStateSynchronization(), kSyncUnreliable);
    EXPECT_EQ(view->GetViewID(), (NetworkViewID{0, 77, NetworkViewID::kScene}));

    MasterServerInterface* master = Load<MasterServerInterface>(name, 3);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetClassID(), 155);
    EXPECT_EQ(master->GetUpdateRate(), 10);
  }
}

TEST_F(NetworkFixtureFiles, TheDataBuildersManagerAndViewHoldTheWritersBytes) {
  const std::string hexPath = PathOf("built.hex");
  ASSERT_EQ(std::system((Writer() + " built > '" + hexPath + "'").c_str()), 0);
  std::ifstream in(hexPath);
  std::vector<std::vector<uint8_t>> expected;
  for (std::string hex; in >> hex;) {
    std::vector<uint8_t> bytes;
    // Each pair of digits makes one byte, so "01ff" becomes 1, 255. The bound i + 1 keeps substr
    // from taking half a pair at the end.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    expected.push_back(bytes);
  }
  ASSERT_EQ(expected.size(), 2u);
  const std::string built = std::string(build_paths::kTestDataDir) + "/network.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_TRUE(actual.count(1)) << "run the build: it writes " << built;
  // The script's output is matched by order: its first text belongs to local ID 1 and its second
  // to local ID 4.
  EXPECT_EQ(actual.at(1), expected[0]);
  ASSERT_TRUE(actual.count(4));
  EXPECT_EQ(actual.at(4), expected[1]);
  ASSERT_TRUE(actual.count(5));
  // An object without bytes could give no token to the whitespace-separated reading above, so its
  // emptiness is checked directly.
  EXPECT_TRUE(actual.at(5).empty());
}

}  // namespace
}  // namespace network_fixture_test
