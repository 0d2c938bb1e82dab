// The trail renderer on the recording device: its stored layout as an independent Python writer lays it
// out, through every reader and both byte orders; recording, expiry and the ring; the strip numpy
// recomputes from the same inputs; the chunk shared by the visible trails, rebuilt only for a new frame
// or another camera; the draws, which leave out the oldest point's pair; and autodestruction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Camera/FixtureWriter.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"
#include "tests/Common/BuildPaths.h"

using namespace camera_test;
using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

// Binds each channel whose bit is set in the mask to the source of the same number. The tests pass
// 0x0D, bits 0, 2 and 3, so channels 0, 2 and 3 are bound.
ChannelAssigns TrailChannels(uint32_t mask) {
  ChannelAssigns channels;
  for (int c = 0; c < 8; ++c)
    if ((mask >> c & 1) != 0) channels.Bind(c, c);
  return channels;
}

// Mirrors one vertex as BuildTrailStrip writes it, so the raw bytes can be copied straight into
// it. uv[0] runs from 0 at the head to 1 at the oldest point; uv[1] is 1 on the first vertex of a
// pair and 0 on the second.
struct TrailVertex {
  Vector3f position;
  ColorRGBA32 color;
  float uv[2];
};
// 12 bytes of position, 4 of colour and 8 of uv, with no padding; a changed size would shift each
// vertex after the first.
static_assert(sizeof(TrailVertex) == 24);

// Copies the bytes instead of casting the pointer, which avoids alignment trouble. A trailing part
// shorter than a vertex is dropped by the division, and empty input gives an empty result without
// calling memcpy.
std::vector<TrailVertex> TrailVertices(const std::vector<uint8_t>& bytes) {
  std::vector<TrailVertex> out(bytes.size() / sizeof(TrailVertex));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TrailVertex));
  return out;
}

// Gives each test a fresh world, clock and frame number on a recording device that is shared
// between tests. Tests move objects, advance time with Step, and then either prepare several
// trails through the renderer callback or let a single trail's draw prepare itself.
class TrailRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    device.Reset();
    // A batch of trails draws several ranges in one call. TearDown sets the flag back because the
    // device is shared.
    device.expectOneRange = false;
    SetGfxDevice(&device);
    // The trail class and the message table are set up before the world that creates trails
    // exists.
    BuildRenderingMessageTable([] { TrailRenderer::InitializeClass(); });
    world = std::make_unique<World>();
    GetFrameClock() = FrameClock();
    frame = 0;
    VBO().NewFrame(frame);
  }
  void TearDown() override {
    // The world goes first, while the trail class is still initialized and the capturing device is
    // still current.
    world.reset();
    TrailRenderer::CleanupClass();
    GetFrameClock() = FrameClock();
    device.expectOneRange = true;
    SetGfxDevice(previous);
  }

  // The position is set before the first update, so that update records it as the trail's first
  // point. The world keeps the object; the caller only gets a reference.
  TrailRenderer& MakeTrail(const Vector3f& position) {
    GameObject& gameObject = world->Make("trail");
    gameObject.GetTransform()->SetPosition(position);
    TrailRenderer& trail = world->Add<TrailRenderer>(gameObject);
    trail.Reset();
    return trail;
  }
  // Made the current camera, which a single trail's draw prepares its geometry for.
  Camera& MakeCamera(const Vector3f& position) {
    Camera& camera = world->MakeCamera("camera", 0);
    camera.GetGameObject().GetTransform()->SetPosition(position);
    GetCameraManager()->SetCurrentCamera(&camera);
    return camera;
  }
  // One frame of renderer updates at game time `now`.
  static void Step(double now) {
    GetFrameClock().frameTime = now;
    ProcessPendingRendererUpdates(true);
  }
  static void MoveTo(TrailRenderer& trail, const Vector3f& position) {
    trail.GetGameObject().GetTransform()->SetPosition(position);
  }
  // Counts up before passing the number on, so the first call gives 1, which differs from the 0
  // set in SetUp.
  void NextFrame() { VBO().NewFrame(++frame); }
  // Calls the same callback that prepares the visible trails. The list holds eight entries, so
  // count must not exceed 8; the loop converts each pointer to its base type.
  static void Prepare(TrailRenderer** trails, int count, Camera& camera) {
    BaseRenderer* list[8];
    for (int i = 0; i < count; ++i) list[i] = trails[i];
    GetGlobalCallbacks().RendererTypeCallbacks[kRendererTrail].Invoke(static_cast<void*>(list), count, camera);
  }
  SystemMemoryDynamicVBO& VBO() { return *device.GetSystemMemoryDynamicVBO(); }

  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = nullptr;
  std::unique_ptr<World> world;
  uint16_t frame = 0;
};

