// The flare components' stored layouts as an independent Python writer lays them out: the bytes read back
// through the streamed readers of both byte orders and through the type-tree matching reader, and the
// engine's writer gives the writer's bytes again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "FixtureWriter.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

// The expected values are the ones the Python writer stores. The floats among them are exact in
// binary, so they are compared without a tolerance.
void ExpectWritersFlare(const LensFlare& flare) {
  EXPECT_TRUE(flare.GetEnabled());
  EXPECT_EQ(flare.m_Flare.GetInstanceID(), 77);
  EXPECT_EQ(flare.m_Color, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(flare.m_Brightness, 2.5f);
  EXPECT_EQ(flare.m_FadeSpeed, 6.0f);
  // Bits 1, 2 and 9 make 0x206, which spans two bytes. Read in the wrong byte order it would be
  // 0x06020000, so a missed swap shows here.
  EXPECT_EQ(flare.m_IgnoreLayers.m_Bits, (1u << 1) | (1u << 2) | (1u << 9));
  EXPECT_TRUE(flare.m_Directional);
}

// Lists the stored fields as "type name" in the order of transfer. It runs the object's own
// transfer through the tree generator and then walks only the root's direct children, so the parts
// inside a PPtr or a colour do not appear.
template <class T>
std::vector<std::string> Fields(T& object) {
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &object, static_cast<int32_t>(sizeof(T)));
  object.VirtualTransfer(generator);
  std::vector<std::string> fields;
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
    fields.push_back(std::string(child.Type()) + " " + child.Name());
  return fields;
}

// Reads stored through a type tree into object. The tree comes from a second object of the same
// type, so it describes the current layout. The bytes must have that layout, and flags must tell
// whether their byte order is swapped.
template <class T>
void ReadMatching(const std::vector<uint8_t>& stored, uint32_t flags, T& object) {
  T shape(kMemBaseObject, CreationMode::Register);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &shape, static_cast<int32_t>(sizeof(T)));
  shape.VirtualTransfer(generator);
  // Blocks of 16 bytes make the flare's read cross from block to block, as its last fields alone
  // take 29 bytes.
  serialize_test::BufferBlocks blocks(stored, 16);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.size()), flags, object.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, stored.size());
  object.VirtualTransfer(reader);
  reader.GetCachedReader().End();
  // The failure flag is asked for after the whole transfer and the end of the cached read, so it
  // covers every field.
  EXPECT_FALSE(reader.DidFail());
}

TEST(LensFlareFixture, StoredBytesMatchTheIndependentWriterThroughEveryReader) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::map<int, std::vector<uint8_t>> little = camera_test::RunFixtureWriter("lens_flare_fixture_writer.py", "<");
  std::map<int, std::vector<uint8_t>> big = camera_test::RunFixtureWriter("lens_flare_fixture_writer.py", ">");
  // The counts are checked before the map is indexed, because operator[] would add an empty entry
  // for a missing class and the comparisons would then run against no bytes.
  ASSERT_EQ(little.count(kClassIDLensFlare), 1u) << "the Python writer did not run";
  ASSERT_EQ(little.count(kClassIDFlareLayer), 1u);
  const std::vector<uint8_t>& expected = little[kClassIDLensFlare];
  // Blocks of 8 bytes split the flare's data over several blocks, while one of 4096 holds it
  // whole. Both must give the same object.
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    LensFlare loaded(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, loaded, blockSize);
    EXPECT_FALSE(outcome.failed);
    // The end position shows that the reader took all the stored bytes, with none left over.
    EXPECT_EQ(outcome.position, expected.size());
    ExpectWritersFlare(loaded);
    EXPECT_EQ(ObjectBytes(loaded), expected) << "streamed, blocks of " << blockSize;
  }
  LensFlare swapped(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[kClassIDLensFlare], swapped, 12).failed);
  ExpectWritersFlare(swapped);
  // The object read from big-endian data is written again in the engine's own order, so it is
  // compared with the little-endian bytes.
  EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";
  // The order of the names counts as much as the names, since the streamed readers take the fields
  // by position alone.
  EXPECT_EQ(Fields(swapped), (std::vector<std::string>{"PPtr<GameObject> m_GameObject", "UInt8 m_Enabled",
                                                      "PPtr<Flare> m_Flare", "ColorRGBA m_Color", "float m_Brightness",
                                                      "float m_FadeSpeed", "BitField m_IgnoreLayers",
                                                      "bool m_Directional"}));
  for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianess)}) {
    LensFlare matched(kMemBaseObject, CreationMode::Register);
    // The flag and the bytes go together: 0 reads the little-endian data and the swap flag the
    // big-endian data.
    ReadMatching(flags == 0 ? expected : big[kClassIDLensFlare], flags, matched);
    ExpectWritersFlare(matched);
    EXPECT_EQ(ObjectBytes(matched), expected) << "type tree, flags " << flags;
  }

  const std::vector<uint8_t>& layerBytes = little[kClassIDFlareLayer];
  FlareLayer layer(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<StreamedReader>(layerBytes, layer, 8).failed);
  EXPECT_FALSE(layer.GetEnabled());
  EXPECT_EQ(ObjectBytes(layer), layerBytes);
  FlareLayer swappedLayer(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[kClassIDFlareLayer], swappedLayer, 8).failed);
  EXPECT_EQ(ObjectBytes(swappedLayer), layerBytes);
  FlareLayer matchedLayer(kMemBaseObject, CreationMode::Register);
  // The type-tree path is run only on big-endian bytes for the layer, and the result must again
  // write the little-endian ones.
  ReadMatching(big[kClassIDFlareLayer], kTransferSwapEndianess, matchedLayer);
  EXPECT_EQ(ObjectBytes(matchedLayer), layerBytes);
}

