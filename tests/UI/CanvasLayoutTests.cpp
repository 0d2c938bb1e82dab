// The canvas and canvas group: their stored layouts against the independent Python writer through both
// streamed readers and the matching reader, the defaults of new components, the fitting of screen-space
// canvases, the scale and bucket-size guards, group alphas and the renderer's dirty bits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Objects/GameObjectTestHelpers.h"
#include "Physics2D/Physics2DTestSupport.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Serialize/LayoutTestSupport.h"

using layout_test::LayoutRecorder;
using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

// The script only sets sys.argv and then runs ui_writer.py under the name __main__, so the writer
// starts as if called from a shell with kind as its single argument. kind is pasted into a quoted
// Python literal, so it must stay a plain word such as canvas or group.
layout_test::ReferenceStreams WriterStreams(const std::string& kind) {
  const std::string script = "import runpy, sys\nsys.argv = ['ui_writer.py', '" + kind + "']\nrunpy.run_path('" +
                             std::string(build_paths::kTestsSourceDir) + "/UI/ui_writer.py', run_name='__main__')\n";
  return layout_test::RunReferenceWriter(script.c_str());
}

TEST(CanvasLayout, DeclaresTheVersionTwoTable) {
  Canvas canvas(kMemBaseObject, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(canvas, "Canvas");
  // Each line is nesting depth, name and type, followed by a version and flags where there are
  // any. The vectors are compared element by element, so moving a field fails just as a changed
  // type or flag does; the order here is the order of the stored bytes.
  const std::vector<std::string> expected = {"0 Base Canvas v2 0x8000",
                                             "1 m_GameObject PPtr<GameObject> 0x10041",
                                             "1 m_Enabled UInt8 0x4101",
                                             "1 m_RenderMode int",
                                             "1 m_Camera PPtr<Camera> 0x800",
                                             "1 m_PlaneDistance float",
                                             "1 m_PixelPerfect bool",
                                             "1 m_ReceivesEvents bool",
                                             "1 m_OverrideSorting bool",
                                             "1 m_OverridePixelPerfect bool",
                                             "1 m_SortingBucketNormalizedSize float 0x4000",
                                             "1 m_SortingLayerID int 0x1",
                                             "1 m_SortingOrder SInt16 0x1",
                                             "1 m_TargetDisplay SInt8 0x1"};
  EXPECT_EQ(recorder.Lines(), expected);
}

TEST(CanvasLayout, ReadsTheIndependentWritersStreamsInBothOrdersAndThroughTheStoredTree) {
  const layout_test::ReferenceStreams reference = WriterStreams("canvas");
  ASSERT_TRUE(reference.ok);
  // Shared by all three ways of reading. Several values differ from a new canvas's defaults, for
  // instance 42.5 against a plane distance of 100 and no events against events, so a field that a
  // reader skips shows up. The fractions are exact in binary, which lets them be compared with
  // EXPECT_EQ.
  auto expectSample = [](const Canvas& c) {
    EXPECT_EQ(c.m_RenderMode, 1);
    EXPECT_EQ(c.m_Camera.GetInstanceID(), 57);
    EXPECT_EQ(c.m_PlaneDistance, 42.5f);
    EXPECT_TRUE(c.m_PixelPerfect);
    EXPECT_FALSE(c.m_ReceivesEvents);
    EXPECT_TRUE(c.m_OverrideSorting);
    EXPECT_TRUE(c.m_OverridePixelPerfect);
    EXPECT_EQ(c.m_SortingBucketNormalizedSize, 0.25f);
    EXPECT_EQ(c.m_SortingLayerID, -7);
    // -300 needs both bytes of the SInt16: it is stored as 0xFED4, and reading the bytes the wrong
    // way round would give -11010.
    EXPECT_EQ(c.m_SortingOrder, -300);
    EXPECT_EQ(c.m_TargetDisplay, 3);
  };
  for (bool big : {false, true}) {
    Canvas read(kMemBaseObject, CreationMode::Register);
    const std::vector<uint8_t>& bytes = big ? reference.big : reference.little;
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, read, 8) : ReadObject<StreamedReader>(bytes, read, 8);
    EXPECT_FALSE(outcome.failed);
    // Ending exactly at the last byte catches a missed trailing field or padding that differs from
    // the writer's, even when the values read so far look right.
    EXPECT_EQ(outcome.position, bytes.size());
    expectSample(read);
    if (!big) {
      // ObjectBytes is held against the little-endian stream, so the write-back is checked on that
      // pass only.
      EXPECT_EQ(ObjectBytes(read), reference.little);
    }
  }
  Canvas matched(kMemBaseObject, CreationMode::Register);
  ASSERT_TRUE(physics2d_test::ReadMatching(reference.little, matched, sizeof(Canvas)));
  expectSample(matched);
}

