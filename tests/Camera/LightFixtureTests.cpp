// The light's and the render settings' stored layouts as an independent Python writer lays them out:
// the engine's writer gives the same bytes, the bytes read back through every reader, and data stored
// under older versions loads with its conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "FixtureWriter.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Textures/TextureDevice.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

using layout_test::ObjectBytes;
using layout_test::ReadObject;
using serialize_test::BufferBlocks;

namespace {

// Gives the stored bytes of each object by class ID. The order is "<" for little-endian and ">"
// for big-endian.
std::map<int, std::vector<uint8_t>> RunWriter(const char* order) {
  return camera_test::RunFixtureWriter("light_fixture_writer.py", order);
}

// Builds the tree by running the object's own transfer through the generator, so it describes the
// layout the code has now. The older-version tests start from such a tree and then edit it.
TypeTree TreeOf(Object& object) {
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &object, 0);
  object.VirtualTransfer(generator);
  return tree;
}

// The tree says what the bytes are, and the target's transfer asks it for fields by name. That is
// how an edited tree makes current bytes pass for older data: the versions and names come from the
// tree and the values from the bytes. Returns false when the reader reports a failure.
bool MatchingRead(const TypeTree& tree, const std::vector<uint8_t>& bytes, Object& target, uint32_t flags) {
  BufferBlocks blocks(bytes, 16);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), flags, target.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  target.VirtualTransfer(reader);
  // The cached reader is ended while the blocks it reads from still exist.
  reader.GetCachedReader().End();
  return !reader.DidFail();
}

// Sets the stored version of the node named name (the root when null) and renames nodes.
void Edit(TypeTree& tree, const char* name, uint16_t version,
          std::initializer_list<std::pair<const char*, const char*>> renames = {}) {
  // Every node of that name gets the version, not just the first one found. The root is node 0 and
  // is chosen by position, as it is passed without a name.
  for (size_t i = 0; i < tree.Nodes().size(); ++i) {
    const TypeTreeIterator node(&tree, i);
    if ((name == nullptr && i == 0) || (name != nullptr && std::strcmp(node.Name(), name) == 0))
      tree.GetNode(node).m_Version = version;
  }
  for (const auto& [from, to] : renames)
    for (size_t i = 0; i < tree.Nodes().size(); ++i) {
      // The renames come after the version change, so name refers to a node as it was called
      // before them.
      const TypeTreeIterator node(&tree, i);
      if (std::strcmp(node.Name(), from) == 0) tree.SetName(node, to);
    }
}

// The colour space that the hook below reports: 0 for gamma and 1 for linear. It is a global
// because a lambda that turns into a plain function pointer cannot capture the fixture.
int gColorSpace = 0;
const TextureEngineHooks kColorSpaceHooks = {[] { return gColorSpace; }, nullptr, nullptr};