// One set of little-endian bytes is the yardstick for each reader: whichever byte order an object
// was read from, writing it again must give those bytes. The field checks beside it catch an error
// that reading and writing would share.
TEST_F(TrailRendererTest, StoredBytesMatchTheIndependentWriterThroughEveryReader) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::map<int, std::vector<uint8_t>> little = RunFixtureWriter("trail_renderer_fixture_writer.py", "<", "Meshes");
  std::map<int, std::vector<uint8_t>> big = RunFixtureWriter("trail_renderer_fixture_writer.py", ">", "Meshes");
  ASSERT_EQ(little.count(kClassIDTrailRenderer), 1u) << "the Python writer did not run";
  ASSERT_EQ(big.count(kClassIDTrailRenderer), 1u);
  const std::vector<uint8_t>& expected = little[kClassIDTrailRenderer];
  const ColorRGBA32 colours[5] = {{1, 2, 3, 4}, {10, 20, 30, 40}, {255, 0, 128, 7}, {9, 8, 7, 6}, {200, 100, 50, 0}};
  auto expectFields = [&](const TrailRenderer& trail, const char* what) {
    EXPECT_EQ(trail.GetTime(), 2.5f) << what;
    EXPECT_EQ(trail.GetStartWidth(), 0.75f) << what;
    EXPECT_EQ(trail.GetEndWidth(), 0.125f) << what;
    EXPECT_EQ(trail.GetMinVertexDistance(), 0.25f) << what;
    EXPECT_TRUE(trail.GetAutodestruct()) << what;
    EXPECT_EQ(trail.GetSortingOrder(), -3) << what;
    EXPECT_EQ(trail.GetMaterial(0), 4321) << what;
    // The colour words keep their byte order whatever order they were stored in.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(trail.GetColor(i), colours[i]) << what << " colour " << i;
  };
  // With blocks of 8 bytes the 20 bytes of colour words cannot fit in one block, so the reader has
  // to cross block borders in the middle of the gradient.
  for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
    TrailRenderer loaded(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, loaded, blockSize);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, expected.size()) << "nothing aligns after the last flag";
    EXPECT_EQ(ObjectBytes(loaded), expected) << "streamed, blocks of " << blockSize;
    expectFields(loaded, "streamed");
  }
  TrailRenderer swapped(kMemBaseObject, CreationMode::Register);
  EXPECT_FALSE(ReadObject<SwappedStreamedReader>(big[kClassIDTrailRenderer], swapped, 12).failed);
  EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";
  expectFields(swapped, "byte-swapped");

  TypeTree tree(kMemTypeTree);
  // The tree generated here serves twice: its nodes are checked below, and it then drives the type
  // tree reader.
  TypeTreeGenerator generator(tree, 0, &swapped, static_cast<int32_t>(sizeof(TrailRenderer)));
  swapped.VirtualTransfer(generator);
  std::vector<std::string> trailFields;
  bool afterSorting = false;
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling()) {
    // The check comes before the flag is set, so m_SortingOrder itself is left out and only the
    // fields after it are collected.
    if (afterSorting) trailFields.push_back(std::string(child.Type()) + " " + child.Name());
    if (std::strcmp(child.Name(), "m_SortingOrder") == 0) afterSorting = true;
  }
  EXPECT_EQ(trailFields, (std::vector<std::string>{"float m_Time", "float m_StartWidth", "float m_EndWidth",
                                                   "Gradient m_Colors", "float m_MinVertexDistance",
                                                   "bool m_Autodestruct"}));
  std::vector<std::string> colourNodes;
  // The colours lie deeper in the tree than the direct children above, so the whole node list is
  // scanned.
  for (size_t i = 0; i < tree.Nodes().size(); ++i) {
    const TypeTreeIterator node(&tree, i);
    // Comparing eight characters includes the bracket, which keeps the parent m_Colors out.
    if (std::strncmp(node.Name(), "m_Color[", 8) != 0) continue;
    const TypeTreeIterator word = node.FirstChild();
    colourNodes.push_back(std::string(node.Type()) + " " + node.Name() + " v" + std::to_string(node.Node().m_Version) +
                          " " + word.Type() + " " + word.Name());
  }
  EXPECT_EQ(colourNodes, (std::vector<std::string>{
                             "ColorRGBA m_Color[0] v2 unsigned int rgba", "ColorRGBA m_Color[1] v2 unsigned int rgba",
                             "ColorRGBA m_Color[2] v2 unsigned int rgba", "ColorRGBA m_Color[3] v2 unsigned int rgba",
                             "ColorRGBA m_Color[4] v2 unsigned int rgba"}));
  // The same tree describes both byte orders; only the flag tells the reader to swap.
  for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianess)}) {
    const std::vector<uint8_t>& stored = flags == 0 ? expected : big[kClassIDTrailRenderer];
    TrailRenderer matched(kMemBaseObject, CreationMode::Register);
    serialize_test::BufferBlocks blocks(stored, 16);
    TypeTreeMatchingReader reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(stored.size()), flags, matched.GetMemoryLabel())
        .InitRead(blocks.Cache(), 0, stored.size());
    matched.VirtualTransfer(reader);
    reader.GetCachedReader().End();
    EXPECT_FALSE(reader.DidFail());
    EXPECT_EQ(ObjectBytes(matched), expected) << "type tree, flags " << flags;
    expectFields(matched, "type tree");
  }
}

