// Generation requests of three procedural materials of one package (written by the Python writer of the
// graph format): linked together, computed, regenerated after input changes and animated time, and
// served from the cache files; every generated output equal to the numpy model of the format.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

namespace {

// Links procedural materials of one package, computes their outputs and compares the pixels with
// those of a Python model, which this method runs through the shell and which gives 0 on success.
// The fixture writes the package, points the cache at a scratch folder and fills three blocks.
// Link packs chosen blocks, StartSubstanceComputation puts pixels into a map of computed outputs,
// and ExpectModel renders the same output from the block's current inputs. Tests free the map's
// pixels before they compute again.
int RunModel(const std::string& arguments) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/ProceduralTextureKit/ptk_model.py " + arguments;
  return std::system(line.c_str());
}

SubstanceInput Input(const char* name, int internalType, uint32_t uid, std::vector<float> value,
                     std::set<uint32_t> altered) {
  SubstanceInput in;
  in.name = name;
  in.internalType = internalType;
  in.internalIdentifier = uid;
  // Padding to four floats gives the copy enough to read: {5, 5} becomes 5, 5, 0, 0.
  value.resize(4, 0.0f);
  std::memcpy(in.value.scalar, value.data(), sizeof(in.value.scalar));
  in.alteredTexturesUID = std::move(altered);
  return in;
}

ProceduralTextureOutput Output(int32_t textureID, uint32_t packageUID) {
  ProceduralTextureOutput o;
  o.textureInstanceID = textureID;
  // The package's UID sits in the upper 32 bits; the lower half starts at 0.
  o.m_SubstanceTextureUID = uint64_t{packageUID} << 32;
  o.Format = 1;
  o.textureFormat = ProceduralOutputFormatToTextureFormat(o.Format);
  o.AlphaSourceIsGrayscale = false;
  o.m_Mipmaps = 1;
  return o;
}