// The writers run once for the suite, and the tests share their bytes through the static maps.
// Objects belong to the single test that makes them and are destroyed with its fixture.
class LightFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    little = RunWriter("<");
    big = RunWriter(">");
    // The suite is set up again on each round of a repeated run: the path is the latest writer's alone.
    probePath.clear();
    // The probe object is added to the same map as the others. If its script fails the map stays
    // one entry short, and the count in SetUp stops the tests.
    RunProbeWriter("<", little, &probePath);
    // The query points are kept from the first run alone; a second set would double the rows that
    // the path test counts.
    RunProbeWriter(">", big, nullptr);
  }
  // The probe asset the scipy writer bakes joins the objects; its query points and their blends go to
  // path.
  static void RunProbeWriter(const char* order, std::map<int, std::vector<uint8_t>>& objects,
                             std::vector<std::vector<float>>* path) {
    std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/Camera/light_probe_writer.py");
    std::stringstream source;
    source << file.rdbuf();
    // The script is run as text and not as a file with arguments, so its arguments are set by
    // lines put in front of it: the byte order and the number of query points.
    const std::string script =
        std::string("import sys\nsys.argv = ['writer', '") + order + "', '1000']\n" + source.str();
    std::vector<std::string> lines;
    // A file that did not open or a script that failed leaves the objects and the path as they
    // were.
    if (!file || !python_reference::Run(script, "", &lines)) return;
    for (const std::string& line : lines) {
      // The writer prints two kinds of line: "P " and numbers for a query point, or a class ID, a
      // space and the object's bytes in hex.
      if (line.rfind("P ", 0) == 0) {
        if (path == nullptr) continue;
        std::istringstream values(line.substr(2));
        std::vector<float> row;
        // Takes numbers until the line has no more. The length of the row is not checked here but
        // in the path test.
        for (float v; values >> v;) row.push_back(v);
        path->push_back(row);
      } else {
        const size_t space = line.find(' ');
        objects[std::stoi(line.substr(0, space))] = serialize_test::FromHex(line.substr(space + 1));
      }
    }
  }
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    // Four entries are the light, the render settings, the lightmap settings and the light probes.
    // A fatal failure in SetUp keeps the test body from running, so the tests can index the maps
    // without looking first.
    ASSERT_EQ(little.size(), 4u) << "the Python writer did not run";
    ASSERT_EQ(big.size(), 4u) << "the Python writer did not run";
    // Some tests end with the linear colour space set, so each one starts again from 0.
    gColorSpace = 0;
    SetTextureEngineHooks(&kColorSpaceHooks);
  }
  // The hooks are global to the process; without this, later suites would go on getting their
  // colour space from this file.
  void TearDown() override { SetTextureEngineHooks(nullptr); }

  // The fixture keeps the object, so the reference is good until the test ends and the caller must
  // not destroy it.
  template <class T>
  T& Make() {
    T* object = static_cast<T*>(ProduceObject(T::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    m_Objects.push_back(object);
    return *object;
  }
  // Runs after TearDown, so the objects are destroyed when the hooks are already gone.
  ~LightFixture() override {
    for (Object* object : m_Objects) DestroySingleObject(object);
  }

  // Every read path gives the writer's bytes back; returns the streamed read.
  template <class T>
  T& CheckAllPaths(int classID) {
    const std::vector<uint8_t>& expected = little[classID];
    T& streamed = Make<T>();
    // The same object is read twice, so the second read must replace what the first left. An array
    // that was added to and not replaced would show up in the written bytes.
    for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
      const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, streamed, blockSize);
      EXPECT_FALSE(outcome.failed);
      EXPECT_EQ(outcome.position, expected.size());
      EXPECT_EQ(ObjectBytes(streamed), expected) << "streamed, blocks of " << blockSize;
    }
    T& swapped = Make<T>();
    // The big-endian bytes are read, but the comparison is with the little-endian ones, which is
    // what the engine writes.
    EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[classID], swapped, 12).failed);
    EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";
    // One tree serves both matching reads below, since it describes fields and not byte order; the
    // flag alone tells the reader to swap.
    const TypeTree tree = TreeOf(swapped);
    T& matched = Make<T>();
    EXPECT_TRUE(MatchingRead(tree, expected, matched, 0));
    EXPECT_EQ(ObjectBytes(matched), expected) << "type tree";
    T& matchedSwapped = Make<T>();
    EXPECT_TRUE(MatchingRead(tree, big[classID], matchedSwapped, kTransferSwapEndianess));
    EXPECT_EQ(ObjectBytes(matchedSwapped), expected) << "type tree, byte-swapped";
    // The streamed object holds the writer's values unrepaired, so callers can check the fields
    // first and run the consistency check afterwards.
    return streamed;
  }

  std::vector<Object*> m_Objects;
  static std::map<int, std::vector<uint8_t>> little, big;
  static std::vector<std::vector<float>> probePath;  // x, y, z, inside, 27 coefficients
};

std::map<int, std::vector<uint8_t>> LightFixture::little, LightFixture::big;
std::vector<std::vector<float>> LightFixture::probePath;