// The object's drawn flag is set by real updates first, because the stored data is then read over
// a live trail.
TEST_F(TrailRendererTest, LoadingATrailThatDoesNotDestroyItsObjectClearsTheDrawnFlag) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::vector<uint8_t> stored = RunFixtureWriter("trail_renderer_fixture_writer.py", "<", "Meshes")[kClassIDTrailRenderer];
  ASSERT_FALSE(stored.empty());
  TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0));
  Step(0);
  MoveTo(trail, Vector3f(1, 0, 0));
  Step(0.1);
  ASSERT_TRUE(trail.HasDrawn());
  // The order matters: 1 must leave the flag set, and only then may 0 clear it. The other way
  // round the flag would already be gone when 1 is tried.
  for (uint8_t autodestruct : {uint8_t{1}, uint8_t{0}}) {
    // The autodestruct flag is the last stored byte, since nothing is aligned after it.
    stored.back() = autodestruct;
    EXPECT_FALSE(ReadObject<StreamedReader>(stored, trail, 4096).failed);
    EXPECT_EQ(trail.HasDrawn(), autodestruct != 0) << "m_Autodestruct " << int{autodestruct};
  }
}

TEST_F(TrailRendererTest, ResetGivesTheDefaultsAndItsFirstUpdateRecordsThePosition) {
  TrailRenderer& trail = MakeTrail(Vector3f(1, 2, 3));
  EXPECT_EQ(trail.GetTime(), 5.0f);
  EXPECT_EQ(trail.GetMinVertexDistance(), 0.1f);
  EXPECT_EQ(trail.GetStartWidth(), 1.0f);
  EXPECT_EQ(trail.GetEndWidth(), 1.0f);
  EXPECT_FALSE(trail.GetAutodestruct());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(trail.GetColor(i), ColorRGBA32(255, 255, 255, 255));
  EXPECT_EQ(trail.GetColor(4), ColorRGBA32(255, 255, 255, 0));
  // Set before any update has run, which is why a trail that never moved still records its
  // starting position.
  EXPECT_TRUE(trail.HasMoved());
  Step(0.5);
  ASSERT_EQ(trail.GetPointCount(), 1);
  EXPECT_EQ(trail.GetPoint(0).position, Vector3f(1, 2, 3));
  EXPECT_EQ(trail.GetPoint(0).time, 0.5f);
  // Bounds grow from (0, 0, 0) by half the wider width around the point.
  EXPECT_EQ(trail.GetBoundsMin(), Vector3f(0, 0, 0));
  // Half of width 1 is added to (1, 2, 3). On the low side the point minus 0.5 is (0.5, 1.5, 2.5),
  // which is above the starting (0, 0, 0) and so does not change the minimum.
  EXPECT_EQ(trail.GetBoundsMax(), Vector3f(1.5f, 2.5f, 3.5f));
  // An object that never moves records nothing more, however many frames pass.
  for (int i = 1; i <= 5; ++i) Step(0.5 + i);
  // The last update is at 5.5, exactly the point's time of 0.5 plus the lifetime of 5, so the
  // point has not expired yet.
  EXPECT_EQ(trail.GetPointCount(), 1);
  EXPECT_FALSE(trail.HasMoved());
}

TEST_F(TrailRendererTest, APointIsRecordedOnlyFartherThanTheMinimumDistanceFromTheNewest) {
  struct Case {
    float move;
    int points;
  };
  // A move of exactly 0.1 equals the default minimum distance and is not recorded; 0.11 is the
  // first that counts.
  const Case cases[] = {{0.0f, 1}, {0.05f, 1}, {0.1f, 1}, {0.11f, 2}, {3.0f, 2}};
  for (const Case& c : cases) {
    // A new trail for each case; those of earlier cases stay in the world and are updated along
    // with it.
    TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0));
    Step(0);
    MoveTo(trail, Vector3f(c.move, 0, 0));
    Step(0.1);
    EXPECT_EQ(trail.GetPointCount(), c.points) << "a move of " << c.move;
    // Index 0 is the newest point: the new position if the move was recorded, otherwise still the
    // origin.
    EXPECT_EQ(trail.GetPoint(0).position, Vector3f(c.points == 2 ? c.move : 0.0f, 0, 0)) << c.move;
  }
}

