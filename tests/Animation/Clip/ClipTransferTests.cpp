// The clip's stored form at its edges: the packed rotation curves left out under the transfer flag, the
// default compiled clip a writer makes, shrinking vectors, bindings the matching reader takes from the
// compiled clip, and the compiled clip's own version-1 upgrade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ClipTestSupport.h"
#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

using clip_test::NewClip;

// Runs the clip's own transfer through the tree generator, so the tree comes from the same code
// that reads and writes the clip. The flags matter because they can take a node out of the tree,
// as the first test shows.
TypeTree ClipTree(AnimationClip& clip, uint32_t flags) {
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, flags, &clip, static_cast<int32_t>(sizeof(AnimationClip)));
  clip.VirtualTransfer(generator);
  return tree;
}

// Looks only at the direct children of the root. A field of the same name deeper in the tree is
// not found.
bool HasChild(const TypeTree& tree, const char* name) {
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
    if (std::string(child.Name()) == name) return true;
  return false;
}

// Reads bytes laid out as the given tree says into the object. The result holds whether the reader
// failed and the position at which it stopped. The flags are the reader's own and need not be
// those the tree was made with.
serialize_test::ReadOutcome MatchingReadObject(TypeTreeIterator root, const std::vector<uint8_t>& bytes, Object& object,
                                               uint32_t flags = 0) {
  // Declared before the reader so that it is destroyed after it: the reader still holds one of
  // these blocks until it goes.
  serialize_test::BufferBlocks blocks(bytes, 4096);
  TypeTreeMatchingReader reader;
  reader.Init(root, 0, static_cast<int64_t>(bytes.size()), flags, object.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  object.VirtualTransfer(reader);
  const uint64_t position = reader.GetCachedReader().End();
  return {reader.DidFail(), position};
}

// Each key holds the identity rotation. The tests that use these curves look at the number and the
// times of the keys, so the values can all be the same.
QuaternionCurve RotationCurve(std::initializer_list<float> times) {
  QuaternionCurve curve;
  curve.path = "Hips";
  for (float time : times) curve.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(time, Quaternionf(0, 0, 0, 1)));
  return curve;
}

TEST(ClipTransfer, ThePackedCurvesNodeIsLeftOutOnlyForACompressedClipUnderTheFlag) {
  AnimationClip* clip = NewClip();
  // Two compression states with and without the flag make four cases, and the node is missing in
  // just one of them. The loop ends with the clip compressed, which the comparison of trees below
  // relies on.
  for (bool compressed : {false, true}) {
    clip->m_Compressed = compressed;
    EXPECT_TRUE(HasChild(ClipTree(*clip, 0), "m_CompressedRotationCurves")) << compressed;
    EXPECT_EQ(HasChild(ClipTree(*clip, kTransferOmitCompressedRotationCurves), "m_CompressedRotationCurves"),
              !compressed);
    EXPECT_TRUE(HasChild(ClipTree(*clip, 0), "m_MuscleClip"));
  }
  // Nothing else of the clip's contents shapes its tree.
  AnimationClip* filled = NewClip();
  // Must match the other clip, so that the two differ only in their contents when the trees are
  // compared.
  filled->m_Compressed = true;
  filled->m_PositionCurves.resize_initialized(2);
  filled->m_RotationCurves.push_back(RotationCurve({0.0f, 1.0f}));
  filled->m_MuscleClip = kinemo::NewDefault<kinemo::ClipMuscleConstant>(filled->GetAllocator());
  // A count with no array behind it. Making a tree has to describe the type of an element without
  // reading three of them.
  filled->m_MuscleClip->m_ValueArrayDeltaCount = 3;
  EXPECT_TRUE(TypeTree::Equals(ClipTree(*filled, 0).Root(), ClipTree(*clip, 0).Root()));
  // Put back to 0 once the trees are compared, so that nothing later takes the count at its word
  // and looks for three elements.
  filled->m_MuscleClip->m_ValueArrayDeltaCount = 0;
  // Vector values of keys and the bounds are math types.
  const TypeTree tree = ClipTree(*clip, 0);
  std::vector<std::string> flagged;
  // A std::function and not auto, because the lambda has to call itself by name. The path is
  // passed by value, so each branch extends its own copy.
  std::function<void(TypeTreeIterator, std::string)> walk = [&](TypeTreeIterator it, std::string path) {
    path += std::string("/") + it.Name();
    if ((it.Node().m_MetaFlags & 0x200000) != 0 && path.find("m_PositionCurves") != std::string::npos &&
        std::string(it.Type()) == "Vector3f")
      flagged.push_back(path);
    // The flag of the bounds' centre goes into the same list as text, so one comparison covers it
    // as well. It comes last because the bounds follow the position curves in the tree.
    if (path == "/Base/m_Bounds/m_Center") flagged.push_back(std::to_string(it.Node().m_MetaFlags & 0x200000));
    for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.NextSibling()) walk(child, path);
  };
  walk(tree.Root(), "");
  EXPECT_EQ(flagged, (std::vector<std::string>{"/Base/m_PositionCurves/Array/data/curve/m_Curve/Array/data/value",
                                               "/Base/m_PositionCurves/Array/data/curve/m_Curve/Array/data/inSlope",
                                               "/Base/m_PositionCurves/Array/data/curve/m_Curve/Array/data/outSlope",
                                               std::to_string(0x200000)}));
  DestroySingleObject(filled);
  DestroySingleObject(clip);
}

