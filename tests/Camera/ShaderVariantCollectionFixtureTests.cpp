// The shader variant collection's stored layout as an independent Python writer lays it out: the bytes
// read back through the streamed readers of both byte orders and through the type-tree matching reader,
// the engine's writer gives the writer's bytes again, and a load makes the collection one to warm up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "FixtureWriter.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/ShaderVariantCollection.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

// (shader, keywords, pass type) in map order.
std::vector<std::string> Variants(const ShaderVariantCollection& collection) {
  std::vector<std::string> out;
  // The map iterates by shader reference, so the lines come out grouped by shader, with each
  // shader's variants in stored order. One list comparison thus checks grouping, order and content
  // together.
  for (const auto& [shader, variants] : collection.shaders)
    for (const ShaderVariant& v : variants)
      out.push_back(std::to_string(shader.GetInstanceID()) + " '" + std::string(v.keywords.view()) + "' " +
                    std::to_string(v.passType));
  return out;
}

// Mirrors the content that the Python writer puts into the fixture, so the two have to change
// together. Each entry reads as shader instance ID, quoted keywords, pass type.
const std::vector<std::string> kWritten = {"41 'FOG_LINEAR SHADOWS_SCREEN' 4", "41 '' 1", "77 'ALPHA' 11"};

TEST(ShaderVariantCollectionFixture, StoredBytesMatchTheIndependentWriterThroughEveryReader) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The last argument selects the byte order, little-endian here and big-endian below. The result
  // maps a class ID to the bytes of that object.
  std::map<int, std::vector<uint8_t>> little =
      camera_test::RunFixtureWriter("shader_variant_collection_fixture_writer.py", "<");
  std::map<int, std::vector<uint8_t>> big =
      camera_test::RunFixtureWriter("shader_variant_collection_fixture_writer.py", ">");
  // Checked before the lookups by operator[], which would quietly insert an empty vector for a
  // missing class and hide the real cause.
  ASSERT_EQ(little.count(kClassIDShaderVariantCollection), 1u) << "the Python writer did not run";
  ASSERT_EQ(big.count(kClassIDShaderVariantCollection), 1u);
  const std::vector<uint8_t>& expected = little[kClassIDShaderVariantCollection];

  // Blocks of 8 split the strings and the references across blocks.
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    // A new collection for each block size, so nothing from the previous read can make this one
    // pass.
    ShaderVariantCollection loaded(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, loaded, blockSize);
    EXPECT_FALSE(outcome.failed);
    // The reader must stop exactly at the end; a field too few or too many would leave another
    // position, even if the values looked right.
    EXPECT_EQ(outcome.position, expected.size());
    EXPECT_STREQ(loaded.GetName(), "Warm");
    EXPECT_EQ(Variants(loaded), kWritten);
    EXPECT_EQ(ObjectBytes(loaded), expected) << "streamed, blocks of " << blockSize;
  }
  ShaderVariantCollection swapped(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[kClassIDShaderVariantCollection], swapped, 12).failed);
  EXPECT_EQ(Variants(swapped), kWritten);
  // The big-endian input is written out again as little-endian, so byte order affects only the
  // stored form and not the loaded object.
  EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";

  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &swapped, static_cast<int32_t>(sizeof(ShaderVariantCollection)));
  // Passing the generator through the same transfer method records the layout as tree nodes. That
  // tree then describes the stored data to the matching reader further down.
  swapped.VirtualTransfer(generator);
  std::vector<std::string> nodes;
  for (size_t i = 0; i < tree.Nodes().size(); ++i) {
    const TypeTreeIterator node(&tree, i);
    nodes.push_back(std::string(node.Type()) + " " + node.Name());
  }
  // Only the presence of these nodes is checked, so their order and any further nodes are left
  // open.
  for (const char* wanted : {"map m_Shaders", "PPtr<Shader> first", "vector second", "VariantInfo data",
                             "string keywords", "int passType"})
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), wanted), nodes.end()) << wanted;

  for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianess)}) {
    // The swap flag and the big-endian bytes belong together; flags 0 goes with the little-endian
    // ones.
    const std::vector<uint8_t>& stored = flags == 0 ? expected : big[kClassIDShaderVariantCollection];
    ShaderVariantCollection matched(kMemBaseObject, CreationMode::Register);
    // Blocks of 16 make the matching reader cross block borders too.
    serialize_test::BufferBlocks blocks(stored, 16);
    TypeTreeMatchingReader reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.size()), flags, matched.GetMemoryLabel())
        .InitRead(blocks.Cache(), 0, stored.size());
    matched.VirtualTransfer(reader);
    // The cached reader is ended before the failure state is queried and the contents are
    // compared.
    reader.GetCachedReader().End();
    EXPECT_FALSE(reader.DidFail());
    EXPECT_EQ(Variants(matched), kWritten) << "type tree, flags " << flags;
    EXPECT_EQ(ObjectBytes(matched), expected) << "type tree, flags " << flags;
  }
}

TEST(ShaderVariantCollectionFixture, ALoadWarmsUpAgainAndAResetEmptiesTheList) {
  ShaderVariantCollection collection(kMemBaseObject, CreationMode::Register);
  collection.shaders[PPtr<Shader>(5)].push_back(ShaderVariant{"A", 2});
  // Set by hand, so that AfterLoad has something to clear; otherwise the check below would pass
  // without a load doing anything.
  collection.warmedUp = true;
  collection.AfterLoad(0);
  EXPECT_FALSE(collection.warmedUp);
  collection.Reset();
  EXPECT_TRUE(collection.shaders.empty());
}

// Keyword names become the variant's set, whatever indices they were given in this process.
TEST(ShaderVariantCollectionFixture, StoredKeywordNamesGiveTheirSet) {
  // The leading and trailing spaces are deliberate: splitting the names must not turn them into
  // extra keywords.
  const ShaderVariant variant{"  ORVEX_WARM_A ORVEX_WARM_B ", 0};
  ShaderKeywordSet expected;
  // The expected set is built from the names as well, so the test does not depend on the index
  // numbers a keyword receives.
  expected.Enable(GetShaderKeywordIndex("ORVEX_WARM_A"));
  expected.Enable(GetShaderKeywordIndex("ORVEX_WARM_B"));
  EXPECT_TRUE(variant.GetKeywordSet() == expected);
  EXPECT_TRUE(ShaderVariant{}.GetKeywordSet() == ShaderKeywordSet());
}

// Content/TestData/shadervariants.desc: the data builder's collection holds the Python writer's bytes,
// its references pointing into its own file.
class ShaderVariantCollectionDataBuilder : public files_test::PersistentManagerTest {};

TEST_F(ShaderVariantCollectionDataBuilder, TheBuiltCollectionHoldsTheWritersBytes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Uses the writer's file mode, in which the references point into the collection's own file. If
  // the class is missing, operator[] yields an empty vector, which the next check catches.
  const std::vector<uint8_t> written = camera_test::RunFixtureWriter(
      "shader_variant_collection_fixture_writer.py", "<file")[kClassIDShaderVariantCollection];
  ASSERT_FALSE(written.empty()) << "the Python writer did not run";
  // The data build writes this file, not the test, so it has to exist beforehand.
  const std::string built = std::string(build_paths::kTestDataDir) + "/shadervariants.assets";
  const auto objects = files_test::ObjectDataByLocalID(built);
  // The collection is the object with local ID 2. The count is asserted first because at() would
  // throw on a missing ID and lose the hint about the build.
  ASSERT_TRUE(objects.count(2)) << "run the build: it writes " << built;
  EXPECT_EQ(objects.at(2), written);
}

}  // namespace
