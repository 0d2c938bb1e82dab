// The stored layout of particle systems against the independent Python writer
// (tests/Particles/particle_system_writer.py): its version-2 bytes read in both byte orders and written
// back unchanged, field for field; its version-1 files read through their type trees with the old
// layout's conversions; the main settings' clamps after a read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Particles/ParticleTestSupport.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamedWriter.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

// Checks that particle systems survive being stored and loaded, along three routes. In-memory
// tests pass bytes from the Python writer or from EngineStream through ReadStream into a system,
// then compare fields or write the system out again for a byte comparison. File tests have the
// Python writer fill a temporary folder and load the objects through the persistent manager. The
// last group loads a prebuilt asset file by local ID. ExpectSample is shared by the in-memory and
// version-2 file tests, so both routes must arrive at the same values.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Two digits make one byte, so "0aff" gives 10 and 255. The i + 1 bound drops an unpaired last
  // digit, and empty input gives an empty vector. std::stoi throws if a pair does not start with a
  // hex digit.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The order is "<" or ">", quoted inside the argument because a shell would take either bare
// character for a redirection. A failed run is reported with EXPECT_TRUE because gtest's ASSERT
// macros need a function returning void; the caller therefore checks for an empty result itself.
std::vector<uint8_t> WriterStream(const char* order) {
  std::string output;
  EXPECT_TRUE(particles_test::RunModel("particle_system_writer.py", std::string("stream '") + order + "'", &output))
      << output;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  // Trailing line ends are gone by now; left in place, a pair of them would reach std::stoi, which
  // throws on text without digits.
  return FromHex(output);
}

// Serializes the system into a block cache, then copies the blocks into one contiguous vector so
// that results can be compared with ==. The system is taken by non-const reference because the
// transfer can change it: the Initial module's enabled flag is set by a write.
std::vector<uint8_t> EngineStream(ParticleSystem& system) {
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  StreamedWriter writer(0);
  writer.GetCachedWriter().InitWrite(cache);
  system.VirtualTransfer(writer);
  // Writing has to be completed before the length and the blocks are taken from the cache, since
  // the cached writer may still hold the last bytes.
  writer.GetCachedWriter().CompleteWriting();
  const uint64_t length = cache.GetFileLength();
  std::vector<uint8_t> bytes(length);
  MemoryCacherReadBlocks blocks(cache.GetBlocks(), static_cast<int32_t>(length), cache.GetCacheSize());
  CachedBlockReader reader;
  reader.InitRead(blocks, 0, length);
  reader.ReadDirect(bytes.data(), length);
  reader.End();
  return bytes;
}

// The Reader type selects the byte order: StreamedReader takes the bytes as they are,
// SwappedStreamedReader takes the opposite order. blockSize sets how the input is cut up, so a
// small one makes values run across block borders. The target system is overwritten in place.
template <class Reader>
void ReadStream(const std::vector<uint8_t>& bytes, ParticleSystem& system, uint64_t blockSize) {
  serialize_test::BufferBlocks blocks(bytes, blockSize);
  Reader reader(0, kMemTempAlloc);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  system.VirtualTransfer(reader);
  reader.GetCachedReader().End();
}

