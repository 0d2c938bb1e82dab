// The controller binding set: one value slot per distinct property over all clips, constant transform
// curves set apart when every clip holds the same value, the value order and types, each clip's maps and
// evaluated curve count, the parameters driven by animator curves, and the per-layer masks; everything
// it allocates comes back on destroy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/Controllers/BindingSetSupport.h"
#include "Animation/LedgerAllocator.h"
#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace {

using animation::BuildClipBindingSet;
using animation::ControllerBindings;
using animation::DestroyControllerBindings;
using binding_set_test::Euler;
using binding_set_test::Group;
using binding_set_test::Position;
using binding_set_test::Property;
using binding_set_test::Rotation;
using binding_set_test::Scale;
using binding_set_test::Sources;
using binding_set_test::TestClip;
using kinemo_test::LedgerAllocator;

// Hashes the name without its terminating zero, as names are stored in bindings and parameter ids.
uint32_t NameHash(const char* name) { return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name))); }

// Keeps the latest set in m_Bindings, and TearDown destroys it and then checks that the ledger
// holds no live block. A test that builds more than once has to destroy the earlier set first, or
// its blocks stay live and TearDown fails.
class BindingSet : public ::testing::Test {
 protected:
  ControllerBindings* Build(const std::vector<const TestClip*>& clips, uint32_t layers = 1,
                            const kinemo::ValueArrayConstant* parameters = nullptr) {
    // The source array lives only for this call, while the tests read the set afterwards, so the
    // set cannot rely on the array itself.
    const auto sources = Sources(clips);
    m_Bindings = BuildClipBindingSet(sources.data(), static_cast<uint32_t>(sources.size()), layers, parameters,
                                     m_Allocator);
    return m_Bindings;
  }
  void TearDown() override {
    // Also runs with a null set, when a test has already destroyed its last one.
    DestroyControllerBindings(m_Bindings, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), 0u) << "the set leaves blocks behind";
  }
  LedgerAllocator m_Allocator;
  ControllerBindings* m_Bindings = nullptr;
};

constexpr uint32_t kHips = 0x1111, kSpine = 0x2222, kHead = 0x3333;

// Two clips, and what the set built from them must hold. A hips position that stays constant adds
// its three values to constants and does not count as animated.
struct ConstancyCase {
  const char* name;
  std::vector<Group> first, second;
  uint64_t animated;                // leading animated transform bindings
  std::vector<float> constants;     // kept constant values
  int16_t firstCurve, secondCurve;  // each clip's curve of the hips position, -1 when it lacks it
};

// The cases come in both orders because the clips are merged one after another: a curve first
// taken as constant has to lose that state when a later clip moves it or holds another value.
TEST_F(BindingSet, TransformCurvesAreConstantOnlyWhenEveryClipHoldsTheSameValue) {
  const std::vector<ConstancyCase> cases = {
      {"constant then moving", {{Position(kHips), {1, 2, 3}}}, {{Position(kHips), {}}}, 1, {}, 0, 0},
      {"moving then constant", {{Position(kHips), {}}}, {{Position(kHips), {1, 2, 3}}}, 1, {}, 0, 0},
      {"equal constants", {{Position(kHips), {1, 2, 3}}}, {{Position(kHips), {1, 2, 3}}}, 0, {1, 2, 3}, 0, 0},
      {"different constants", {{Position(kHips), {1, 2, 3}}}, {{Position(kHips), {1, 2, 4}}}, 1, {}, 0, 0},
      // Compared bit for bit: -0 differs from 0.
      {"signed zero", {{Position(kHips), {0, 0, 0}}}, {{Position(kHips), {-0.0f, 0, 0}}}, 1, {}, 0, 0},
      // A clip without the curve keeps the other clip's constant; its own animated scale comes first in
      // its curves, so the hips position of the first clip sits behind its three scale curves.
      {"missing in one clip",
       {{Scale(kSpine), {}}, {Position(kHips), {5, 6, 7}}},
       {{Scale(kSpine), {}}},
       1,
       {5, 6, 7},
       3,
       -1},
  };
  for (const ConstancyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The clips belong to this round of the loop, and the set built from them is destroyed before
    // they go.
    TestClip first(c.first), second(c.second);
    ControllerBindings* set = Build({&first, &second});
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->animatedTransformCount, c.animated);
    ASSERT_EQ(set->constantValueCount, c.constants.size());
    // This compares as numbers, where -0 equals 0; the signed zero case is therefore decided by
    // the number of kept values, which has to be none.
    for (size_t i = 0; i < c.constants.size(); ++i) EXPECT_EQ(set->constantValues[i], c.constants[i]);
    // The hips position is value 0 of the position list whichever way it went.
    uint64_t hips = set->transformCount;
    // Starts from transformCount as the mark for not found. The place differs between cases: in
    // the last one the animated scale comes first and the constant hips position second.
    for (uint64_t t = 0; t < set->transformCount; ++t)
      if (set->transformBindings[t].pathHash == kHips) hips = t;
    ASSERT_LT(hips, set->transformCount);
    EXPECT_EQ(set->transformBindings[hips].attribute, uint32_t{kBindTransformPosition});
    // The index is that of the clip's first curve for the value, so 3 stands for curves 3 to 5.
    EXPECT_EQ(set->animationSet->m_ClipTable[0].m_PositionIndex[0], c.firstCurve);
    EXPECT_EQ(set->animationSet->m_ClipTable[1].m_PositionIndex[0], c.secondCurve);
    DestroyControllerBindings(m_Bindings, m_Allocator);
    // Cleared so that TearDown does not destroy the same set again if the loop ends here.
    m_Bindings = nullptr;
  }
}

