// The camera's and the renderer's stored layouts as an independent Python writer lays them out: the
// engine's writer gives the same bytes for the same values, and those bytes read back through the
// streamed reader, the byte-swapped one and the type-tree matching reader (both byte orders); then the
// load repairs and the former field name.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "FixtureWriter.h"
#include "CameraTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using namespace camera_test;
using layout_test::ObjectBytes;
using layout_test::ReadObject;
using serialize_test::BufferBlocks;

namespace {

std::map<int, std::vector<uint8_t>> RunWriter(const char* order) {
  return camera_test::RunFixtureWriter("camera_fixture_writer.py", order);
}

template <class T>
TypeTree TreeOf(T& object) {
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &object, static_cast<int32_t>(sizeof(T)));
  object.VirtualTransfer(generator);
  return tree;
}

template <class T>
bool MatchingRead(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& target, uint32_t flags) {
  BufferBlocks blocks(bytes, 16);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), flags, target.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  target.VirtualTransfer(reader);
  reader.GetCachedReader().End();
  return !reader.DidFail();
}

class CameraFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    little = RunWriter("<");
    big = RunWriter(">");
  }
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    ASSERT_EQ(little.size(), 2u) << "the Python writer did not run";
    ASSERT_EQ(big.size(), 2u) << "the Python writer did not run";
    BuildRenderingMessageTable();
  }

  // Every read path gives the writer's bytes back; fromStreamed keeps what the streamed reader read.
  template <class T>
  void CheckAllPaths(int classID, T& fromStreamed) {
    const std::vector<uint8_t>& expected = little[classID];
    for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
      const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, fromStreamed, blockSize);
      EXPECT_FALSE(outcome.failed);
      EXPECT_EQ(outcome.position, expected.size());
      EXPECT_EQ(ObjectBytes(fromStreamed), expected) << "streamed, blocks of " << blockSize;
    }
    T swapped(kMemBaseObject, CreationMode::Register);
    EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[classID], swapped, 12).failed);
    EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";
    const TypeTree tree = TreeOf(swapped);
    T matched(kMemBaseObject, CreationMode::Register);
    EXPECT_TRUE(MatchingRead(tree, expected, matched, 0));
    EXPECT_EQ(ObjectBytes(matched), expected) << "type tree";
    T matchedSwapped(kMemBaseObject, CreationMode::Register);
    EXPECT_TRUE(MatchingRead(tree, big[classID], matchedSwapped, kTransferSwapEndianess));
    EXPECT_EQ(ObjectBytes(matchedSwapped), expected) << "type tree, byte-swapped";
  }

  static std::map<int, std::vector<uint8_t>> little, big;
};

std::map<int, std::vector<uint8_t>> CameraFixture::little, CameraFixture::big;

TEST_F(CameraFixture, CameraBytesMatchTheWriterAndLoadWithTheirRepairs) {
  Camera loaded(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(kClassIDCamera, loaded);
  EXPECT_EQ(loaded.GetClearFlags(), 2u);
  EXPECT_EQ(loaded.GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.5f, 0.6f));
  EXPECT_EQ(loaded.GetTargetEye(), 1);
  EXPECT_TRUE(loaded.GetHDR());
  EXPECT_FALSE(loaded.GetOcclusionCulling());
  // Loading repairs the perspective near plane, the far plane and the rendering path.
  loaded.CheckConsistency();
  EXPECT_FLOAT_EQ(loaded.GetNear(), 0.01f);
  EXPECT_FLOAT_EQ(loaded.GetFar(), 0.02f);
  EXPECT_EQ(loaded.GetRenderingPath(), 3);
}

TEST_F(CameraFixture, AnOrthographicFlagStoredUnderItsFormerNameLoads) {
  // Made by the class factory, so the stored tree carries the class's name.
  Camera& source = *static_cast<Camera*>(ProduceObject(kClassIDCamera, 0, kMemBaseObject, CreationMode::Register));
  Camera& loaded = *static_cast<Camera*>(ProduceObject(kClassIDCamera, 0, kMemBaseObject, CreationMode::Register));
  source.SetOrthographic(true);
  source.SetOrthographicSize(9.0f);
  TypeTree tree = TreeOf(source);
  for (size_t i = 0; i < tree.Nodes().size(); ++i) {
    const TypeTreeIterator node(&tree, i);
    if (std::strcmp(node.Name(), "orthographic") == 0) tree.SetName(node, "is ortho graphic");
  }
  EXPECT_TRUE(MatchingRead(tree, ObjectBytes(source), loaded, 0));
  EXPECT_TRUE(loaded.GetOrthographic());
  EXPECT_FLOAT_EQ(loaded.GetOrthographicSize(), 9.0f);
  DestroySingleObject(&source);
  DestroySingleObject(&loaded);
}

TEST_F(CameraFixture, RendererBytesMatchTheWriter) {
  TestRenderer loaded(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(kClassIDRenderer, loaded);
  EXPECT_EQ(loaded.GetCastShadows(), 2);
  EXPECT_EQ(loaded.GetLightmapIndex(), 3);
  EXPECT_EQ(loaded.GetMaterialCount(), 2);
  EXPECT_EQ(loaded.GetMaterial(1), 5678);
  EXPECT_EQ(loaded.GetSubsetIndex(0), 1);
  EXPECT_EQ(loaded.GetLightProbeUsage(), 1);
  EXPECT_EQ(loaded.GetReflectionProbeUsage(), 2);
  EXPECT_EQ(loaded.GetSortingOrder(), -5);
  // A usage other than interpolated probes is stored as "no light probes".
  loaded.SetLightProbeUsage(2);
  std::vector<uint8_t> written = ObjectBytes(loaded);
  std::vector<uint8_t> expected = little[kClassIDRenderer];
  const size_t flag = expected.size() - 4 - 12 - 4 - 4 - 4;  // m_UseLightProbes, before its alignment
  EXPECT_EQ(expected[flag], 1);
  expected[flag] = 0;
  EXPECT_EQ(written, expected);
}

}  // namespace