// What the writer's SAMPLE holds, checked where a swap of two fields would still write back the same bytes.
void ExpectSample(ParticleSystem& s) {
  EXPECT_EQ(s.Settings().lengthInSec, 3.5f);
  EXPECT_EQ(s.Settings().startDelay.scalar, 0.75f);
  EXPECT_EQ(s.Settings().randomSeed, 987654321u);
  EXPECT_FALSE(s.Settings().looping);
  EXPECT_TRUE(s.Settings().prewarm);
  EXPECT_FALSE(s.Settings().playOnAwake);
  EXPECT_FALSE(s.Settings().moveWithTransform);
  EXPECT_EQ(s.Settings().scalingMode, 0);
  const InitialModule& initial = s.Initial();
  EXPECT_EQ(initial.startLifetime.minMaxState, kMinMaxCurveRandomBetweenScalars);
  EXPECT_EQ(initial.startSpeed.scalar, 3.0f);
  // Four different bytes, so a reversed or partly swapped colour cannot pass: 0x11223344 reversed
  // is 0x44332211.
  EXPECT_EQ(initial.startColor.minColor.GetPacked(), 0x11223344u);
  EXPECT_EQ(initial.startColor.maxGradient.m_NumColorKeys, 3);
  EXPECT_EQ(initial.startRotationX.scalar, 0.1f);
  EXPECT_EQ(initial.startRotationY.scalar, 0.2f);
  EXPECT_EQ(initial.startRotation.maxCurve.GetKeyCount(), 3);
  EXPECT_TRUE(initial.startRotation.usePolynomials);
  EXPECT_EQ(initial.randomizeRotationDirection, 0.25f);
  EXPECT_EQ(initial.gravityModifier, 0.5f);
  EXPECT_EQ(initial.maxNumParticles, 333);
  EXPECT_TRUE(initial.rotation3D);
  EXPECT_EQ(s.m_Shape.type, kShapeConeVolume);
  EXPECT_EQ(s.m_Shape.boxY, 2.5f);
  EXPECT_FALSE(s.m_Shape.m_UseMeshColors);
  EXPECT_TRUE(s.m_Shape.randomDirection);
  EXPECT_EQ(s.m_Emission.rate.scalar, 25.0f);
  // The minimum and maximum counts of the same burst differ (7 and 10), which exposes an exchange
  // of the two arrays.
  EXPECT_EQ(s.m_Emission.counts[2], 7);
  EXPECT_EQ(s.m_Emission.maxCounts[2], 10);
  // With a burst count of 3 the bursts in use are 0 to 2, so index 3 lies past them. Its time must
  // still come through, which means the unused slots are stored too.
  EXPECT_EQ(s.m_Emission.times[3], 1.5f);
  EXPECT_EQ(s.m_Emission.m_BurstCount, 3);
  EXPECT_TRUE(s.m_Size->enabled);
  EXPECT_FALSE(s.m_Rotation->enabled);
  EXPECT_EQ(s.m_UV->tilesX, 4);
  EXPECT_EQ(s.m_UV->rowIndex, 1);
  EXPECT_TRUE(s.m_Velocity->inWorldSpace);
  EXPECT_EQ(s.m_InheritVelocity->m_Mode, 1);
  EXPECT_FALSE(s.m_Force->inWorldSpace);
  EXPECT_TRUE(s.m_Force->randomizePerFrame);
  EXPECT_EQ(s.m_ExternalForces->multiplier, 2.5f);
  EXPECT_TRUE(s.m_ClampVelocity->separateAxis);
  EXPECT_FALSE(s.m_ClampVelocity->inWorldSpace);
  EXPECT_EQ(s.m_ClampVelocity->dampen, 0.5f);
  EXPECT_EQ(s.m_SizeBySpeed->range.y, 4.0f);
  EXPECT_EQ(s.m_RotationBySpeed->range.x, 2.0f);
  EXPECT_EQ(s.m_ColorBySpeed->range.x, 0.5f);
  EXPECT_EQ(s.m_Collision->type, 1);
  EXPECT_EQ(s.m_Collision->m_Bounce.scalar, 1.5f);
  // The mask is not symmetric under a byte swap: 0x00FF00FF would turn into 0xFF00FF00.
  EXPECT_EQ(s.m_Collision->collidesWith.m_Bits, 0x00FF00FFu);
  EXPECT_EQ(s.m_Collision->quality, 1);
  EXPECT_FALSE(s.m_Collision->collidesWithDynamic);
  EXPECT_FALSE(s.m_Sub->enabled);
}

// Adds nothing to the base fixture; it gives these tests their own suite name while MakeSystem
// comes from the base.
class ParticleSystemLayout : public particles_test::ParticleSystemTest {};

