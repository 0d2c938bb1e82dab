// Rect transforms: the anchor table, a direct move absorbed by the anchored position, size changes
// announced bottom-up, the setters' tolerance, sprite defaults, re-parenting that keeps size and place,
// the former field name in stored data, and cloning that copies the rectangle fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GameObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Serialize/SerializeTestSupport.h"

using namespace game_object_tests;

namespace {

// Compares each component within a few units in the last place, since the rectangles come out of
// sums and products that may round.
void ExpectRect(const Rectf& actual, const Rectf& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.width, expected.width);
  EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Keeps the order of delivery, which the announcement test depends on. A receiver that no longer
// resolves becomes "?", so the comparison fails instead of following a null pointer.
std::vector<std::string> DimensionChanges() {
  std::vector<std::string> names;
  for (const ReceivedMessage& m : ReceivedMessages())
    if (m.message == "OnRectTransformDimensionsChange") {
      Object* receiver = PPtr<Object>(m.receiverID).Resolve();
      names.push_back(receiver != nullptr ? receiver->GetName() : "?");
    }
  return names;
}

class RectTransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recording handler is registered inside the callback that builds the message table, after
    // the class has been initialised.
    BuildMessageTable([] {
      RectTransform::InitializeClass();
      GameObject::RegisterMessageHandler(kClassIDCamera, Messages::kOnRectTransformDimensionsChange, &RecordMessage, 0);
    });
  }
  // The hooks are shared by all rect transforms, so a sprite hook installed by one test must not
  // reach the next.
  void TearDown() override { SetRectTransformHooks(RectTransformHooks{}); }

  // The listener is added before the parent is set, so the received messages may already hold
  // entries by the time this returns; a test that checks announcements clears them first.
  // Parenting with false does not ask for the world pose to be kept.
  RectTransform& Make(const char* name, Transform* parent = nullptr, bool withListener = false) {
    GameObject& gameObject = world.Keep(CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", nullptr));
    RectTransform* rect = AsRectTransform(gameObject.GetTransform());
    EXPECT_NE(rect, nullptr);
    world.Keep(rect);
    if (withListener) world.AddListener(gameObject);
    if (parent != nullptr) rect->SetParent(parent, false);
    return *rect;
  }
  // A root whose rectangle is (-200, -100, 400, 200).
  RectTransform& MakeParent(const char* name = "Parent", bool withListener = false) {
    RectTransform& parent = Make(name, nullptr, withListener);
    // With no parent rectangle to stretch over, the size is the size delta itself. The pivot is in
    // the middle, so the rectangle starts at -0.5 * 400 = -200 and -0.5 * 200 = -100.
    parent.SetSizeDelta(Vector2f(400, 200));
    ExpectRect(parent.GetRect(), Rectf(-200, -100, 400, 200));
    return parent;
  }

  TestWorld world;
};

TEST_F(RectTransformTest, UnderAParentThatIsNoRectTheDefaultsGiveAHundredSquareAroundThePivot) {
  Transform& plain = world.MakeTransform("Plain");
  RectTransform& rect = Make("Rect", &plain);
  // Only z changes here. The check for z = 4 below shows that working out the rectangle leaves the
  // depth alone.
  rect.SetLocalPosition(Vector3f(rect.GetLocalPosition().x, rect.GetLocalPosition().y, 4));
  ExpectRect(rect.GetRectInParentSpace(), Rectf(-50, -50, 100, 100));
  ExpectRect(rect.GetRect(), Rectf(-50, -50, 100, 100));
  EXPECT_EQ(rect.GetLocalPosition(), Vector3f(0, 0, 4));
  EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
  EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.5f, 0.5f));
}