TEST(CanvasGroupLayout, DeclaresItsTableAndReadsTheWritersStreams) {
  CanvasGroup group(kMemBaseObject, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(group, "CanvasGroup");
  const std::vector<std::string> expected = {"0 Base CanvasGroup 0x8000",      "1 m_GameObject PPtr<GameObject> 0x10041",
                                             "1 m_Enabled UInt8 0x4101",       "1 m_Alpha float",
                                             "1 m_Interactable bool",          "1 m_BlocksRaycasts bool",
                                             "1 m_IgnoreParentGroups bool 0x4000"};
  EXPECT_EQ(recorder.Lines(), expected);

  const layout_test::ReferenceStreams reference = WriterStreams("group");
  ASSERT_TRUE(reference.ok);
  for (bool big : {false, true}) {
    CanvasGroup read(kMemBaseObject, CreationMode::Register);
    const std::vector<uint8_t>& bytes = big ? reference.big : reference.little;
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, read, 8) : ReadObject<StreamedReader>(bytes, read, 8);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes.size());
    // Here the stored m_Enabled is off, so the base component's part of the stream is checked
    // along with the group's own fields.
    EXPECT_FALSE(read.GetEnabled());
    EXPECT_EQ(read.m_Alpha, 0.375f);
    EXPECT_FALSE(read.m_Interactable);
    EXPECT_TRUE(read.m_BlocksRaycasts);
    EXPECT_TRUE(read.m_IgnoreParentGroups);
  }
  CanvasGroup matched(kMemBaseObject, CreationMode::Register);
  ASSERT_TRUE(physics2d_test::ReadMatching(reference.little, matched, sizeof(CanvasGroup)));
  EXPECT_EQ(matched.m_Alpha, 0.375f);
  // Writing back what the matching reader filled in covers the fields that are not compared one by
  // one above.
  EXPECT_EQ(ObjectBytes(matched), reference.little);
}

TEST(Canvas, ANewCanvasIsWorldSpaceAtPlaneDistance100WithUnitScale) {
  Canvas canvas(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(canvas.m_RenderMode, Canvas::kWorldSpace);
  EXPECT_EQ(canvas.GetRenderMode(), Canvas::kWorldSpace);
  EXPECT_EQ(canvas.m_PlaneDistance, 100.0f);
  EXPECT_EQ(canvas.GetScaleFactor(), 1.0f);
  EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 100.0f);
  EXPECT_TRUE(canvas.m_ReceivesEvents);
  // Camera mode without a live camera counts as overlay.
  canvas.m_RenderMode = Canvas::kScreenSpaceCamera;
  // The id is meant to match no live object. GetRenderMode works out the effective mode from the
  // field and the camera when it is called, so it can differ from m_RenderMode, which still holds
  // camera mode here.
  canvas.m_Camera.SetInstanceID(123456789);
  EXPECT_EQ(canvas.GetRenderMode(), Canvas::kScreenSpaceOverlay);
}