// The two checks cover each other. The byte comparison catches a changed value in fields
// ExpectSample leaves out, and ExpectSample catches two fields exchanged on both read and write,
// which would give identical bytes.
TEST_F(ParticleSystemLayout, TheWritersVersionTwoBytesReadInBothOrdersAndWriteBackUnchanged) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t> little = WriterStream("<");
  const std::vector<uint8_t> big = WriterStream(">");
  ASSERT_FALSE(little.empty());
  // Byte order rearranges bytes within a value but never changes its size, so both streams must be
  // equally long.
  ASSERT_EQ(little.size(), big.size());
  // Blocks of 1 MiB are meant to hold the whole stream in one piece; blocks of 12 bytes force the
  // reader to cross borders constantly, even within a single curve.
  for (uint64_t blockSize : {uint64_t{1} << 20, uint64_t{12}}) {
    ParticleSystem& native = MakeSystem("native");
    ReadStream<StreamedReader>(little, native, blockSize);
    ExpectSample(native);
    EXPECT_EQ(EngineStream(native), little) << blockSize;
    ParticleSystem& swapped = MakeSystem("swapped");
    ReadStream<SwappedStreamedReader>(big, swapped, blockSize);
    ExpectSample(swapped);
    // The big-endian input is compared with the little-endian bytes, because EngineStream writes
    // in native order whatever order the system was read from. This expects a little-endian host.
    EXPECT_EQ(EngineStream(swapped), little) << blockSize;
  }
}

// Out-of-range values are put straight into the fields of one system, written out, and read into
// another, whose fields must then lie within the limits.
TEST_F(ParticleSystemLayout, MainSettingsAreClampedAfterARead) {
  struct Case {
    float lengthInSec, speed, startDelay;
    float expectLength, expectSpeed, expectDelay;
  };
  // The first case goes below each lower limit: length 0 becomes 0.1, speed -1 and delay -2 become
  // 0. The second exceeds the upper length limit, 1e9 becoming 100000, while speed 2 and delay 0.5
  // are in range and must stay untouched.
  for (const Case& c : {Case{0.0f, -1.0f, -2.0f, 0.1f, 0.0f, 0.0f}, Case{1e9f, 2.0f, 0.5f, 100000.0f, 2.0f, 0.5f}}) {
    ParticleSystem& source = MakeSystem("source");
    source.Settings().lengthInSec = c.lengthInSec;
    source.Settings().speed = c.speed;
    source.Settings().startDelay.scalar = c.startDelay;
    source.Initial().startLifetime.scalar = 0.0f;
    source.Initial().startSize.scalar = -1.0f;
    source.Initial().maxNumParticles = -5;
    source.m_Shape.radius = -1.0f;
    source.m_Shape.angle = 120.0f;
    source.m_Shape.arc = -5.0f;
    source.m_Shape.boxY = -1.0f;
    const std::vector<uint8_t> bytes = EngineStream(source);
    ParticleSystem& target = MakeSystem("target");
    ReadStream<StreamedReader>(bytes, target, 1 << 20);
    EXPECT_EQ(target.Settings().lengthInSec, c.expectLength);
    EXPECT_EQ(target.Settings().speed, c.expectSpeed);
    EXPECT_EQ(target.Settings().startDelay.scalar, c.expectDelay);
    EXPECT_EQ(target.Initial().startLifetime.scalar, 0.05f);
    EXPECT_EQ(target.Initial().startSize.scalar, 0.0f);
    EXPECT_EQ(target.Initial().maxNumParticles, 0);
    EXPECT_EQ(target.m_Shape.radius, 0.01f);
    EXPECT_EQ(target.m_Shape.angle, 90.0f);
    EXPECT_EQ(target.m_Shape.arc, 0.0f);
    EXPECT_EQ(target.m_Shape.boxY, 0.0f);
    // A changed scaling mode asks for a transform notice at the end of the next update.
    EXPECT_FALSE(target.State().scalingModeChanged);
    EXPECT_TRUE(target.State().proceduralBlocked);
  }
}