// With the default lifetime of 5, the points of times 2, 3 and 4 expire once the clock passes 7, 8
// and 9. Steps are placed on and just after the first limit, and the later points are added before
// the second is reached.
TEST_F(TrailRendererTest, PointsExpireStrictlyAfterTheirLifetimeAndTheRingReusesFreedSlots) {
  TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0));
  Step(2);
  MoveTo(trail, Vector3f(1, 0, 0));
  Step(3);
  MoveTo(trail, Vector3f(2, 0, 0));
  Step(4);
  EXPECT_EQ(trail.GetPointCount(), 3);
  EXPECT_EQ(trail.GetPointCapacity(), 3u);
  Step(7);  // the point of time 2 lives until now exceeds 2 + 5
  EXPECT_EQ(trail.GetPointCount(), 3);
  // 7.25 exceeds 2 + 5, so the oldest point goes and the ring keeps three slots with two in use.
  Step(7.25);
  ASSERT_EQ(trail.GetPointCount(), 2);
  EXPECT_EQ(trail.GetPoint(1).position, Vector3f(1, 0, 0));
  MoveTo(trail, Vector3f(3, 0, 0));
  Step(7.5);
  EXPECT_EQ(trail.GetPointCount(), 3);
  EXPECT_EQ(trail.GetPointCapacity(), 3u) << "the freed slot takes the new point";
  EXPECT_EQ(trail.GetPoint(0).position, Vector3f(3, 0, 0));
  EXPECT_EQ(trail.GetPoint(2).position, Vector3f(1, 0, 0));
  // A full ring grows by one, keeping the points in order.
  MoveTo(trail, Vector3f(4, 0, 0));
  Step(7.75);
  ASSERT_EQ(trail.GetPointCount(), 4);
  EXPECT_EQ(trail.GetPointCapacity(), 4u);
  // Age 0 is the newest at x = 4 and age 3 the oldest at x = 1, so growing has neither lost nor
  // reordered a point.
  for (int age = 0; age < 4; ++age) EXPECT_EQ(trail.GetPoint(age).position, Vector3f(static_cast<float>(4 - age), 0, 0));
  // Far beyond each point's lifetime; the object has not moved since, so no new point replaces
  // them.
  Step(100);
  EXPECT_EQ(trail.GetPointCount(), 0);
}

TEST_F(TrailRendererTest, TwoPointsWriteSixVerticesAndTheDrawUsesTheFirstFour) {
  MakeCamera(Vector3f(0, 0, -10));
  TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0));
  // Only the last colour is changed, so the fade shows at the oldest pair while the head keeps
  // colour 0.
  trail.SetColor(4, ColorRGBA32(0, 0, 0, 0));
  Step(0);
  MoveTo(trail, Vector3f(2, 0, 0));
  Step(0.1);
  ASSERT_EQ(trail.GetPointCount(), 2);
  MoveTo(trail, Vector3f(2, 1, 0));  // the head moves on without recording before the draw
  ChannelAssigns channels = TrailChannels(0x0D);
  // The draws are compared with a count taken just before, so only this call's draw is measured.
  const size_t before = device.chunkDraws.size();
  trail.Render(0, &channels);  // prepares its own geometry for the current camera
  ASSERT_EQ(device.chunkDraws.size(), before + 1);
  // These are the vertices written to the chunk, not only those drawn: the head and two points
  // give three pairs.
  const std::vector<TrailVertex> written = TrailVertices(VBO().GetLastDrawnVertices());
  ASSERT_EQ(written.size(), 6u);
  ASSERT_FALSE(device.chunkDraws.empty());
  const mesh_test::CapturingDevice::Draw& draw = device.chunkDraws.back();
  ASSERT_EQ(draw.ranges.size(), 1u);
  // Four strip vertices make the two triangles between the head and the newest point; the stretch
  // from the newest point to the oldest is written but not drawn.
  EXPECT_EQ(draw.ranges[0].vertexCount, 4u) << "the oldest point's pair is not drawn";
  EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangleStrip);
  // Head, newest, oldest: t 0, 0.5, 1; the pairs straddle their points.
  const Vector3f centres[3] = {Vector3f(2, 1, 0), Vector3f(2, 0, 0), Vector3f(0, 0, 0)};
  // The two vertices of a pair lie on opposite sides of their point, so their midpoint is the
  // point and their distance is the width.
  for (int i = 0; i < 3; ++i) {
    const Vector3f mid = (written[2 * i].position + written[2 * i + 1].position) * 0.5f;
    EXPECT_NEAR(mid.x, centres[i].x, 1e-5f) << i;
    EXPECT_NEAR(mid.y, centres[i].y, 1e-5f) << i;
    EXPECT_NEAR(Magnitude(written[2 * i].position - written[2 * i + 1].position), 1.0f, 1e-5f) << "width 1";
    // With three strip points t is i / 2.
    EXPECT_EQ(written[2 * i].uv[0], 0.5f * i);
    EXPECT_EQ(written[2 * i].uv[1], 1.0f);
    EXPECT_EQ(written[2 * i + 1].uv[1], 0.0f);
  }
  EXPECT_EQ(written[0].color, ColorRGBA32(255, 255, 255, 255));
  // t = 1: colour 3 moved 255/256 of the way to colour 4.
  EXPECT_EQ(written[4].color, ColorRGBA32(0, 0, 0, 0));
  // A channel going from 255 to 0 moves by -255 x 255 / 256, about -254.004. Rounding down makes
  // that -255, so it reaches 0 even though the step stops at 255/256.
  EXPECT_EQ(written[5].color, ColorRGBA32(0, 0, 0, 0));
}

