// The controller constant through the transfer back ends: the independent Python writer's controllers
// read back in both byte orders, over small blocks and through the matching reader, and write back to
// the same bytes; older states upgrade their cycle offset and leaf clip IDs; the load check clears indices
// that address nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Animation/KinemoPythonStreams.h"
#include "Animation/KinemoTestSupport.h"
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace {

using kinemo::ControllerConstant;
using kinemo::ElementOf;
using kinemo::memory::ChainedAllocator;
using kinemo_test::PythonStreams;
using kinemo_test::ReadBothOrders;

// Reads stored controller streams into constants and compares the fields with the expected values,
// then hand-builds or alters constants to show what the leaf clip mapping and the load check
// change. The fixture's tests fetch streams by file name through Bytes; the plain ones build
// records on the stack or in a ChainedAllocator. Names are stored as hashes, so this helper
// computes the expected IDs from the text. Records are reached through offset pointers into an
// allocator or into local arrays, so those have to outlive the checks.
uint32_t Hash(const char* name) { return CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name))); }

// One lambda serves both streams, so a field that is swapped wrongly, or not at all, fails the
// same expectation that the other byte order passes.
TEST_F(PythonStreams, ControllerReadsInBothByteOrders) {
  ReadBothOrders<ControllerConstant>(Bytes("controller-le.bin"), Bytes("controller-be.bin"), [](const ControllerConstant& c) {
    // Counts are asserted rather than expected wherever the lines after them index the array. A
    // failed ASSERT returns from the lambda at once, before an element that is not there could be
    // read.
    ASSERT_EQ(c.m_LayerCount, 2u);
    const kinemo::LayerConstant& base = *c.m_LayerArray[0];
    // 0x33 is 0011 0011 in binary: in word 2 that sets bits 64, 65, 68 and 69 and leaves 66 clear.
    // Testing 64 and 66 therefore tells a correctly placed word from a shifted one.
    EXPECT_EQ(base.m_BodyMask.word2, 0x33u);
    // The stored mask is the pose mask the blends take: word 2 holds bits 64 and up.
    EXPECT_TRUE(base.m_BodyMask.Test(64));
    EXPECT_FALSE(base.m_BodyMask.Test(66));
    ASSERT_EQ(base.m_SkeletonMask->m_Count, 2u);
    EXPECT_EQ(base.m_SkeletonMask->m_Data[1].m_PathHash, Hash("Hips/Spine"));
    // Floats are compared exactly. Reading moves bits and does no arithmetic, so a stored value
    // equals the same literal.
    EXPECT_EQ(base.m_SkeletonMask->m_Data[1].m_Weight, 0.5f);
    EXPECT_EQ(base.m_Binding, 7u);
    EXPECT_TRUE(base.m_IKPass);
    // Two layers but one state machine: this layer plays motion set 1 of it, which is why the
    // machine below has two motion sets.
    const kinemo::LayerConstant& synced = *c.m_LayerArray[1];
    EXPECT_EQ(synced.m_StateMachineMotionSetIndex, 1u);
    EXPECT_EQ(synced.m_LayerBlendingMode, kinemo::kLayerBlendingAdditive);
    EXPECT_EQ(synced.m_DefaultWeight, 0.5f);
    EXPECT_FALSE(synced.m_IKPass);
    EXPECT_TRUE(synced.m_SyncedLayerAffectsTiming);

    ASSERT_EQ(c.m_StateMachineCount, 1u);
    const kinemo::StateMachineConstant& machine = *c.m_StateMachineArray[0];
    // An index into m_StateConstantArray, so the default is the second state, run, and not idle.
    EXPECT_EQ(machine.m_DefaultState, 1u);
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    ASSERT_EQ(machine.m_StateConstantCount, 2u);
    const kinemo::StateConstant& idle = *machine.m_StateConstantArray[0];
    EXPECT_EQ(idle.m_NameID, Hash("Idle"));
    EXPECT_EQ(idle.m_TagID, Hash("Ground"));
    EXPECT_EQ(idle.m_Speed, 1.5f);
    EXPECT_EQ(idle.m_CycleOffset, 0.125f);
    EXPECT_TRUE(idle.m_Loop);
    EXPECT_FALSE(idle.m_WriteDefaultValues);
    ASSERT_EQ(idle.m_TransitionConstantCount, 1u);
    const kinemo::TransitionConstant& toRun = *idle.m_TransitionConstantArray[0];
    ASSERT_EQ(toRun.m_ConditionConstantCount, 2u);
    EXPECT_EQ(toRun.m_ConditionConstantArray[1]->m_ConditionMode, kinemo::kConditionGreater);
    EXPECT_EQ(toRun.m_ConditionConstantArray[1]->m_EventThreshold, 0.5f);
    // Destinations are state indices too: 1 leads from idle to run.
    EXPECT_EQ(toRun.m_DestinationState, 1u);
    EXPECT_EQ(toRun.m_ExitTime, 0.75f);
    EXPECT_TRUE(toRun.m_HasFixedDuration);
    EXPECT_EQ(toRun.m_InterruptionSource, kinemo::kInterruptionSourceThenDestination);
    EXPECT_FALSE(toRun.m_OrderedInterruption);
    EXPECT_TRUE(toRun.m_CanTransitionToSelf);
    // The second argument is the motion set. Idle has a tree in set 0 only and run in set 1 only.
    // Set 2 lies beyond the machine's two sets, and the lookup answers null there as well, so
    // callers have to test the result before they use it.
    ASSERT_NE(kinemo::GetStateBlendTree(idle, 0), nullptr);
    EXPECT_EQ(kinemo::GetStateBlendTree(idle, 0)->m_NodeCount, 3u);
    EXPECT_EQ(kinemo::GetStateBlendTree(idle, 1), nullptr);
    EXPECT_EQ(kinemo::GetStateBlendTree(idle, 2), nullptr);
    const kinemo::StateConstant& run = *machine.m_StateConstantArray[1];
    EXPECT_EQ(kinemo::GetStateBlendTree(run, 0), nullptr);
    ASSERT_NE(kinemo::GetStateBlendTree(run, 1), nullptr);
    EXPECT_EQ(kinemo::GetStateBlendTree(run, 1)->m_NodeArray[0]->m_BlendEventYID, Hash("DirY"));
    EXPECT_EQ(run.m_MirrorParamID, Hash("Grounded"));
    EXPECT_FALSE(run.m_IKOnFeet);

    ASSERT_EQ(machine.m_AnyStateTransitionConstantCount, 1u);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray[0]->m_ExitTime, 0.9f);
    ASSERT_EQ(machine.m_SelectorStateConstantCount, 2u);
    const kinemo::SelectorStateConstant& entry = *machine.m_SelectorStateConstantArray[0];
    EXPECT_TRUE(entry.m_IsEntry);
    ASSERT_EQ(entry.m_TransitionConstantCount, 1u);
    EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_Destination, 1u);
    EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_EventID, Hash("Grounded"));
    EXPECT_FALSE(machine.m_SelectorStateConstantArray[1]->m_IsEntry);

    ASSERT_EQ(c.m_Values->m_Count, 7u);
    // m_Index counts within the storage of the value's type, not within this list, so entry 6 can
    // have index 2. By the same count slot 1 of the bools is Grounded, whose default is true
    // below.
    EXPECT_EQ(c.m_Values->m_ValueArray[6].m_ID, Hash("Kick"));
    EXPECT_EQ(c.m_Values->m_ValueArray[6].m_Index, 2u);  // after Jump and Grounded in the bool storage
    ASSERT_EQ(c.m_DefaultValues->m_BoolCount, 3u);
    EXPECT_TRUE(c.m_DefaultValues->m_BoolValues[1]);
    EXPECT_EQ(c.m_DefaultValues->m_IntValues[0], 5);
    EXPECT_EQ(c.m_DefaultValues->m_FloatValues[2], -0.25f);
  });
}