TEST_F(RectTransformTest, AnchorTable) {
  // Each row gives the five stored fields and then the two results expected under the 400 by 200
  // parent.
  struct Case {
    const char* name;
    Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    // Where the pivot lies in the parent's space. For the upper-right row the parent's corner is
    // at (200, 100), and the anchored position of (-5, -5) moves it to (195, 95).
    Vector2f localPosition;
    // The rectangle relative to the child's own pivot. In the middle band the anchors span half of
    // 400, which is 200, and the size delta of -20 leaves 180; with the pivot at 0.5 the left edge
    // is -90. The height is 200 - 10 = 190, giving -95.
    Rectf cached;
  } cases[] = {
      {"stretched, centred pivot", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {-200, -100, 400, 200}},
      {"stretched, lower-left pivot", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {-200, -100}, {0, 0, 400, 200}},
      {"lower-left anchor, offset", {0, 0}, {0, 0}, {10, 5}, {50, 20}, {0, 0}, {-190, -95}, {0, 0, 50, 20}},
      {"upper-right anchor and pivot", {1, 1}, {1, 1}, {-5, -5}, {30, 40}, {1, 1}, {195, 95}, {-30, -40, 30, 40}},
      {"middle band, shrunk", {0.25f, 0}, {0.75f, 1}, {0, 0}, {-20, -10}, {0.5f, 0.5f}, {0, 0}, {-90, -95, 180, 190}},
      {"centre anchor, default size", {0.5f, 0.5f}, {0.5f, 0.5f}, {3, -4}, {100, 100}, {0.5f, 0.5f}, {3, -4}, {-50, -50, 100, 100}},
  };
  RectTransform& parent = MakeParent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform& child = Make("Child", &parent);
    // All five fields are set, so no row rests on a default value.
    child.SetAnchorMin(c.anchorMin);
    child.SetAnchorMax(c.anchorMax);
    child.SetSizeDelta(c.sizeDelta);
    child.SetPivot(c.pivot);
    child.SetAnchoredPosition(c.anchoredPosition);
    EXPECT_FLOAT_EQ(child.GetLocalPosition().x, c.localPosition.x);
    EXPECT_FLOAT_EQ(child.GetLocalPosition().y, c.localPosition.y);
    ExpectRect(child.GetRect(), c.cached);
    // The pivot point lies where the anchors and the anchored position put it.
    const Rectf inParent = child.GetRectInParentSpace();
    // For the upper-right row the rectangle starts at 195 - 30 = 165 in the parent's space, and
    // 165 + 30 * 1 gives 195 again.
    EXPECT_FLOAT_EQ(inParent.x + inParent.width * c.pivot.x, c.localPosition.x);
  }
}

TEST_F(RectTransformTest, MovingTheLocalPositionDirectlyIsAbsorbedByTheAnchoredPosition) {
  RectTransform& parent = MakeParent();
  RectTransform& child = Make("Child", &parent);
  child.SetAnchorMin(Vector2f(0, 0));
  child.SetAnchorMax(Vector2f(1, 1));
  child.SetSizeDelta(Vector2f(0, 0));
  // The stretched child's pivot rests at the parent's centre, (0, 0), so a direct move to x = 10
  // has to appear as an anchored position of 10. The size and the rectangle around the pivot stay
  // as they were.
  child.SetLocalPosition(Vector3f(10, 0, 0));
  EXPECT_EQ(child.GetAnchoredPosition(), Vector2f(10, 0));
  EXPECT_EQ(child.GetLocalPosition(), Vector3f(10, 0, 0));
  ExpectRect(child.GetRect(), Rectf(-200, -100, 400, 200));

  // A move of the parent changes nothing of the child's own fields.
  parent.SetLocalPosition(Vector3f(0, 70, 0));
  // Both values are relative to the parent's rectangle, which moves along with the parent.
  EXPECT_EQ(child.GetAnchoredPosition(), Vector2f(10, 0));
  EXPECT_EQ(child.GetLocalPosition(), Vector3f(10, 0, 0));
}

TEST_F(RectTransformTest, ASizeChangeIsAnnouncedByStretchedDescendantsFirstAndTheChangedTransformLast) {
  RectTransform& parent = MakeParent("Parent", true);
  RectTransform& stretched = Make("Stretched", &parent, true);
  stretched.SetAnchorMin(Vector2f(0, 0));
  stretched.SetAnchorMax(Vector2f(1, 1));
  // Inner hangs below Stretched, so it shows that a change travels through more than one level.
  // Fixed has a listener too, so its absence from the list is a result and not a gap in the
  // recording.
  RectTransform& inner = Make("Inner", &stretched, true);
  inner.SetAnchorMin(Vector2f(0, 0));
  inner.SetAnchorMax(Vector2f(1, 0.5f));
  Make("Fixed", &parent, true);  // equal anchors: its rectangle does not follow the parent's size
  ReceivedMessages().clear();

  parent.SetSizeDelta(Vector2f(500, 300));
  EXPECT_EQ(DimensionChanges(), (std::vector<std::string>{"Inner", "Stretched", "Parent"}));
  // Stretched spans 500 + 100 by 300 + 100; inner its lower half, 100 larger each way, around its pivot.
  ExpectRect(inner.GetRect(), Rectf(-350, -150, 700, 300));
  // Stretched keeps its default size delta of 100, so its own rectangle starts at y = -200 and is
  // 400 high. Inner's anchors cover 0 to 0.5 of that height and its pivot is halfway between them,
  // at 0.25: -200 + 0.25 * 400 = -100.
  EXPECT_FLOAT_EQ(inner.GetLocalPosition().y, -100);

  // A value within the tolerance is no change at all.
  ReceivedMessages().clear();
  // The difference is about 0.00006, so the setter neither stores the value nor announces
  // anything.
  parent.SetSizeDelta(Vector2f(500.00006f, 300));
  EXPECT_TRUE(DimensionChanges().empty());
  EXPECT_EQ(parent.GetSizeDelta(), Vector2f(500, 300));
}