TEST_F(LightFixture, LightBytesMatchTheWriterAndLoadWithTheirRepairs) {
  Light& light = CheckAllPaths<Light>(kClassIDLight);
  const SharedLightData& d = light.GetLightData();
  EXPECT_EQ(d.m_Type, kLightSpot);
  EXPECT_EQ(d.m_Color, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
  EXPECT_FLOAT_EQ(d.m_CookieSize, 7.0f);
  EXPECT_EQ(d.m_Shadows.m_Type, 2);
  EXPECT_EQ(light.GetCookie(), 4321);
  EXPECT_TRUE(d.m_DrawHalo);
  EXPECT_EQ(d.m_RenderMode, 1);
  EXPECT_EQ(d.m_CullingMask, 0x21u);
  EXPECT_FLOAT_EQ(light.GetBounceIntensity(), 1.5f);
  // The repairs come after the byte comparison because they change stored values. The near plane
  // expected next, 0.05, is the floor for a range of 5: 5 x 0.01 is below 0.1.
  light.CheckConsistency();
  // The near plane's floor is min(range x 0.01, 0.1); lightmapping 3 is two bits and becomes 4.
  EXPECT_FLOAT_EQ(light.GetLightData().m_Shadows.m_NearPlane, 0.05f);
  EXPECT_EQ(light.GetLightmapping(), 4);
}

TEST_F(LightFixture, OlderLightVersionsConvertCookieSizeIntensityAndMask) {
  // The version is that of the light as a whole and maskVersion that of the culling mask's own
  // node; the two are converted independently.
  struct Case {
    uint16_t version;
    int colorSpace;
    uint16_t maskVersion;
    float cookieSize;
    float intensity;
    uint32_t mask;
  };
  // Each case reads the same bytes: cookie size 7, intensity 0.5 and mask 0x21. Version 6 keeps
  // them. Version 5 doubles the intensity to 1.0 and, in linear space, converts it to gamma as
  // well. Version 2 also gives the cookie size 80 whatever was stored. The old mask has bit 5 set,
  // so 0xFFFF0000 is added to 0x21.
  const Case cases[] = {
      {6, 0, 2, 7.0f, 0.5f, 0x21u},
      {5, 0, 2, 7.0f, 1.0f, 0x21u},
      {5, 1, 2, 7.0f, LinearToGammaSpace(1.0f), 0x21u},
      {2, 0, 2, 80.0f, 1.0f, 0x21u},
      // Bit 5 of a version-1 mask stood for the upper half.
      {6, 0, 1, 7.0f, 0.5f, 0xFFFF0021u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", colour space " << c.colorSpace << ", mask "
                                    << c.maskVersion);
    // Set before the read, because the conversion of the intensity depends on the colour space at
    // that time.
    gColorSpace = c.colorSpace;
    // This light only lends its layout to the tree; the values loaded come from the writer's
    // bytes.
    Light& source = Make<Light>();
    TypeTree tree = TreeOf(source);
    Edit(tree, nullptr, c.version);
    Edit(tree, "m_CullingMask", c.maskVersion);
    Light& loaded = Make<Light>();
    ASSERT_TRUE(MatchingRead(tree, little[kClassIDLight], loaded, 0));
    EXPECT_FLOAT_EQ(loaded.GetCookieSize(), c.cookieSize);
    EXPECT_FLOAT_EQ(loaded.GetIntensity(), c.intensity);
    EXPECT_EQ(loaded.GetCullingMask(), c.mask);
  }
  // Linear intensity 0.25 stored as version 5 becomes LinearToGammaSpace(0.5).
  gColorSpace = 1;
  Light& source = Make<Light>();
  source.SetIntensity(0.25f);
  TypeTree tree = TreeOf(source);
  Edit(tree, nullptr, 5);
  Light& loaded = Make<Light>();
  // The bytes are those of the source and not the writer's, as the intensity of 0.25 was set on
  // it. Doubled it is 0.5, which is then converted.
  ASSERT_TRUE(MatchingRead(tree, ObjectBytes(source), loaded, 0));
  EXPECT_FLOAT_EQ(loaded.GetIntensity(), LinearToGammaSpace(0.5f));
}

TEST_F(LightFixture, ABounceIntensityStoredUnderItsFormerNameLoads) {
  Light& source = Make<Light>();
  TypeTree tree = TreeOf(source);
  // Only the name in the tree changes. The bytes at that place still hold the writer's 1.5, and
  // version 6 keeps other conversions out of the way.
  Edit(tree, nullptr, 6, {{"m_BounceIntensity", "m_IndirectIntensity"}});
  Light& loaded = Make<Light>();
  ASSERT_TRUE(MatchingRead(tree, little[kClassIDLight], loaded, 0));
  EXPECT_FLOAT_EQ(loaded.GetBounceIntensity(), 1.5f);
}

TEST_F(LightFixture, RenderSettingsBytesMatchTheWriterAndLoadWithTheirRepairs) {
  RenderSettings& settings = CheckAllPaths<RenderSettings>(kClassIDRenderSettings);
  EXPECT_TRUE(settings.m_Fog);
  EXPECT_EQ(settings.m_FogMode, 1);
  EXPECT_EQ(settings.m_AmbientEquatorColor, ColorRGBAf(0, 1, 0, 1));
  // This is the last of the 27 coefficients, so the probe was read to its end.
  EXPECT_FLOAT_EQ(settings.m_AmbientProbe.sh[26], 2.6f);
  // As with the light, the repairs must follow the byte comparison, since the repaired settings no
  // longer hold the stored values.
  settings.CheckConsistency();
  EXPECT_FLOAT_EQ(settings.m_LinearFogEnd, 20.01f);
  EXPECT_EQ(settings.m_ReflectionBounces, 5);
  EXPECT_EQ(settings.m_DefaultReflectionResolution, 2);
  EXPECT_FLOAT_EQ(settings.m_HaloStrength, 0.75f);
}

TEST_F(LightFixture, OlderRenderSettingsConvertAmbientAndIntensities) {
  struct Case {
    uint16_t version;
    int colorSpace;
    const char* skyName;
    ColorRGBAf sky, equator, ground;
    int32_t mode;
    float ambientIntensity, reflectionIntensity;
  };
  const ColorRGBAf red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
  // Both intensities are stored as 0.25; g is that value after conversion to gamma.
  const float g = LinearToGammaSpace(0.25f);
  // Version 6 keeps both intensities even in linear space. Below it the reflection intensity is
  // converted in either colour space, but the ambient one only in linear space, as the two version
  // 5 cases show.
  const Case cases[] = {
      {6, 1, "m_AmbientSkyColor", red, green, blue, 3, 0.25f, 0.25f},
      // Flat mode before version 5 kept its colour in the equator.
      {5, 0, "m_AmbientSkyColor", red, green, blue, 3, 0.25f, g},
      {4, 0, "m_AmbientSkyColor", green, green, blue, 3, 0.25f, g},
      {5, 1, "m_AmbientSkyColor", red, green, blue, 3, g, g},
      // One colour under its oldest name: three equal colours, flat mode.
      {1, 0, "m_Ambient", red, red, red, 3, 0.25f, g},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", colour space " << c.colorSpace);
    gColorSpace = c.colorSpace;
    RenderSettings& source = Make<RenderSettings>();
    TypeTree tree = TreeOf(source);
    // For most cases this renames the node to the name it already has, which changes nothing. In
    // the last one the equator and ground nodes remain in the tree with green and blue, and red
    // must still replace them.
    Edit(tree, nullptr, c.version, {{"m_AmbientSkyColor", c.skyName}});
    RenderSettings& loaded = Make<RenderSettings>();
    ASSERT_TRUE(MatchingRead(tree, little[kClassIDRenderSettings], loaded, 0));
    EXPECT_EQ(loaded.m_AmbientSkyColor, c.sky);
    EXPECT_EQ(loaded.m_AmbientEquatorColor, c.equator);
    EXPECT_EQ(loaded.m_AmbientGroundColor, c.ground);
    EXPECT_EQ(loaded.m_AmbientMode, c.mode);
    EXPECT_FLOAT_EQ(loaded.m_AmbientIntensity, c.ambientIntensity);
    EXPECT_FLOAT_EQ(loaded.m_ReflectionIntensity, c.reflectionIntensity);
  }
}