TEST(Canvas, FitsTheScreenOrTheCameraView) {
  // Half of the 60 degree field of view, turned into radians: 30 degrees is about 0.5236, and its
  // tangent about 0.57735.
  const float tan30 = std::tan(60.0f * 0.5f / 360.0f * 2.0f * 3.1415927f);
  struct Case {
    CanvasFitInput input;
    Vector2f sizeDelta;
    Vector3f scale;
  };
  // The size is the pixel size over the scale factor: 1136 / 2 = 568 and 640 / 2 = 320. Overlays
  // scale x and y by the factor and leave z at 1; camera canvases scale all three axes alike. In
  // the second row the view at distance 100 is 2 * 100 * tan30, about 115.47 high, so the scale is
  // 115.47 / 640 * 2, about 0.3608, and 320 * 0.3608 fills that height again. The third row takes
  // twice the orthographic size, 10, as its height.
  const Case cases[] = {
      {{true, 1136.0f, 640.0f, 2.0f, false, 0.0f, 0.0f, 0.0f}, {568.0f, 320.0f}, {2.0f, 2.0f, 1.0f}},
      {{false, 1136.0f, 640.0f, 2.0f, false, 5.0f, 60.0f, 100.0f},
       {568.0f, 320.0f},
       Vector3f(1.0f, 1.0f, 1.0f) * (200.0f * tan30 / 640.0f * 2.0f)},
      {{false, 1136.0f, 640.0f, 1.5f, true, 5.0f, 60.0f, 100.0f},
       {1136.0f / 1.5f, 640.0f / 1.5f},
       Vector3f(1.0f, 1.0f, 1.0f) * (10.0f / 640.0f * 1.5f)},
      // A camera without height gives the scale factor itself.
      {{false, 100.0f, 0.0f, 3.0f, false, 5.0f, 60.0f, 100.0f}, {100.0f / 3.0f, 0.0f}, {3.0f, 3.0f, 3.0f}},
      {{false, 100.0f, NAN, 3.0f, true, 5.0f, 60.0f, 100.0f}, {100.0f / 3.0f, NAN}, {3.0f, 3.0f, 3.0f}},
  };
  for (const Case& c : cases) {
    const CanvasFit fit = ComputeCanvasFit(c.input);
    EXPECT_FLOAT_EQ(fit.sizeDelta.x, c.sizeDelta.x);
    // NaN compares unequal even to itself, so the row with a NaN height needs its own check.
    if (std::isnan(c.sizeDelta.y)) EXPECT_TRUE(std::isnan(fit.sizeDelta.y));
    else EXPECT_FLOAT_EQ(fit.sizeDelta.y, c.sizeDelta.y);
    EXPECT_FLOAT_EQ(fit.localScale.x, c.scale.x);
    EXPECT_FLOAT_EQ(fit.localScale.y, c.scale.y);
    EXPECT_FLOAT_EQ(fit.localScale.z, c.scale.z);
  }
}

TEST(Canvas, ScaleSettersRaiseSmallValuesAndIgnoreNaN) {
  Canvas canvas(kMemBaseObject, CreationMode::Register);
  canvas.SetScaleFactor(0.0f);
  EXPECT_EQ(canvas.GetScaleFactor(), 0.0001f);
  // NaN comes straight after the raised value, so the unchanged 0.0001 shows that the setter kept
  // what it had.
  canvas.SetScaleFactor(NAN);
  EXPECT_EQ(canvas.GetScaleFactor(), 0.0001f);
  canvas.SetScaleFactor(2.5f);
  EXPECT_EQ(canvas.GetScaleFactor(), 2.5f);
  canvas.SetReferencePixelsPerUnit(-4.0f);
  EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 0.0001f);
}

// The rows fit the longer side times the normalised size, with a normalised size of 0 acting as
// 0.1: 1000 * 0.1 = 100 and 2000 * 0.5 = 1000. Results stay between 1 and 1 << 30. The limit has
// to act before the conversion to int32_t, because converting 3e9, infinity or NaN to that type is
// undefined.
TEST(Canvas, SortingBucketSizeStaysInRangeForEveryStoredSize) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const struct {
    Vector2f size;
    float normalized;
    int32_t expected;
  } cases[] = {
      {{1000.0f, 500.0f}, 0.0f, 100},  {{10.0f, 10.0f}, 0.0f, 1},        {{500.0f, 2000.0f}, 0.5f, 1000},
      {{-50.0f, -10.0f}, 0.0f, 1},     {{1e30f, 1.0f}, 0.0f, 1 << 30},   {{inf, 1.0f}, 0.1f, 1 << 30},
      {{NAN, NAN}, 0.0f, 1},           {{100.0f, 100.0f}, NAN, 1},       {{3e9f, 0.0f}, 1.0f, 1 << 30},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CanvasSortingBucketSize(c.size, c.normalized), c.expected) << c.size.x << " " << c.normalized;
}