// Destruction is not immediate: the trail's update requests it and the delayed call manager
// carries it out, so the manager has to run before the object is looked up.
TEST_F(TrailRendererTest, AutodestructionDestroysTheObjectOnlyOfATrailThatHadTwoPoints) {
  DelayedCallManager* manager = GetDelayedCallManager();
  DelayedCallManager* made = nullptr;
  // Uses the manager already in the context if there is one. One made here is taken out of the
  // context and destroyed at the end.
  if (manager == nullptr) {
    made = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotDelayedCallManager, made);
    manager = made;
  }
  struct Case {
    bool autodestruct;
    bool reachesTwo;
    bool destroyed;
  };
  // The second row is the important one: an empty trail that never had two points must not take
  // its object with it.
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0));
    trail.SetAutodestruct(c.autodestruct);
    GameObject& gameObject = trail.GetGameObject();
    // The ID and the transform are fetched now because the object may no longer exist when they
    // are needed.
    const int32_t objectID = gameObject.GetInstanceID();
    Object* transform = gameObject.GetTransform();
    Step(0);
    if (c.reachesTwo) {
      MoveTo(trail, Vector3f(1, 0, 0));
      Step(1);
      EXPECT_TRUE(trail.HasDrawn());
    }
    // The point of time 0 ends after 5; the one of time 1, where it was recorded, lives until the
    // clock passes 6.
    Step(5.5);  // the point of time 0 expires, one or none stays
    EXPECT_LE(trail.GetPointCount(), 1);
    manager->Update(0x7F);
    // Looked up by ID, since the references may point to destroyed objects by now.
    EXPECT_EQ(LookupObjectInMemory(objectID) == nullptr, c.destroyed)
        << "autodestruct " << c.autodestruct << ", two points " << c.reachesTwo;
    // The game object, its transform and the trail are gone, so the world must stop tracking them
    // before it is torn down. Only their addresses are used here.
    if (c.destroyed) {
      world->Forget(&gameObject);
      world->Forget(transform);
      world->Forget(&trail);
    }
  }
  if (made != nullptr) {
    SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
    DestroySingleObject(made);
  }
}

