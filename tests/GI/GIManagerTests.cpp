// The realtime GI manager over a baked two-room scene written by the independent Python writer: scene
// synchronisation by set hashes, the worker threads, the atlases and probe coefficients it publishes
// against the numpy model of the kit's solver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "bench/Common/HeapHeld.h"
#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/FastAlbedoUpdates.h"
#include "Runtime/GI/GIFiles.h"
#include "Runtime/GI/GIUpdateCommands.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

using camera_test::World;

Hash128 Filled(uint8_t first, uint8_t rest) {
  Hash128 h;
  h.bytes[0] = first;
  for (int i = 1; i < 16; ++i) h.bytes[i] = rest;
  return h;
}

// The rooms of gi_files.py.
const Hash128 kRadiosity[2] = {Filled(0xA0, 0xA0), Filled(0xB0, 0xB0)};
const Hash128 kInput[2] = {Filled(0x1A, 0x01), Filled(0x1B, 0x01)};
const Hash128 kRendererHash[2] = {Filled(0xE1, 0xE1), Filled(0xE2, 0xE2)};
const Hash128 kAtlas = Filled(0xC0, 0xC0);
const Hash128 kProbeSet = Filled(0xD0, 0xD0);
// These numbers only fill the mapping. A test that needs a real renderer writes that object's
// instance ID over the entry.
constexpr int kRendererIDs[2] = {1001, 1002};

// The result is the status of the command, so 0 means the script ran and succeeded.
int RunPython(const std::string& arguments) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/GI/gi_files.py " + arguments;
  return std::system(line.c_str());
}

// The meta pass's stand-in: gi_files.py's albedo_texel and emission_texel, constant over 2 x 2 blocks.
bool StandInMaterials(const Hash128& inputHash, int32_t width, int32_t height, bool emission, uint8_t* rgba) {
  // Any hash other than the first room's is treated as the second room.
  const int s = inputHash == kInput[0] ? 0 : 1;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = rgba + (static_cast<size_t>(y) * width + x) * 4;
      // Halving the coordinates gives each 2 x 2 block one value, so averaging it down to one
      // texel loses nothing. Texel (5, 3) has tx 2 and ty 1, which makes its albedo 40, 184 and,
      // in the first room, 30.
      const int tx = x >> 1, ty = y >> 1;
      if (!emission) {
        const uint8_t v[4] = {static_cast<uint8_t>(16 * tx + 8), static_cast<uint8_t>(200 - 16 * ty),
                              static_cast<uint8_t>(30 + 60 * s), 255};
        std::memcpy(p, v, 4);
      } else if (s == 0 && tx == 0 && ty == 0) {
        // One block in the corner of the first room is the only coloured emission in the scene.
        // Everything else is black with another alpha.
        const uint8_t v[4] = {255, 200, 100, 3};
        std::memcpy(p, v, 4);
      } else {
        const uint8_t v[4] = {0, 0, 0, 1};
        std::memcpy(p, v, 4);
      }
    }
  return true;
}