TEST(ClipTransfer, ACompressedClipWrittenAndReadUnderTheFlagKeepsItsRotationCurvesEmpty) {
  AnimationClip* source = NewClip();
  source->m_Compressed = true;
  source->m_RotationCurves.push_back(RotationCurve({0.0f, 0.5f}));
  const std::vector<uint8_t> flagged = layout_test::ObjectBytes(*source, kTransferOmitCompressedRotationCurves);
  const std::vector<uint8_t> full = layout_test::ObjectBytes(*source);
  // The smaller size shows that the flag did leave the packed curves out of the bytes. Without
  // this check the test could pass on a flag that does nothing.
  EXPECT_LT(flagged.size(), full.size());
  AnimationClip* read = NewClip();
  serialize_test::BufferBlocks blocks(flagged, 4096);
  // The reader needs the flag the writer had. Streamed bytes carry no field names, so a reader
  // without it would take the bytes of the next field for packed curves.
  StreamedReader reader(kTransferOmitCompressedRotationCurves, kMemBaseObject);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, flagged.size());
  read->VirtualTransfer(reader);
  // Ending on the very last byte shows that the reader and the writer agreed on which fields were
  // there.
  EXPECT_EQ(reader.GetCachedReader().End(), flagged.size());
  EXPECT_FALSE(reader.DidFail());
  EXPECT_TRUE(read->m_Compressed);
  EXPECT_TRUE(read->m_RotationCurves.empty());
  // Without the flag the packed curves are there and unpack.
  EXPECT_FALSE(layout_test::ReadObject<StreamedReader>(full, *read).failed);
  ASSERT_EQ(read->m_RotationCurves.size(), 1u);
  EXPECT_EQ(read->m_RotationCurves[0].curve.GetKey(1).time, 0.5f);

  // A stored tree without the packed curves leaves the clip's rotation curves as they are.
  const TypeTree omitted = ClipTree(*source, kTransferOmitCompressedRotationCurves);
  AnimationClip* kept = NewClip();
  // Three keys, where the source curve has two, so a curve taken from the source would be noticed.
  kept->m_RotationCurves.push_back(RotationCurve({0.0f, 0.25f, 2.0f}));
  // No flag is passed to the reader here. The stored tree alone tells it that the packed curves
  // are missing, and a missing field leaves the clip's own value untouched.
  EXPECT_FALSE(MatchingReadObject(omitted.Root(), flagged, *kept).failed);
  EXPECT_TRUE(kept->m_Compressed);
  ASSERT_EQ(kept->m_RotationCurves.size(), 1u);
  EXPECT_EQ(kept->m_RotationCurves[0].curve.GetKeyCount(), 3);
  for (Object* object : {static_cast<Object*>(source), static_cast<Object*>(read), static_cast<Object*>(kept)})
    DestroySingleObject(object);
}