// Both clips rotate the spine, one with four quaternion curves and one with three Euler curves.
// They have to meet in one value, or blending the clips would treat them as separate properties.
TEST_F(BindingSet, QuaternionAndEulerRotationsOfOnePathShareOneValue) {
  TestClip quaternion({{Rotation(kSpine), {}}});
  TestClip euler({{Position(kHips), {}}, {Euler(kSpine, 2), {}}});
  ControllerBindings* set = Build({&quaternion, &euler});
  ASSERT_EQ(set->transformCount, 2u);
  // Position before rotation.
  EXPECT_EQ(set->transformBindings[0].pathHash, kHips);
  EXPECT_EQ(set->transformBindings[1].pathHash, kSpine);
  const kinemo::ClipBindingEntry& q = set->animationSet->m_ClipTable[0];
  const kinemo::ClipBindingEntry& e = set->animationSet->m_ClipTable[1];
  // Each clip fills only the map of the form it uses; -1 in the other tells which way to read the
  // curves.
  EXPECT_EQ(q.m_QuaternionIndex[0], 0);
  EXPECT_EQ(q.m_EulerIndex[0], -1);
  EXPECT_EQ(e.m_QuaternionIndex[0], -1);
  EXPECT_EQ(e.m_EulerIndex[0], 3);  // behind the three position curves
  // Stored as custom type 12, from which the 10 has been taken off again.
  EXPECT_EQ(e.m_EulerOrder[0], 2);
  EXPECT_EQ(e.m_PositionIndex[0], 0);
  EXPECT_EQ(q.m_PositionIndex[0], -1);
  const kinemo::ValueArrayConstant& values = *set->animationSet->m_ValueConstant;
  ASSERT_EQ(values.m_Count, 2u);
  EXPECT_EQ(values.m_ValueArray[1].m_ID, kSpine);
  // The shared value is typed as a quaternion although the second clip delivers Euler angles.
  EXPECT_EQ(values.m_ValueArray[1].m_Type, uint32_t{kinemo::kQuaternionType});
  // The index counts within the type, so the second value overall is number 0 among the
  // quaternions.
  EXPECT_EQ(values.m_ValueArray[1].m_Index, 0u);
}

