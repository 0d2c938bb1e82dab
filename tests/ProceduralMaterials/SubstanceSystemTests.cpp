// The processing system of procedural materials: requests of three materials of one package carried
// through its thread and uploaded to their textures equal to the numpy model of the graph format, their
// regeneration after an input change, requests queued twice, errors posted from the thread, the kit's
// settings record and budgets, and materials destroyed while their requests are in flight.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"
#include "Files/FilesTestSupport.h"

using Orvex::ProceduralMaterial;
using Orvex::RebuildProceduralMaterials;

namespace substance_system_tests {

// The arguments reach a shell as one unescaped string, so callers must quote whatever the shell
// would change. The result is the raw status of std::system, and callers compare it with 0 for
// success.
int RunModel(const std::string& arguments) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/ProceduralTextureKit/ptk_model.py " + arguments;
  return std::system(line.c_str());
}

// Builds one graph input by hand, marked dirty as if it had just been changed. The altered set
// lists the identifiers of the outputs that depend on it.
SubstanceInput Input(const char* name, int internalType, uint32_t uid, std::vector<float> value,
                     std::set<uint32_t> altered) {
  SubstanceInput in;
  in.name = name;
  in.internalType = internalType;
  in.internalIdentifier = uid;
  // Pads short lists with zeros before the copy, which reads the whole scalar array: {5, 5}
  // becomes 5, 5, 0, 0 and the image input's empty list becomes four zeros. Without it the memcpy
  // would read past the vector's end.
  value.resize(4, 0.0f);
  std::memcpy(in.value.scalar, value.data(), sizeof(in.value.scalar));
  in.alteredTexturesUID = std::move(altered);
  in.flags = SubstanceInput::kDirty;
  return in;
}

// The last upload of each device texture, mip chain included.
class LastUploadDevice : public RecordingGfxDevice {
 public:
  // Copies the bytes during the call, so the tests can compare them later without relying on the
  // caller's buffer, then forwards to the recording device, whose result is returned.
  bool UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                       GfxTextureFormat format, int mipCount, int uploadFlags, int usageMode, int colorSpace) override {
    last[texture] = std::vector<uint8_t>(data, data + dataSize);
    ++count[texture];
    return RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                               uploadFlags, usageMode, colorSpace);
  }
  std::map<TextureID, std::vector<uint8_t>> last;
  // Read through operator[] by the tests, so a texture that was not uploaded yet counts as 0.
  std::map<TextureID, int> count;
};

// One material with its textures, held as raw pointers: copying or dropping a Made destroys
// nothing. Index k means the same output in textures and outputNames. A null material marks an
// entry that Destroy has already handled.
struct Made {
  ProceduralMaterial* material = nullptr;
  std::vector<ProceduralTexture*> textures;
  std::vector<const char*> outputNames;
};

class SubstanceSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    // The device is in place before the archive, the system and any texture are made, and TearDown
    // removes it after the last of them is gone.
    SetGfxDevice(&m_Device);
    ASSERT_TRUE(m_Folder.IsValid());
    m_Package = m_Folder / "package.ptxg";
    // The model writes the package that the system will read, so both sides render from the same
    // graphs. The path stays in m_Package because Model passes it to each later render.
    ASSERT_EQ(RunModel("write " + std::string(build_paths::kTestsSourceDir) +
                       "/ProceduralTextureKit/three_materials.json " + m_Package),
              0);
    const std::string bytes = ReadWholeFile(m_Package);
    m_Archive = static_cast<Orvex::SubstanceArchive*>(
        ProduceObject(kClassIDSubstanceArchive, 0, kMemMaterial, CreationMode::Register));
    m_Archive->SetPackageBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    m_System = new SubstanceSystem();
    SetSubstanceSystem(m_System);
    m_System->SetEngineReady();
    // The largest test makes 41 entries, so 64 leaves room. An entry beyond the reserved room
    // would reallocate the vector and leave every Made reference and pointer held by a test
    // dangling.
    m_Made.reserve(64);  // Make hands out references into it
  }
  void TearDown() override {
    // Drains the requests first, while the materials they name still exist. The materials go next,
    // with the system still installed, and the system and archive follow.
    m_System->WaitForAllQueued(nullptr);
    for (Made& m : m_Made) Destroy(m);
    delete m_System;
    SetSubstanceSystem(nullptr);
    DestroySingleObject(m_Archive);
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }
  // Material k of the package: 0 and 1 of the Bricks graph (two outputs), 2 of Panels (one).
  Made& Make(int k) {
    // Besides the three materials named above, k == 3 gives a Decal, the one graph here with an
    // image input. Filling the data by hand stands in for loading: identity and flags, then
    // inputs, then one texture per output, and last the package and SetupOutputs.
    Made m;
    m.material = static_cast<ProceduralMaterial*>(
        ProduceObject(kClassIDProceduralMaterial, 0, kMemMaterial, CreationMode::Register));
    m.material->SetName(k < 2 ? "Bricks" : k == 3 ? "Decal" : "Panels");
    ProceduralMaterialData& b = m.material->GetData();
    b.materialInstanceID = m.material->GetInstanceID();
    b.m_Flags = ProceduralMaterialData::kRegenerateAll;
    std::vector<uint32_t> uids;
    if (k < 2) {
      b.m_PrototypeName = "Bricks";
      // Materials 0 and 1 differ in their random seed alone, 7 and 8, so their pixels can be told
      // apart. Tint lists just output 110, the diffuse one, while the other inputs alter both
      // outputs; the regeneration test relies on that difference.
      b.m_Inputs = {Input("$outputsize", 8, 101, {5, 5}, {110, 111}), Input("$randomseed", 4, 102, {7.0f + k}, {110, 111}),
                    Input("tint", 3, 103, {0.8f, 0.3f, 0.2f, 1.0f}, {110}),
                    Input("contrast", 3, 104, {0.2f, 0.8f, 0.0f, 1.0f}, {110, 111})};
      uids = {110, 111};
      m.outputNames = {"diffuse", "height"};
    } else if (k == 3) {
      b.m_PrototypeName = "Decal";
      SubstanceInput image = Input("image", 5, 302, {}, {310});
      image.type = SubstanceInput::kTypeTexture;
      // The image input must stay at index 1, because the image test sets its texture through
      // m_Inputs[1].
      b.m_Inputs = {Input("$outputsize", 8, 301, {4, 3}, {310}), image, Input("opacity", 0, 303, {0.75f}, {310})};
      uids = {310};
      m.outputNames = {"diffuse"};
    } else {
      b.m_PrototypeName = "Panels";
      b.m_Inputs = {Input("$outputsize", 8, 201, {4, 4}, {210}), Input("style", 4, 202, {2}, {210}),
                    Input("$time", 0, 203, {0}, {210}), Input("$randomseed", 4, 204, {0}, {210})};
      uids = {210};
      m.outputNames = {"diffuse"};
    }
    // Runs in the order of uids, so the outputs, m_Textures, m.textures and outputNames all share
    // one index per output.
    for (uint32_t uid : uids) {
      ProceduralTexture* texture = ProceduralTexture::Produce(4, kMemTexture);
      ProceduralTextureOutput o;
      o.textureInstanceID = texture->GetInstanceID();
      // The identifier sits in the upper 32 bits: 110 becomes 0x6E00000000. It is widened before
      // the shift, since shifting a 32-bit value by 32 is undefined.
      o.m_SubstanceTextureUID = uint64_t{uid} << 32;
      o.Format = 1;
      o.textureFormat = ProceduralOutputFormatToTextureFormat(o.Format);
      o.AlphaSourceIsGrayscale = false;
      o.m_Mipmaps = 1;
      // The texture gets its own copy of the record and the material's data gets another, both
      // with the same instance ID and identifier.
      texture->SetOutput(o);
      texture->SetMaterialIfMissing(m.material);
      b.outputs.push_back(o);
      m.textures.push_back(texture);
      m.material->m_Textures.push_back(texture);
    }
    m.material->m_SubstancePackage = m_Archive;
    // Called once the package, the textures and the output records are all in place.
    m.material->SetupOutputs();
    m_Made.push_back(m);
    return m_Made.back();
  }
  // Does nothing for an entry already destroyed, so a test may destroy a material early and
  // TearDown can still walk the whole list. Takes a reference so that the null sticks in m_Made.
  // The pointers left in textures are dangling afterwards and must not be read.
  static void Destroy(Made& m) {
    if (m.material == nullptr) return;
    DestroySingleObject(m.material);
    for (ProceduralTexture* t : m.textures) DestroySingleObject(t);
    m.material = nullptr;
  }
  // Renders one output with the inputs as they stand at the call, so a test must change its inputs
  // before asking for the expected pixels. Each call overwrites the same model.rgba, which is why
  // the bytes are returned rather than the path. The image argument is appended as it is and must
  // start with a space.
  std::string Model(const ProceduralMaterialData& b, const char* output, const std::string& image = "") {
    std::string args = "render " + m_Package + " " + b.m_PrototypeName.c_str() + " " + output + " " +
                       (m_Folder / "model.rgba") + image;
    for (const SubstanceInput& in : b.m_Inputs) {
      // An image cannot be written as four numbers; the caller describes it through the image
      // argument instead.
      if (in.internalType == 5) continue;
      char values[128];
      // Nine significant digits are enough to bring any float back bit for bit, so the model
      // computes with the same values as the system: 0.1f is written as 0.100000001.
      std::snprintf(values, sizeof(values), "%.9g,%.9g,%.9g,%.9g", in.value.scalar[0], in.value.scalar[1],
                    in.value.scalar[2], in.value.scalar[3]);
      // The single quotes keep the shell from expanding names such as $outputsize as its own
      // variables.
      args += " --input '" + std::string(in.name.c_str()) + "=" + values + "'";
    }
    EXPECT_EQ(RunModel(args), 0);
    return ReadWholeFile(m_Folder / "model.rgba");
  }
  // The texture's last upload starts with the model's top level.
  void ExpectUploadIsModel(const Made& m, size_t k, const std::string& expected) {
    SCOPED_TRACE(std::string(m.material->GetName()) + " " + m.outputNames[k]);
    // Looks the texture up with find, since operator[] would add an empty entry and hide that
    // nothing was uploaded.
    const auto it = m_Device.last.find(m.textures[k]->GetTextureID());
    ASSERT_NE(it, m_Device.last.end()) << "never uploaded";
    // The upload may be longer than the model's image, because smaller mip levels can follow the
    // top one. A shorter one ends this helper here, before memcmp could read past its end; the
    // calling test goes on.
    ASSERT_GE(it->second.size(), expected.size());
    EXPECT_EQ(0, std::memcmp(expected.data(), it->second.data(), expected.size()));
  }
  // Passes no image to the model, so a material with an image input has to go through
  // ExpectUploadIsModel with its own Model call.
  void ExpectModel(const Made& m) {
    for (size_t k = 0; k < m.textures.size(); ++k) ExpectUploadIsModel(m, k, Model(m.material->GetData(), m.outputNames[k]));
  }

  LastUploadDevice m_Device;
  TemporaryFolder m_Folder{"orvex_substance_system_"};
  std::string m_Package;
  Orvex::SubstanceArchive* m_Archive = nullptr;
  SubstanceSystem* m_System = nullptr;
  std::vector<Made> m_Made;
};