// It adds nothing to the persistent manager's fixture but a suite name of its own.
class LensFlareDataBuilder : public files_test::PersistentManagerTest {};

TEST_F(LensFlareDataBuilder, TheBuiltComponentsHoldTheWritersFields) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::map<int, std::vector<uint8_t>> written = camera_test::RunFixtureWriter("lens_flare_fixture_writer.py", "<");
  const std::string built = std::string(build_paths::kTestDataDir) + "/flares.assets";
  const auto objects = files_test::ObjectDataByLocalID(built);
  // The local IDs 2 and 3 are looked up before at() is called on them, which would throw for a
  // missing object.
  ASSERT_TRUE(objects.count(2) && objects.count(3)) << "run the build: it writes " << built;
  // Past the references (file IDs in the file, instance IDs in the writer's): colour, brightness, fade
  // speed, ignored layers and the directional flag; the layer's switched-off flag.
  const struct {
    int64_t localID;
    int classID;
    size_t tail;
  } cases[] = {{2, kClassIDLensFlare, 16 + 4 + 4 + 4 + 1}, {3, kClassIDFlareLayer, 4}};
  for (const auto& c : cases) {
    const std::vector<uint8_t>& stored = objects.at(c.localID);
    const std::vector<uint8_t>& expected = written[c.classID];
    // Stepping back from the end by more bytes than a vector holds would be undefined, so both
    // lengths are checked first.
    ASSERT_GE(stored.size(), c.tail);
    ASSERT_GE(expected.size(), c.tail);
    // Only the ends are compared. For the flare that is 29 bytes: four floats of colour, two more
    // floats, the layer bits and one byte for the directional flag.
    EXPECT_EQ(std::vector<uint8_t>(stored.end() - c.tail, stored.end()),
              std::vector<uint8_t>(expected.end() - c.tail, expected.end()))
        << c.classID;
  }
}

TEST(LensFlareFixture, ResetGivesTheStoredDefaults) {
  LensFlare flare(kMemBaseObject, CreationMode::Register);
  // The constructor already gives the default fade speed. It is then set to 9, so that Reset has
  // something to undo.
  EXPECT_EQ(flare.m_FadeSpeed, 3.0f);
  flare.m_FadeSpeed = 9;
  flare.Reset();
  EXPECT_EQ(flare.m_Color, ColorRGBAf(1, 1, 1, 0));
  EXPECT_EQ(flare.m_Brightness, 1.0f);
  EXPECT_EQ(flare.m_FadeSpeed, 3.0f);
  // The value 6 is bits 1 and 2, so by default two layers let the rays through.
  EXPECT_EQ(flare.m_IgnoreLayers.m_Bits, 6u);
  EXPECT_FALSE(flare.m_Directional);
  // The handle -1 means that the flare holds no slot in the flare manager; this one was never
  // added to a game object.
  EXPECT_EQ(flare.GetHandle(), -1);
}

}  // namespace
