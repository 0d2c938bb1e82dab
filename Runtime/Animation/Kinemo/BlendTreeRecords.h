/*
 * Gives the blend tree records one description each that serves both as their layout in memory and
 * as their order in the stream. A record's templated Transfer visits its fields in turn, so the
 * same calls run for whichever transfer object is passed, and moving a call changes the stored
 * format. Data is reached from the tree through its node pointers into a node, and from there into
 * the node's child indices and data records. Arrays are held by offset pointer beside a count, and
 * the two travel together through TransferCountedArray.
 */
#pragma once
// The blend tree records of a controller constant: a tree of nodes whose leaves name clips and whose
// inner nodes share their weight by one or two parameters (or one per child, for a direct node). Every
// node carries all three data records once it has been read or written; only the one of its kind holds
// elements.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Foundation/Math/Vector2.h"

namespace kinemo {

struct Blend1dDataConstant {
  uint32_t m_ChildCount = 0;
  OffsetPtr<float> m_ChildThresholdArray;

  static const char* GetTypeString() { return "Blend1dDataConstant"; }
  // An empty array still stores its count, which is the 4 bytes here.
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray");
  }
};

struct MotionNeighborList {
  uint32_t m_Count = 0;
  OffsetPtr<uint32_t> m_NeighborArray;

  static const char* GetTypeString() { return "MotionNeighborList"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_Count, m_NeighborArray, "m_NeighborArray");
  }
};

struct Blend2dDataConstant {
  // Each array has its own count, so a loop over one of them takes its bound from the count
  // declared just before it, not from m_ChildCount.
  uint32_t m_ChildCount = 0;
  OffsetPtr<Vector2f> m_ChildPositionArray;
  uint32_t m_ChildMagnitudeCount = 0;
  OffsetPtr<float> m_ChildMagnitudeArray;
  uint32_t m_ChildPairCount = 0;
  OffsetPtr<Vector2f> m_ChildPairVectorArray;
  uint32_t m_ChildPairAvgMagInvCount = 0;
  OffsetPtr<float> m_ChildPairAvgMagInvArray;
  uint32_t m_ChildNeighborListCount = 0;
  OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

  static const char* GetTypeString() { return "Blend2dDataConstant"; }
  // Five empty arrays store five counts of 4 bytes each, 20 in all. Adding an array here also
  // changes the node's minimum, which includes this number.
  static constexpr uint64_t kMinimumStreamedSize = 20;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_ChildCount, m_ChildPositionArray, "m_ChildPositionArray");
    TransferCountedArray(transfer, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    TransferCountedArray(transfer, m_ChildPairCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
    TransferCountedArray(transfer, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    TransferCountedArray(transfer, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
  }
};
static_assert(sizeof(Blend2dDataConstant) == 80, "five counted arrays at 16-byte steps");

struct BlendDirectDataConstant {
  uint32_t m_ChildCount = 0;
  OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
  bool m_NormalizedBlendValues = false;

  static const char* GetTypeString() { return "BlendDirectDataConstant"; }
  // The count takes 4 bytes, and the bool takes one byte that Align pads to 4, giving 8 for an
  // empty array.
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_ChildCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
    transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
    // Pads after the single-byte flag so that whatever follows this record starts on an aligned
    // position.
    transfer.Align();
  }
};

struct BlendTreeNodeConstant {
  uint32_t m_BlendType = 0;
  uint32_t m_BlendEventID = 0xFFFFFFFFu;
  uint32_t m_BlendEventYID = 0xFFFFFFFFu;
  uint32_t m_ChildCount = 0;
  OffsetPtr<uint32_t> m_ChildIndices;
  OffsetPtr<Blend1dDataConstant> m_Blend1dData;
  OffsetPtr<Blend2dDataConstant> m_Blend2dData;
  OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
  uint32_t m_ClipID = 0xFFFFFFFFu;
  float m_Duration = 0;
  float m_CycleOffset = 0;
  bool m_Mirror = false;

  static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
  // Four words, the three data records when empty, then clip, duration, cycle offset and mirror padded.
  static constexpr uint64_t kMinimumStreamedSize = 16 + 4 + 20 + 8 + 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // Set before the fields, because the version test at the end of this method depends on it.
    transfer.SetVersion(2);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    TransferCountedArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices");
    transfer.Transfer(m_Blend1dData, "m_Blend1dData");
    transfer.Transfer(m_Blend2dData, "m_Blend2dData");
    transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Version 1 kept a 1D node's thresholds in the node itself; only the matching reader sees such data.
    if (transfer.IsOldVersion(1)) {
      // The old thresholds need a record to land in, so one is created when the node came without
      // it. The allocation can fail, which is why the pointer is fetched and tested again before
      // use.
      if (m_Blend1dData.IsNull()) m_Blend1dData.Set(NewDefault<Blend1dDataConstant>(ConstantAllocatorOf(transfer)));
      if (Blend1dDataConstant* data = m_Blend1dData.Get())
        TransferCountedArray(transfer, data->m_ChildCount, data->m_ChildThresholdArray, "m_ChildThresholdArray");
    }
  }
};
// Four words (16), four offset pointers of 8 (32), three more words (12) and the bool make 61
// bytes, rounded up to 64 by the 8-byte alignment. A new field has to keep this sum in step.
static_assert(sizeof(BlendTreeNodeConstant) == 64 && alignof(BlendTreeNodeConstant) == 8);

struct BlendTreeConstant {
  uint32_t m_NodeCount = 0;
  // An array of pointers, not of nodes: reaching a node takes two steps, and an element can be
  // null on its own even when the array is present.
  OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

  static const char* GetTypeString() { return "BlendTreeConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_NodeCount, m_NodeArray, "m_NodeArray");
  }
};

}  // namespace kinemo