// A file that can't be opened gives an empty vector and no error, so check the size before using
// the bytes or comparing two files.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Produces a registered object of the class directly, without a game object. Whoever calls it has
// to destroy it, as TearDown does with DestroySingleObject.
template <class T>
T& Make() {
  return *static_cast<T*>(ProduceObject(T::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
}

// Holds what the manager looks up through the global slots: render settings, lightmap settings
// with the scene mapping, and light probes. The manager itself is made by each test, because the
// processor count and any change to the files or the mapping have to be settled first.
class TwoRooms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_Folder.Path().empty());
    ASSERT_EQ(RunPython("scene " + m_Folder.Path()), 0);
    camera_test::BuildRenderingMessageTable([] { Light::InitializeClass(); });
    // The class state may already exist from an earlier test. Noting whether this fixture set it
    // up lets TearDown clean up only its own.
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      m_OwnsClassState = true;
    }
    m_Render = &Make<RenderSettings>();
    m_Render->m_AmbientMode = kAmbientFlat;
    m_Render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.6f, 0.7f, 1.0f);
    m_Render->m_AmbientIntensity = 1.0f;
    SetManagerInContext(kManagerSlotRenderSettings, m_Render);
    m_Probes = &Make<LightProbes>();
    // There is one output record per position. The probe set below covers all three, from offset 0
    // with size 3.
    for (int i = 0; i < 3; ++i) m_Probes->m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
    ProbeSetIndex set;
    set.m_Hash = kProbeSet;
    set.m_Offset = 0;
    set.m_Size = 3;
    m_Probes->m_Data.m_ProbeSets.push_back(set);
    m_Settings = &Make<LightmapSettings>();
    // The settings refer to the probes by instance ID and not by pointer, so the probes have to
    // exist first.
    m_Settings->m_LightProbes.SetInstanceID(m_Probes->GetInstanceID());
    // Half of the processors: a manager made with 4 of them runs 2 worker threads.
    m_Settings->m_RuntimeCPUUsage = 50;
    FillMapping(m_Settings->GetSceneMapping());
    SetManagerInContext(kManagerSlotLightmapSettings, m_Settings);
    // Without a meta pass in the test, the manager gets its albedo and emission images from this
    // function. It is global, so TearDown resets it.
    SetGIMaterialRenderer(&StandInMaterials);
  }
  void TearDown() override {
    SetGIMaterialRenderer(nullptr);
    // The manager goes first, while the settings and probes it works with still exist. In a test
    // that made no manager or has deleted it already the pointer is null, and delete does nothing.
    delete m_Manager;
    m_Manager = nullptr;
    // The slots are emptied before their objects are destroyed, so that no lookup in between finds
    // a dead manager.
    SetManagerInContext(kManagerSlotLightmapSettings, nullptr);
    SetManagerInContext(kManagerSlotRenderSettings, nullptr);
    DestroySingleObject(m_Settings);
    DestroySingleObject(m_Probes);
    DestroySingleObject(m_Render);
    // The world's objects, lights among them, have to go before the class state is cleaned up.
    // Building a new world in the same place leaves the member valid for its own destructor, which
    // runs later.
    m_World.~World();
    new (&m_World) World();
    if (m_OwnsClassState) CleanupRenderSettingsClass();
  }

  // Describes two systems with one renderer each that share one atlas. The indices have to agree:
  // renderer s belongs to system s, and system s points back to renderer s with a count of 1.
  static void FillMapping(EnlightenSceneMapping& mapping) {
    for (int s = 0; s < 2; ++s) {
      EnlightenRendererInformation renderer;
      renderer.renderer.SetInstanceID(kRendererIDs[s]);
      // Scale 1 and offset 0 let the renderer cover its whole system.
      renderer.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
      renderer.systemId = s;
      renderer.instanceHash = kRendererHash[s];
      mapping.m_Renderers.push_back(renderer);
      EnlightenSystemInformation system;
      system.rendererIndex = static_cast<uint32_t>(s);
      system.rendererSize = 1;
      system.atlasIndex = 0;
      // The rooms lie side by side in the 16 texel wide atlas, the first from x = 0 and the second
      // from x = 8.
      system.atlasOffsetX = s * 8;
      system.atlasOffsetY = 0;
      system.inputSystemHash = kInput[s];
      system.radiositySystemHash = kRadiosity[s];
      mapping.m_Systems.push_back(system);
    }
    mapping.m_Probesets.push_back(kProbeSet);
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash = kAtlas;
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);
    // The lookup is built from the renderer list, so it has to be rebuilt after each change to
    // that list.
    mapping.RebuildRendererLookup();
  }

  // Makes a directional light that the manager gathers. The colour and mode are written straight
  // into the shared data, so later changes by a test take the same path.
  Light& MakeSun(const ColorRGBAf& colour) {
    GameObject& go = m_World.Make("sun");
    go.GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.9f, 1.2f, 0.0f), kOrderXYZ));
    Light& light = m_World.Add<Light>(go);
    light.Reset();
    light.SetType(kLightDirectional);
    light.GetSharedLightData()->m_Color = colour;
    // This mode is one that GatherLights accepts; with 1 or 2 the light would be left out.
    light.GetSharedLightData()->m_Lightmapping = 4;
    // The light keeps its own copy of the transform, and its forward direction is read from there.
    // The rotation set above has to be carried over.
    light.GetSharedLightData()->UpdateTransform(*go.GetTransform());
    return light;
  }

  // Frames until the solve of what the first frame sent has reached the atlases.
  void SolveFrames() {
    m_Manager->Update();
    // The first update hands the lights over, the workers solve them, and only the next update can
    // publish the result. Without the wait the second update might come too early.
    m_Manager->GetUpdateManager()->WaitForSolves();
    m_Manager->Update();
  }

  // The numpy model's atlases and probes for the scene's sky and this light.
  void ExpectModel(const Light* sun, const std::string& extra = "") {
    const std::string params = m_Folder.Path() + "/params.txt";
    {
      // The inner block closes the stream, so the whole file is on disk before Python opens it.
      std::ofstream out(params);
      // The sky repeats the ambient colour and intensity from SetUp by hand. Change both together,
      // or every comparison with the model fails.
      out << "sky 0.5 0.6 0.7 1\nscales 1 1\n" << extra;
      if (sun != nullptr) {
        const Vector3f d = sun->GetLightData().GetForward();
        const ColorRGBAf& c = sun->GetColor();
        char line[256];
        // Nine significant digits bring a single-precision float back exactly, so the model starts
        // from the same light as the kit.
        std::snprintf(line, sizeof(line), "directional %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", d.x, d.y, d.z,
                      c.r, c.g, c.b, c.a, sun->GetIntensity(), sun->GetBounceIntensity());
        out << line;
      }
    }
    ASSERT_EQ(RunPython("solve " + params + " " + m_Folder.Path()), 0);
    const std::vector<uint8_t> atlas0 = ReadFile(m_Folder.Path() + "/atlas0.bin");
    const std::vector<uint8_t> atlas1 = ReadFile(m_Folder.Path() + "/atlas1.bin");
    const std::vector<uint8_t> probes = ReadFile(m_Folder.Path() + "/probes.bin");
    // 16 x 16 texels of 4 bytes are 1024 bytes, and 3 probes of 27 floats are 324. Checking this
    // first keeps the loops and the cast below within the data.
    ASSERT_EQ(atlas0.size(), 16u * 16 * 4);
    ASSERT_EQ(probes.size(), 3u * 27 * 4);
    for (int slot = 0; slot < 2; ++slot) {
      // The texture is asked for by the second room's hash. Since the atlas is shared, that covers
      // the first room's texels too.
      Texture2D* texture = m_Manager->GetAtlasTexture(kRadiosity[1], slot);
      ASSERT_NE(texture, nullptr) << slot;
      const uint8_t* got = texture->GetTexData()->GetData().data();
      const std::vector<uint8_t>& want = slot == 0 ? atlas0 : atlas1;
      int worst = 0;
      for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
      // The kit solves in single precision, the model in double: a byte may round the other way.
      EXPECT_LE(worst, 1) << "atlas " << slot;
    }
    // Each probe has 27 floats, 9 spherical harmonics coefficients for each of three colours, with
    // one probe after the other.
    const auto* model = reinterpret_cast<const float*>(probes.data());
    const dynamic_array<SphericalHarmonicsL2>& output = m_Manager->GetProbeOutput();
    ASSERT_EQ(output.size(), 3u);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 27; ++k) EXPECT_NEAR(output[j].sh[k], model[j * 27 + k], 1e-4) << j << " " << k;
  }

  // Members are destroyed in reverse order, so the folder declared first is removed last.
  TemporaryFolder m_Folder{"orvex_gi_rooms_"};
  World m_World;
  RenderSettings* m_Render = nullptr;
  LightProbes* m_Probes = nullptr;
  LightmapSettings* m_Settings = nullptr;
  // Created by the test that needs it and deleted in TearDown.
  EnlightenRuntimeManager* m_Manager = nullptr;
  bool m_OwnsClassState = false;
};