class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    m_Package = m_Folder / "package.ptxg";
    ASSERT_EQ(RunModel("write " + std::string(build_paths::kTestsSourceDir) + "/ProceduralTextureKit/three_materials.json " +
                       m_Package),
              0);
    const std::string bytes = ReadWholeFile(m_Package);
    m_PackageData = new SubstancePackageData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // The path changes before the cleanup, so a caching manager set up under an earlier path is
    // not used here. The index has to be ready before a test relies on the cache.
    SetHostLibraryPath((m_Folder.Path() + "/library").c_str());
    CleanupCachingManager();
    while (!GetCachingManager().GetCurrentCache()->IsIndexReady()) std::this_thread::yield();

    // Two materials of the Bricks graph and one of Panels.
    for (int m = 0; m < 3; ++m) {
      ProceduralMaterialData& b = m_Blocks[m];
      // Output textures get the IDs 1000 and 1001, 1010 and 1011, and 1020. The size input is an
      // exponent of two: {5, 5} means 32 x 32 pixels and {4, 4} means 16 x 16.
      b.materialInstanceID = 500 + m;
      b.m_Flags = ProceduralMaterialData::kRegenerateAll;
      if (m < 2) {
        b.m_PrototypeName = "Bricks";
        b.m_Inputs = {Input("$outputsize", 8, 101, {5, 5}, {110, 111}), Input("$randomseed", 4, 102, {7}, {110, 111}),
                      Input("tint", 3, 103, {0.8f, 0.3f, 0.2f, 1.0f}, {110}),
                      Input("contrast", 3, 104, {0.2f, 0.8f, 0.0f, 1.0f}, {110, 111})};
        b.outputs = {Output(1000 + 10 * m, 110), Output(1001 + 10 * m, 111)};
      } else {
        b.m_PrototypeName = "Panels";
        b.m_Inputs = {Input("$outputsize", 8, 201, {4, 4}, {210}), Input("style", 4, 202, {0}, {210}),
                      Input("$time", 0, 203, {0}, {210}), Input("$randomseed", 4, 204, {0}, {210})};
        b.outputs = {Output(1020, 210)};
      }
      for (SubstanceInput& in : b.m_Inputs) in.flags = SubstanceInput::kDirty;
      // One reference for each request, on top of the fixture's own from creation; TearDown gives
      // back all four.
      m_PackageData->Retain();
      m_Refs[m].package = m_PackageData;
    }
  }
  // Linked data can borrow from the package, so it is released first. The caching manager is
  // cleaned up while its folder still exists, since m_Folder is destroyed only after TearDown.
  void TearDown() override {
    FreeAll();
    for (SubstanceRequestRefs& r : m_Refs) {
      if (r.linked != nullptr) r.linked->Release();
      if (r.package != nullptr) r.package->Release();
    }
    m_PackageData->Release();
    CleanupCachingManager();
    SetHostLibraryPath("");
  }
  // The two lists run in parallel, with the block and refs of one material at the same index.
  // Materials named in one call are linked together.
  void Link(std::vector<int> which) {
    std::vector<ProceduralMaterialData*> blocks;
    std::vector<SubstanceRequestRefs*> refs;
    for (int m : which) {
      blocks.push_back(&m_Blocks[m]);
      refs.push_back(&m_Refs[m]);
    }
    PackSubstances(blocks, refs);
  }
  // The map holds bare pixel pointers, so clearing it alone would leak them. Emptying it keeps a
  // second call from freeing them twice and shows that later entries are new.
  void FreeAll() {
    for (auto& [id, data] : m_Computed) ProceduralMaterialCache::FreePixels(data.pixels);
    m_Computed.clear();
  }
  // The model's pixels of an output of a graph under the block's current input values.
  std::string Model(const ProceduralMaterialData& b, const char* output) {
    std::string args = "render " + m_Package + " " + b.m_PrototypeName.c_str() + " " + output + " " +
                       (m_Folder / "model.rgba");
    for (const SubstanceInput& in : b.m_Inputs) {
      // Nine significant digits bring a float32 back exactly, so the model renders from the same
      // values.
      char values[128];
      std::snprintf(values, sizeof(values), "%.9g,%.9g,%.9g,%.9g", in.value.scalar[0], in.value.scalar[1],
                    in.value.scalar[2], in.value.scalar[3]);
      // The single quotes keep the shell from expanding names such as $outputsize as variables.
      args += " --input '" + std::string(in.name.c_str()) + "=" + values + "'";
    }
    EXPECT_EQ(RunModel(args), 0);
    return ReadWholeFile(m_Folder / "model.rgba");
  }
  void ExpectModel(const ProceduralMaterialData& b, int32_t textureID, const char* output) {
    SCOPED_TRACE(std::string(b.m_PrototypeName.c_str()) + " " + output);
    ASSERT_EQ(m_Computed.count(textureID), 1u);
    const CachedTextureData& d = m_Computed.at(textureID);
    const std::string expected = Model(b, output);
    // The size check, at four bytes a pixel, comes first so that memcmp does not run past the
    // computed pixels.
    ASSERT_EQ(expected.size(), static_cast<size_t>(d.width) * d.height * 4);
    EXPECT_EQ(0, std::memcmp(expected.data(), d.pixels, expected.size()));
  }
  // Sends the value through a temporary material, so that it is stored with the engine's own
  // rounding: a style of 1.2 ends as 1. The whole block is copied in and back, flags included. The
  // name has to exist, as the result of FindInput is dereferenced.
  void Apply(int m, const char* name, std::vector<float> value) {
    ProceduralMaterial material(kMemMaterial, CreationMode::Register);
    material.GetData() = m_Blocks[m];
    SubstanceValue v;
    value.resize(4, 0.0f);
    std::memcpy(v.scalar, value.data(), sizeof(v.scalar));
    material.ApplyInputValue(*material.FindInput(name), v);
    m_Blocks[m] = material.GetData();
  }

  TemporaryFolder m_Folder{"orvex_generation_"};
  std::string m_Package;
  SubstancePackageData* m_PackageData = nullptr;
  ProceduralMaterialData m_Blocks[3];
  // Entry m belongs to m_Blocks[m] and holds a reference to the package and, once linked, to the
  // linked data.
  SubstanceRequestRefs m_Refs[3];
  ProceduralMaterialCache::ComputedOutputs m_Computed;
};