TEST_F(SubstanceSystemTest, ThreeMaterialsAreLinkedComputedAndUploadedThroughTheThreadAsTheModelRendersThem) {
  Made* made[3];
  for (int k = 0; k < 3; ++k) made[k] = &Make(k);
  for (Made* m : made) m->material->RebuildTextures();
  // A second request before the hand-over is the same link: it is dropped and not counted.
  made[0]->material->RebuildTextures();
  size_t links = 0;
  // Adds the comparison as 0 or 1, so links counts the commands of that one kind whatever else is
  // queued.
  for (const SubstanceCommand& c : m_System->WorkList()) links += c.kind == kSubstanceAddPendingLink;
  EXPECT_EQ(links, 3u);
  EXPECT_EQ(made[0]->material->m_PendingRequests, 1);

  // Starts at a value that is no valid progress, so the check below also fails if the record is
  // never written.
  float progress = -1;
  SubstanceProgress record;
  record.output = &progress;
  m_System->WaitForAllQueued(&record);
  EXPECT_FLOAT_EQ(progress, 1.0f);
  EXPECT_FALSE(m_System->IsProcessing());
  EXPECT_EQ(m_System->OutputsToApply(), 0);
  for (Made* m : made) {
    EXPECT_EQ(m->material->m_PendingRequests, 0) << m->material->GetName();
    ASSERT_NE(m->material->GetEngineHandle(), nullptr);
    EXPECT_EQ(m->material->GetFlags() & ProceduralMaterialData::kLinked, 0u) << "its link's user count was given back";
    ExpectModel(*m);
  }
  // Materials 0 and 2 come from different graphs, Bricks and Panels, and still share one engine
  // handle.
  EXPECT_EQ(made[0]->material->GetEngineHandle(), made[2]->material->GetEngineHandle()) << "linked in one batch";
  EXPECT_EQ(m_System->MaterialsOfHandle(made[0]->material->GetEngineHandle()).size(), 3u);

  // A changed input regenerates the outputs it alters, of that material alone, once more as the model says.
  const int otherUploads = m_Device.count[made[1]->textures[0]->GetTextureID()];
  SubstanceValue tint;
  tint.scalar[0] = 0.1f, tint.scalar[1] = 0.9f, tint.scalar[2] = 0.4f, tint.scalar[3] = 1.0f;
  m_System->SetInputValue(*made[0]->material, *made[0]->material->FindInput("tint"), tint);
  SubstanceValue style;
  // Style is an integer input, and the value is rounded when it is set: 0.6 is stored as 1, where
  // cutting off the fraction would give 0.
  style.scalar[0] = 0.6f;
  m_System->SetInputValue(*made[2]->material, *made[2]->material->FindInput("style"), style);
  EXPECT_EQ(made[2]->material->FindInput("style")->value.scalar[0], 1.0f);
  made[0]->material->RebuildTextures();
  made[2]->material->RebuildTextures();
  m_System->WaitForAllQueued(nullptr);
  // Compares just the diffuse output, the one that tint alters.
  ExpectUploadIsModel(*made[0], 0, Model(made[0]->material->GetData(), "diffuse"));
  ExpectModel(*made[2]);
  EXPECT_EQ(m_Device.count[made[1]->textures[0]->GetTextureID()], otherUploads);
}