TEST(ClipTransfer, WritingAClipWithoutACompiledClipWritesTheDefaultAndKeepsIt) {
  AnimationClip* clip = NewClip();
  const std::vector<uint8_t> bytes = layout_test::ObjectBytes(*clip);
  // Writing has made a default compiled clip and set the pointer, but not the stored size. That is
  // why GetMuscleClip on the next line still returns null while GetPlayDuration reads 1.
  ASSERT_NE(clip->m_MuscleClip, nullptr);
  EXPECT_EQ(clip->GetMuscleClip(), nullptr);
  EXPECT_EQ(clip->GetPlayDuration(), 1.0f);
  EXPECT_FALSE(clip->LoopsTime());
  EXPECT_TRUE(clip->m_MuscleClip->m_KeepOriginalPositionY);
  // Writing again writes the same bytes from the clip it holds.
  EXPECT_EQ(layout_test::ObjectBytes(*clip), bytes);
  AnimationClip* read = NewClip();
  EXPECT_FALSE(layout_test::ReadObject<StreamedReader>(bytes, *read).failed);
  ASSERT_NE(read->m_MuscleClip, nullptr);
  EXPECT_EQ(read->m_MuscleClip->m_StopTime, 1.0f);
  for (int32_t index : read->m_MuscleClip->m_IndexArray) EXPECT_EQ(index, -1);
  // Even a compiled clip with no curves has a curve object behind m_Clip, so code that follows the
  // pointer finds one with a count of 0.
  EXPECT_TRUE(read->m_MuscleClip->m_Clip.Get() != nullptr);
  EXPECT_EQ(kinemo::GetClipCurveCount(*read->m_MuscleClip), 0u);
  DestroySingleObject(clip);
  DestroySingleObject(read);
}

TEST(ClipTransfer, AShorterStoredVectorShrinksTheClipsOwn) {
  AnimationClip* source = NewClip();
  source->m_PositionCurves.resize_initialized(1);
  AnimationEvent event;
  event.time = 0.5f;
  source->m_Events.push_back(event);
  const std::vector<uint8_t> bytes = layout_test::ObjectBytes(*source);
  AnimationClip* read = NewClip();
  // The target starts with more elements than are stored, 3 against 1 and 4 against 1. A reader
  // that only grew its vectors would leave the old ones at the end.
  read->m_PositionCurves.resize_initialized(3);
  read->m_Events.resize_initialized(4);
  EXPECT_FALSE(layout_test::ReadObject<StreamedReader>(bytes, *read).failed);
  EXPECT_EQ(read->m_PositionCurves.size(), 1u);
  ASSERT_EQ(read->m_Events.size(), 1u);
  // The time shows that the element that stays was overwritten with the stored event and is not
  // one of the four from before.
  EXPECT_EQ(read->m_Events[0].time, 0.5f);
  DestroySingleObject(source);
  DestroySingleObject(read);
}

// Runs the Python writer for one kind of clip in little-endian order and turns its line of hex
// digits into bytes. When there is no line the result is empty, and the callers assert on that
// before reading, because the expectation in here does not stop them.
std::vector<uint8_t> WriterSample(const char* kind) {
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(std::string("import subprocess, sys\n"
                                                "sys.stdout.write(subprocess.check_output([sys.executable, '") +
                                        build_paths::kTestsSourceDir + "/Animation/Clip/clip_writer.py', '" + kind +
                                        "', 'le']).decode())\n",
                                    "", &lines));
  std::vector<uint8_t> bytes;
  if (lines.empty()) return bytes;
  for (size_t i = 0; i + 1 < lines[0].size(); i += 2) bytes.push_back(std::stoi(lines[0].substr(i, 2), nullptr, 16));
  return bytes;
}