TEST_F(LightFixture, LightmapSettingsBytesMatchTheWriterAndTheRendererLookupIsRebuilt) {
  LightmapSettings& settings = CheckAllPaths<LightmapSettings>(kClassIDLightmapSettings);
  const EnlightenSceneMapping& mapping = settings.GetSceneMapping();
  // The sizes are asserted and not just expected, because the lines after them index into the
  // arrays.
  ASSERT_EQ(mapping.m_Renderers.size(), 1u);
  EXPECT_EQ(mapping.m_Renderers[0].renderer.GetInstanceID(), 77);
  EXPECT_EQ(mapping.m_Renderers[0].instanceHash.bytes[15], 16);
  ASSERT_EQ(mapping.m_Systems.size(), 1u);
  EXPECT_EQ(mapping.m_Systems[0].atlasOffsetY, 3);
  EXPECT_EQ(mapping.m_Systems[0].radiositySystemHash.bytes[0], 32);
  ASSERT_EQ(mapping.m_Probesets.size(), 1u);
  ASSERT_EQ(mapping.m_SystemAtlases.size(), 1u);
  EXPECT_EQ(mapping.m_SystemAtlases[0].atlasSize, 256);
  ASSERT_EQ(mapping.m_TerrainChunks.size(), 1u);
  EXPECT_EQ(mapping.m_TerrainChunks[0].numChunksInY, 3);
  // The lookup goes from a renderer's instance ID to its index in m_Renderers. It is not among the
  // stored fields, so a loaded object must build it itself; an unknown ID gives -1.
  EXPECT_EQ(mapping.FindRenderer(77), 0);
  EXPECT_EQ(mapping.FindRenderer(78), -1);
  EXPECT_EQ(settings.m_LightProbes.GetInstanceID(), 555);
  ASSERT_EQ(settings.GetLightmaps().size(), 2u);
  EXPECT_EQ(settings.GetLightmaps()[1].m_Lightmap.GetInstanceID(), 903);
  EXPECT_EQ(settings.m_LightmapsMode, 2);
  EXPECT_FLOAT_EQ(settings.GetGISettings().m_IndirectOutputScale, 2.0f);
  EXPECT_EQ(settings.GetGISettings().m_EnvironmentLightingMode, 1u);
  EXPECT_FALSE(settings.GetGISettings().m_EnableRealtimeLightmaps);
  EXPECT_EQ(settings.m_RuntimeCPUUsage, 50);
}