TEST_F(TwoRooms, PublishesTheAtlasAndProbesOfTheDocumentedSolver) {
  Light& sun = MakeSun(ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f));
  const Vector3f d = sun.GetLightData().GetForward();
  // The model comparison says little if the sun misses the surfaces, so the direction is checked
  // before anything is solved.
  ASSERT_LT(d.y, 0.0f);  // it lights the floor
  ASSERT_GT(d.x, 0.0f);  // and the wall that faces -x
  m_Manager = new EnlightenRuntimeManager(4);
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  EXPECT_EQ(m_Manager->GetAddedSystemCount(), 2u);
  EXPECT_EQ(m_Manager->GetAddedProbeSetCount(), 1u);
  // 4 processors at 50 percent usage give 2 threads.
  EXPECT_EQ(m_Manager->GetWorkerThreadCount(), 2);
  SolveFrames();
  ExpectModel(&sun);
  // Both rooms share one atlas record: [0] and, for the directional wall, [1] and [2].
  EXPECT_EQ(m_Manager->GetAtlasRecordCount(), 1u);
  // Slot 2 is the directional image. It belongs to the wall's system, so it is asked for by the
  // second room's hash.
  Texture2D* directionality = m_Manager->GetAtlasTexture(kRadiosity[1], 2);
  ASSERT_NE(directionality, nullptr);
  // The wall's "rgb" image lands at its atlas offset (8, 0): texel x of row 0 holds (x * 20 + 7) % 256.
  EXPECT_EQ(directionality->GetTexData()->GetData()[(0 * 16 + 8 + 3) * 4], (3 * 20 + 7) % 256);
  // The realtime lightmaps name the three atlas textures.
  ASSERT_EQ(m_Settings->GetDynamicLightmapTextureCount(), 1u);
  EXPECT_EQ(m_Settings->GetDynamicLightmapTextureIDs(0).ids[0],
            static_cast<int32_t>(m_Manager->GetAtlasTexture(kRadiosity[0], 0)->GetTextureID()));

  // A frame without changes keeps no heap memory.
  m_Manager->GetUpdateManager()->WaitForSolves();
  // One settled update after the wait takes in whatever the last solve left, so that the heap is
  // measured in a steady state.
  m_Manager->Update();
  const int64_t held = HeapHeld(true);
  for (int frame = 0; frame < 50; ++frame) m_Manager->Update();
  // Fifty frames must end with as much heap in use as before, so even a small amount kept per
  // frame shows up.
  EXPECT_EQ(HeapHeld(true), held);
  // Animating the light's colour changes its hash: the kit re-solves and the atlas follows the model.
  const int32_t uploads = m_Manager->GetTextureUpdateCounter();
  // Only the shared data is written and nothing is told of it. The next update has to notice the
  // change by itself, through the light's hash.
  sun.GetSharedLightData()->m_Color = ColorRGBAf(0.2f, 0.4f, 1.0f, 1.0f);
  SolveFrames();
  EXPECT_GT(m_Manager->GetTextureUpdateCounter(), uploads);
  ExpectModel(&sun);
}