// The compiled clip's values are a position triple and one Animator value: two more bindings.
TEST(ClipTransfer, TheMatchingReaderAppendsTheBindingsOfTheCompiledClipsValues) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t> bytes = WriterSample("plain");
  ASSERT_FALSE(bytes.empty());
  AnimationClip* clip = NewClip();
  // The tree is made from the current clip, so no upgrade takes part. What differs from the
  // streamed read below is only the kind of reader.
  const TypeTree tree = ClipTree(*clip, 0);
  EXPECT_FALSE(MatchingReadObject(tree.Root(), bytes, *clip).failed);
  const auto& bindings = clip->m_ClipBindingConstant.genericBindings;
  // Two bindings are stored and two are added. The three values of the position share a single
  // binding, and the Animator value gets one of its own.
  ASSERT_EQ(bindings.size(), 4u);
  EXPECT_EQ(bindings[0].path, 0x1234u);  // the stored ones first
  // Index 2 is the first added binding, the position. It comes ahead of the Animator value, in the
  // order of the compiled clip's values.
  EXPECT_EQ(bindings[2].path, 0xA1u);
  EXPECT_EQ(bindings[2].attribute, uint32_t{kBindTransformPosition});
  EXPECT_EQ(bindings[2].classID, kClassIDTransform);
  EXPECT_EQ(bindings[3].path, 0u);
  EXPECT_EQ(bindings[3].attribute, 0x5EEDu);
  EXPECT_EQ(bindings[3].classID, kClassIDAnimator);
  EXPECT_EQ(bindings[3].script.GetInstanceID(), 0);
  // The streamed reader takes only what is stored.
  AnimationClip* streamed = NewClip();
  EXPECT_FALSE(layout_test::ReadObject<StreamedReader>(bytes, *streamed).failed);
  EXPECT_EQ(streamed->m_ClipBindingConstant.genericBindings.size(), 2u);
  DestroySingleObject(clip);
  DestroySingleObject(streamed);
}

// The compressed sample through the matching reader unpacks its rotation curves as the streamed reader does.
TEST(ClipTransfer, TheMatchingReaderUnpacksACompressedClipAsTheStreamedReaderDoes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t> bytes = WriterSample("compressed");
  ASSERT_FALSE(bytes.empty());
  AnimationClip* matched = NewClip();
  const TypeTree tree = ClipTree(*matched, 0);
  EXPECT_FALSE(MatchingReadObject(tree.Root(), bytes, *matched).failed);
  AnimationClip* streamed = NewClip();
  EXPECT_FALSE(layout_test::ReadObject<StreamedReader>(bytes, *streamed).failed);
  ASSERT_EQ(matched->m_RotationCurves.size(), 1u);
  ASSERT_EQ(streamed->m_RotationCurves.size(), 1u);
  const auto& a = matched->m_RotationCurves[0].curve;
  const auto& b = streamed->m_RotationCurves[0].curve;
  ASSERT_EQ(a.GetKeyCount(), 3);
  ASSERT_EQ(b.GetKeyCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a.GetKey(k).time, b.GetKey(k).time);
    // Compares the bytes and not the numbers, so even a zero that differs only in its sign would
    // count as a difference between the two readers.
    EXPECT_EQ(std::memcmp(&a.GetKey(k).value, &b.GetKey(k).value, sizeof(Quaternionf)), 0) << k;
  }
  // Also checks one value against the expected number, within the loss of packing. Two readers
  // that were wrong in the same way would pass the loop above.
  EXPECT_NEAR(a.GetKey(2).value.z, 0.6f, 2e-3f);
  // Only the bindings of the compiled clip's values differ: the matching reader adds them.
  EXPECT_EQ(matched->m_ClipBindingConstant.genericBindings.size(),
            streamed->m_ClipBindingConstant.genericBindings.size() + 2);
  DestroySingleObject(matched);
  DestroySingleObject(streamed);
}

