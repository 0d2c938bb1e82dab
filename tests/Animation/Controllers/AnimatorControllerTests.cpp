// The animator controller asset: the independent Python writer's controllers read in both byte orders and
// through the matching reader under the class's own tree, write back, clear indices that address no clip
// when read, answer name hashes, and give everything back on release.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "LayoutTestSupport.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace {

using layout_test::ObjectBytes;
using layout_test::ReadObject;

// CRC32 over the characters without the terminating zero. The tests use it to ask the name table
// for names and to compare state and parameter ids, so it has to agree with the hash stored in the
// controllers.
uint32_t Hash(const char* name) { return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name))); }

// The Python writer runs once for the suite and leaves its streams in a temporary folder, whose
// path the static s_Folder shares with the tests. A test loads its own copy of a stream through
// Bytes, so no test depends on what another did before it.
class ControllerAsset : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/orvex_controller_XXXXXX";
    // mkdtemp replaces the six X in place, so the path has to be a writable array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Kept before the checks below: an ASSERT that fails there leaves this function at once, and
    // teardown finds the folder to remove through this string.
    s_Folder = folder;
    ASSERT_TRUE(python_reference::InterpreterAvailable());
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Animation/kinemo_writer.py '" + s_Folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    const std::string command = "rm -rf '" + s_Folder + "'";
    (void)std::system(command.c_str());
  }
  // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
  // a vector. A file that does not open is recorded as a failure and gives an empty vector, on
  // which the caller's read still runs.
  static std::vector<uint8_t> Bytes(const std::string& name) {
    std::ifstream file(s_Folder + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static inline std::string s_Folder;
};

// Reads through the matching reader with a tree the object describes itself: one transfer with the
// generator fills the tree, a second with the reader takes the bytes. Stored and expected layout
// therefore agree, and a failure points at the reader or at a transfer that differs between the
// two passes.
bool ReadMatching(const std::vector<uint8_t>& bytes, Object& object, int32_t instanceSize) {
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &object, instanceSize);
  // The tree has to be complete before Init gets its root, so this transfer comes first.
  object.VirtualTransfer(generator);
  serialize_test::BufferBlocks blocks(bytes, 16);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, object.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  object.VirtualTransfer(reader);
  // The failure flag is taken before End is called on the cached reader. The block buffer is
  // declared ahead of the reader, so it is still there while the reader finishes.
  const bool ok = !reader.DidFail();
  reader.GetCachedReader().End();
  return ok;
}

// What the sample controller must hold whichever reader loaded it, before AfterLoad has run. A
// failed ASSERT leaves only this helper; the calling test goes on with its next step.
void ExpectSampleController(const AnimatorController& controller) {
  EXPECT_STREQ(controller.GetName(), "Locomotion");
  EXPECT_EQ(controller.GetControllerSize(), 2048u);
  const kinemo::ControllerConstant* constant = controller.GetControllerConstant();
  ASSERT_NE(constant, nullptr);
  ASSERT_EQ(constant->m_LayerCount, 2u);
  EXPECT_EQ(constant->m_LayerArray[1]->m_DefaultWeight, 0.5f);
  ASSERT_EQ(constant->m_StateMachineCount, 1u);
  EXPECT_EQ(constant->m_Values->m_Count, 7u);
  // The first of two equal keys wins; a hash without name gives "".
  EXPECT_STREQ(controller.NameOfHash(Hash("Speed")).c_str(), "Speed");
  EXPECT_STREQ(controller.NameOfHash(Hash("Idle")).c_str(), "Idle");
  EXPECT_STREQ(controller.NameOfHash(0x12345678).c_str(), "");
  // The stream holds four entries, two of them under one key, so three are left.
  EXPECT_EQ(controller.GetNameTable().size(), 3u);
  ASSERT_EQ(controller.GetClipList().size(), 5u);
  // The list holds references in stored order, ids 101 to 105. Reading their ids resolves no clip,
  // so the numbers need not belong to objects that exist.
  EXPECT_EQ(controller.GetClipList()[4].GetInstanceID(), 105);
  const dynamic_array<int32_t> copy = controller.CopyClipList();
  ASSERT_EQ(copy.size(), 5u);
  EXPECT_EQ(copy[0], 101);
  const auto& description = controller.GetBehaviourVectorDescription();
  ASSERT_EQ(description.m_StateMachineBehaviourRanges.size(), 2u);
  // The key of a range joins the state's path hash with its layer. Start index 2 is the last place
  // in an index list of three.
  EXPECT_EQ(description.m_StateMachineBehaviourRanges[1].key.m_StateID, Hash("Base/Run"));
  EXPECT_EQ(description.m_StateMachineBehaviourRanges[1].key.m_LayerIndex, 1);
  EXPECT_EQ(description.m_StateMachineBehaviourRanges[1].range.m_StartIndex, 2u);
  ASSERT_EQ(description.m_StateMachineBehaviourIndices.size(), 3u);
  EXPECT_EQ(description.m_StateMachineBehaviourIndices[1], 0u);
  ASSERT_EQ(controller.GetBehaviourList().size(), 2u);
  EXPECT_EQ(controller.GetBehaviourList()[1].GetInstanceID(), 202);
  // Reading alone builds no binding set and no override map; the set comes with AfterLoad, as the
  // linking test below shows.
  EXPECT_EQ(controller.GetAnimationSet(), nullptr);
  EXPECT_EQ(controller.GetClipOverrideMap(), nullptr);
}