TEST_F(TwoRooms, ReloadingTheSameSceneQueuesNothingAndAnEmptyMappingRemovesEverything) {
  m_Manager = new EnlightenRuntimeManager(2);
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  HLRTManager* updates = m_Manager->GetUpdateManager();
  ASSERT_NE(updates, nullptr);
  // The count grows as commands are executed, so the queue has to be drained before it is read.
  // Otherwise commands of the first load would seem to come from the second.
  updates->FlushCommands();
  const uint64_t executed = updates->GetExecutedCommandCount();
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  updates->FlushCommands();
  EXPECT_EQ(updates->GetExecutedCommandCount(), executed);
  EXPECT_EQ(m_Manager->GetAddedSystemCount(), 2u);

  EnlightenSceneMapping empty;
  m_Settings->GetSceneMapping() = empty;
  // An empty mapping needs no files, so the path may be empty. The synchronisation compares it
  // with what was added before and takes away both systems and the probe set.
  m_Manager->SyncWithScene("");
  EXPECT_EQ(m_Manager->GetAddedSystemCount(), 0u);
  EXPECT_EQ(m_Manager->GetAddedProbeSetCount(), 0u);
  EXPECT_EQ(m_Manager->GetDataStore().FindSystemData(kRadiosity[0]), nullptr);
  EXPECT_EQ(m_Settings->GetDynamicLightmapTextureCount(), 0u);
  // The removed systems released their outputs: the frame step lets the shared atlas go.
  m_Manager->Update();
  EXPECT_EQ(m_Manager->GetAtlasRecordCount(), 0u);
}