TEST_F(PythonStreams, TheLoadCheckBoundsAMachinesMotionSetsByTheLayers) {
  // Every motion set is played by a layer: a stored count beyond the layers would size each character's
  // records by it (billions of weights from a few bytes).
  kinemo::memory::ChainedAllocator allocator;
  ControllerConstant constant;
  ASSERT_FALSE(kinemo_test::ReadConstant<StreamedReader>(Bytes("controller-le.bin"), constant, allocator).failed);
  // The check edits the constant in place, so this pointer stays good across both calls and shows
  // the corrected count.
  kinemo::StateMachineConstant* machine = constant.m_StateMachineArray[0].Get();
  ASSERT_EQ(machine->m_MotionSetCount, 2u);
  // Two motion sets for two layers is exactly the limit: nothing is changed, and the returned
  // number of corrections is 0.
  EXPECT_EQ(kinemo::CheckControllerIndices(&constant, 5), 0u);
  EXPECT_EQ(machine->m_MotionSetCount, 2u);
  // 0xFFFFFFF0 is 4294967280, far over the two layers. The check cuts the count down to the layer
  // count, 2, and reports one correction; it does not reject the controller.
  machine->m_MotionSetCount = 0xFFFFFFF0u;
  EXPECT_EQ(kinemo::CheckControllerIndices(&constant, 5), 1u);
  EXPECT_EQ(machine->m_MotionSetCount, constant.m_LayerCount);
}