TEST_F(GenerationTest, ThreeMaterialsLinkTogetherAndGenerateWhatTheModelRendersAsTheirInputsChange) {
  Link({0, 1, 2});
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(m_Blocks[m].m_Flags & ProceduralMaterialData::kBroken, 0u) << m;
    EXPECT_EQ(m_Blocks[m].m_Flags & ProceduralMaterialData::kLinked, ProceduralMaterialData::kLinked) << m;
    ASSERT_EQ(m_Refs[m].linked, m_Refs[0].linked) << "one linked data for the whole call";
  }
  EXPECT_EQ(m_Refs[0].linked->users.load(), 3);
  // The second material of the same graph pushed the package again: its UIDs were renamed.
  EXPECT_NE(m_Blocks[1].m_Inputs[2].linkedUID, m_Blocks[0].m_Inputs[2].linkedUID);
  EXPECT_NE(m_Blocks[1].outputs[0].LinkedUID(), m_Blocks[0].outputs[0].LinkedUID());

  Apply(1, "tint", {0.1f, 0.9f, 0.4f, 1.0f});
  Apply(1, "$randomseed", {99.4f});
  for (int m = 0; m < 3; ++m) EXPECT_TRUE(StartSubstanceComputation(m_Blocks[m], m_Refs[m], m_Computed)) << m;
  ExpectModel(m_Blocks[0], 1000, "diffuse");
  ExpectModel(m_Blocks[0], 1001, "height");
  ExpectModel(m_Blocks[1], 1010, "diffuse");
  ExpectModel(m_Blocks[1], 1011, "height");
  ExpectModel(m_Blocks[2], 1020, "diffuse");
  // Both are Bricks diffuse textures of 32 x 32 pixels, so only the changed tint and seed can tell
  // them apart; equal pixels would mean one material got the other's.
  EXPECT_NE(0, std::memcmp(m_Computed.at(1000).pixels, m_Computed.at(1010).pixels, 32 * 32 * 4));
  FreeAll();

  // With nothing changed and every texture holding pixels nothing is started.
  for (ProceduralMaterialData& b : m_Blocks)
    for (ProceduralTextureOutput& o : b.outputs) o.hasData = true;
  EXPECT_FALSE(StartSubstanceComputation(m_Blocks[0], m_Refs[0], m_Computed));
  EXPECT_TRUE(m_Computed.empty());

  // A changed input starts a computation of the outputs the material's inputs alter; an enumeration and
  // animated time too.
  Apply(0, "tint", {0.5f, 0.5f, 0.9f, 1.0f});
  EXPECT_TRUE(StartSubstanceComputation(m_Blocks[0], m_Refs[0], m_Computed));
  // Only tint changed and it alters output 110 alone, yet 1001 arrives as well: what counts is the
  // outputs altered by the material's inputs taken together, {110, 111}.
  EXPECT_EQ(m_Computed.size(), 2u);
  ExpectModel(m_Blocks[0], 1000, "diffuse");
  ExpectModel(m_Blocks[0], 1001, "height");
  FreeAll();
  Apply(2, "style", {1.2f});
  Apply(2, "$time", {0.4f});
  EXPECT_EQ(m_Blocks[2].m_Inputs[1].value.scalar[0], 1.0f);
  EXPECT_TRUE(StartSubstanceComputation(m_Blocks[2], m_Refs[2], m_Computed));
  ExpectModel(m_Blocks[2], 1020, "diffuse");
}

TEST_F(GenerationTest, CachedOutputsAreReadInsteadOfRenderedAndAMissingFileRegeneratesOnlyItsOutput) {
  m_Blocks[0].m_LoadingBehavior = 4;
  m_Blocks[0].m_Hash.bytes[0] = 42;
  Link({0});
  ASSERT_TRUE(StartSubstanceComputation(m_Blocks[0], m_Refs[0], m_Computed));
  EXPECT_EQ(m_Blocks[0].m_Flags & ProceduralMaterialData::kCacheWritten, ProceduralMaterialData::kCacheWritten);
  // A copy, because FreeAll frees the originals and two later computations are compared with it.
  const std::vector<uint8_t> diffuse(m_Computed.at(1000).pixels, m_Computed.at(1000).pixels + 32 * 32 * 4);
  FreeAll();

  // Without an engine handle nothing can render: what arrives came from the cache.
  SubstanceLinkedData* linked = m_Refs[0].linked;
  // The pointer is kept aside and put back below, which also lets TearDown release it.
  m_Refs[0].linked = nullptr;
  m_Blocks[0].m_Flags |= ProceduralMaterialData::kRegenerateAll;
  EXPECT_TRUE(StartSubstanceComputation(m_Blocks[0], m_Refs[0], m_Computed));
  ASSERT_EQ(m_Computed.size(), 2u);
  EXPECT_EQ(0, std::memcmp(m_Computed.at(1000).pixels, diffuse.data(), diffuse.size()));
  EXPECT_EQ(m_Blocks[0].m_Flags & ProceduralMaterialData::kRegenerateAll, 0u);
  FreeAll();

  // One missing file: its output alone is rendered and written again.
  const std::string folder = ProceduralMaterialCache::GetFolder(m_Blocks[0]).c_str();
  // Cache files are named by output UID, so this one is the height map, texture 1001.
  ASSERT_EQ(std::remove((folder + "/111.cache").c_str()), 0);
  m_Refs[0].linked = linked;
  // Cleared so that the block no longer counts as saved and the newly rendered height map goes
  // back into the folder.
  m_Blocks[0].m_Flags &= ~ProceduralMaterialData::kCacheWritten;
  EXPECT_TRUE(StartSubstanceComputation(m_Blocks[0], m_Refs[0], m_Computed));
  ExpectModel(m_Blocks[0], 1001, "height");
  EXPECT_EQ(0, std::memcmp(m_Computed.at(1000).pixels, diffuse.data(), diffuse.size()));
  EXPECT_NE(ReadWholeFile(folder + "/111.cache"), "<missing>");
}

