// The connect settings and the field-less cloud managers against an independent Python writer of their
// stored bytes, through the streamed, byte-swapped and type-tree readers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/ConnectSettings.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

using layout_test::ObjectBytes;
using layout_test::ReadObject;
using serialize_test::BufferBlocks;
using serialize_test::FromHex;

std::map<int, std::vector<uint8_t>> RunWriter(const char* order) {
  std::map<int, std::vector<uint8_t>> objects;
  std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/CloudServices/connect_settings_writer.py");
  std::stringstream source;
  source << file.rdbuf();
  const std::string script = std::string("import sys\nsys.argv = ['writer', '") + order + "']\n" + source.str();
  std::vector<std::string> lines;
  if (!file || !python_reference::Run(script, "", &lines)) return objects;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    objects[std::stoi(line.substr(0, space))] = FromHex(line.substr(space + 1));
  }
  return objects;
}

template <class T>
std::vector<uint8_t> MatchingRead(const std::vector<uint8_t>& bytes, T& target, uint32_t flags) {
  T source(kMemBaseObject, CreationMode::Register);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &source, sizeof(T));
  source.VirtualTransfer(generator);
  BufferBlocks blocks(bytes, 16);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), flags, target.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  target.VirtualTransfer(reader);
  reader.GetCachedReader().End();
  EXPECT_FALSE(reader.DidFail());
  return ObjectBytes(target);
}

class ConnectSettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    little = RunWriter("<");
    big = RunWriter(">");
    ASSERT_EQ(little.size(), 3u) << "the Python writer did not run";
  }
  std::map<int, std::vector<uint8_t>> little, big;
};

TEST_F(ConnectSettingsFixture, TheSettingsReadTheWritersBytesEveryWayAndWriteThemBack) {
  const std::vector<uint8_t>& expected = little[310];
  OrvexConnectSettings sample(kMemBaseObject, CreationMode::Register);
  sample.m_AnalyticsSettings.m_Enabled = true;
  sample.m_AnalyticsSettings.m_InitializeOnStartup = false;
  sample.m_AnalyticsSettings.m_TestMode = true;
  sample.m_AnalyticsSettings.m_TestEventUrl = "http://127.0.0.1/events";
  sample.m_AnalyticsSettings.m_TestConfigUrl = "http://127.0.0.1/config?x=1&y=\"2\"";
  EXPECT_EQ(ObjectBytes(sample), expected) << "the engine's writer";

  OrvexConnectSettings streamed(kMemBaseObject, CreationMode::Register);
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, streamed, blockSize);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, expected.size());
  }
  EXPECT_TRUE(streamed.m_AnalyticsSettings.m_Enabled);
  EXPECT_FALSE(streamed.m_AnalyticsSettings.m_InitializeOnStartup);
  EXPECT_EQ(std::string(streamed.m_AnalyticsSettings.m_TestConfigUrl.c_str()), "http://127.0.0.1/config?x=1&y=\"2\"");
  OrvexConnectSettings swapped(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[310], swapped, 12).failed);
  EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";
  OrvexConnectSettings matched(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(MatchingRead(expected, matched, 0), expected) << "type tree";
  OrvexConnectSettings matchedSwapped(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(MatchingRead(big[310], matchedSwapped, kTransferSwapEndianess), expected) << "type tree, swapped";

  // Reset restores the flags and keeps the addresses.
  streamed.Reset();
  EXPECT_FALSE(streamed.m_AnalyticsSettings.m_Enabled);
  EXPECT_TRUE(streamed.m_AnalyticsSettings.m_InitializeOnStartup);
  EXPECT_FALSE(streamed.m_AnalyticsSettings.m_TestMode);
  EXPECT_EQ(std::string(streamed.m_AnalyticsSettings.m_TestEventUrl.c_str()), "http://127.0.0.1/events");
}

TEST_F(ConnectSettingsFixture, TheFieldlessManagersStoreNothing) {
  CloudWebServicesManager services(kMemBaseObject, CreationMode::Register);
  OrvexAnalyticsManager analytics(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(ObjectBytes(services), little[301]);
  EXPECT_EQ(ObjectBytes(analytics), little[303]);
}

// Content/TestData/cloudservices.desc holds the writer's sample: the builder's objects have its bytes.
class BuiltConnectSettings : public files_test::PersistentManagerTest {};

TEST_F(BuiltConnectSettings, TheDataBuildersObjectsHaveTheWritersBytes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::map<int, std::vector<uint8_t>> little = RunWriter("<");
  const std::string built = std::string(build_paths::kTestDataDir) + "/cloudservices.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_EQ(actual.size(), 3u) << "run the build: it writes " << built;
  EXPECT_EQ(actual.at(1), little[310]);
  EXPECT_EQ(actual.at(2), little[303]);
  EXPECT_EQ(actual.at(3), little[301]);
}

TEST(ConnectSettings, ANewSettingsObjectReportsAnalyticsOffAndNoAddresses) {
  OrvexConnectSettings settings(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(settings.m_AnalyticsSettings.m_Enabled);
  EXPECT_TRUE(settings.m_AnalyticsSettings.m_InitializeOnStartup);
  EXPECT_FALSE(settings.m_AnalyticsSettings.m_TestMode);
  EXPECT_TRUE(settings.m_AnalyticsSettings.m_TestEventUrl.empty());
  EXPECT_EQ(settings.m_AnalyticsSettings.owner, &settings);
}

}  // namespace