// The step between two colours stops at 255/256 and rounds down, so rising and falling channels
// end differently: 0 to 255 ends at 254, while 255 to 0 does reach 0. The expected values depend
// on rounding toward minus infinity; truncating toward zero would leave falling channels one
// higher.
TEST_F(TrailRendererTest, TheGradientStepsIn256thsBetweenNeighbouringColours) {
  // The third channel is 10 in each colour, so a change there would mean that channels were mixed
  // up.
  const ColorRGBA32 colours[5] = {{0, 255, 10, 255}, {255, 0, 10, 128}, {100, 100, 10, 0}, {0, 0, 10, 255}, {255, 255, 10, 0}};
  struct Case {
    float t;
    ColorRGBA32 expected;
  };
  const Case cases[] = {
      {0.0f, colours[0]},
      // v = 32767: colour 0 with f = 127; each channel moves by (b - a) x 127 / 256 rounded down.
      {0.125f, ColorRGBA32(126, 128, 10, 191)},
      // A quarter is still colour 0 moved 255/256 of the way; just past it colour 1 is reached.
      {0.25f, ColorRGBA32(254, 0, 10, 128)},
      {0.2501f, colours[1]},
      {0.5f, ColorRGBA32(100, 99, 10, 0)},
      {1.0f, ColorRGBA32(254, 254, 10, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(trail_render::GradientColor(colours, c.t), c.expected) << "t " << c.t;
  // Between equal colours the difference is zero, so no rounding may show at any of the 65
  // positions.
  const ColorRGBA32 same[5] = {{7, 77, 177, 250}, {7, 77, 177, 250}, {7, 77, 177, 250}, {7, 77, 177, 250}, {7, 77, 177, 250}};
  for (int i = 0; i <= 64; ++i) EXPECT_EQ(trail_render::GradientColor(same, i / 64.0f), same[0]) << i;
}

// The first two points are equal, as when the head still stands on the newest point. There is no
// direction to take a side from, and the pair must collapse onto the point instead of producing
// invalid numbers.
TEST_F(TrailRendererTest, APointOnTheNextOneHasNoSideAndBothVerticesLieOnIt) {
  const Vector3f points[4] = {Vector3f(1, 1, 5), Vector3f(1, 1, 5), Vector3f(3, 1, 5), Vector3f(3, 4, 5)};
  const ColorRGBA32 white[5] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  // With identity matrices view space equals world space, so the results can be compared with the
  // points directly.
  trail_render::StripInput input{points, 4, Matrix4x4f::identity, Matrix4x4f::identity, 2.0f, 2.0f, white};
  TrailVertex out[8];
  trail_render::BuildTrailStrip(input, out);
  EXPECT_EQ(out[0].position, points[0]);
  EXPECT_EQ(out[1].position, points[0]);
  // The second point has a different one after it, so its pair is spread apart again.
  EXPECT_NE(out[2].position, out[3].position);
  EXPECT_EQ(out[0].uv[0], 0.0f);
  // Four points give t = i / 3; the last must be exactly 1, not merely close to it.
  EXPECT_EQ(out[7].uv[0], 1.0f) << "the last written point is at exactly t = 1";
}

// Writes one case of the numpy check: the inputs and what BuildTrailStrip wrote.
void WriteStripCase(std::ostringstream& file, const trail_render::StripInput& input) {
  // Two vertices for each strip point, the size BuildTrailStrip fills.
  std::vector<TrailVertex> out(static_cast<size_t>(input.count) * 2);
  trail_render::BuildTrailStrip(input, out.data());
  char number[64];
  auto put = [&](float v) {
    // Nine significant digits are enough to restore a float exactly, so the script works from the
    // same inputs as the C++ code.
    std::snprintf(number, sizeof(number), " %.9g", static_cast<double>(v));
    file << number;
  };
  file << "case " << input.count;
  put(input.startWidth);
  put(input.endWidth);
  file << "\nw2c";
  for (int i = 0; i < 16; ++i) put(input.worldToCamera.GetPtr()[i]);
  file << "\nc2w";
  for (int i = 0; i < 16; ++i) put(input.cameraToWorld.GetPtr()[i]);
  file << "\ncolors";
  // The channels are converted to int because a uint8_t would be streamed as a character.
  for (int i = 0; i < 5; ++i)
    file << " " << int{input.colors[i].r} << " " << int{input.colors[i].g} << " " << int{input.colors[i].b} << " "
         << int{input.colors[i].a};
  file << "\n";
  for (int i = 0; i < input.count; ++i) {
    file << "point";
    put(input.points[i].x), put(input.points[i].y), put(input.points[i].z);
    file << "\n";
  }
  for (const TrailVertex& v : out) {
    file << "vertex";
    put(v.position.x), put(v.position.y), put(v.position.z);
    file << " " << int{v.color.r} << " " << int{v.color.g} << " " << int{v.color.b} << " " << int{v.color.a};
    put(v.uv[0]), put(v.uv[1]);
    file << "\n";
  }
}

// Builds a rigid placement from angles in radians. Zero angles leave a plain translation, and the
// bottom row stays that of the identity.
Matrix4x4f TrailPlacement(float yaw, float pitch, const Vector3f& at) {
  // Rotation about y, then about x, then the translation: column by column.
  const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  Matrix4x4f m = Matrix4x4f::identity;
  m.Get(0, 0) = cy, m.Get(0, 1) = 0, m.Get(0, 2) = sy;
  m.Get(1, 0) = sy * sp, m.Get(1, 1) = cp, m.Get(1, 2) = -cy * sp;
  m.Get(2, 0) = -sy * cp, m.Get(2, 1) = sp, m.Get(2, 2) = cy * cp;
  m.Get(0, 3) = at.x, m.Get(1, 3) = at.y, m.Get(2, 3) = at.z;
  return m;
}

TEST_F(TrailRendererTest, NumpyRecomputesTheStripForATableOfTrails) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const ColorRGBA32 rainbow[5] = {{255, 0, 0, 255}, {255, 128, 0, 200}, {0, 255, 64, 150}, {0, 0, 255, 100}, {128, 0, 255, 0}};
  const ColorRGBA32 fading[5] = {{10, 20, 30, 255}, {40, 50, 60, 192}, {70, 80, 90, 128}, {100, 110, 120, 64}, {130, 140, 150, 0}};
  // The colours are only pointed to, so the arrays above must outlive the cases.
  struct Case {
    std::vector<Vector3f> points;
    Matrix4x4f worldToCamera, cameraToWorld;
    float startWidth, endWidth;
    const ColorRGBA32* colors;
  };
  std::vector<Case> cases;
  cases.push_back({{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, TrailPlacement(0, 0, Vector3f(0, 0, 10)),
                   TrailPlacement(0, 0, Vector3f(0, 0, -10)), 1, 1, rainbow});
  // The two matrices are not inverses of each other, here and in the next two cases, so using one
  // in place of the other changes the result.
  cases.push_back({{Vector3f(0, 0, 0), Vector3f(1, 1, 0), Vector3f(2, 0, 1), Vector3f(3, 1, 2), Vector3f(4, -1, 0)},
                   TrailPlacement(0.4f, -0.3f, Vector3f(1, 2, 8)), TrailPlacement(-0.2f, 0.1f, Vector3f(-1, 0, 2)), 0.5f, 2.0f, fading});
  // The head on the newest point: a pair without a side.
  cases.push_back({{Vector3f(1, 2, 3), Vector3f(1, 2, 3), Vector3f(2, 3, 3), Vector3f(2, 5, 1)},
                   TrailPlacement(1.0f, 0.5f, Vector3f(0, -1, 6)), TrailPlacement(0, 0, Vector3f(0, 0, 0)), 3, 0, rainbow});
  // A long helix viewed from the side, every gradient step crossed.
  Case helix{{}, TrailPlacement(-0.7f, 0.2f, Vector3f(0, 0, 12)), TrailPlacement(0.3f, -0.6f, Vector3f(2, 1, -3)), 0.25f, 1.5f, fading};
  // 130 points at 0.2 radians each make a little over four turns of radius 3, rising to 6.45.
  for (int i = 0; i < 130; ++i)
    helix.points.push_back(Vector3f(3 * std::cos(i * 0.2f), 0.05f * i, 3 * std::sin(i * 0.2f)));
  cases.push_back(helix);
  // Points straight along the view direction: the side is (0, 0) everywhere but where they leave it.
  cases.push_back({{Vector3f(0, 0, 1), Vector3f(0, 0, 2), Vector3f(0, 0, 3), Vector3f(1, 0, 3)}, Matrix4x4f::identity,
                   Matrix4x4f::identity, 1, 1, rainbow});
  std::ostringstream file;
  for (const Case& c : cases) {
    // The pointers into the cases are taken only now, when the vector no longer grows.
    WriteStripCase(file, trail_render::StripInput{c.points.data(), static_cast<int32_t>(c.points.size()), c.worldToCamera,
                                                  c.cameraToWorld, c.startWidth, c.endWidth, c.colors});
  }
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(file.str(), &path));
  int status = 0;
  const std::string output = command_run::RunCommand(std::string(python_reference::kInterpreter) + " -B " +
                                                         build_paths::kTestsSourceDir + "/Meshes/trail_strip_check.py " + path,
                                                     &status);
  // Removed before the checks, so the file does not stay behind when they fail.
  std::remove(path.c_str());
  EXPECT_EQ(status, 0) << output;
  // The script reports how many cases it checked; adding a case above changes this number.
  EXPECT_EQ(output, "ok 5\n");
}

// The trails have different lengths and the one without geometry stands between the others, so the
// offsets prove that it takes no space in the chunk.
TEST_F(TrailRendererTest, VisibleTrailsShareOneChunkRebuiltOnlyForANewFrameOrAnotherCamera) {
  Camera& camera = MakeCamera(Vector3f(0, 0, -10));
  TrailRenderer& a = MakeTrail(Vector3f(0, 0, 0));
  TrailRenderer& b = MakeTrail(Vector3f(0, 5, 0));
  TrailRenderer& lone = MakeTrail(Vector3f(0, 9, 0));  // one point: no job and no draw
  Step(0);
  MoveTo(a, Vector3f(1, 0, 0));
  MoveTo(b, Vector3f(1, 5, 0));
  Step(0.1);
  MoveTo(b, Vector3f(2, 5, 0));
  // Only b has moved since the last update, so a stays at two points while b gets its third.
  Step(0.2);
  ASSERT_EQ(a.GetPointCount(), 2);
  ASSERT_EQ(b.GetPointCount(), 3);
  TrailRenderer* trails[] = {&a, &lone, &b};
  mesh_test::RefusableDynamicVBO& vbo = device.Refusable();
  vbo.askedVertices.clear();
  Prepare(trails, 3, camera);
  // One chunk for both: a's 3 points and b's 4, 2 vertices each.
  EXPECT_EQ(vbo.askedVertices, (std::vector<uint32_t>{14}));
  EXPECT_EQ(a.GetChunk().handle, b.GetChunk().handle);
  EXPECT_EQ(a.GetVertexByteOffset(), 0);
  // a takes 3 strip points x 2 vertices = 6 vertices, or 144 bytes, and b follows directly.
  EXPECT_EQ(b.GetVertexByteOffset(), 6 * 24);
  EXPECT_EQ(lone.GetChunk().handle, -1);

  // From here on the name hides the fixture's Step function, so updates have to be made above this
  // line.
  struct Step {
    const char* what;
    int change;  // 0 nothing, 1 a new frame, 2 the camera moves, 3 the culling mask changes
    size_t chunks;
  };
  // The rows build on each other: each is compared with the state left by the one before. The last
  // row shows that the changed camera and mask were remembered and do not cause another rebuild.
  const Step steps[] = {{"same frame and camera", 0, 0}, {"a new frame", 1, 1}, {"the camera moved", 2, 1},
                        {"another culling mask", 3, 1}, {"nothing again", 0, 0}};
  for (const Step& step : steps) {
    if (step.change == 1) NextFrame();
    if (step.change == 2) camera.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 1, -10));
    if (step.change == 3) camera.SetCullingMask(0x0F);
    // Cleared for each row, so only the requests of the next preparation are counted.
    vbo.askedVertices.clear();
    Prepare(trails, 3, camera);
    EXPECT_EQ(vbo.askedVertices.size(), step.chunks) << step.what;
  }

  // A batch draws both from the shared chunk in one draw, each range without its oldest pair.
  ChannelAssigns channels = TrailChannels(0x0D);
  BatchInstance instances[3] = {};
  instances[0].renderer = &a;
  instances[1].renderer = &lone;
  instances[2].renderer = &b;
  const BatchInstanceList list{instances, 3, 0};
  const size_t before = device.chunkDraws.size();
  // Called on one trail but draws the whole list; the const_cast only fits the parameter type.
  a.RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
  ASSERT_EQ(device.chunkDraws.size(), before + 1);
  const std::vector<DrawBuffersRange>& ranges = device.chunkDraws.back().ranges;
  ASSERT_EQ(ranges.size(), 2u);
  // b starts after all six of a's written vertices, although only four of them are drawn. The
  // difference is checked because the chunk's own start in the buffer is not fixed here.
  EXPECT_EQ(ranges[1].firstVertex - ranges[0].firstVertex, 6u);
  EXPECT_EQ(ranges[0].vertexCount, 4u);
  // b wrote 8 vertices for its head and three points; without the last pair 6 remain.
  EXPECT_EQ(ranges[1].vertexCount, 6u);
}