TEST_F(ControllerAsset, ReadsTheWritersControllersInBothOrdersAndThroughItsTree) {
  const std::vector<uint8_t> little = Bytes("animator-controller-le.bin");
  const std::vector<uint8_t> big = Bytes("animator-controller-be.bin");
  AnimatorController native(kMemAnimation, CreationMode::Register);
  serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(little, native, 8);
  EXPECT_FALSE(outcome.failed);
  // Ending exactly at the stream's size shows that no field was skipped or read twice at the end,
  // which the failure flag alone would not tell.
  EXPECT_EQ(outcome.position, little.size());
  ExpectSampleController(native);
  // The constant landed in the block its stored size reserved.
  ASSERT_NE(native.GetConstantAllocator().FirstBlock(), nullptr);
  EXPECT_EQ(native.GetConstantAllocator().FirstBlock()->capacity, 2048u);

  // The same content in the other byte order has to give the same controller, so the swapped
  // reader is held to the same expectations.
  AnimatorController swapped(kMemAnimation, CreationMode::Register);
  outcome = ReadObject<SwappedStreamedReader>(big, swapped, 8);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, big.size());
  ExpectSampleController(swapped);

  // Written back: the writer's bytes less the name of the repeated key (4 + 4 + "Later" padded to 8).
  const std::vector<uint8_t> written = ObjectBytes(native);
  EXPECT_EQ(written.size(), little.size() - 16);
  AnimatorController reread(kMemAnimation, CreationMode::Register);
  EXPECT_FALSE(ReadObject<StreamedReader>(written, reread).failed);
  ExpectSampleController(reread);
  // The first stream cannot be compared byte for byte because it carries the repeated key. Once
  // that is dropped, reading and writing again has to change nothing.
  EXPECT_EQ(ObjectBytes(reread), written);

  AnimatorController matched(kMemAnimation, CreationMode::Register);
  // Takes the rewritten bytes and not the writer's own, so that the comparison after it can ask
  // for identical output.
  ASSERT_TRUE(ReadMatching(written, matched, sizeof(AnimatorController)));
  ExpectSampleController(matched);
  EXPECT_EQ(ObjectBytes(matched), written);
}

TEST_F(ControllerAsset, DeclaresItsTreeAtVersionFive) {
  // Made through the registry, as loaded controllers are: the class knows its name.
  Object* produced = ProduceObject(kClassIDAnimatorController, 0, kMemAnimation, CreationMode::Register);
  ASSERT_NE(produced, nullptr);
  // The registry makes no object for the runtime base class; only the concrete controller can be
  // produced.
  EXPECT_EQ(ProduceObject(kClassIDRuntimeAnimatorController, 0, kMemAnimation, CreationMode::Register), nullptr);
  AnimatorController& controller = *static_cast<AnimatorController*>(produced);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &controller, sizeof(AnimatorController));
  // Fills the tree from the class's transfer; no stream is involved.
  controller.VirtualTransfer(generator);
  const TypeTreeIterator root = tree.Root();
  EXPECT_STREQ(root.Name(), "Base");
  EXPECT_STREQ(root.Type(), "AnimatorController");
  EXPECT_EQ(tree.GetNode(root).m_Version, 5);
  std::vector<std::string> fields;
  // Walks the root's direct children only. Nested fields, such as those inside the constant, are
  // not compared here.
  for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.NextSibling())
    fields.push_back(std::string(child.Name()) + " " + child.Type());
  // The order counts as much as the names: it is the order of the stream, and WithClips below
  // finds the clip list by what stands ahead of it.
  const std::vector<std::string> expected = {
      "m_Name string", "m_ControllerSize unsigned int", "m_Controller ControllerConstant", "m_TOS map",
      "m_AnimationClips vector", "m_StateMachineBehaviourVectorDescription StateMachineBehaviourVectorDescription",
      "m_StateMachineBehaviours vector"};
  EXPECT_EQ(fields, expected);
  // Describing allocates no constant.
  EXPECT_EQ(controller.GetControllerConstant(), nullptr);
  // An object from ProduceObject is given back through DestroySingleObject, unlike the controllers
  // the other tests keep on the stack.
  DestroySingleObject(produced);
}