TEST_F(SubstanceSystemTest, AnUpdateUploadsTheOutputsOfFortyMaterialsSmallestInstanceIDsFirst) {
  // Linked in batches (an engine handle holds a bounded number of graphs), then computed again together.
  for (int batch = 0; batch < 3; ++batch) {
    // Makes 20, 20 and 1 materials, 41 in all: one more than a single update applies. Draining
    // after each batch has its links finished before the next batch is queued.
    for (int k = 0; k < (batch < 2 ? 20 : 1); ++k) Make(2).material->RebuildTextures();
    m_System->WaitForAllQueued(nullptr);
  }
  ASSERT_EQ(m_Made.size(), 41u);
  for (const Made& m : m_Made) ASSERT_NE(m.material->GetEngineHandle(), nullptr);
  SubstanceValue style;
  // Differs from the 2 that Make gives, so each material has something to compute again, and is
  // the same for all, so one model image serves for every comparison.
  style.scalar[0] = 1;
  for (Made& m : m_Made) {
    m_System->SetInputValue(*m.material, *m.material->FindInput("style"), style);
    m.material->RebuildTextures();
  }
  // The hand-over waits for an idle thread; the thread's results wait for the next update.
  while (m_System->IsThreadBusy()) std::this_thread::yield();
  // This update passes the queued work to the thread. Had the thread still been busy, the work
  // list would have stayed full and the counts below would be one update off.
  m_System->Update(false);
  ASSERT_TRUE(m_System->WorkList().empty()) << "handed over";
  while (m_System->IsThreadBusy()) std::this_thread::yield();
  // Applies the first results: 40 of the 41 materials, which leaves one finished material with its
  // single output waiting.
  m_System->Update(false);
  EXPECT_EQ(m_System->FinishedMaterialCount(), 1u);
  EXPECT_EQ(m_System->OutputsToApply(), 1);
  // Finds the one material expected to wait. Outputs are applied in rising order of instance ID,
  // so it must be the one with the largest, and it alone still has a pending request.
  int32_t largest = m_Made[0].material->GetInstanceID();
  for (const Made& m : m_Made) largest = std::max(largest, m.material->GetInstanceID());
  for (const Made& m : m_Made)
    EXPECT_EQ(m.material->m_PendingRequests, m.material->GetInstanceID() == largest ? 1 : 0) << m.material->GetInstanceID();
  // Counts the fence commands now in the work list. It is a lambda because the list is read twice,
  // before and after the last output is applied.
  const auto fences = [&] {
    size_t n = 0;
    for (const SubstanceCommand& c : m_System->WorkList()) n += c.kind == kSubstanceWaitFence;
    return n;
  };
  EXPECT_EQ(fences(), 0u) << "no fence while outputs still wait";
  while (m_System->IsThreadBusy()) std::this_thread::yield();
  m_System->Update(false);
  EXPECT_EQ(m_System->FinishedMaterialCount(), 0u);
  for (const Made& m : m_Made) EXPECT_EQ(m.material->m_PendingRequests, 0);
  EXPECT_EQ(fences(), 1u) << "the update that applied the last outputs queues a fence";
  const std::string expected = Model(m_Made[0].material->GetData(), "diffuse");
  for (const Made& m : m_Made) ExpectUploadIsModel(m, 0, expected);
  // The fence queued by the last update is still work to do, so the system is idle only after
  // this.
  m_System->WaitForAllQueued(nullptr);
  EXPECT_FALSE(m_System->IsProcessing());
}

TEST_F(SubstanceSystemTest, AnimatedTimeRegeneratesAtMostOncePerUpdateRate) {
  Made& m = Make(2);
  m.material->GetData().m_Flags |= ProceduralMaterialData::kAnimated;
  // The rate is in milliseconds, while UpdateAnimation takes seconds: 0.05 is 50 ms and too early,
  // 0.25 is 250 ms and due.
  m.material->m_AnimationUpdateRate = 100;
  m_System->AddAnimatedMaterial(*m.material);
  // Adding the material twice is deliberate. A second entry left behind when the material is
  // destroyed would make the last check of this test fail.
  m_System->AddAnimatedMaterial(*m.material);
  EXPECT_TRUE(m_System->IsAnimated(m.material->GetInstanceID()));
  m.material->RebuildTextures();
  m_System->WaitForAllQueued(nullptr);
  const TextureID id = m.textures[0]->GetTextureID();
  // The baseline after the first generation, so the checks below count just the uploads that the
  // animation causes.
  const int first = m_Device.count[id];
  m.material->UpdateAnimation(0.05f);
  m_System->WaitForAllQueued(nullptr);
  EXPECT_EQ(m_Device.count[id], first) << "50 ms is inside the rate";
  m.material->UpdateAnimation(0.25f);
  m_System->WaitForAllQueued(nullptr);
  EXPECT_EQ(m_Device.count[id], first + 1);
  // The time passed in becomes the value of the $time input itself, which is also what the model
  // renders with.
  EXPECT_EQ(m.material->FindInput("$time")->value.scalar[0], 0.25f);
  ExpectModel(m);
  // Read before Destroy, which deletes the material and clears the pointer in m.
  const int32_t id2 = m.material->GetInstanceID();
  Destroy(m);
  EXPECT_FALSE(m_System->IsAnimated(id2));
}