// A failed request must not count as prepared geometry: if it did, the later draws in the same
// frame would not ask again and the trail would stay missing.
TEST_F(TrailRendererTest, ARefusedChunkWritesNothingAndTheDrawDrawsNothing) {
  Camera& camera = MakeCamera(Vector3f(0, 0, -10));
  TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0));
  Step(0);
  MoveTo(trail, Vector3f(1, 0, 0));
  Step(0.1);
  mesh_test::RefusableDynamicVBO& vbo = device.Refusable();
  // The limit is a vertex count from which requests are refused, so 0 refuses each one and
  // UINT32_MAX below lets them through again.
  vbo.refuseFromVertices = 0;
  ChannelAssigns channels = TrailChannels(0x0D);
  const size_t before = device.chunkDraws.size();
  for (int i = 0; i < 3; ++i) trail.Render(0, &channels);
  EXPECT_EQ(device.chunkDraws.size(), before);
  EXPECT_EQ(vbo.askedVertices.size(), 3u) << "a refused chunk is asked for again";
  vbo.refuseFromVertices = UINT32_MAX;
  TrailRenderer* trails[] = {&trail};
  // Still the same frame and camera, so this also shows that the earlier refusals do not block a
  // new attempt.
  Prepare(trails, 1, camera);
  trail.Render(0, &channels);
  EXPECT_EQ(device.chunkDraws.size(), before + 1);
}