// A version-1 compiled clip had no loop-time switch of its own: a blended loop looped in time.
TEST(ClipTransfer, AVersionOneCompiledClipLoopsInTimeWhenItsLoopBlends) {
  // Declared first so that it is destroyed last. The transfers below take the memory behind the
  // compiled clips' pointers from it.
  kinemo::memory::ChainedAllocator allocator;
  kinemo::ClipMuscleConstant stored;
  stored.m_LoopBlend = true;
  stored.m_LoopTime = false;
  const std::vector<uint8_t> bytes = StreamedBytes(0, [&](StreamedWriter& writer) {
    // Has to come before the transfer, which looks to the writer for the allocator. The reader
    // further down is prepared the same way.
    kinemo::SetConstantAllocator(writer, &allocator);
    writer.Transfer(stored, "Base");
  });
  struct Case {
    int version;
    bool loopTime;
  };
  // The bytes are the same in each round, with a stored loop time of false, and only the version
  // in the tree changes. Versions 1 and 0 turn the loop time on because the loop blends, while
  // version 2 keeps the stored false.
  for (const Case& c : {Case{1, true}, Case{0, true}, Case{2, false}}) {
    TypeTree tree = serialize_test::GenerateTree(stored);
    // The reader takes the version from the stored tree, so changing the root's version is enough
    // to make the same bytes count as older data.
    tree.GetNode(tree.Root()).m_Version = c.version;
    kinemo::ClipMuscleConstant read;
    serialize_test::BufferBlocks blocks(bytes, 4096);  // outlives the reader, which unlocks its block
    TypeTreeMatchingReader reader;
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc)
        .InitRead(blocks.Cache(), 0, bytes.size());
    kinemo::SetConstantAllocator(reader, &allocator);
    TypeConverter converter = nullptr;
    // The root is opened by hand, by its name and type, so that its version is in force when
    // Transfer runs. A result of 0 would mean the root was not matched, and nothing after it would
    // make sense.
    ASSERT_NE(reader.BeginTransfer("Base", "ClipMuscleConstant", &converter, true), 0);
    read.Transfer(reader);
    reader.EndTransfer();
    EXPECT_FALSE(reader.DidFail());
    EXPECT_TRUE(read.m_LoopBlend);
    EXPECT_EQ(read.m_LoopTime, c.loopTime) << c.version;
  }
}

// Packed curves are outside input: a key count the stored rotations do not back gives no keys (and one
// report for the clip), rather than keys made of nothing, as many as the count claims.
TEST(ClipTransfer, APackedCurveWhoseVectorsDisagreeUnpacksToNoKeys) {
  AnimationClip* clip = NewClip();
  clip->SetName("torn");
  // Serves as both entries of the packed list. The first stays as it is, to show that a bad curve
  // does not cost the clip its good ones.
  CompressedAnimationCurve whole;
  QuaternionCurve source = RotationCurve({0.0f, 0.5f});
  whole.CompressQuatCurve(source);
  struct Case {
    uint32_t times, rotations;
    size_t rotationBytes;
  };
  // The first case has three times for one rotation. The second claims a billion of each with 8
  // bytes behind the rotations. In the third the counts agree at 2, and only the 4 bytes of data
  // are too few.
  for (const Case& c : {Case{3, 1, 4}, Case{1000000000u, 1000000000u, 8}, Case{2, 2, 4}}) {
    AnimationClip::CurveVector<CompressedAnimationCurve> packed(kMemTempAlloc);
    packed.push_back(whole);
    packed.push_back(whole);
    CompressedAnimationCurve& torn = packed[1];
    torn.m_Path = "Torn";
    torn.m_Times.m_NumItems = c.times;
    // With a bit size of 0 the times take up no data, so an empty array fits any count of them.
    // What stops the unpacking has to be the rotations.
    torn.m_Times.m_BitSize = 0;
    torn.m_Times.m_Data.clear();
    torn.m_Values.m_NumItems = c.rotations;
    torn.m_Values.m_Data.resize_initialized(c.rotationBytes);
    // A new capture for each case, so a report from an earlier one cannot satisfy the check at the
    // end.
    LogCapture log;
    AnimationClip::DecompressRotationCurves(*clip, packed);
    // The bad curve keeps its place and its path and loses only its keys, so the unpacked curves
    // still line up with the packed ones.
    ASSERT_EQ(clip->m_RotationCurves.size(), 2u);
    EXPECT_EQ(clip->m_RotationCurves[0].curve.GetKeyCount(), 2);
    EXPECT_EQ(clip->m_RotationCurves[1].curve.GetKeyCount(), 0) << c.times;
    EXPECT_STREQ(clip->m_RotationCurves[1].path.c_str(), "Torn");
    EXPECT_TRUE(log.Contains("Animation Clip torn is corrupted")) << log.All();
  }
  DestroySingleObject(clip);
}

// Records every reference the remapper visits with its flags, and moves each ID by 1000.
class RecordingFunctor : public GenerateIDFunctor {
 public:
  // The returned ID replaces the one in the reference. Adding 1000 lets the test tell a reference
  // that was written back from one that was only looked at.
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override {
    seen.push_back({instanceID, metaFlags});
    return instanceID + 1000;
  }
  std::vector<std::pair<int32_t, uint32_t>> seen;
};