TEST(Canvas, ConsistencyRaisesTheScaleFactor) {
  for (float stored : {0.0f, -1.0f, NAN, 0.0005f}) {
    Canvas canvas(kMemBaseObject, CreationMode::Register);
    canvas.SetScaleFactor(1.0f);
    canvas.SetScaleFactor(0.0f);  // 0.0001
    // 0, -1 and NaN keep the setter's own floor of 0.0001, while 0.0005 gets past it. Both values
    // lie below the higher floor of 0.001 that CheckConsistency applies, so each pass ends at
    // 0.001.
    if (!std::isnan(stored) && stored > 0.0001f) canvas.SetScaleFactor(stored);
    canvas.CheckConsistency();
    EXPECT_EQ(canvas.GetScaleFactor(), 0.001f) << stored;
  }
}

TEST(CanvasGroup, AlphaIsClampedAndNestedGroupsMultiply) {
  game_object_tests::TestWorld world;
  Transform& outer = world.MakeTransform("outer");
  Transform& inner = world.MakeTransform("inner", &outer);
  Transform& leaf = world.MakeTransform("leaf", &inner);
  auto& outerGroup = world.Keep(NewRegisteredObject<CanvasGroup>());
  auto& innerGroup = world.Keep(NewRegisteredObject<CanvasGroup>());
  outer.GetGameObject().AddComponentInternal(&outerGroup);
  inner.GetGameObject().AddComponentInternal(&innerGroup);
  // NaN becomes 0 here, unlike in the canvas's scale setters, which ignore it.
  for (const auto& [given, stored] : std::vector<std::pair<float, float>>{{1.5f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}}) {
    outerGroup.SetAlpha(given);
    EXPECT_EQ(outerGroup.GetAlpha(), stored) << given;
  }
  outerGroup.SetAlpha(0.5f);
  innerGroup.SetAlpha(0.5f);
  // The walk goes up from the leaf and multiplies each group it meets: 1 * 0.5 * 0.5 = 0.25. The
  // second argument is where it stops, and that transform's own group is left out, so stopping at
  // outer gives 0.5.
  EXPECT_EQ(AccumulateCanvasGroupAlpha(&leaf, nullptr, 1.0f), 0.25f);
  EXPECT_EQ(AccumulateCanvasGroupAlpha(&leaf, &outer, 1.0f), 0.5f);
  innerGroup.m_IgnoreParentGroups = true;
  // A group that ignores its parents drops the incoming alpha as well: the result is its own 0.5,
  // not 0.8 * 0.5 = 0.4.
  EXPECT_EQ(AccumulateCanvasGroupAlpha(&leaf, nullptr, 0.8f), 0.5f);
  innerGroup.m_IgnoreParentGroups = false;
  // A disabled group is passed over without ending the walk, so only outer's 0.5 remains.
  innerGroup.SetEnabled(false);
  EXPECT_EQ(AccumulateCanvasGroupAlpha(&leaf, nullptr, 1.0f), 0.5f);
}