TEST_F(SubstanceSystemTest, ErrorsPostedFromTheThreadAreLoggedOnTheMainThreadWithTheMaterialsName) {
  Made& m = Make(0);
  struct Case {
    int32_t material;
    const char* expected;
  };
  const Case cases[] = {
      {m.material->GetInstanceID(), "Failed to apply substance input Material(Bricks) Error Code (7)"},
      {0, "Failed to apply substance input Material(INVALID) Error Code (7)"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    std::thread poster([&] { m_System->PostError("Failed to apply substance input", c.material, 7); });
    // Joining first makes sure the error has been posted, so the empty log below means it is held
    // back and not that it is still to come. The wait that follows runs on the main thread and
    // writes it.
    poster.join();
    EXPECT_FALSE(log.Contains("Error Code")) << "nothing is logged off the main thread";
    m_System->WaitForAllQueued(nullptr);
    EXPECT_TRUE(log.Contains(c.expected)) << log.All();
  }
}

// An image input reads its texture's pixels on the main thread when the thread's computation needs them;
// without readable pixels the kit gets opaque red.
TEST_F(SubstanceSystemTest, ImageInputsTakeTheirTexturesPixelsOrOpaqueRed) {
  auto* readable = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  ASSERT_TRUE(readable->InitTexture(5, 3, kTexFormatRGBA32, 0, 1, -1, nullptr));
  uint8_t* texels = readable->GetTexData()->GetData().data();
  // The byte values wrap at 256: i = 10 gives 247 and i = 11 gives 14. As 23 is odd, no two of the
  // 60 bytes are equal, so a swapped row or channel shows in the comparison.
  for (int i = 0; i < 5 * 3 * 4; ++i) texels[i] = static_cast<uint8_t>(17 + i * 23);
  // InitTexture is not called on this one, so it is a real texture object that holds no pixels.
  auto* empty = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  // The model's image: the texture's rows top-down (textures keep theirs bottom-up).
  std::string topDown;
  // A row is 5 texels of 4 bytes, 20 in all, so the rows are taken from offsets 40, 20 and 0.
  for (int y = 2; y >= 0; --y) topDown.append(reinterpret_cast<const char*>(texels) + y * 20, 20);
  // The length is given because the bytes contain zeros; without it the string would end after the
  // first byte.
  const std::string red("\xff\x00\x00\xff", 4);
  struct Case {
    const char* what;
    Texture2D* texture;
    std::string image;
    int w, h;
    // Null when the case expects no particular message.
    const char* log;
  };
  const Case cases[] = {
      {"readable texture", readable, topDown, 5, 3, nullptr},
      {"no texture", nullptr, red, 1, 1, nullptr},
      {"texture without pixels in memory", empty, red, 1, 1,
       "ProceduralMaterial(Decal): Unexpected error (Texture input is not in RAM), try a reimport"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Made& m = Make(3);
    m.material->GetData().m_Inputs[1].value.texture = c.texture;
    // Called after the texture is set and before the rebuild, so the material's image records are
    // set up for this case's texture.
    m.material->SetupInputImages();
    LogCapture log;
    m.material->RebuildTextures();
    m_System->WaitForAllQueued(nullptr);
    if (c.log != nullptr) {
      EXPECT_TRUE(log.Contains(c.log)) << log.All();
    }
    // Holds for each case, the fallback included: the kit must accept the red texel like any other
    // image.
    EXPECT_FALSE(log.Contains("Failed to apply substance input image")) << log.All();
    const std::string path = m_Folder / "image.rgba";
    WriteWholeFile(path, c.image);
    ExpectUploadIsModel(m, 0,
                        Model(m.material->GetData(), "diffuse",
                              " --image image=" + path + ":" + std::to_string(c.w) + ":" + std::to_string(c.h)));
    // The pixels stay with the material: another computation reads no texture again.
    ASSERT_EQ(m.material->GetData().inputImages.size(), 1u);
    // 5 * 3 * 4 = 60 bytes for the readable texture, and 4 for the single red texel of the other
    // two cases.
    EXPECT_EQ(m.material->GetData().inputImages[0].pixels.size(), static_cast<size_t>(c.w * c.h * 4));
    // Each material goes before the next case, and so before the textures it points to are
    // destroyed after the loop.
    Destroy(m);
  }
  DestroySingleObject(readable);
  DestroySingleObject(empty);
}

TEST_F(SubstanceSystemTest, AClonesFirstRebuildGivesItTexturesOfItsOwnGeneratedFromItsInputs) {
  Made& source = Make(0);
  // Set on the source so that the check on the clone shows the flag being cleared, not merely
  // absent.
  source.material->GetData().m_Flags |= ProceduralMaterialData::kConstSizeAndSeed;
  source.material->RebuildTextures();
  m_System->WaitForAllQueued(nullptr);
  ProceduralMaterial* clone = CloneProceduralMaterialData(*source.material);
  ASSERT_NE(clone, nullptr);
  const uint32_t flags = clone->GetFlags();
  EXPECT_EQ(flags & ProceduralMaterialData::kConstSizeAndSeed, 0u);
  EXPECT_EQ(flags & (ProceduralMaterialData::kClonePending | ProceduralMaterialData::kKeepLinkedData),
            ProceduralMaterialData::kClonePending | ProceduralMaterialData::kKeepLinkedData);
  EXPECT_EQ(clone->m_Textures[0].GetInstanceID(), source.textures[0]->GetInstanceID()) << "shared until it rebuilds";
  EXPECT_EQ(clone->GetData().outputs.size(), 2u);

  SubstanceValue tint;
  tint.scalar[0] = 0.2f, tint.scalar[1] = 0.4f, tint.scalar[2] = 0.9f, tint.scalar[3] = 1.0f;
  // Gives the clone a colour of its own, so its pixels cannot match the model by being those of
  // the source.
  m_System->SetInputValue(*clone, *clone->FindInput("tint"), tint);
  const int sourceUploads = m_Device.count[source.textures[0]->GetTextureID()];
  clone->RebuildTextures();
  // The pending mark is gone as soon as the call returns, before the thread has computed anything.
  EXPECT_EQ(clone->GetFlags() & ProceduralMaterialData::kClonePending, 0u);
  EXPECT_EQ(clone->m_PendingRequests, 1);
  m_System->WaitForAllQueued(nullptr);
  // Wraps the clone and its textures like a material from Make, so that ExpectModel can check them
  // and TearDown destroys them. It is built after the rebuild because until then the clone's list
  // names the source's textures.
  Made cloned;
  cloned.material = clone;
  cloned.outputNames = {"diffuse", "height"};
  for (const PPtr<ProceduralTexture>& t : clone->m_Textures) {
    ASSERT_NE(t.Get(), nullptr);
    cloned.textures.push_back(t.Get());
  }
  m_Made.push_back(cloned);
  EXPECT_NE(cloned.textures[0], source.textures[0]);
  EXPECT_EQ(cloned.textures[0]->GetMaterial(), clone);
  EXPECT_EQ(clone->m_PendingRequests, 0);
  ExpectModel(cloned);
  EXPECT_EQ(m_Device.count[source.textures[0]->GetTextureID()], sourceUploads) << "the source is left alone";

  // A frozen source gives a clone whose outputs are not set up.
  source.material->GetData().m_Flags |= ProceduralMaterialData::kFrozen;
  ProceduralMaterial* frozen = CloneProceduralMaterialData(*source.material);
  EXPECT_TRUE(frozen->GetData().outputs.empty());
  // This clone is not in m_Made, so nothing else would destroy it.
  DestroySingleObject(frozen);
  source.material->GetData().m_Flags &= ~ProceduralMaterialData::kFrozen;
}

TEST_F(SubstanceSystemTest, RebuildingAfterATextureReloadRegeneratesOrReuploadsByWhatTheTexturesHeld) {
  Made& generated = Make(2);
  Made& baked = Make(2);
  baked.material->GetData().m_LoadingBehavior = 3;
  for (ProceduralTexture* t : baked.textures) {
    t->GetBakedParameters() = TextureParameters();
    t->GetBakedParameters().width = 2, t->GetBakedParameters().height = 2;
    t->GetBakedParameters().mipLevels = 1, t->GetBakedParameters().textureFormat = kTexFormatRGBA32;
    // 2 * 2 texels of 4 bytes make the 16 bytes that the parameters above describe.
    t->GetBakedData().assign(16, 0x5A);
    t->UploadBakedData();
  }
  generated.material->RebuildTextures();
  m_System->WaitForAllQueued(nullptr);
  const TextureID g = generated.textures[0]->GetTextureID();
  struct Case {
    bool unload, reload;
    int generatedUploads;
    int32_t bakedState;  // a baked texture's re-upload shows in its state: its bytes went with the first
  };
  // After an unload alone the textures hold nothing: the next unload-and-reload regenerates none of them,
  // as a texture that held no pixels holds its material back.
  constexpr int32_t kBaked = ProceduralTextureOutput::kStateBaked, kNone = ProceduralTextureOutput::kStateNone;
  // The rows must run in this order, since each starts from what the last one left. Rows one and
  // two find pixels and regenerate once. Row three only unloads. Row four then finds nothing held
  // and regenerates nothing. Row five reloads without unloading, which brings both materials back
  // although their textures were empty.
  const Case cases[] = {{false, true, 1, kBaked}, {true, true, 1, kBaked}, {true, false, 0, kNone},
                        {true, true, 0, kNone}, {false, true, 1, kBaked}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unload) + std::to_string(c.reload));
    const int before = m_Device.count[g];
    // Without an unload by the call itself, the texture is emptied by hand; otherwise its state
    // would already read as baked and the check below would prove nothing.
    if (!c.unload) baked.textures[0]->UnloadFromDevice();
    RebuildProceduralMaterials(c.unload, c.reload);
    // Checked with no wait in between: the call returns after the regenerated pixels are uploaded.
    EXPECT_EQ(m_Device.count[g] - before, c.generatedUploads);
    EXPECT_EQ(baked.textures[0]->GetOutput().state, c.bakedState);
    EXPECT_FALSE(m_System->IsProcessing());
    EXPECT_NE(generated.material->GetFlags() & ProceduralMaterialData::kRebuilt, 0u);
  }
  ExpectModel(generated);
}

