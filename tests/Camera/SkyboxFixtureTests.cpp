// The skybox component's stored layout as an independent Python writer lays it out: the bytes read back
// through the streamed readers of both byte orders and through the type-tree matching reader, and the
// engine's writer gives the writer's bytes again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FixtureWriter.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

TEST(SkyboxFixture, StoredBytesMatchTheIndependentWriterThroughEveryReader) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The second argument is the byte-order mark of Python's struct module: "<" for little-endian,
  // ">" for big-endian.
  std::map<int, std::vector<uint8_t>> little = camera_test::RunFixtureWriter("skybox_fixture_writer.py", "<");
  std::map<int, std::vector<uint8_t>> big = camera_test::RunFixtureWriter("skybox_fixture_writer.py", ">");
  // The counts are asserted before the maps are indexed, because operator[] would quietly insert
  // an empty vector for a missing class.
  ASSERT_EQ(little.count(kClassIDSkybox), 1u) << "the Python writer did not run";
  ASSERT_EQ(big.count(kClassIDSkybox), 1u);
  const std::vector<uint8_t>& expected = little[kClassIDSkybox];

  // Blocks of 8 split both references across blocks.
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    Skybox loaded(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, loaded, blockSize);
    EXPECT_FALSE(outcome.failed);
    // The reader must end exactly at the last byte, so a field read too short or too long shows
    // even if the values look right.
    EXPECT_EQ(outcome.position, expected.size());
    EXPECT_FALSE(loaded.GetEnabled());
    EXPECT_EQ(loaded.GetMaterialID(), 321);
    EXPECT_EQ(ObjectBytes(loaded), expected) << "streamed, blocks of " << blockSize;
  }
  Skybox swapped(kMemBaseObject, CreationMode::Register);
  // The input is big-endian, yet the object is compared with the little-endian bytes below: the
  // order it was read in must leave no trace when it is written.
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[kClassIDSkybox], swapped, 12).failed);
  EXPECT_EQ(swapped.GetMaterialID(), 321);
  EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";

  // The tree names the material reference the way stored data does.
  TypeTree tree(kMemTypeTree);
  // The generator fills the tree from the object's own transfer. The matching reader below walks
  // this tree, so it has to be complete first.
  TypeTreeGenerator generator(tree, 0, &swapped, static_cast<int32_t>(sizeof(Skybox)));
  swapped.VirtualTransfer(generator);
  std::vector<std::string> fields;
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
    fields.push_back(std::string(child.Type()) + " " + child.Name());
  EXPECT_EQ(fields, (std::vector<std::string>{"PPtr<GameObject> m_GameObject", "UInt8 m_Enabled",
                                              "PPtr<Material> m_CustomSkybox"}));

  // Flags and bytes have to agree: 0 goes with the little-endian data and the swap flag with the
  // big-endian data. One tree serves both.
  for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianess)}) {
    const std::vector<uint8_t>& stored = flags == 0 ? expected : big[kClassIDSkybox];
    Skybox matched(kMemBaseObject, CreationMode::Register);
    serialize_test::BufferBlocks blocks(stored, 16);
    TypeTreeMatchingReader reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.size()), flags, matched.GetMemoryLabel())
        .InitRead(blocks.Cache(), 0, stored.size());
    matched.VirtualTransfer(reader);
    // The cached reader is ended before the failure flag and the values are looked at.
    reader.GetCachedReader().End();
    EXPECT_FALSE(reader.DidFail());
    EXPECT_FALSE(matched.GetEnabled());
    EXPECT_EQ(matched.GetMaterialID(), 321);
    EXPECT_EQ(ObjectBytes(matched), expected) << "type tree, flags " << flags;
  }
}

}  // namespace