TEST(CanvasRenderer, SettersSetTheirDirtyBits) {
  CanvasRenderer renderer(kMemBaseObject, CreationMode::Register);
  // The colour marks even when unchanged.
  renderer.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
  // Nothing is cleared before this check, so a new renderer must not start with a bit outside
  // 0x840. The bit 0x800 comes with every change in this test; the other bits tell which setter
  // ran.
  EXPECT_EQ(renderer.GetDirtyBits(), 0x840);
  renderer.ClearDirtyBits();
  renderer.SetMaterialCount(2);
  EXPECT_EQ(renderer.GetDirtyBits(), 0x808);
  renderer.ClearDirtyBits();
  {
    LogCapture log;
    // With two materials the valid indices are 0 and 1. Index 2 logs the message, and the checks
    // below show that it changes neither a slot nor a dirty bit.
    renderer.SetMaterial(77, 2);
    EXPECT_TRUE(log.Contains("Failed setting material. Index is out of bounds."));
  }
  EXPECT_EQ(renderer.GetMaterial(0), 0);
  EXPECT_EQ(renderer.GetMaterial(1), 0);
  EXPECT_EQ(renderer.GetDirtyBits(), 0);
  renderer.SetMaterial(77, 1);
  EXPECT_EQ(renderer.GetDirtyBits(), 0x808);
  renderer.ClearDirtyBits();
  // Setting the same material again marks nothing, in contrast to the colour.
  renderer.SetMaterial(77, 1);
  EXPECT_EQ(renderer.GetDirtyBits(), 0);
  renderer.SetCull(true);
  EXPECT_EQ(renderer.GetDirtyBits(), 0xA00);
  renderer.ClearDirtyBits();
  renderer.SetCull(true);
  // Clipping was never enabled, so turning it off is no change either; one check covers both
  // calls.
  renderer.DisableRectClipping();
  EXPECT_EQ(renderer.GetDirtyBits(), 0);
  renderer.EnableRectClipping(Rectf{1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(renderer.GetDirtyBits(), 0x810);
  renderer.ClearDirtyBits();
  renderer.EnableRectClipping(Rectf{1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(renderer.GetDirtyBits(), 0);
  renderer.Clear();
  // 0xC6D is the union of the colour's 0x840, the material's 0x808 and the mesh's 0x825, plus
  // 0x400. The cull bit 0x200 and the clipping bit 0x10 are not in it.
  EXPECT_EQ(renderer.GetDirtyBits(), 0xC6D);
  EXPECT_EQ(renderer.GetMaterialCount(), 0);
}

TEST(CanvasRenderer, AMeshIsSharedAndMoreThanEightSubmeshesAreAnnounced) {
  Mesh* mesh = NewRegisteredObject<Mesh>();
  const Vector3f positions[3] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 1}};
  mesh->SetVertices(positions, 3);
  for (uint32_t count : {3u, 10u}) {
    mesh->SetSubMeshCount(count, false);
    CanvasRenderer renderer(kMemBaseObject, CreationMode::Register);
    // Taken before SetMesh, so the later counts show exactly the one reference that the renderer
    // adds and that Clear gives back.
    const int32_t before = mesh->GetSharedData().GetRefCount();
    {
      LogCapture log;
      renderer.SetMesh(mesh);
      EXPECT_EQ(log.Contains("Mesh has more than the 8 submeshes. Extra submeshes will be ignored."), count > 8);
    }
    EXPECT_EQ(renderer.GetDirtyBits(), 0x825);
    // The list keeps all ten entries in the second pass; passing 8 shows only in the logged
    // message.
    EXPECT_EQ(renderer.GetSubMeshes().size(), count);
    EXPECT_EQ(renderer.GetMeshData(), &mesh->GetSharedData());
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), before + 1);
    EXPECT_EQ(renderer.GetLocalBoundsMin(), Vector3f(0, 0, 0));
    // The bounds are taken per axis over the three vertices: 4 from the second, 2 and 1 from the
    // third.
    EXPECT_EQ(renderer.GetLocalBoundsMax(), Vector3f(4, 2, 1));
    renderer.Clear();
    EXPECT_EQ(renderer.GetMeshData(), nullptr);
    EXPECT_TRUE(renderer.GetSubMeshes().empty());
    EXPECT_EQ(mesh->GetSharedData().GetRefCount(), before);
  }
  // Destroyed after the loop, when both renderers are out of scope and no longer refer to the
  // shared data.
  DestroyObjectImmediate(mesh, true);
}

}  // namespace