TEST_F(BindingSet, ValuesAreOrderedAndTypedFloatsThenReferencesThenTransforms) {
  const uint32_t intensity = NameHash("m_Intensity"), sprite = NameHash("m_Sprite"), enabled = NameHash("m_Enabled");
  // Listed out of order on purpose; two clips so that the merge meets each twice.
  TestClip a({{Property(114, kHead, enabled), {}},
              {Scale(kSpine), {}},
              {Property(212, kHips, sprite, 1), {}},
              {Property(108, kHead, intensity), {}},
              {Rotation(kHips), {}},
              {Position(kSpine), {}},
              {Position(kHips), {}},
              {Scale(kHips), {1, 1, 1}},
              // An animator curve of custom type 8 has no value of its own.
              {Property(kClassIDAnimator, 0, NameHash("Speed"), 0, 8), {}}});
  // Repeats two of the first clip's properties, which must add no values but still get their own
  // curve numbers in this clip's maps.
  TestClip b({{Position(kHips), {}}, {Property(108, kHead, intensity), {}}});
  ControllerBindings* set = Build({&a, &b});
  // Only the intensity and the enabled flag count; the animator curve of type 8 is left out.
  ASSERT_EQ(set->floatCount, 2u);
  // Class 108 comes before 114 although the first clip lists them the other way round.
  EXPECT_EQ(set->floatBindings[0].classID, 108);  // class order
  EXPECT_EQ(set->floatBindings[1].classID, 114);
  ASSERT_EQ(set->objectReferenceCount, 1u);
  EXPECT_EQ(set->objectReferenceBindings[0].attribute, sprite);
  ASSERT_EQ(set->transformCount, 5u);
  // The constant hips scale is the one left out; the second clip has no such curve and so does not
  // make it animated.
  EXPECT_EQ(set->animatedTransformCount, 4u);
  // Animated ones go first, by position, rotation and scale, and the hips path before the spine
  // path. The constant hips scale stands last, behind the spine's, because constants follow all
  // animated ones.
  const std::vector<std::pair<uint32_t, uint32_t>> transforms = {{kHips, kBindTransformPosition},
                                                                 {kSpine, kBindTransformPosition},
                                                                 {kHips, kBindTransformRotation},
                                                                 {kSpine, kBindTransformScale},
                                                                 {kHips, kBindTransformScale}};
  for (size_t t = 0; t < transforms.size(); ++t) {
    EXPECT_EQ(set->transformBindings[t].pathHash, transforms[t].first) << t;
    EXPECT_EQ(set->transformBindings[t].attribute, transforms[t].second) << t;
  }
  // One constant scale keeps three floats, one for each axis.
  ASSERT_EQ(set->constantValueCount, 3u);
  struct Expected {
    uint32_t id, type, index;
  };
  const std::vector<Expected> values = {
      {intensity, kinemo::kFloatType, 0},   {enabled, kinemo::kFloatType, 1}, {sprite, kinemo::kIntType, 0},
      {kHips, kinemo::kPositionType, 0},    {kSpine, kinemo::kPositionType, 1},
      {kHips, kinemo::kQuaternionType, 0}, {kSpine, kinemo::kScaleType, 0},  {kHips, kinemo::kScaleType, 1}};
  const kinemo::ValueArrayConstant& constant = *set->animationSet->m_ValueConstant;
  // Two floats, one reference and five transforms make eight values. References are typed as ints,
  // and the index starts again at 0 with each type.
  ASSERT_EQ(constant.m_Count, values.size());
  for (size_t v = 0; v < values.size(); ++v) {
    EXPECT_EQ(constant.m_ValueArray[v].m_ID, values[v].id) << v;
    EXPECT_EQ(constant.m_ValueArray[v].m_Type, values[v].type) << v;
    EXPECT_EQ(constant.m_ValueArray[v].m_Index, values[v].index) << v;
    EXPECT_EQ(constant.m_ValueArray[v].m_TypeID, 0u) << v;
  }
  // Clip b: hips position at 0, the intensity float behind it at 3; nothing else.
  const kinemo::ClipBindingEntry& second = set->animationSet->m_ClipTable[1];
  // The maps follow the set's order and hold this clip's curve numbers. Its position takes curves
  // 0 to 2, which puts the float at 3, while in the set that float is number 0.
  EXPECT_EQ(second.m_PositionIndex[0], 0);
  EXPECT_EQ(second.m_PositionIndex[1], -1);
  EXPECT_EQ(second.m_FloatIndex[0], 3);
  EXPECT_EQ(second.m_FloatIndex[1], -1);
  EXPECT_EQ(second.m_IntIndex[0], -1);
  EXPECT_EQ(set->animationSet->m_SecondIndex, 4);
}