// A clone's texture, at its first upload, takes the place of the texture it was made from in the clone's
// properties; the source material keeps its own.
TEST(ProceduralCloneBinding, AClonesTextureReplacesItsSourceInTheClonesPropertiesAlone) {
  Texture::InitializeClass();
  {
    // Lives in an inner block so that it ends before Texture::CleanupClass runs.
    runtime_shader_tests::Gles3Scope gles;
    auto* shader = static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register));
    shader->Reset();
    // Only the two texture properties matter here; the pass is just enough to make a complete
    // shader.
    shader->SetScript(EngineString(
        "Shader \"Test/Procedural\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} _BumpMap (\"Bump\", 2D) = "
        "\"bump\" {} } SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { Bind \"vertex\" Vertex \"#version "
        "300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex; void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef "
        "FRAGMENT\nout lowp vec4 c; void main() { c = vec4(1.0); }\n#endif\n\" } } Program \"fp\" { SubProgram "
        "\"gles3 \" { \"\" } } } } }"));
    auto* source = static_cast<ProceduralMaterial*>(
        ProduceObject(kClassIDProceduralMaterial, 0, kMemMaterial, CreationMode::Register));
    source->SetShader(shader);
    auto* package = static_cast<Orvex::SubstanceArchive*>(
        ProduceObject(kClassIDSubstanceArchive, 0, kMemMaterial, CreationMode::Register));
    source->m_SubstancePackage = package;
    ProceduralTexture* original = ProceduralTexture::Produce(4, kMemTexture);
    // Not listed in the material's m_Textures, so it stands for an ordinary texture that the clone
    // must keep as it is.
    ProceduralTexture* other = ProceduralTexture::Produce(4, kMemTexture);
    source->m_Textures = {original};
    source->SetupOutputs();
    const int32_t mainTex = GetPropertyNameID("_MainTex"), bump = GetPropertyNameID("_BumpMap");
    source->SetTexture(mainTex, original);
    source->SetTexture(bump, other);
    // The checks below compare device IDs, which would say nothing if the original had none.
    ASSERT_NE(original->GetTextureID(), 0u);
    ProceduralMaterial* clone = Orvex::CloneProceduralMaterialData(*source);
    clone->AwakeClone();
    ProceduralTexture* mine = clone->m_Textures[0].Get();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine, original);

    std::vector<uint8_t> pixels(4 * 4 * 4, 0x33);
    CachedTextureData block{pixels.data(), 4, 4, 0, 0, 1};
    // Uploads 64 bytes made by hand, which needs no processing system. This first upload is what
    // swaps the texture in the clone's properties.
    mine->UploadSubstanceData(block);
    // Reads the device texture ID bound to a property. The ID is copied out before Release, after
    // which the shared data must not be touched.
    const auto entry = [](Material* m, int32_t name) {
      SharedMaterialData* data = m->AcquireSharedMaterialData();
      const int32_t id = data->properties.GetTextureEntry(data->properties.FindTexture(name))->textureID;
      data->Release();
      return static_cast<uint32_t>(id);
    };
    EXPECT_EQ(entry(clone, mainTex), mine->GetTextureID());
    EXPECT_EQ(entry(clone, bump), other->GetTextureID()) << "a property of another texture is left alone";
    EXPECT_EQ(entry(source, mainTex), original->GetTextureID());
    // The request to bind is used up by the first upload, so a later one does not replace the
    // property again.
    EXPECT_EQ(mine->GetOutput().flags & ProceduralTextureOutput::kBindAtNextUpload, 0u);
    for (Object* o : std::vector<Object*>{clone, mine, source, original, other, shader, package}) DestroySingleObject(o);
  }
  Texture::CleanupClass();
}