// The cases lie on both sides of the limit. Near 1 a gap of 0.00007 passes and 0.0001 does not; at
// 1000 a gap of 0.0009 passes and 0.01 does not; at a million 0.5 passes and 2 does not. The last
// case differs only in y, so both components have to be compared.
TEST(RectTransformTolerance, AbsoluteBelowAboutEightyAndRelativeAbove) {
  struct Case {
    Vector2f a, b;
    bool equal;
  } cases[] = {
      {{1, 1}, {1.00007f, 1}, true},   {{1, 1}, {1.0001f, 1}, false},  {{0, 0}, {-7e-5f, 7e-5f}, true},
      {{1000, 0}, {1000.0009f, 0}, true}, {{1000, 0}, {1000.01f, 0}, false}, {{1e6f, 0}, {1e6f + 0.5f, 0}, true},
      {{1e6f, 0}, {1e6f + 2, 0}, false}, {{0, 1}, {0, 1.5f}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RectFieldApproximatelyEqual(c.a, c.b), c.equal) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
}

// A placement from a parent edge counts as already in place only when each of its four writes would
// find its value stored, as the setters compare: one field past the tolerance, or a NaN or an infinity
// anywhere in the written vectors (never near even itself), means the writes must run.
TEST_F(RectTransformTest, APlacementFromAnEdgeIsInPlaceOnlyWhenNoSetterWouldStore) {
  constexpr float kInset = 10.0f, kSize = 40.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The order must match the array of field pointers below, which is indexed with these values.
  // The last value has no pointer and means that no field is disturbed.
  enum Field { kAnchorMin, kAnchorMax, kSizeDelta, kAnchored, kNoField };
  struct Case {
    const char* name;
    Field field;
    bool alongAxis;  // the edge's axis (the value written) or the other one (kept as it is)
    float delta;     // added to the field's component after the placement
    bool inPlace;
  } cases[] = {
      {"as placed", kNoField, true, 0, true},
      {"anchor min off", kAnchorMin, true, 0.25f, false},
      {"anchor max off", kAnchorMax, true, 0.25f, false},
      {"size off by one", kSizeDelta, true, 1, false},
      {"size within the tolerance", kSizeDelta, true, 3e-5f, true},
      {"position off by one", kAnchored, true, 1, false},
      {"position within the tolerance", kAnchored, true, 5e-5f, true},
      {"other axis moved anywhere", kAnchored, false, 123, true},
      {"other axis of the size a NaN", kSizeDelta, false, nan, false},
      {"other axis of the anchor min infinite", kAnchorMin, false, inf, false},
  };
  RectTransform& parent = MakeParent();
  for (int edge = 0; edge < 4; ++edge)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", edge " + std::to_string(edge));
      // A new child for each row and edge, so a NaN or an infinity stored by one case cannot
      // affect the next.
      RectTransform& rect = Make("Child", &parent);
      // The pivot differs between the axes and is off centre on both, so mixing up axes or sides
      // would give a different position.
      rect.SetPivot(Vector2f(0.25f, 0.75f));
      // Edges 0 and 1 lie on the x axis, 2 and 3 on the y axis. Edges 1 and 2 are at the far end,
      // where the anchor is 1; the other two anchor at 0.
      const int axis = edge >= 2 ? 1 : 0;
      const float anchor = edge == 1 || edge == 2 ? 1.0f : 0.0f;
      const float pivot = rect.GetPivot()[axis];
      Vector2f anchorMin = rect.GetAnchorMin(), anchorMax = rect.GetAnchorMax(), sizeDelta = rect.GetSizeDelta();
      Vector2f anchored = rect.GetAnchoredPosition();
      anchorMin[axis] = anchorMax[axis] = anchor;
      sizeDelta[axis] = kSize;
      // The pivot's distance from the edge is the inset plus the part of the size between them,
      // negative at a far edge. Edge 0 gives 10 + 0.25 * 40 = 20, edge 1 gives -10 - 0.75 * 40 =
      // -40, edge 2 gives -10 - 0.25 * 40 = -20 and edge 3 gives 10 + 0.75 * 40 = 40.
      anchored[axis] = anchor == 1.0f ? -kInset - (1.0f - pivot) * kSize : kInset + pivot * kSize;
      Vector2f* fields[] = {&anchorMin, &anchorMax, &sizeDelta, &anchored};
      // Disturbs one component of one vector, on the edge's axis or the other one, before the
      // values go through the setters.
      if (c.field != kNoField) (*fields[c.field])[c.alongAxis ? axis : 1 - axis] += c.delta;
      rect.SetAnchorMin(anchorMin);
      rect.SetAnchorMax(anchorMax);
      rect.SetSizeDelta(sizeDelta);
      rect.SetAnchoredPosition(anchored);
      EXPECT_EQ(rect.IsPlacedFromParentEdge(edge, kInset, kSize), c.inPlace);
    }
}