// Content/TestData/trail.desc: the data builder's trail carries the Python writer's trail fields.
class TrailRendererDataBuilder : public files_test::PersistentManagerTest {};

// Only the tail of the two objects is compared, because the renderer part before it may differ
// between them.
TEST_F(TrailRendererDataBuilder, TheBuiltTrailHoldsTheWritersTrailFields) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t> written = RunFixtureWriter("trail_renderer_fixture_writer.py", "<", "Meshes")[kClassIDTrailRenderer];
  const std::string built = std::string(build_paths::kTestDataDir) + "/trail.assets";
  const auto objects = files_test::ObjectDataByLocalID(built);
  // The trail is the object with local ID 2 in the built file.
  ASSERT_TRUE(objects.count(2)) << "run the build: it writes " << built;
  // Lifetime, widths, five colour words, the distance and the flag: the bytes after the renderer part.
  constexpr size_t kTrailBytes = 12 + 20 + 4 + 1;
  const std::vector<uint8_t>& stored = objects.at(2);
  // Both sizes are checked first, since stepping back 37 bytes from the end of a shorter vector
  // would leave its range.
  ASSERT_GE(stored.size(), kTrailBytes);
  ASSERT_GE(written.size(), kTrailBytes);
  EXPECT_EQ(std::vector<uint8_t>(stored.end() - kTrailBytes, stored.end()),
            std::vector<uint8_t>(written.end() - kTrailBytes, written.end()));
}

}  // namespace