// Leaves that name clips beyond the controller's list were taken as read and indexed the clip table
// out of range; the controller clears them when it loads.
TEST_F(ControllerAsset, LeavesNamingClipsBeyondTheListContributeNothingOnceLoaded) {
  // Both byte orders run, since the indices have to be cleared whichever reader filled the
  // constant.
  for (bool big : {false, true}) {
    const std::vector<uint8_t> bytes = Bytes(big ? "animator-controller-two-clips-be.bin" : "animator-controller-two-clips-le.bin");
    AnimatorController controller(kMemAnimation, CreationMode::Register);
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, controller) : ReadObject<StreamedReader>(bytes, controller);
    ASSERT_FALSE(outcome.failed);
    const kinemo::StateMachineConstant& machine = *controller.GetControllerConstant()->m_StateMachineArray[0];
    // The second argument picks the motion set: the first state's tree is taken from set 0, the
    // second state's from set 1.
    const kinemo::BlendTreeConstant* speed = kinemo::GetStateBlendTree(*machine.m_StateConstantArray[0], 0);
    const kinemo::BlendTreeConstant* direction = kinemo::GetStateBlendTree(*machine.m_StateConstantArray[1], 1);
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(direction, nullptr);
    // Indices 0 and 1 fit a list of two clips and stay as stored, so clearing touches only what
    // lies beyond the list.
    EXPECT_EQ(speed->m_NodeArray[1]->m_ClipID, 0u);
    EXPECT_EQ(speed->m_NodeArray[2]->m_ClipID, 1u);
    // Node 0 is the tree's root, so the leaves start at 1. All three name clips past the list and
    // end up with the invalid index.
    for (uint32_t leaf = 1; leaf < 4; ++leaf) EXPECT_EQ(direction->m_NodeArray[leaf]->m_ClipID, kinemo::kInvalidIndex);
  }
}

TEST_F(ControllerAsset, ReleaseGivesBackTheConstantAndEmptiesTheAsset) {
  AnimatorController controller(kMemAnimation, CreationMode::Register);
  ASSERT_FALSE(ReadObject<StreamedReader>(Bytes("animator-controller-le.bin"), controller).failed);
  // The block has to exist before the release, or finding none afterwards would prove nothing.
  ASSERT_NE(controller.GetConstantAllocator().FirstBlock(), nullptr);
  // The controller itself lives on after this call, so its getters can still be asked; its
  // destructor runs at the end of the test.
  controller.ReleaseBeforeDestroy();
  EXPECT_EQ(controller.GetControllerConstant(), nullptr);
  EXPECT_EQ(controller.GetConstantAllocator().FirstBlock(), nullptr);
  // A lookup in the emptied table answers with an empty string, the same as for an unknown hash.
  EXPECT_STREQ(controller.NameOfHash(Hash("Speed")).c_str(), "");
  EXPECT_TRUE(controller.GetClipList().empty());
  EXPECT_TRUE(controller.GetBehaviourList().empty());
  EXPECT_EQ(controller.GetUsers().GetCount(), 0);
  EXPECT_EQ(controller.GetClipUsers().GetCount(), 0);
}