TEST_F(RectTransformTest, SmartResetSizesToTheSpriteOrToOneUnitWithoutOne) {
  RectTransform& rect = Make("Sprite");
  rect.GetGameObject().AddComponentInternal(&world.Keep(NewRegisteredObject<ComponentOfClass<kClassIDSpriteRenderer>>()));
  // The renderer is present but no sprite hook is installed yet, so the size falls back to one
  // unit.
  rect.SmartReset();
  EXPECT_EQ(rect.GetSizeDelta(), Vector2f(1, 1));

  RectTransformHooks hooks{};
  // Supplies the sprite's facts and returns true to say there is one. At 100 pixels per unit, 64
  // by 32 pixels become 0.64 by 0.32 units; the extents are half of that.
  hooks.getRendererSprite = [](Component&, RectTransformHooks::SpriteFacts& sprite) {
    sprite.rectWidth = 64;
    sprite.rectHeight = 32;
    sprite.pixelsPerUnit = 100;
    sprite.boundsCentre = Vector2f(0, 0);
    sprite.boundsExtent = Vector2f(0.32f, 0.16f);
    return true;
  };
  SetRectTransformHooks(hooks);
  // Moves the pivot away from the middle first, so that the 0.5 expected below must come from the
  // reset. The sprite's bounds are centred on the origin, which puts the pivot halfway along each
  // side.
  rect.SetPivot(Vector2f(0, 0));
  rect.SmartReset();
  EXPECT_FLOAT_EQ(rect.GetSizeDelta().x, 0.64f);
  EXPECT_FLOAT_EQ(rect.GetSizeDelta().y, 0.32f);
  EXPECT_FLOAT_EQ(rect.GetPivot().x, 0.5f);
  EXPECT_FLOAT_EQ(rect.GetPivot().y, 0.5f);

  // Without a sprite renderer nothing changes.
  RectTransform& plain = Make("NoRenderer");
  plain.SetSizeDelta(Vector2f(7, 7));
  // The hook is still installed and would report a sprite for whatever component it is given, so
  // the unchanged size shows that the lack of a renderer alone stops the reset.
  plain.SmartReset();
  EXPECT_EQ(plain.GetSizeDelta(), Vector2f(7, 7));
}

TEST_F(RectTransformTest, ReparentingWithKeepWorldPoseKeepsTheSizeAndThePivotsWorldPlace) {
  RectTransform& first = MakeParent("First");
  RectTransform& second = Make("Second");
  // Second differs from First in both size and place, so neither the child's size nor its position
  // could survive by chance.
  second.SetSizeDelta(Vector2f(100, 50));
  second.SetAnchoredPosition(Vector2f(30, 10));
  RectTransform& child = Make("Child", &first);
  child.SetAnchorMin(Vector2f(0, 0));
  child.SetAnchorMax(Vector2f(1, 1));
  child.SetSizeDelta(Vector2f(0, 0));
  child.SetAnchoredPosition(Vector2f(5, 5));
  const Vector3f before = child.GetPosition();
  // The child's pivot is at (5, 5) in the world and Second is at (30, 10), so the local position
  // must become (-25, -5). If the anchors stay stretched, the size delta has to make up 400 - 100
  // = 300 in width and 200 - 50 = 150 in height.
  ASSERT_TRUE(child.SetParent(&second, true));
  EXPECT_FLOAT_EQ(child.GetRect().width, 400);
  EXPECT_FLOAT_EQ(child.GetRect().height, 200);
  const Vector3f after = child.GetPosition();
  // The world position is worked out again through the new parent, so a small rounding error is
  // allowed.
  EXPECT_NEAR(after.x, before.x, 1e-4);
  EXPECT_NEAR(after.y, before.y, 1e-4);
}