TEST(ClipTransfer, TheRemapperVisitsEveryReferenceTheClipHoldsAndMarksItsGroups) {
  AnimationClip* clip = NewClip();
  // Each reference gets an ID of its own, so the recorded list shows which field a visit came
  // from. No objects with these IDs are needed, since the remapper works on the IDs alone.
  FloatCurve floatCurve;
  floatCurve.script = PPtr<MonoScript>(11);
  clip->m_FloatCurves.push_back(floatCurve);
  PPtrCurve pptrCurve;
  PPtrKeyframe key;
  key.value = PPtr<Object>(21);
  pptrCurve.curve.push_back(key);
  pptrCurve.script = PPtr<MonoScript>(22);
  clip->m_PPtrCurves.push_back(pptrCurve);
  GenericBinding binding;
  binding.script = PPtr<Object>(31);
  clip->m_ClipBindingConstant.genericBindings.push_back(binding);
  clip->m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>(41));
  AnimationEvent event;
  event.objectReferenceParameter = PPtr<Object>(51);
  clip->m_Events.push_back(event);
  RecordingFunctor functor;
  ReferenceRemapper remapper(0, true);
  remapper.SetGenerateIDFunctor(&functor);
  clip->VirtualTransfer(remapper);
  // The pairs are in the order of the transfer: the float curve's script, the key of the reference
  // curve before its script, the binding, the mapping and the event. The references of curves and
  // events carry flag 1, and the two in the binding constant carry 0.
  const std::vector<std::pair<int32_t, uint32_t>> expected = {{11, 1}, {21, 1}, {22, 1}, {31, 0}, {41, 0}, {51, 1}};
  EXPECT_EQ(functor.seen, expected);
  EXPECT_EQ(clip->m_FloatCurves[0].script.GetInstanceID(), 1011);
  EXPECT_EQ(clip->m_PPtrCurves[0].curve[0].value.GetInstanceID(), 1021);
  EXPECT_EQ(clip->m_ClipBindingConstant.pptrCurveMapping[0].GetInstanceID(), 1041);
  EXPECT_EQ(clip->m_Events[0].objectReferenceParameter.GetInstanceID(), 1051);
  // Nothing of the compiled clip is visited, and nothing is made for it.
  EXPECT_EQ(clip->m_MuscleClip, nullptr);
  DestroySingleObject(clip);
}

// Packing reports the first curve with a negative key time once for the clip, and packs on.
TEST(ClipTransfer, PackingReportsNegativeKeyTimesOnceAndShiftsThemToZero) {
  AnimationClip* clip = NewClip();
  clip->SetName("early");
  clip->m_RotationCurves.push_back(RotationCurve({0.0f, 0.5f}));
  // This curve and the next both start before 0, so there would be two reports if each curve made
  // its own. The curve before them is a valid one that has to raise none.
  clip->m_RotationCurves.push_back(RotationCurve({-0.5f, 0.0f, 0.5f}));
  clip->m_RotationCurves.push_back(RotationCurve({-1.0f, 0.0f}));
  AnimationClip::CurveVector<CompressedAnimationCurve> packed(kMemTempAlloc);
  LogCapture log;
  AnimationClip::CompressRotationCurves(*clip, packed);
  ASSERT_EQ(packed.size(), 3u);
  const std::string message =
      "Animation Clip early contains negative time keys. This may cause your animation to look wrong, as negative "
      "time keys are not supported in compressed animation clips!";
  const std::string all = log.All();
  const size_t first = all.find(message);
  // Has to hold for the next check to mean anything: that one searches from one character past
  // this match, and finding nothing there shows the message came only once.
  EXPECT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find(message, first + 1), std::string::npos);
  AnimationClip::DecompressRotationCurves(*clip, packed);
  ASSERT_EQ(clip->m_RotationCurves[1].curve.GetKeyCount(), 3);
  // The whole curve moves by the time of its first key, so -0.5, 0 and 0.5 become 0, 0.5 and 1.
  // The distances between the keys stay the same.
  EXPECT_EQ(clip->m_RotationCurves[1].curve.GetKey(0).time, 0.0f);
  EXPECT_EQ(clip->m_RotationCurves[1].curve.GetKey(2).time, 1.0f);
  DestroySingleObject(clip);
}

}  // namespace