TEST_F(ParticleSystemLayout, TheInitialModuleIsWrittenEnabledAndAStoredFalseReadsBackFalse) {
  ParticleSystem& source = MakeSystem("source");
  source.Initial().enabled = false;
  std::vector<uint8_t> bytes = EngineStream(source);
  // The write itself turned the flag back on in the source, not just in the stream.
  EXPECT_TRUE(source.Initial().enabled);
  ParticleSystem& target = MakeSystem("target");
  ReadStream<StreamedReader>(bytes, target, 1 << 20);
  EXPECT_TRUE(target.Initial().enabled);
  // The module's "enabled" follows the settings block; clearing it in the stream reads back false.
  const std::vector<uint8_t> before = EngineStream(target);
  ParticleSystem& third = MakeSystem("third");
  std::vector<uint8_t> flipped = before;
  // The game object (12), lengthInSec (4), the start delay (scalar, two curves of two keys, the mode and its
  // padding: 104), speed, randomSeed, the four flags and scalingMode (4 each).
  const size_t enabledAt = 12 + 4 + 104 + 4 + 4 + 4 + 4;
  // Guards the hand-computed offset: if the layout shifts, the test will most likely stop here
  // instead of clearing an unrelated byte.
  ASSERT_EQ(flipped[enabledAt], 1);
  flipped[enabledAt] = 0;
  ReadStream<StreamedReader>(flipped, third, 1 << 20);
  EXPECT_FALSE(third.Initial().enabled);
}

class ParticleSystemFiles : public files_test::PersistentManagerTest {
 protected:
  // The base SetUp runs first because the writer needs m_Folder. The files are written anew for
  // each test, and a failed ASSERT here keeps gtest from running the test body.
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    std::string output;
    ASSERT_TRUE(particles_test::RunModel("particle_system_writer.py", "files '" + m_Folder + "'", &output)) << output;
  }
  // Each generated file holds its particle system under local ID 1. Callers check the result for
  // null before using it.
  ParticleSystem* Load(const char* name) {
    return PPtr<ParticleSystem>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), 1)).Get();
  }
};

TEST_F(ParticleSystemFiles, VersionTwoFilesReadThroughTheirTreesInBothByteOrders) {
  for (const char* name : {"ps-v2-le", "ps-v2-be"}) {
    SCOPED_TRACE(name);
    ParticleSystem* system = Load(name);
    ASSERT_NE(system, nullptr);
    ExpectSample(*system);
  }
}

TEST_F(ParticleSystemFiles, VersionOneFilesConvertTheOldLayout) {
  for (const char* name : {"ps-v1-le", "ps-v1-be"}) {
    SCOPED_TRACE(name);
    ParticleSystem* system = Load(name);
    ASSERT_NE(system, nullptr);
    const ParticleMainSettings& settings = system->Settings();
    // Length and speed arrive at the same lower limits as in the clamp test, 0.1 and 0, so the
    // clamps also apply to converted data.
    EXPECT_EQ(settings.lengthInSec, 0.1f);
    EXPECT_EQ(settings.speed, 0.0f);
    // The delay must end up as a curve in constant mode, with the value in its scalar.
    EXPECT_EQ(settings.startDelay.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(settings.startDelay.scalar, 2.5f);
    EXPECT_EQ(settings.scalingMode, kParticleScalingShape);
    EXPECT_EQ(settings.randomSeed, 7u);
    EXPECT_EQ(system->Initial().maxNumParticles, 500);
    EXPECT_EQ(system->Initial().startColor.maxColor.GetPacked(), 0xFF8040C0u);
    // The old inherit factor became the inherit-velocity module.
    EXPECT_TRUE(system->m_InheritVelocity->enabled);
    EXPECT_EQ(system->m_InheritVelocity->m_Curve.minMaxState, kMinMaxCurveScalar);
    EXPECT_EQ(system->m_InheritVelocity->m_Curve.scalar, 0.5f);
    // An old cone emits in random directions; the other shape fields keep their defaults.
    EXPECT_TRUE(system->m_Shape.randomDirection);
    EXPECT_TRUE(system->m_Shape.m_UseMeshColors);
    EXPECT_EQ(system->m_Emission.counts[0], 12);
    // Minimum and maximum are both 12 here, so the converted burst emits a fixed count rather than
    // a random one.
    EXPECT_EQ(system->m_Emission.maxCounts[0], 12);
    EXPECT_EQ(system->m_Emission.maxCounts[1], 30);
    EXPECT_TRUE(system->m_Collision->enabled);
    EXPECT_EQ(system->m_Collision->m_Dampen.scalar, 0.25f);
    EXPECT_EQ(system->m_Collision->m_Bounce.scalar, 0.3f);
    EXPECT_EQ(system->m_Collision->m_EnergyLossOnCollision.scalar, 0.125f);
    // Modules the old data lacks keep their construction values.
    EXPECT_FALSE(system->m_Velocity->enabled);
    // The sample's dampen is 0.5, so 1.0 cannot be mistaken for a value from the version-2 data.
    EXPECT_EQ(system->m_ClampVelocity->dampen, 1.0f);
  }
}

}  // namespace