TEST(SubstanceSystemRecords, ProcessorSlotsAndBudgetsFollowTheUsageAndLevel) {
  struct Slots {
    int32_t usage, processors, used;
  };
  // Usage 2 takes half the processors but at least one: 6 gives 3, while 1 and 0 both give 1.
  // Usage 1 takes a single slot even on 8 processors. Usages 0 and 3 fill all 32 slots whatever
  // the processor count.
  for (const Slots& c : {Slots{2, 1, 1}, Slots{2, 6, 3}, Slots{2, 0, 1}, Slots{1, 8, 1}, Slots{0, 8, 32}, Slots{3, 2, 32}}) {
    SCOPED_TRACE("usage " + std::to_string(c.usage) + " on " + std::to_string(c.processors));
    const SubstanceHardResources r = SubstanceSystem::BuildResources(c.usage, c.processors, 77);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(r.processors[i], i < c.used ? 9 : 1) << i;
    EXPECT_EQ(r.memoryBudget, 77u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    // Compares the raw bytes because the record's layout matters as well as its value: a field
    // added or resized before the budget would move it.
    EXPECT_EQ(std::memcmp(bytes + 72, &r.memoryBudget, 8), 0) << "the budget sits at offset 72";
  }
  struct Budget {
    int level;
    bool working;
    uint64_t bytes;
  };
  // 0x4000000 is 64 MiB and 0x8000000 is 128 MiB. Level 4 drops from 64 MiB to 1 byte when not
  // working, level 3 gives 0 either way, and level 1 gives 128 MiB even when idle.
  for (const Budget& c : {Budget{4, true, 0x4000000}, Budget{4, false, 1}, Budget{7, true, 0x4000000},
                          Budget{3, true, 0}, Budget{3, false, 0}, Budget{1, false, 0x8000000}})
    EXPECT_EQ(SubstanceSystem::BudgetBytes(c.level, c.working), c.bytes) << c.level << " " << c.working;
}

// Requests queued from the main thread while the thread works, with materials and textures destroyed
// before their outputs arrive, and read back afterwards.
TEST_F(SubstanceSystemTest, MaterialsDestroyedWhileTheirRequestsAreInFlightLeaveTheOthersWhole) {
  std::string expected;
  // Twelve rounds meet each pairing of the two update counts below once, as 4 and 3 share no
  // factor: round 7, for example, runs 3 updates before the first destruction and 1 before the
  // second.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Drops the entries of the last round, whose objects were destroyed at its end. The reserved
    // room stays, so the four pointers taken below remain valid.
    m_Made.clear();
    Made* keep = &Make(2);
    Made* gone = &Make(2);
    Made* bricks = &Make(0);
    Made* late = &Make(1);
    // Rendered once, since keep has the same inputs in each round.
    if (expected.empty()) expected = Model(keep->material->GetData(), "diffuse");
    keep->material->RebuildTextures();
    gone->material->RebuildTextures();
    bricks->material->RebuildTextures();
    for (int u = 0; u < round % 4; ++u) m_System->Update(false);
    // Depending on the updates before it, the request of this material may still be queued, be
    // with the thread or have results waiting.
    Destroy(*gone);
    // Queued after a destruction, so a new request also has to pass through while the work of the
    // destroyed material is cleared.
    late->material->RebuildTextures();
    for (int u = 0; u < round % 3; ++u) m_System->Update(false);
    Destroy(*bricks);
    m_System->WaitForAllQueued(nullptr);
    EXPECT_FALSE(m_System->IsProcessing());
    EXPECT_EQ(m_System->FinishedMaterialCount(), 0u);
    EXPECT_EQ(keep->material->m_PendingRequests, 0);
    EXPECT_EQ(late->material->m_PendingRequests, 0);
    ExpectUploadIsModel(*keep, 0, expected);
    ASSERT_NE(m_Device.last.find(late->textures[1]->GetTextureID()), m_Device.last.end());
    Destroy(*keep);
    Destroy(*late);
  }
}

}  // namespace substance_system_tests