TEST_F(LightFixture, OlderLightmapSettingsResetTheModeAndBakeOnly) {
  struct Case {
    uint16_t version;
    int32_t mode;
  };
  // The writer stores mode 2, which versions 4 and 6 keep. Versions 3 and 1 give 1 in spite of it.
  const Case cases[] = {{6, 2}, {4, 2}, {3, 1}, {1, 1}};  // version 3 and older read mode 1
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    LightmapSettings& source = Make<LightmapSettings>();
    TypeTree tree = TreeOf(source);
    Edit(tree, nullptr, c.version);
    LightmapSettings& loaded = Make<LightmapSettings>();
    ASSERT_TRUE(MatchingRead(tree, little[kClassIDLightmapSettings], loaded, 0));
    EXPECT_EQ(loaded.m_LightmapsMode, c.mode);
    EXPECT_FALSE(loaded.GetGISettings().m_EnableRealtimeLightmaps);
  }
  // Version 1 bakes only: stored realtime lightmaps are turned off.
  LightmapSettings& source = Make<LightmapSettings>();
  TypeTree tree = TreeOf(source);
  Edit(tree, nullptr, 1);
  LightmapSettings& loaded = Make<LightmapSettings>();
  // The writer's data has realtime lightmaps off already and could not show the change, so the
  // bytes of a fresh object are read here.
  ASSERT_TRUE(MatchingRead(tree, ObjectBytes(source), loaded, 0));
  EXPECT_TRUE(loaded.GetGISettings().m_EnableBakedLightmaps);
  EXPECT_FALSE(loaded.GetGISettings().m_EnableRealtimeLightmaps);
}