namespace {

// The data builder's systems (Content/TestData/particlesystem.desc) as the engine reads them back.
class ParticleSystemBuilt : public files_test::PersistentManagerTest {};

// Local IDs 3 and 6 are the two systems' places in the built asset file; changing the object
// numbering there means changing them here.
TEST_F(ParticleSystemBuilt, TheDescribedSystemsLoadWithTheirSettings) {
  const std::string path = std::string(build_paths::kTestDataDir) + "/particlesystem.assets";
  auto* fountain = PPtr<ParticleSystem>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), 3)).Get();
  auto* spray = PPtr<ParticleSystem>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), 6)).Get();
  ASSERT_NE(fountain, nullptr);
  ASSERT_NE(spray, nullptr);
  EXPECT_EQ(fountain->Settings().lengthInSec, 2.0f);
  EXPECT_EQ(fountain->Settings().randomSeed, 31337u);
  EXPECT_FALSE(fountain->Settings().playOnAwake);
  EXPECT_FALSE(fountain->Settings().moveWithTransform);
  EXPECT_EQ(fountain->Settings().scalingMode, 2);
  EXPECT_EQ(fountain->Initial().startLifetime.minMaxState, kMinMaxCurveRandomBetweenScalars);
  // GetRange returns the low and high ends as a pair, so this checks both random lifetimes at
  // once.
  EXPECT_EQ(fountain->Initial().startLifetime.GetRange(), std::make_pair(0.5f, 1.5f));
  EXPECT_EQ(fountain->Initial().startSpeed.scalar, 4.0f);
  EXPECT_EQ(fountain->Initial().startColor.minMaxState, kMinMaxGradientRandomBetweenColors);
  EXPECT_EQ(fountain->Initial().startColor.maxColor, ColorRGBA32(0, 0, 255, 128));
  EXPECT_EQ(fountain->Initial().maxNumParticles, 250);
  EXPECT_EQ(fountain->m_Shape.type, kShapeBox);
  EXPECT_EQ(fountain->m_Shape.boxZ, 0.5f);
  EXPECT_EQ(fountain->m_Emission.rate.scalar, 30.0f);
  EXPECT_EQ(fountain->m_Emission.m_BurstCount, 2);
  EXPECT_EQ(fountain->m_Emission.maxCounts[0], 8);
  EXPECT_EQ(fountain->m_Emission.times[1], 1.0f);
  EXPECT_FALSE(spray->Settings().looping);
  EXPECT_TRUE(spray->Settings().prewarm);
  EXPECT_EQ(spray->m_Shape.type, kShapeCircle);
  EXPECT_EQ(spray->m_Shape.arc, 90.0f);
  EXPECT_EQ(spray->Initial().gravityModifier, 0.25f);
  ASSERT_NE(spray->GetGameObjectPtr(), nullptr);
  // The root is found to be the other loaded system, so the link between the two objects has to
  // survive loading as well as their own settings.
  EXPECT_EQ(spray->GetRootSystem(), fountain);
}