TEST_F(ControllerAsset, AWriterWithoutConstantWritesADefaultOne) {
  AnimatorController empty(kMemAnimation, CreationMode::Register);
  // Writing changes the controller: it had no constant, and the write gives it a default one with
  // no layers. Describing the tree, by contrast, leaves the constant null.
  const std::vector<uint8_t> written = ObjectBytes(empty);
  ASSERT_NE(empty.GetControllerConstant(), nullptr);
  EXPECT_EQ(empty.GetControllerConstant()->m_LayerCount, 0u);
  AnimatorController reread(kMemAnimation, CreationMode::Register);
  EXPECT_FALSE(ReadObject<StreamedReader>(written, reread).failed);
  EXPECT_EQ(ObjectBytes(reread), written);
  // After load without clips: no set to build, nothing linked.
  reread.AfterLoad(0);
  EXPECT_EQ(reread.GetClipUsers().GetCount(), 0);
}

}  // namespace

namespace {

// A default controller's stream with its clip list replaced: the list sits behind the empty name (4),
// the size (4), the empty constant (36) and the empty name table (4).
std::vector<uint8_t> WithClips(const std::vector<uint8_t>& empty, const std::vector<int32_t>& clips) {
  // 4 + 4 + 36 + 4 = 48. The number holds only for a controller with an empty name, no constant
  // content and no names; a field added ahead of the list moves it.
  constexpr size_t kClipList = 48;
  std::vector<uint8_t> bytes(empty.begin(), empty.begin() + kClipList);
  // Appends the value's bytes as they lie in memory, so the stream has the machine's own byte
  // order and suits StreamedReader, not the swapped one.
  auto put = [&bytes](const void* data, size_t size) {
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  };
  const uint32_t count = static_cast<uint32_t>(clips.size());
  put(&count, 4);
  for (int32_t id : clips) {
    // A reference takes 12 bytes, the id in 4 and the path in 8. Three clips therefore make 4 + 36
    // = 40 bytes where the empty list had 4, and the stream grows by 36.
    const int64_t path = 0;
    put(&id, 4);
    put(&path, 8);
  }
  // Goes on behind the empty list's own count of 4 bytes, which the new count has replaced.
  bytes.insert(bytes.end(), empty.begin() + kClipList + 4, empty.end());
  return bytes;
}

TEST_F(ControllerAsset, AfterLoadLinksEachClipThatResolvesOnceHoweverOftenItRelinks) {
  Object* clip = ProduceObject(kClassIDAnimationClip, 0, kMemAnimation, CreationMode::Register);
  ASSERT_NE(clip, nullptr);
  AnimatorController empty(kMemAnimation, CreationMode::Register);
  // One id of a living clip, the null id, and an id far above it that is meant to name no object.
  // Only the first can be linked.
  const std::vector<uint8_t> bytes = WithClips(ObjectBytes(empty), {clip->GetInstanceID(), 0, clip->GetInstanceID() + 100000});
  AnimatorController controller(kMemAnimation, CreationMode::Register);
  ASSERT_FALSE(ReadObject<StreamedReader>(bytes, controller).failed);
  // The read keeps all three references; whether they resolve is decided later, in AfterLoad.
  ASSERT_EQ(controller.GetClipList().size(), 3u);
  controller.AfterLoad(0);
  EXPECT_EQ(controller.GetClipUsers().GetCount(), 1);
  // The binding set keeps a place for every listed clip, built once however often the load finishes.
  kinemo::AnimationSet* set = controller.GetAnimationSet();
  ASSERT_NE(set, nullptr);
  ASSERT_NE(controller.GetControllerBindings(), nullptr);
  EXPECT_EQ(controller.GetControllerBindings()->animationSet, set);
  // Three places for one clip that resolves: leaves address clips by their place in the list, so
  // leaving out the empty ones would shift the indices behind them.
  EXPECT_EQ(set->m_ClipCount, 3u);
  controller.AfterLoad(0);
  EXPECT_EQ(controller.GetAnimationSet(), set);
  // Linking again must not add a second entry for the same clip, so the count stays at 1 here and
  // on the clip's own side.
  controller.RelinkClipUsers();
  EXPECT_EQ(controller.GetClipUsers().GetCount(), 1);
  EXPECT_EQ(static_cast<AnimationClip*>(clip)->GetUsers().GetCount(), 1);
  // Release has to take the controller out of the clip's users before the clip is destroyed below,
  // or a link to a dead object would be left.
  controller.ReleaseBeforeDestroy();
  EXPECT_EQ(static_cast<AnimationClip*>(clip)->GetUsers().GetCount(), 0);
  EXPECT_EQ(controller.GetAnimationSet(), nullptr);
  EXPECT_EQ(controller.GetControllerBindings(), nullptr);
  DestroySingleObject(clip);
}

}  // namespace