// The count is one more than the highest curve needed. Constant curves at the end are left out
// unless a muscle reads one, so a clip with three animated curves and three constant ones normally
// evaluates 3 of its 6.
TEST_F(BindingSet, EachClipEvaluatesUpToItsLastAnimatedCurveOrItsLastMuscleCurve) {
  struct Case {
    const char* name;
    std::vector<Group> groups;
    std::vector<std::pair<int, int32_t>> muscles;
    uint32_t evaluated;
    bool motion;
  };
  const std::vector<Case> cases = {
      {"animated position and a constant scale", {{Position(kHips), {}}, {Scale(kHips), {2, 2, 2}}}, {}, 3, false},
      {"only constants", {{Scale(kHips), {2, 2, 2}}}, {}, 0, false},
      {"a muscle curve beyond", {{Position(kHips), {}}, {Scale(kHips), {2, 2, 2}}}, {{20, 4}}, 5, false},
      {"a root rotation curve", {{Position(kHips), {}}}, {{6, 1}}, 3, true},
      {"a muscle past the root's", {{Position(kHips), {}}}, {{7, 2}}, 3, false},
      // Stored muscle indices are outside input: one past the clip's curves asks for none of them.
      {"a muscle index past the clip", {{Position(kHips), {}}}, {{20, 2147483647}}, 3, false},
      {"a muscle on the clip's last curve", {{Position(kHips), {}}, {Scale(kHips), {2, 2, 2}}}, {{20, 5}}, 6, false},
      {"a muscle index just past the clip", {{Position(kHips), {}}, {Scale(kHips), {2, 2, 2}}}, {{20, 6}}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClip clip(c.groups, c.muscles);
    ControllerBindings* set = Build({&clip});
    // With muscle 20 on curve 4 the count is 4 + 1 = 5, and on curve 5 it is 6. Curve 6 does not
    // exist in a clip of six, so that muscle is ignored and the count falls back to 3.
    EXPECT_EQ(set->animationSet->m_ClipTable[0].m_CurveCount, c.evaluated);
    // A curve on muscle 6 sets the flag; curves on muscles 7 and 20 do not.
    EXPECT_EQ(set->animationSet->m_Flags, c.motion ? 1 : 0);
    DestroyControllerBindings(m_Bindings, m_Allocator);
    m_Bindings = nullptr;
  }
}

TEST_F(BindingSet, BindingsBeyondTheClipsCurvesMapNothing) {
  // Stored bindings are outside input: these list nine curves for a clip that holds three.
  TestClip clip({{Position(kHips), {}}});
  // Added after construction, so the compiled clip still counts only the three curves of the hips
  // position.
  clip.Bindings().genericBindings.push_back(Position(kSpine));
  clip.Bindings().genericBindings.push_back(Property(108, kHead, 7));
  ControllerBindings* set = Build({&clip});
  const kinemo::ClipBindingEntry& entry = set->animationSet->m_ClipTable[0];
  // The extra bindings still get values in the set; only this clip's maps leave them at -1. Had
  // they kept their computed curve numbers, evaluation would read past the clip's curves.
  ASSERT_EQ(set->transformCount, 2u);
  EXPECT_EQ(entry.m_PositionIndex[0], 0);
  EXPECT_EQ(entry.m_PositionIndex[1], -1);
  ASSERT_EQ(set->floatCount, 1u);
  EXPECT_EQ(entry.m_FloatIndex[0], -1);
  EXPECT_EQ(entry.m_CurveCount, 3u);
}

TEST_F(BindingSet, AnimatorCurvesDriveTheParametersOfTheirName) {
  const uint32_t speed = NameHash("Speed"), turn = NameHash("Turn"), other = NameHash("Other");
  // The parameters come from an allocator of their own, so they do not show up among the ledger's
  // live blocks.
  kinemo::memory::ChainedAllocator constants;
  kinemo::ValueArrayConstant* parameters = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 3, constants);
  parameters->m_ValueArray[0].m_ID = turn;
  parameters->m_ValueArray[1].m_ID = speed;
  parameters->m_ValueArray[2].m_ID = NameHash("Jump");
  // A float on another class with a parameter's name drives nothing; an animator curve without a
  // parameter changes nothing.
  TestClip clip({{Property(kClassIDAnimator, 0, speed), {}},
                 {Property(kClassIDAnimator, 0, other), {}},
                 {Property(108, 0, turn), {}},
                 {Property(kClassIDAnimator, 0, NameHash("GravityWeight")), {}}});
  ControllerBindings* set = Build({&clip}, 1, parameters);
  // The value map has one place for each parameter, in parameter order, and holds the float value
  // that drives it or -1.
  ASSERT_EQ(set->animationSet->m_ValueCount, 3u);
  // Looks the float up by class and name, so the test does not depend on how the set sorts them.
  // It gives -2 for a float that is not there, which cannot be mistaken for the -1 of a parameter
  // without a curve.
  auto floatIndexOf = [&](uint16_t classID, uint32_t attribute) {
    for (uint64_t f = 0; f < set->floatCount; ++f)
      if (set->floatBindings[f].classID == classID && set->floatBindings[f].attribute == attribute)
        return static_cast<int32_t>(f);
    return -2;
  };
  // The Turn curve exists, but on class 108, so the matching name alone does not connect it.
  EXPECT_EQ(set->animationSet->m_ValueMap[0], -1);
  EXPECT_EQ(set->animationSet->m_ValueMap[1], floatIndexOf(kClassIDAnimator, speed));
  EXPECT_EQ(set->animationSet->m_ValueMap[2], -1);
  // This curve has a place of its own in the set and needs no parameter of that name.
  EXPECT_EQ(set->animationSet->m_GravityWeightIndex, floatIndexOf(kClassIDAnimator, NameHash("GravityWeight")));
}