TEST_F(PythonStreams, AControllerWithoutLayersStreamsAsOneCountAndTheTwoEmptyValueRecords) {
  ReadBothOrders<ControllerConstant>(Bytes("controller-empty-le.bin"), Bytes("controller-empty-be.bin"),
                                     [](const ControllerConstant& c) {
                                       EXPECT_EQ(c.m_LayerCount, 0u);
                                       // An array of no elements stays null, while the two value
                                       // records exist with zero counts. After a read, m_Values
                                       // and m_DefaultValues can be followed without a null test,
                                       // but m_LayerArray cannot.
                                       EXPECT_TRUE(c.m_LayerArray.IsNull());
                                       ASSERT_FALSE(c.m_Values.IsNull());
                                       EXPECT_EQ(c.m_Values->m_Count, 0u);
                                       ASSERT_FALSE(c.m_DefaultValues.IsNull());
                                       EXPECT_EQ(c.m_DefaultValues->m_FloatCount, 0u);
                                     });
  // A constant never read writes the same: null records are written as their defaults.
  ChainedAllocator allocator;
  // The comparison is with the whole little-endian stream, the one read above. Writing and reading
  // are thus not exact mirrors: a null value record goes out as an empty one and comes back
  // non-null.
  ControllerConstant fresh;
  EXPECT_EQ(kinemo_test::WriteConstant(fresh, allocator), Bytes("controller-empty-le.bin"));
}

// Several defaults are not zero, such as the speed of 1, the exit time of 0.9 and the IK flags, so
// zero-filled memory is not the same as a new record.
TEST(ControllerConstant, NewRecordsHaveTheirDefaults) {
  const kinemo::TransitionConstant transition;
  EXPECT_EQ(transition.m_ExitTime, 0.9f);
  EXPECT_TRUE(transition.m_OrderedInterruption);
  EXPECT_FALSE(transition.m_HasExitTime);
  const kinemo::StateConstant state;
  EXPECT_EQ(state.m_Speed, 1.0f);
  EXPECT_TRUE(state.m_IKOnFeet);
  EXPECT_TRUE(state.m_WriteDefaultValues);
  const kinemo::LayerConstant layer;
  EXPECT_TRUE(layer.m_IKPass);
  EXPECT_FALSE(layer.m_SyncedLayerAffectsTiming);
  EXPECT_EQ(kinemo::ConditionConstant().m_ConditionMode, kinemo::kConditionIf);
}

TEST(ControllerConstant, TypeTreeNamesTheEnumerationsAsInts) {
  kinemo::LayerConstant layer;
  const TypeTree tree = serialize_test::GenerateTree(layer);
  bool found = false;
  // Walks only the direct children of the root, so the field has to sit at the top level of the
  // layer. The cast is part of the stored name, and the comparison takes the whole text.
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling()) {
    if (std::string(child.Name()) == "(int&)m_LayerBlendingMode") {
      EXPECT_STREQ(child.Type(), "int");
      found = true;
    }
  }
  // Without this flag a renamed or missing field would pass unnoticed, because the type check
  // inside the loop would simply not run.
  EXPECT_TRUE(found);
}