TEST_F(ParticleSystemBuilt, TheDescribedMeshShapesLoadWithTheirReferences) {
  const std::string path = std::string(build_paths::kTestDataDir) + "/particlesystem.assets";
  // Turns a local ID in this file into an instance ID. The same mapping serves to load the systems
  // and to name the objects their shapes should refer to.
  auto object = [&](int64_t localID) { return GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID); };
  auto* fromMesh = PPtr<ParticleSystem>(object(11)).Get();
  auto* fromRenderer = PPtr<ParticleSystem>(object(13)).Get();
  auto* fromSkin = PPtr<ParticleSystem>(object(15)).Get();
  ASSERT_NE(fromMesh, nullptr);
  ASSERT_NE(fromRenderer, nullptr);
  ASSERT_NE(fromSkin, nullptr);
  EXPECT_EQ(fromMesh->m_Shape.type, kShapeMesh);
  EXPECT_EQ(fromMesh->m_Shape.placementMode, 2);
  // References are compared by instance ID, so the check is about which object is meant and does
  // not need the mesh's contents.
  EXPECT_EQ(fromMesh->m_Shape.m_Mesh.GetInstanceID(), object(8));
  EXPECT_FALSE(fromMesh->m_Shape.m_UseMeshColors);
  EXPECT_EQ(fromMesh->m_Shape.m_MeshNormalOffset, 0.25f);
  EXPECT_EQ(fromRenderer->m_Shape.type, kShapeMeshRenderer);
  EXPECT_EQ(fromRenderer->m_Shape.placementMode, 0);
  EXPECT_EQ(fromRenderer->m_Shape.m_MeshRenderer.GetInstanceID(), object(12));
  EXPECT_TRUE(fromRenderer->m_Shape.m_UseMeshMaterialIndex);
  EXPECT_EQ(fromRenderer->m_Shape.m_MeshMaterialIndex, 1);
  EXPECT_TRUE(fromRenderer->m_Shape.m_UseMeshColors) << "the default stays";
  EXPECT_EQ(fromSkin->m_Shape.type, kShapeSkinnedMeshRenderer);
  EXPECT_EQ(fromSkin->m_Shape.placementMode, 1);
  EXPECT_EQ(fromSkin->m_Shape.m_SkinnedMeshRenderer.GetInstanceID(), object(14));
}

TEST_F(ParticleSystemBuilt, TheDescribedRendererLoadsWithTheLoadersClamps) {
  const std::string path = std::string(build_paths::kTestDataDir) + "/particlesystem.assets";
  auto* renderer =
      PPtr<ParticleSystemRenderer>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), 7)).Get();
  ASSERT_NE(renderer, nullptr);
  const ParticleRendererSettings& settings = renderer->Settings();
  EXPECT_EQ(settings.renderMode, kParticleRenderStretched);
  EXPECT_EQ(settings.sortMode, kParticleSortDistance);
  EXPECT_EQ(settings.minParticleSize, 0.5f);
  // Minimum and maximum are both 0.5 after loading: a maximum below the minimum is lifted to it,
  // rather than the minimum being lowered.
  EXPECT_EQ(settings.maxParticleSize, 0.5f) << "raised to the minimum";
  EXPECT_EQ(settings.normalDirection, 1.0f) << "clamped to 1";
  EXPECT_EQ(settings.lengthScale, 3.0f);
  EXPECT_EQ(settings.renderAlignment, kParticleAlignLocal);
  EXPECT_EQ(settings.pivot, Vector3f(0.5f, -1.0f, 2.0f));
  // The renderer (local ID 7) must sit on the same game object as the system with local ID 3,
  // compared by pointer.
  EXPECT_EQ(renderer->GetGameObjectPtr(), PPtr<ParticleSystem>(GetPersistentManager().InstanceIDFromPathAndLocalID(
                                                                  path.c_str(), 3))
                                              .Get()
                                              ->GetGameObjectPtr());
}

}  // namespace