namespace substance_system_tests {

// The data builder's package file (Content/TestData/procedural_package.desc): loading its material with a
// processing system installed queues the generation request, which resolves the package object's data
// and uploads the model's pixels.
class BakedPackageTest : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    files_test::PersistentManagerTest::SetUp();
    Texture::InitializeClass();
    SetGfxDevice(&m_Device);
    // The system must be installed before anything is loaded, because loading the material is what
    // queues its request.
    m_System = new SubstanceSystem();
    SetSubstanceSystem(m_System);
    m_System->SetEngineReady();
  }
  void TearDown() override {
    m_System->WaitForAllQueued(nullptr);
    // Destroys the loaded objects after the queue is drained and while the system still exists.
    // The base class closes last, as it was opened first.
    files_test::DestroyFileObjects();
    delete m_System;
    SetSubstanceSystem(nullptr);
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
    files_test::PersistentManagerTest::TearDown();
  }
  template <class T>
  T* Load(int64_t localID) {
    // Turns a path and local ID into an instance ID, and Get then yields the object. The tests
    // below treat null as a test data folder that was not built.
    const std::string path = std::string(build_paths::kTestDataDir) + "/procedural_package.assets";
    return PPtr<T>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)).Get();
  }
  LastUploadDevice m_Device;
  SubstanceSystem* m_System = nullptr;
};

TEST_F(BakedPackageTest, ALoadedMaterialIsGeneratedFromItsPackageObjectAsTheModelRendersIt) {
  // Loaded before the archive is asked for, so the material has to reach its package through its
  // own reference.
  ProceduralMaterial* material = Load<ProceduralMaterial>(3);
  ASSERT_NE(material, nullptr) << "run the build: it writes the test data folder";
  Orvex::SubstanceArchive* archive = Load<Orvex::SubstanceArchive>(1);
  ASSERT_NE(archive, nullptr);
  ASSERT_FALSE(material->IsBroken());
  // The pointers are equal: the material shares the archive's data and has no copy.
  EXPECT_EQ(material->GetPackageData(), archive->GetPackageData()) << "the material holds the package's data";
  EXPECT_EQ(material->m_PendingRequests, 1) << "behaviour 1 asks for a generation at load";
  m_System->WaitForAllQueued(nullptr);
  EXPECT_EQ(material->m_PendingRequests, 0);
  ASSERT_NE(material->GetEngineHandle(), nullptr);

  ProceduralTexture* texture = material->m_Textures[0].Get();
  ASSERT_NE(texture, nullptr);
  const std::string package = std::string(build_paths::kTestsSourceDir) + "/ProceduralTextureKit/three_materials.json";
  TemporaryFolder folder{"orvex_baked_package_"};
  ASSERT_TRUE(folder.IsValid());
  ASSERT_EQ(RunModel("write " + package + " " + (folder / "package.ptxg")), 0);
  // The inputs are written out by hand and must match those stored in the package file; a change
  // there has to be repeated here.
  ASSERT_EQ(RunModel("render " + (folder / "package.ptxg") + " Panels diffuse " + (folder / "model.rgba") +
                     " --input '$outputsize=4,4,0,0' --input 'style=2,0,0,0' --input '$time=0,0,0,0'"
                     " --input '$randomseed=0,0,0,0'"),
            0);
  const std::string expected = ReadWholeFile(folder / "model.rgba");
  const auto it = m_Device.last.find(texture->GetTextureID());
  ASSERT_NE(it, m_Device.last.end()) << "never uploaded";
  ASSERT_GE(it->second.size(), expected.size());
  EXPECT_EQ(0, std::memcmp(expected.data(), it->second.data(), expected.size()));

  // The package's data outlives the archive while the material holds it.
  SubstancePackageData* data = material->GetPackageData();
  DestroySingleObject(archive);
  EXPECT_EQ(material->GetPackageData(), data);
  EXPECT_FALSE(data->Assembly().empty());
}

}  // namespace substance_system_tests