TEST_F(TwoRooms, MissingFilesAreReportedAndTheSystemIsNotAdded) {
  const std::string rgb = m_Folder.Path() + "/" + MakeGIFileName(kRadiosity[0], "rgb").c_str();
  // The file has to be gone before the first synchronisation, which is when it would be read.
  ASSERT_EQ(std::remove(rgb.c_str()), 0);
  LogCapture log;
  m_Manager = new EnlightenRuntimeManager(1);
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  EXPECT_TRUE(log.Contains("Failed opening GI file: '" + std::string(MakeGIFileName(kRadiosity[0], "rgb").c_str())));
  EXPECT_TRUE(log.Contains("Failed loading Enlighten system data for hash: 0x" +
                           std::string(Hash128ToString(kRadiosity[0]).c_str())));
  // A failed "rgb" discards the whole system (its material data, read after it, waits in the store for
  // the next load); the other room and the probe set stay.
  RadiosityData* failed = m_Manager->GetDataStore().FindSystemData(kRadiosity[0]);
  // The store keeps a record for the failed system with null contents. Finding a record doesn't
  // mean that the system is loaded.
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->system, nullptr);
  EXPECT_EQ(failed->inputWorkspace, nullptr);
  EXPECT_FALSE(m_Manager->GetDataStore().LoadedSystems().Contains(GuidFromHash(kRadiosity[0])));
  EXPECT_EQ(m_Manager->GetAddedSystemCount(), 1u);
  EXPECT_EQ(m_Manager->GetAddedProbeSetCount(), 1u);
  // The atlas is published through its first system, the one that is missing.
  EXPECT_TRUE(log.Contains("GI output for inputsystem: " + std::string(Hash128ToString(kInput[0]).c_str()) + " (" +
                           std::string(Hash128ToString(kRadiosity[0]).c_str()) + ") is missing."));
  ASSERT_EQ(m_Settings->GetDynamicLightmapTextureCount(), 1u);
  // The atlas entry stays in the list with the ID that a null texture gets, so the indices of the
  // lightmaps don't shift.
  EXPECT_EQ(m_Settings->GetDynamicLightmapTextureIDs(0).ids[0], GetTextureIDOrBlack(nullptr));
  // The worker threads print as they start: they are gone before the capture is.
  delete m_Manager;
  // TearDown deletes this pointer again, so it must be null by then.
  m_Manager = nullptr;
}