TEST_F(RectTransformTest, StoredDataThatNamesTheAnchoredPositionMPositionStillFillsIt) {
  RectTransform& source = world.Keep(NewRegisteredObject<RectTransform>());
  source.SetAnchoredPosition(Vector2f(12, 34));
  source.SetPivot(Vector2f(0.25f, 1));

  // The stored tree: the current one with the former name.
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &source, static_cast<int32_t>(sizeof(RectTransform)));
  // The generator receives the fields through the same transfer method as the writer and the
  // reader below, so the tree matches the layout of the bytes.
  source.VirtualTransfer(generator);
  bool renamed = false;
  for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
    if (std::string(it.Name()) == "m_AnchoredPosition") {
      // Only the tree's name changes. The bytes written below are those of the current layout, so
      // the reader must link the former name to the field.
      tree.SetName(it, "m_Position");
      renamed = true;
    }
  // Had nothing been renamed, the rest of the test would read current data and pass without
  // testing the former name.
  ASSERT_TRUE(renamed);

  BlockMemoryCacheWriter cache(kMemTempAlloc);
  StreamedWriter writer;
  writer.GetCachedWriter().InitWrite(cache);
  source.VirtualTransfer(writer);
  // Writing is completed before the length and the blocks are taken from the cache, so that they
  // cover everything written.
  writer.GetCachedWriter().CompleteWriting();
  const uint64_t length = cache.GetFileLength();
  MemoryCacherReadBlocks blocks(cache.GetBlocks(), static_cast<int32_t>(length), cache.GetCacheSize());

  RectTransform& target = world.Keep(NewRegisteredObject<RectTransform>());
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(length), 0, kMemTempAlloc).InitRead(blocks, 0, length);
  target.VirtualTransfer(reader);
  // Ending exactly at the stored length shows that the whole stream was consumed.
  EXPECT_EQ(reader.GetCachedReader().End(), length);
  EXPECT_FALSE(reader.DidFail());
  EXPECT_EQ(target.GetAnchoredPosition(), Vector2f(12, 34));
  // The pivot is stored after the renamed field, so its value also shows that the reader kept its
  // place in the data.
  EXPECT_EQ(target.GetPivot(), Vector2f(0.25f, 1));
}

TEST_F(RectTransformTest, ACloneCopiesTheRectangleFieldsThatThePlainTransformStepLeavesOut) {
  RectTransform& parent = MakeParent("Panel");
  parent.SetAnchorMin(Vector2f(0.1f, 0.2f));
  parent.SetPivot(Vector2f(0, 1));
  RectTransform& child = Make("Label", &parent);
  child.SetAnchoredPosition(Vector2f(-3, 8));
  // Cloning the game object also clones its children, so the label is checked through the clone's
  // first child.
  Object* made = CloneObject(&parent.GetGameObject());
  ASSERT_NE(made, nullptr);
  RectTransform* clone = AsRectTransform(static_cast<GameObject*>(made)->GetTransform());
  ASSERT_NE(clone, nullptr);
  // Equal values would prove nothing if the call had handed back the source itself.
  ASSERT_NE(clone, &parent);
  EXPECT_EQ(clone->GetAnchorMin(), Vector2f(0.1f, 0.2f));
  EXPECT_EQ(clone->GetPivot(), Vector2f(0, 1));
  EXPECT_EQ(clone->GetSizeDelta(), Vector2f(400, 200));
  RectTransform* childClone = AsRectTransform(&clone->GetChild(0));
  ASSERT_NE(childClone, nullptr);
  EXPECT_EQ(childClone->GetAnchoredPosition(), Vector2f(-3, 8));
  EXPECT_EQ(childClone->GetParent(), clone);
  // The clone was never given to the test world to keep, so it is destroyed here.
  DestroyObjectImmediate(made, false);
}

}  // namespace