TEST_F(GenerationTest, LinkFailuresBreakTheirBlocksWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(ProceduralMaterialData&)> damage;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"an output format the kit does not render", [](ProceduralMaterialData& b) { b.outputs[0].textureFormat = 33; },
       "Failed to pack substance (ShuffleOutputs, 5)"},
      {"an input the graph lacks", [](ProceduralMaterialData& b) { b.m_Inputs[2].internalIdentifier = 999; },
       "Failed to pack substances (SubstanceInputDesc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The damage goes into a copy, so m_Blocks[0] stays good for the next case and the last check.
    // The intact Panels block shares the call to show that a failure stays with its own block.
    ProceduralMaterialData block = m_Blocks[0];
    c.damage(block);
    SubstanceRequestRefs refs;
    refs.package = m_PackageData;
    std::vector<ProceduralMaterialData*> blocks = {&block, &m_Blocks[2]};
    std::vector<SubstanceRequestRefs*> list = {&refs, &m_Refs[2]};
    LogCapture log;
    PackSubstances(blocks, list);
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    EXPECT_EQ(block.m_Flags & ProceduralMaterialData::kBroken, ProceduralMaterialData::kBroken);
    EXPECT_EQ(m_Blocks[2].m_Flags & ProceduralMaterialData::kBroken, 0u) << "the other block links";
    if (refs.linked != nullptr) refs.linked->Release();
    // The package was lent without a Retain, so the pointer is dropped without a Release.
    refs.package = nullptr;
  }
  // A bad assembly cannot be pushed.
  SubstancePackageData* bad = new SubstancePackageData({1, 2, 3});
  SubstanceRequestRefs refs;
  refs.package = bad;
  ProceduralMaterialData block = m_Blocks[0];
  std::vector<ProceduralMaterialData*> blocks = {&block};
  std::vector<SubstanceRequestRefs*> list = {&refs};
  LogCapture log;
  PackSubstances(blocks, list);
  EXPECT_TRUE(log.Contains("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)")) << log.All();
  bad->Release();
}

TEST_F(GenerationTest, ALoneMaterialKeepsItsLinkedDataAndFixedSizeAndSeedNeedNoDescriptor) {
  // Set before Link, where they act: one leaves the linked data with the package, the other fixes
  // size and seed.
  m_Blocks[2].m_Flags |= ProceduralMaterialData::kKeepLinkedData | ProceduralMaterialData::kConstSizeAndSeed;
  Link({2});
  ASSERT_NE(m_Refs[2].linked, nullptr);
  // The package keeps the data and this object only borrows it, so releasing the object below
  // leaves the data for the next link.
  EXPECT_TRUE(m_Refs[2].linked->borrowed);
  EXPECT_TRUE(m_PackageData->HasLinkedData("Panels"));
  EXPECT_EQ(m_Blocks[2].m_Inputs[0].internalIndex, 0xFFFFFFFFu) << "a fixed input has no descriptor";
  EXPECT_EQ(m_Blocks[2].m_Flags & ProceduralMaterialData::kBroken, 0u);
  const void* stored = m_PackageData->GetLinkedData("Panels");
  // The next lone link of the prototype takes the stored data again.
  m_Refs[2].linked->Release();
  m_Refs[2].linked = nullptr;
  Link({2});
  ASSERT_NE(m_Refs[2].linked, nullptr);
  // The same address shows that the stored data was reused and not linked anew.
  EXPECT_EQ(m_Refs[2].linked->data, stored);
  ASSERT_TRUE(StartSubstanceComputation(m_Blocks[2], m_Refs[2], m_Computed));
  ExpectModel(m_Blocks[2], 1020, "diffuse");
  // 2^4 = 16, from the {4, 4} given in SetUp.
  EXPECT_EQ(m_Computed.at(1020).width, 16) << "the size fixed at link time";
}

}  // namespace