// The state as stored before its version 3: the same fields, then one leaf info entry per motion set.
struct OldStateConstant {
  // Set by each case before the tree is generated; Transfer hands it to SetVersion.
  int version = 2;
  kinemo::StateConstant state;
  // Left at zero and null, since only the layout is described here. The entries themselves come
  // from the stream.
  uint32_t m_LeafInfoCount = 0;
  kinemo::OffsetPtr<kinemo::LeafInfoConstant> m_LeafInfoArray;
  // Gives the name of the current record, so that the generated tree describes a StateConstant and
  // not this helper.
  static const char* GetTypeString() { return "StateConstant"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // Only describes: the generator visits the current fields under the old version, then the extra one.
    transfer.SetVersion(version);
    // The order of the calls is the order of the fields in the described stream. Moving one would
    // make the tree assign stored bytes to the wrong field.
    kinemo::TransferCountedArray(transfer, state.m_TransitionConstantCount, state.m_TransitionConstantArray,
                                 "m_TransitionConstantArray");
    kinemo::TransferCountedArray(transfer, state.m_MotionSetCount, state.m_BlendTreeConstantIndexArray,
                                 "m_BlendTreeConstantIndexArray");
    kinemo::TransferCountedArray(transfer, state.m_BlendTreeCount, state.m_BlendTreeConstantArray,
                                 "m_BlendTreeConstantArray");
    // The seven IDs share one type, which lets one loop over pointer and name pairs transfer them.
    // A field of another type needs a call of its own.
    for (auto [field, name] : {std::pair{&state.m_NameID, "m_NameID"}, {&state.m_PathID, "m_PathID"},
                               {&state.m_FullPathID, "m_FullPathID"}, {&state.m_TagID, "m_TagID"},
                               {&state.m_SpeedParamID, "m_SpeedParamID"}, {&state.m_MirrorParamID, "m_MirrorParamID"},
                               {&state.m_CycleOffsetParamID, "m_CycleOffsetParamID"}})
      transfer.Transfer(*field, name);
    transfer.Transfer(state.m_Speed, "m_Speed");
    transfer.Transfer(state.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(state.m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(state.m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(state.m_Loop, "m_Loop");
    transfer.Transfer(state.m_Mirror, "m_Mirror");
    // The flags above are narrower than the count that follows, so the alignment has to come
    // between them.
    transfer.Align();
    kinemo::TransferCountedArray(transfer, m_LeafInfoCount, m_LeafInfoArray, "m_LeafInfoArray");
  }
};

TEST_F(PythonStreams, OlderStatesMapTheirLeafClipIDsAndDropTheirCycleOffset) {
  struct Case {
    int version;
    const char* stream;
    uint32_t clips[3];
    float cycleOffset;
  };
  // The leaves of version 1 keep 0xA1, 0xB2 and 0xC3. In version 2 the first two come out as 5 and
  // 4, while 0xC3 stays as an ID that was not mapped.
  const Case cases[] = {
      {2, "state-v2", {5, 4, 0xC3}, 0.25f},
      // Version 1 stores no leaf info worth the name (an empty list): the IDs stay, the offset goes.
      {1, "state-v1", {0xA1, 0xB2, 0xC3}, 0.0f},
  };
  for (const Case& c : cases) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.stream << (swapped ? " big-endian" : " little-endian"));
      OldStateConstant described;
      // Has to come before GenerateTree, which takes the version from this field.
      described.version = c.version;
      const TypeTree tree = serialize_test::GenerateTree(described);
      ChainedAllocator allocator;
      kinemo::StateConstant state;
      const auto bytes = Bytes(std::string(c.stream) + (swapped ? "-be.bin" : "-le.bin"));
      // The generated tree tells the reader how the old bytes are laid out, and the target is a
      // current StateConstant. It is new in each round, so no value can be left over from the case
      // before.
      EXPECT_FALSE(kinemo_test::ReadConstantMatching(tree.Root(), bytes, state, allocator, swapped).failed);
      EXPECT_EQ(state.m_CycleOffset, c.cycleOffset);
      EXPECT_EQ(state.m_MotionSetCount, 1u);
      const kinemo::BlendTreeConstant* blendTree = kinemo::GetStateBlendTree(state, 0);
      ASSERT_NE(blendTree, nullptr);
      ASSERT_EQ(blendTree->m_NodeCount, 4u);
      // Node 0 is the root, so the three leaves are nodes 1 to 3; the asserted count of 4 covers
      // the last index.
      for (uint32_t leaf = 0; leaf < 3; ++leaf) EXPECT_EQ(blendTree->m_NodeArray[leaf + 1]->m_ClipID, c.clips[leaf]);
    }
  }
}