namespace {

// The ten floats follow the transform part directly: written by the streamed writer, read back whole by
// both byte orders over blocks so small that values straddle their ends, and zeros past a short stream.
std::vector<uint8_t> RectTransformStream(RectTransform& rect, uint32_t flags) {
  // Writes into cached blocks, then copies them into one flat vector, so that the tests can
  // compare, swap or cut the bytes freely.
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  StreamedWriter writer(flags);
  writer.GetCachedWriter().InitWrite(cache);
  rect.VirtualTransfer(writer);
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

template <class Reader>
void ReadRectTransform(const std::vector<uint8_t>& bytes, RectTransform& rect, uint32_t flags, int blockSize) {
  serialize_test::BufferBlocks blocks(bytes, static_cast<uint64_t>(blockSize));
  Reader reader(flags, kMemTempAlloc);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  rect.VirtualTransfer(reader);
  reader.GetCachedReader().End();
}

}  // namespace

TEST_F(RectTransformTest, StreamedFormIsTenFloatsAfterTheTransformInBothByteOrders) {
  RectTransform& source = world.Keep(NewRegisteredObject<RectTransform>());
  source.SetAnchorMin(Vector2f(0, 0));
  source.SetAnchorMax(Vector2f(1, 1));
  source.SetAnchoredPosition(Vector2f(10, -5));
  source.SetSizeDelta(Vector2f(0, 0));
  source.SetPivot(Vector2f(0.5f, 0.5f));
  const uint32_t flags = kTransferDuplicate;  // no hierarchy: the floats follow the local scale
  const std::vector<uint8_t> bytes = RectTransformStream(source, flags);
  // Rotation 16, position 12, scale 12 bytes, then the ten floats and nothing after them.
  ASSERT_EQ(bytes.size(), 40u + 40u);
  const float expected[10] = {0, 0, 1, 1, 10, -5, 0, 0, 0.5f, 0.5f};
  // The first 40 bytes are the transform part, 16 + 12 + 12. The order after it is anchor min,
  // anchor max, anchored position, size delta, pivot.
  EXPECT_EQ(std::memcmp(bytes.data() + 40, expected, 40), 0);

  std::vector<uint8_t> swapped = bytes;
  // Everything in this stream is a four-byte float, so reversing each group of four turns the
  // whole of it into the other byte order.
  for (size_t at = 0; at < swapped.size(); at += 4) std::reverse(swapped.begin() + at, swapped.begin() + at + 4);
  // A block of 4096 holds all 80 bytes at once. With blocks of 12 the anchored position, at bytes
  // 56 to 63, is split at byte 60, so its x and y come from different blocks.
  for (int blockSize : {4096, 8, 12}) {
    RectTransform& native = world.Keep(NewRegisteredObject<RectTransform>());
    ReadRectTransform<StreamedReader>(bytes, native, flags, blockSize);
    EXPECT_EQ(native.GetAnchoredPosition(), Vector2f(10, -5)) << blockSize;
    EXPECT_EQ(native.GetPivot(), Vector2f(0.5f, 0.5f)) << blockSize;
    RectTransform& other = world.Keep(NewRegisteredObject<RectTransform>());
    ReadRectTransform<SwappedStreamedReader>(swapped, other, flags, blockSize);
    EXPECT_EQ(other.GetAnchorMax(), Vector2f(1, 1)) << blockSize;
    EXPECT_EQ(other.GetAnchoredPosition(), Vector2f(10, -5)) << blockSize;
    EXPECT_EQ(other.GetPivot(), Vector2f(0.5f, 0.5f)) << blockSize;
  }
  // A stream that stops after the anchors gives zeros for the rest.
  const std::vector<uint8_t> shortStream(bytes.begin(), bytes.begin() + 56);
  // The cut is at 40 + 16 = 56 bytes, right after the four anchor floats, so the anchors must
  // still be read in full while the later fields find no data.
  RectTransform& cut = world.Keep(NewRegisteredObject<RectTransform>());
  ReadRectTransform<StreamedReader>(shortStream, cut, flags, 4096);
  EXPECT_EQ(cut.GetAnchorMax(), Vector2f(1, 1));
  EXPECT_EQ(cut.GetAnchoredPosition(), Vector2f(0, 0));
  EXPECT_EQ(cut.GetPivot(), Vector2f(0, 0));
}