TEST_F(TwoRooms, ABounceScaleChangeQueuesNewWorkerPropertiesInTheNextFrame) {
  m_Manager = new EnlightenRuntimeManager(4);
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  SolveFrames();
  EXPECT_FLOAT_EQ(m_Manager->GetWorkerProperties().m_BounceScale, 1.0f);
  EXPECT_EQ(m_Manager->GetWorkerProperties().m_InFlightLimit, 2);
  HLRTManager* updates = m_Manager->GetUpdateManager();
  // The solves and the queue have to be finished before the count is taken, so that the following
  // frames are measured alone.
  updates->WaitForSolves();
  updates->FlushCommands();
  const uint64_t before = updates->GetExecutedCommandCount();
  m_Manager->Update();
  updates->FlushCommands();
  EXPECT_EQ(updates->GetExecutedCommandCount(), before) << "an unchanged frame queues nothing";
  m_Settings->GetGISettings().m_BounceScale = 0.5f;
  // Nobody announces the new scale. The frame step compares the settings with the properties it
  // last sent and queues a command only when they differ.
  m_Manager->Update();
  updates->FlushCommands();
  // Worker properties and the update counter.
  EXPECT_EQ(updates->GetExecutedCommandCount(), before + 2);
  EXPECT_FLOAT_EQ(m_Manager->GetWorkerProperties().m_BounceScale, 0.5f);
  // Turning realtime lightmaps off stops the frame work.
  m_Settings->GetGISettings().m_EnableRealtimeLightmaps = false;
  // The scale is changed once more so that a running frame step would have something to send. An
  // unchanged count then shows that the switch stopped it.
  m_Settings->GetGISettings().m_BounceScale = 0.25f;
  m_Manager->Update();
  updates->FlushCommands();
  EXPECT_EQ(updates->GetExecutedCommandCount(), before + 2);
}

TEST_F(TwoRooms, ARenderersEmissionColourLightsItsWholeMaterial) {
  camera_test::TestRenderer& floor = m_World.MakeRenderer("floor", Vector3f(0, 0, 0));
  // The mapping gets the ID of a real renderer in place of the made-up one. This has to come
  // before the synchronisation, with the lookup rebuilt, so that the manager can find the renderer
  // by its ID.
  m_Settings->GetSceneMapping().m_Renderers[0].renderer.SetInstanceID(floor.GetInstanceID());
  m_Settings->GetSceneMapping().RebuildRendererLookup();
  m_Manager = new EnlightenRuntimeManager(2);
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  SolveFrames();
  const float colour[4] = {0.8f, 0.3f, 0.1f, 1.0f};
  EXPECT_TRUE(m_Manager->SetRendererEmission(floor, colour));
  // This renderer is in no mapping, so there is no material to set and the call returns false.
  camera_test::TestRenderer& stranger = m_World.MakeRenderer("stranger", Vector3f(0, 0, 0));
  EXPECT_FALSE(m_Manager->SetRendererEmission(stranger, colour));
  SolveFrames();
  ExpectModel(nullptr, "emissive 0 0.8 0.3 0.1\n");
}

TEST_F(TwoRooms, MoreSceneProbesMoveTheProbeSetsOutputToItsNewPlace) {
  m_Manager = new EnlightenRuntimeManager(2);
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  // The first solve puts the probe set at offset 0, so the synchronisation below has to move an
  // output that is already in use.
  SolveFrames();
  // Two probes of no probe set come first: the probe set now starts at 2, the array has 5 records.
  m_Probes->m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
  m_Probes->m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
  // The offset has to follow the two new positions: 2 + 3 fills the array of 5 exactly.
  m_Probes->m_Data.m_ProbeSets[0].m_Offset = 2;
  m_Manager->SyncWithScene(m_Folder.Path().c_str());
  SolveFrames();
  const std::string params = m_Folder.Path() + "/params.txt";
  // The temporary stream closes at the end of the statement, so the file is complete when Python
  // reads it.
  std::ofstream(params) << "sky 0.5 0.6 0.7 1\nscales 1 1\n";
  ASSERT_EQ(RunPython("solve " + params + " " + m_Folder.Path()), 0);
  const std::vector<uint8_t> probes = ReadFile(m_Folder.Path() + "/probes.bin");
  ASSERT_EQ(probes.size(), 3u * 27 * 4);
  const auto* model = reinterpret_cast<const float*>(probes.data());
  const dynamic_array<SphericalHarmonicsL2>& output = m_Manager->GetProbeOutput();
  ASSERT_EQ(output.size(), 5u);
  for (int k = 0; k < 27; ++k) {
    // Records that no probe set writes stay zero. Record 0 would hold the old coefficients if the
    // move had left them behind.
    EXPECT_EQ(output[0].sh[k], 0.0f);
    // The model knows only the set's three probes, so its probe j is compared with record 2 + j.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(output[2 + j].sh[k], model[j * 27 + k], 1e-4) << j << " " << k;
  }
}