TEST_F(BindingSet, NoClipsAndClipsWithoutCompiledDataGiveEmptyEntries) {
  // Without clips there is still a complete set with an empty value list, so a reader of it needs
  // no separate case for null.
  ControllerBindings* set = Build({});
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->floatCount + set->objectReferenceCount + set->transformCount + set->constantValueCount, 0u);
  ASSERT_NE(set->animationSet->m_ValueConstant, nullptr);
  EXPECT_EQ(set->animationSet->m_ValueConstant->m_Count, 0u);
  EXPECT_EQ(set->animationSet->m_GravityWeightIndex, -1);
  // The pointer is not cleared here because the next build overwrites it before TearDown runs.
  DestroyControllerBindings(m_Bindings, m_Allocator);

  // A null clip and a clip without its compiled data keep their places, empty.
  TestClip moving({{Position(kHips), {}}});
  const auto sources = Sources({nullptr, &moving});
  std::vector<animation::ClipBindingSource> withHollow = sources;
  // Names a clip and its bindings but no compiled data, which must be enough to leave the entry
  // empty.
  withHollow.push_back({&moving, nullptr, &moving.Bindings()});
  // Calls the builder directly, since Build makes its sources from whole clips and cannot express
  // the third one. The result still goes to m_Bindings for TearDown.
  m_Bindings = BuildClipBindingSet(withHollow.data(), 3, 1, nullptr, m_Allocator);
  ASSERT_EQ(m_Bindings->animationSet->m_ClipCount, 3u);
  EXPECT_EQ(m_Bindings->animationSet->m_ClipTable[0].m_Clip, nullptr);
  // An empty entry has no maps at all, so the clip pointer has to be checked before a map is
  // indexed.
  EXPECT_EQ(m_Bindings->animationSet->m_ClipTable[0].m_PositionIndex, nullptr);
  EXPECT_EQ(m_Bindings->animationSet->m_ClipTable[1].m_Clip, &moving);
  EXPECT_EQ(m_Bindings->animationSet->m_ClipTable[1].m_PositionIndex[0], 0);
  EXPECT_EQ(m_Bindings->animationSet->m_ClipTable[2].m_Clip, nullptr);
  // The moving clip's position is counted once; the entry without compiled data adds nothing.
  EXPECT_EQ(m_Bindings->transformCount, 1u);

  // Destroying a null set does nothing.
  DestroyControllerBindings(nullptr, m_Allocator);
}