TEST_F(LightFixture, AVersionOneGIRecordKeepsRealtimeEnvironmentsAsAFlag) {
  struct Case {
    bool dynamicEnvironment;  // stored in the flag's place
    uint32_t environment;
  };
  // The old flag and the new mode run opposite ways: a dynamic environment becomes mode 0 and a
  // static one mode 1.
  for (const Case& c : {Case{true, 0u}, Case{false, 1u}}) {
    SCOPED_TRACE(c.dynamicEnvironment);
    LightmapSettings& source = Make<LightmapSettings>();
    // The source stores the opposite of the mode expected, 1 where 0 should come out, so a loader
    // that just kept the stored mode would fail.
    source.GetGISettings().m_EnvironmentLightingMode = c.environment == 0 ? 1 : 0;  // stored, then replaced
    source.GetGISettings().m_EnableRealtimeLightmaps = c.dynamicEnvironment;
    TypeTree tree = TreeOf(source);
    // The realtime flag's place in the bytes is given the old name, so the value set above is read
    // as the environment flag. Only the GI record gets version 1; the settings around it keep the
    // current one.
    Edit(tree, "m_GISettings", 1, {{"m_EnableRealtimeLightmaps", "m_DynamicEnv"}});
    LightmapSettings& loaded = Make<LightmapSettings>();
    ASSERT_TRUE(MatchingRead(tree, ObjectBytes(source), loaded, 0));
    EXPECT_EQ(loaded.GetGISettings().m_EnvironmentLightingMode, c.environment);
  }
}

TEST_F(LightFixture, LightProbeBytesMatchTheWriterInEveryReader) {
  LightProbes& probes = CheckAllPaths<LightProbes>(kClassIDLightProbes);
  EXPECT_EQ(probes.GetProbeCount(), 24u);
  EXPECT_GT(probes.GetTetrahedronCount(), 24u);
  ASSERT_EQ(probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.size(), 1u);
  EXPECT_EQ(probes.m_Data.m_NonTetrahedralizedProbeSetIndexMap.begin()->second, 3);
}

// The walk, hinted along the path from each point's cell to the next, blends what numpy finds by
// testing every cell: inside the hull four probes, outside three, never NaN.
TEST_F(LightFixture, ProbeBlendsAlongAPathMatchAnExhaustiveNumpySearch) {
  // Fewer rows would also mean that the probe writer's output was not read in full.
  ASSERT_EQ(probePath.size(), 1000u) << "the probe writer found no cell for some points";
  LightProbes& probes = Make<LightProbes>();
  ASSERT_FALSE(ReadObject<StreamedReader>(little[kClassIDLightProbes], probes).failed);
  // The hint is -1 until a cell is known. Each call takes the cell of the previous point and
  // leaves that of the current one, so it has to live outside the loop.
  int32_t hint = -1;
  int inside = 0;
  for (const std::vector<float>& row : probePath) {
    // A row has 3 coordinates, the inside flag and 27 coefficients, 31 numbers in all.
    ASSERT_EQ(row.size(), 31u);
    const Vector3f point(row[0], row[1], row[2]);
    SCOPED_TRACE(testing::Message() << point.x << " " << point.y << " " << point.z);
    float weights[4], t = 0.0f;
    SphericalHarmonicsL2 blend;
    probes.GetInterpolatedLightProbe(point, hint, weights, t, blend, 1.0f);
    // The hint is used as an index on the next line, so a negative one must end the test here.
    ASSERT_GE(hint, 0);
    const bool outer = probes.m_Data.m_Tetrahedralization.m_Tetrahedra[hint].IsOuterCell();
    EXPECT_EQ(outer, row[3] == 0.0f);
    inside += row[3] != 0.0f;
    // The weights must add up to 1 outside the hull too, where a point takes its light from a face
    // of the hull.
    EXPECT_NEAR(weights[0] + weights[1] + weights[2] + weights[3], 1.0f, 1e-5f);
    if (outer) {
      // An outer cell has only three probes, so the fourth weight must be exactly 0 and not merely
      // small.
      EXPECT_EQ(weights[3], 0.0f);
    }
    for (int i = 0; i < 27; ++i) {
      ASSERT_FALSE(std::isnan(blend.sh[i]));
      // Coefficient 0 is at row[4] and coefficient 26 at row[30], the last number of the row.
      EXPECT_NEAR(blend.sh[i], row[4 + i], 1e-5f) << "coefficient " << i;
    }
  }
  // The two bounds make sure that the path tests both kinds of cell: of 1000 points, at least 101
  // lie inside the hull and at least 101 outside.
  EXPECT_GT(inside, 100);
  EXPECT_LT(inside, 900);
}

}  // namespace