TEST_F(TwoRooms, TheDataBuilderWritesTheSameFilesAsTheIndependentWriter) {
  const std::string description = m_Folder.Path() + "/rooms.txt";
  const std::string built = m_Folder.Path() + "/built";
  ASSERT_EQ(RunPython("describe " + description), 0);
  // The builder gets the description of the rooms and writes into its own folder, so nothing the
  // Python writer made is overwritten.
  ASSERT_EQ(std::system((std::string(build_paths::kGIDataBuilder) + " " + description + " " + built).c_str()), 0);
  size_t compared = 0;
  for (const Hash128& hash : {kRadiosity[0], kRadiosity[1]})
    for (const char* extension : {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm"}) {
      const std::string name = MakeGIFileName(hash, extension).c_str();
      const std::vector<uint8_t> mine = ReadFile(built + "/" + name);
      // ReadFile gives an empty vector for a missing file, and two of those would compare equal.
      // This check rules that out.
      EXPECT_FALSE(mine.empty()) << name;
      EXPECT_EQ(mine, ReadFile(m_Folder.Path() + "/" + name)) << name;
      ++compared;
    }
  for (const char* extension : {"rpc.neo", "pos"}) {
    const std::string name = MakeGIFileName(kProbeSet, extension).c_str();
    EXPECT_EQ(ReadFile(built + "/" + name), ReadFile(m_Folder.Path() + "/" + name)) << name;
  }
  // Two systems with six files each.
  EXPECT_EQ(compared, 12u);
  // A malformed description is refused with its line.
  const std::string bad = m_Folder.Path() + "/bad.txt";
  std::ofstream(bad) << "system 00 11 8 8 0\n";
  // The builder has to end with a status other than 0. Its error text is discarded to keep the
  // test's output readable.
  EXPECT_NE(std::system((std::string(build_paths::kGIDataBuilder) + " " + bad + " " + built + " 2>/dev/null").c_str()), 0);
}

TEST_F(TwoRooms, LightsAreGatheredByModeAndHashedByWhatLightsTheScene) {
  Light& sun = MakeSun(ColorRGBAf(1, 1, 1, 1));
  const Geo::GeoGuid before = ComputeLightHash(sun);
  // A directional light's position is no part of its hash; any other light's is.
  sun.GetSharedLightData()->m_LocalToWorld.m_Data[12] += 5.0f;
  EXPECT_EQ(ComputeLightHash(sun), before);
  sun.SetType(kLightPoint);
  // The hash is taken again after the change of type, so that the position is all that differs in
  // the next comparison.
  const Geo::GeoGuid point = ComputeLightHash(sun);
  sun.GetSharedLightData()->m_LocalToWorld.m_Data[12] += 5.0f;
  EXPECT_NE(ComputeLightHash(sun), point);
  struct Case {
    int32_t type, lightmapping;
    bool gathered;
  };
  // Modes 4 and 0 are gathered, 1 and 2 are not. An area light is left out even with mode 4, so
  // both the type and the mode decide.
  for (const Case& c : {Case{kLightPoint, 4, true}, Case{kLightPoint, 0, true}, Case{kLightPoint, 1, false},
                        Case{kLightPoint, 2, false}, Case{kLightArea, 4, false}}) {
    sun.SetType(c.type);
    sun.GetSharedLightData()->m_Lightmapping = c.lightmapping;
    dynamic_array<Light*> lights;
    EXPECT_EQ(GatherLights(lights, 4), c.gathered ? 1u : 0u) << c.type << " " << c.lightmapping;
  }
}

TEST(GIModule, StartupFillsTheSlotAndTheLoopHookAndShutdownLeavesNothing) {
  // The slot is global. A manager left over from another test would make every check below
  // meaningless.
  ASSERT_FALSE(HasEnlightenRuntimeManager());
  GIModuleStartup();
  ASSERT_TRUE(HasEnlightenRuntimeManager());
  // The cast matters because the interface may lie at another address within the object; the
  // pointers are compared as the same type.
  EXPECT_EQ(GetIEnlighten(), static_cast<IEnlighten*>(GetEnlightenRuntimeManager()));
  EXPECT_NE(Geo::GetKitAllocator(), nullptr);
  // The hook is called next, so a null one has to stop the test here.
  ASSERT_NE(GetPlayerLoopCallbacks().globalIlluminationUpdate, nullptr);
  // Without a scene there is no update manager: the frame step does nothing.
  GetPlayerLoopCallbacks().globalIlluminationUpdate();
  EXPECT_EQ(GetEnlightenRuntimeManager()->GetUpdateManager(), nullptr);
  GIModuleShutdown();
  EXPECT_FALSE(HasEnlightenRuntimeManager());
  EXPECT_EQ(GetIEnlighten(), nullptr);
  EXPECT_EQ(GetPlayerLoopCallbacks().globalIlluminationUpdate, nullptr);
  EXPECT_EQ(Geo::GetKitAllocator(), nullptr);
}

TEST(GIWorkerThreads, CountFromCpuUsage) {
  struct Case {
    int processors, usage, threads;
  };
  // The count is processors * usage / 100, rounded down and kept between 1 and the number of
  // processors. 3 at 66 percent is 1.98 and gives 1, 2 at 25 percent is 0.5 and is raised to 1,
  // and 8 at 300 percent stays at 8.
  for (const Case& c : {Case{2, 25, 1}, Case{4, 100, 4}, Case{4, -10, 1}, Case{8, 50, 4}, Case{8, 300, 8}, Case{3, 66, 1}})
    EXPECT_EQ(EnlightenRuntimeManager::ComputeWorkerThreadCount(c.processors, c.usage), c.threads)
        << c.processors << " " << c.usage;
}

TEST(GIMetaImages, DownsampleAndDilateByChart) {
  // Four texels with red 10, 20, 30 and 40 average to 25. The result is written over the start of
  // the same image.
  uint8_t image[16] = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
  DownsampleHalf(image, 2, 2);
  EXPECT_EQ(image[0], 25);
  // A one-texel island spreads into its eight neighbours; with charts only into its own chart.
  std::vector<uint8_t> island(5 * 5 * 4, 0), out(5 * 5 * 4, 0);
  // Texel (2, 2) of the 5 x 5 image is number 12, which starts at byte 48.
  const size_t centre = (2 * 5 + 2) * 4;
  island[centre] = 200, island[centre + 3] = 255;
  DilatePass(island.data(), out.data(), 5, 5, nullptr);
  int spread = 0;
  // Alpha other than zero marks a covered texel. The island itself and its eight neighbours make
  // 9.
  for (size_t t = 0; t < 25; ++t) spread += out[t * 4 + 3] != 0;
  EXPECT_EQ(spread, 9);
  EXPECT_EQ(out[(1 * 5 + 1) * 4], 200);
  std::vector<int32_t> charts(25, 1);
  // Chart 7 holds the island, texel 12, and its right neighbour, texel 13. The other seven
  // neighbours belong to chart 1, so only 2 texels end up covered.
  charts[12] = 7, charts[13] = 7;
  // The output still holds the first pass, whose covered texels could be counted again.
  std::fill(out.begin(), out.end(), 0);
  DilatePass(island.data(), out.data(), 5, 5, charts.data());
  spread = 0;
  for (size_t t = 0; t < 25; ++t) spread += out[t * 4 + 3] != 0;
  EXPECT_EQ(spread, 2);
  EXPECT_EQ(out[13 * 4], 200);
}

}  // namespace