TEST_F(BindingSet, LayerMasksFollowTheLayersSkeletonMasks) {
  TestClip clip({{Position(0), {}}, {Position(kHips), {}}, {Position(kSpine), {}}, {Property(108, kHead, 7), {}}});
  // Asks for three layers while the controller below has two, so that the last mask has no layer
  // to follow.
  ControllerBindings* set = Build({&clip}, 3);
  // Layer 0 without a mask; layer 1 with the hips weighted and the spine at weight 0; layer 2 missing.
  kinemo::memory::ChainedAllocator constants;
  // The controller's data is gone when the test body ends, before TearDown destroys the set, so
  // the masks have to be copies and not pointers into it.
  auto* controller = kinemo::NewDefault<kinemo::ControllerConstant>(constants);
  auto* layers = kinemo::NewElements<kinemo::OffsetPtr<kinemo::LayerConstant>>(constants, 2);
  controller->m_LayerCount = 2;
  controller->m_LayerArray.Set(layers);
  layers[0].Set(kinemo::NewDefault<kinemo::LayerConstant>(constants));
  layers[1].Set(kinemo::NewDefault<kinemo::LayerConstant>(constants));
  auto* skeleton = kinemo::NewDefault<kinemo::SkeletonMask>(constants);
  auto* elements = kinemo::NewElements<kinemo::SkeletonMaskElement>(constants, 2);
  // A mask value is only 1 or 0: the weight 0.5 lets the hips through as 1, and the weight 0 shuts
  // the spine out.
  elements[0] = {kHips, 0.5f};
  elements[1] = {kSpine, 0.0f};
  skeleton->m_Count = 2;
  skeleton->m_Data.Set(elements);
  layers[1]->m_SkeletonMask.Set(skeleton);
  // Needs a built set, since a mask has one place for each of its values. It gets the set's
  // allocator because destroying the set also gives the masks back.
  animation::BuildLayerMasks(*set, controller, m_Allocator);
  const kinemo::AnimationSet& animationSet = *set->animationSet;
  ASSERT_EQ(animationSet.m_MaskCount, 3u);
  struct Expected {
    uint8_t root, hips, spine, head;
  };
  // Root and head do not appear in layer 1's skeleton mask and stay at 1; only a listed path with
  // weight 0 is switched off. A layer without a mask, or one the controller does not have, lets
  // everything through.
  const Expected expected[] = {{1, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}};
  for (uint32_t layer = 0; layer < 3; ++layer) {
    SCOPED_TRACE(layer);
    const kinemo::ValueArrayMask& mask = *animationSet.m_Masks[layer];
    // Positions stand in path order: 0 for the root, then hips, then spine.
    ASSERT_EQ(mask.m_PositionCount, 3u);
    ASSERT_EQ(mask.m_FloatCount, 1u);
    EXPECT_EQ(mask.m_PositionValues[0], expected[layer].root);
    EXPECT_EQ(mask.m_PositionValues[1], expected[layer].hips);
    EXPECT_EQ(mask.m_PositionValues[2], expected[layer].spine);
    EXPECT_EQ(mask.m_FloatValues[0], expected[layer].head);
  }
}

TEST(BindingKey, RotationsShareAKeyWhateverTheirOrderAndOtherFieldsSeparateIt) {
  using animation::SameBindingKey;
  // A quaternion rotation and an Euler rotation differ in attribute and custom type, yet count as
  // the same property. This is what lets clips of both kinds share a value.
  EXPECT_TRUE(SameBindingKey(Rotation(kHips), Euler(kHips, 4)));
  EXPECT_TRUE(SameBindingKey(Euler(kHips, 1), Euler(kHips, 5)));
  EXPECT_FALSE(SameBindingKey(Rotation(kHips), Rotation(kSpine)));
  EXPECT_FALSE(SameBindingKey(Position(kHips), Scale(kHips)));
  // Away from rotations the custom type does separate keys, as do the reference flag and the class
  // in the next lines.
  EXPECT_FALSE(SameBindingKey(Property(108, kHips, 9, 0, 20), Property(108, kHips, 9, 0, 21)));
  EXPECT_FALSE(SameBindingKey(Property(108, kHips, 9, 0), Property(108, kHips, 9, 1)));
  EXPECT_FALSE(SameBindingKey(Property(108, kHips, 9), Property(114, kHips, 9)));
  // Equal keys need equal hashes, or a hash lookup would miss the match and give the path a second
  // rotation.
  EXPECT_EQ(animation::BindingKeyHash(Rotation(kHips)), animation::BindingKeyHash(Euler(kHips, 3)));
  // For the hips path 0x1111 this gives 0x21113, and the position below gives 0x11110.
  EXPECT_EQ(animation::BindingKeyHash(Rotation(kHips)), kHips ^ 0x20002u);
  EXPECT_EQ(animation::BindingKeyHash(Position(kHips)), kHips ^ 0x10001u);
}

}  // namespace
