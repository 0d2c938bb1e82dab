// Blend trees read from outside bytes and evaluated with parameters the input chooses. The first byte
// picks the reader (bit 0 byte order, bit 1 the matching reader under the record's own tree) and whether
// the controller's load check runs before the evaluation (bit 2: without it the evaluation meets the
// indices as stored); the next 8 bytes are the parameters x and y and the clip count (low byte of x's
// first byte); the rest is the stream. Every parameter a node names is listed, taking x or y in turn.
// Properties: the evaluation stays inside its records, lists at most one entry per leaf, each with an
// ordinal below the leaf count, and after the load check only clips of the list.
// Seeds: tests/Animation/kinemo_writer.py's blend tree streams behind the nine selector bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace {

void NameParameters(const kinemo::BlendTreeConstant& tree, std::vector<uint32_t>& ids) {
  for (uint32_t i = 0; i < tree.m_NodeCount && !tree.m_NodeArray.IsNull(); ++i) {
    const kinemo::BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
    if (node == nullptr) continue;
    ids.push_back(node->m_BlendEventID);
    ids.push_back(node->m_BlendEventYID);
    const kinemo::BlendDirectDataConstant* direct = node->m_BlendDirectData.Get();
    if (direct != nullptr && !direct->m_ChildBlendEventIDArray.IsNull())
      for (uint32_t k = 0; k < direct->m_ChildCount && ids.size() < 4096; ++k)
        ids.push_back(direct->m_ChildBlendEventIDArray[k]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartFoundationForFuzzing(), true);
  (void)started;
  if (size < 9) return 0;
  const bool swapped = (data[0] & 1) != 0;
  const bool matching = (data[0] & 2) != 0;
  const bool checked = (data[0] & 4) != 0;
  float x, y;
  std::memcpy(&x, data + 1, 4);
  std::memcpy(&y, data + 5, 4);
  const uint32_t clipCount = data[1] & 15;
  const std::vector<uint8_t> bytes(data + 9, data + size);

  kinemo::memory::ChainedAllocator allocator;
  kinemo::BlendTreeConstant tree;
  kinemo_test::ReadResult result;
  if (matching) {
    kinemo::BlendTreeConstant described;
    const TypeTree stored = serialize_test::GenerateTree(described);
    result = kinemo_test::ReadConstantMatching(stored.Root(), bytes, tree, allocator, swapped);
  } else {
    result = swapped ? kinemo_test::ReadConstant<SwappedStreamedReader>(bytes, tree, allocator)
                     : kinemo_test::ReadConstant<StreamedReader>(bytes, tree, allocator);
  }
  if (result.failed) return 0;
  if (checked) kinemo::CheckBlendTreeIndices(&tree, clipCount);

  std::vector<uint32_t> ids;
  NameParameters(tree, ids);
  kinemo::ValueArrayConstant* constant =
      kinemo::CreateValueArrayConstant(kinemo::kFloatType, static_cast<uint32_t>(ids.size()), allocator);
  for (uint32_t k = 0; k < ids.size(); ++k) constant->m_ValueArray[k].m_ID = ids[k];
  kinemo::ValueArray* values = kinemo::CreateValueArray(constant, allocator);
  for (uint32_t k = 0; k < values->m_FloatCount; ++k) values->m_FloatValues[k] = (k & 1) != 0 ? y : x;
  kinemo::BlendTreeInput input;
  input.m_ValuesConstant = constant;
  input.m_Values = values;

  const uint32_t leaves = kinemo::CountBlendTreeLeaves(tree);
  kinemo::BlendTreeOutput* output = kinemo::CreateBlendTreeOutput(leaves, allocator);
  kinemo::BlendTreeWorkspace* workspace = kinemo::CreateBlendTreeWorkspace(tree.m_NodeCount, allocator);
  const std::vector<float> lengths(clipCount, 1.5f);
  kinemo::EvaluateBlendTree(tree, input, *output, *workspace,
                            kinemo::BlendTreeClipTable{lengths.data(), clipCount});
  for (uint32_t e = 0; e < output->m_Count && output->m_Leaves[e].m_ClipID != kinemo::kInvalidClip; ++e) {
    FUZZ_CHECK(output->m_Leaves[e].m_LeafOrdinal < leaves);
    FUZZ_CHECK(output->m_Leaves[e].m_Weight > 0);
    if (checked) FUZZ_CHECK(output->m_Leaves[e].m_ClipID < clipCount);
  }
  return 0;
}