#include "Files/FilesTestSupport.h"
#include "Runtime/Animation/Kinemo/ControllerMemory.h"

namespace {

// The data builder's controller (Content/TestData/controllers.desc): two layers, a 1D and a 2D tree,
// parameters of each type; loaded, its memory starts from the described defaults.
class ControllerAssetFile : public files_test::PersistentManagerTest {};

TEST_F(ControllerAssetFile, TheDataBuildersControllerLoadsWithItsDefaults) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/controllers.assets";
  const auto objects = files_test::ObjectDataByLocalID(built);
  // The file comes from the build and not from this suite's setup, so the message says how to get
  // it.
  ASSERT_EQ(objects.count(1), 1u) << "run the build: it writes " << built;
  AnimatorController controller(kMemAnimation, CreationMode::Register);
  const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(objects.at(1), controller);
  ASSERT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, objects.at(1).size());
  EXPECT_STREQ(controller.GetName(), "Locomotion");
  EXPECT_EQ(controller.GetClipList().size(), 3u);
  EXPECT_STREQ(controller.NameOfHash(Hash("Aiming")).c_str(), "Aiming");
  const kinemo::ControllerConstant& constant = *controller.GetControllerConstant();
  // The stored size reserved the constant's first block.
  ASSERT_GT(controller.GetControllerSize(), 0u);
  EXPECT_EQ(controller.GetConstantAllocator().FirstBlock()->capacity, controller.GetControllerSize());
  ASSERT_EQ(constant.m_LayerCount, 2u);
  EXPECT_EQ(constant.m_LayerArray[1]->m_LayerBlendingMode, kinemo::kLayerBlendingAdditive);
  ASSERT_EQ(constant.m_StateMachineCount, 2u);
  const kinemo::StateMachineConstant& base = *constant.m_StateMachineArray[0];
  ASSERT_EQ(base.m_StateConstantCount, 2u);
  // State 1 of the base layer's machine holds the 1D tree; its root is node 0 and carries the
  // thresholds of its children.
  const kinemo::BlendTreeConstant* move = kinemo::GetStateBlendTree(*base.m_StateConstantArray[1], 0);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->m_NodeArray[0]->m_BlendType, kinemo::kBlend1d);
  EXPECT_EQ(move->m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
  const kinemo::BlendTreeConstant* aiming =
      kinemo::GetStateBlendTree(*constant.m_StateMachineArray[1]->m_StateConstantArray[0], 0);
  ASSERT_NE(aiming, nullptr);
  EXPECT_EQ(aiming->m_NodeArray[0]->m_BlendType, kinemo::kBlendSimpleDirectional2d);
  // The tree names its parameter by hash, so it is compared with the hash of the name and not with
  // an index.
  EXPECT_EQ(aiming->m_NodeArray[0]->m_BlendEventYID, Hash("DirY"));
  // Clip 2 is the last of the three listed, so the index survives the check made on loading.
  EXPECT_EQ(aiming->m_NodeArray[3]->m_ClipID, 2u);

  kinemo::memory::KinemoAllocator allocator(kMemAnimation);
  // The memory starts from the constant's defaults and has to be given back through the allocator
  // that made it, which happens at the end of the test.
  kinemo::ControllerMemory* memory = kinemo::CreateControllerMemory(constant, allocator);
  EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
  EXPECT_EQ(memory->m_LayerWeights[1], 0.5f);
  const kinemo::ValueArray& values = *memory->m_Values;
  // Values are kept in one array per type and numbered from 0 in each: three floats, one int and
  // two bools, not six places in a common list.
  ASSERT_EQ(values.m_FloatCount, 3u);
  EXPECT_EQ(values.m_FloatValues[0], 0.5f);
  EXPECT_EQ(values.m_FloatValues[1], 0.0f);
  EXPECT_EQ(values.m_FloatValues[2], -0.25f);
  ASSERT_EQ(values.m_IntCount, 1u);
  EXPECT_EQ(values.m_IntValues[0], 3);
  ASSERT_EQ(values.m_BoolCount, 2u);
  EXPECT_TRUE(values.m_BoolValues[0]);
  EXPECT_FALSE(values.m_BoolValues[1]);
  kinemo::DestroyControllerMemory(memory, allocator);
}

}  // namespace