TEST(ControllerConstant, LaterLeafInfoMatchesWin) {
  ChainedAllocator allocator;
  kinemo::BlendTreeConstant tree;
  // A view over the tree's own count and pointer: resizing it gives the tree its node array, so
  // changes through either are seen by both.
  kinemo::CountedArray<kinemo::OffsetPtr<kinemo::BlendTreeNodeConstant>> nodes(tree.m_NodeCount, tree.m_NodeArray,
                                                                                &allocator);
  nodes.Resize(1);
  nodes[0].Set(kinemo::NewDefault<kinemo::BlendTreeNodeConstant>(allocator));
  nodes[0]->m_ClipID = 0x10;
  kinemo::LeafInfoConstant infos[2];
  uint32_t first[] = {0x10, 0x10};
  uint32_t second[] = {0x20, 0x10};
  infos[0].m_Count = 2;
  // The offset pointers are set to local arrays, which the allocator does not own. They have to
  // live until the mapping is done.
  infos[0].m_IDArray.Set(first);
  infos[0].m_IndexOffset = 0;
  infos[1].m_Count = 2;
  infos[1].m_IDArray.Set(second);
  infos[1].m_IndexOffset = 8;
  // A match yields its position plus the entry's m_IndexOffset. For 0x10 the first entry offers 0
  // and 1, the second 1 + 8 = 9, and the last match stays. Entries are compared with the stored
  // ID, not with one already mapped: after a change to 1, the second entry would no longer match.
  kinemo::MapLeafClipIDs(&tree, infos, 2);
  EXPECT_EQ(nodes[0]->m_ClipID, 9u);
}

// A tree read from the stream with indices beyond its arrays: after the load check they contribute
// nothing, and the evaluation stays inside its records.
TEST(ControllerConstant, TheLoadCheckClearsIndicesThatAddressNothing) {
  ChainedAllocator allocator;
  kinemo::BlendTreeConstant tree;
  kinemo::CountedArray<kinemo::OffsetPtr<kinemo::BlendTreeNodeConstant>> nodes(tree.m_NodeCount, tree.m_NodeArray,
                                                                                &allocator);
  nodes.Resize(3);
  for (uint32_t i = 0; i < 3; ++i) nodes[i].Set(kinemo::NewDefault<kinemo::BlendTreeNodeConstant>(allocator));
  kinemo::BlendTreeNodeConstant& root = *nodes[0];
  root.m_BlendType = kinemo::kBlendFreeformCartesian2d;
  root.m_BlendEventID = 1;
  root.m_BlendEventYID = 2;
  // The tree has nodes 0 to 2, so 7 addresses none of them.
  uint32_t children[] = {1, 2, 7};
  root.m_ChildCount = 3;
  root.m_ChildIndices.Set(children);
  kinemo::Blend2dDataConstant data;
  Vector2f positions[] = {{0, 0}, {1, 0}, {0, 1}};
  data.m_ChildCount = 3;
  data.m_ChildPositionArray.Set(positions);
  // Neighbours index the three children, so 1 is valid and 9 is not.
  uint32_t neighbours[] = {1, 9};
  kinemo::MotionNeighborList lists[1];
  lists[0].m_Count = 2;
  lists[0].m_NeighborArray.Set(neighbours);
  data.m_ChildNeighborListCount = 1;
  data.m_ChildNeighborListArray.Set(lists);
  root.m_Blend2dData.Set(&data);
  nodes[1]->m_ClipID = 0;
  // With two clips the valid IDs are 0 and 1.
  nodes[2]->m_ClipID = 5;  // the controller lists two clips

  // The three corrections are child 7, neighbour 9 and clip 5. The root's default clip ID is not
  // counted. Entries are overwritten where they stand and the counts stay, so the local arrays
  // show the result.
  EXPECT_EQ(kinemo::CheckBlendTreeIndices(&tree, 2), 3u);
  EXPECT_EQ(children[2], kinemo::kInvalidIndex);
  EXPECT_EQ(neighbours[1], kinemo::kInvalidIndex);
  EXPECT_EQ(neighbours[0], 1u);
  EXPECT_EQ(nodes[2]->m_ClipID, kinemo::kInvalidClip);
  EXPECT_EQ(nodes[1]->m_ClipID, 0u);
  // A second pass finds nothing more.
  EXPECT_EQ(kinemo::CheckBlendTreeIndices(&tree, 2), 0u);
}

}  // namespace
